/* The block-compressed formats as the codec tests drive them: ImageFormat's block codecs put
 * together per format the way the image front ends put them together, on RGBA8 pixels.
 *
 * Each format encodes the block whose first pixel a pointer names (w x h pixels, 4 bytes each,
 * a row stride in bytes) and decodes a block back into such pixels, writing only the channels
 * the format holds. Random blocks cover every decoding mode in turn.
 *
 * Rules of use:
 * - ETC1 entries hold only individual and differential blocks; ETC2 entries take all five modes.
 */

#pragma once

#include "image/ImageFormat.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

namespace BlockFormats {

using Encode = void (*)(unsigned char *block, const unsigned char *rgba, int w, int h,
                        size_t row_stride);
using Decode = void (*)(unsigned char *rgba, const unsigned char *block, int w, int h,
                        size_t row_stride);

// What the bytes of one 8-byte half are, for making random blocks of every mode.
enum Half { NONE, COLOUR, EXPLICIT, INTERPOLATED, EAC, ETC1, ETC2, ATC };

struct Format {
    const char *name;
    int block_size;
    Half halves[2];
    int half_of[4]; // the half that decodes each RGBA channel, -1 for none
    Encode encode;
    Decode decode;
};

inline void encodeColour(unsigned char *block, const unsigned char *rgba, int w, int h,
                         size_t row) {
    ImageFormat::encode_dxt(block, rgba, w, h, 4, row, ImageFormat::WEIGHTS);
}

inline void encodeEtc2(unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
    ImageFormat::encode_etc2(block, rgba, w, h, 4, row, ImageFormat::WEIGHTS);
}

inline void decodeEtc2(unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
    ImageFormat::decode_etc2(rgba, block, w, h, 4, row);
}

// The alpha halves of 16-byte formats: a channel codec on the alpha byte of each pixel.
using ChannelCodec = void (*)(unsigned char *, const unsigned char *, int, int, int, size_t);

template <ChannelCodec codec>
void encodeAlpha(unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
    codec(block, rgba + 3, w, h, 4, row);
}

template <ChannelCodec codec>
void decodeAlpha(unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
    codec(rgba + 3, block, w, h, 4, row);
}

// A 16-byte format: the alpha half, then the colour half.
template <Encode alpha, Encode colour>
void encodePair(unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
    alpha(block, rgba, w, h, row);
    colour(block + 8, rgba, w, h, row);
}

template <Decode alpha, Decode colour>
void decodePair(unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
    colour(rgba, block + 8, w, h, row);
    alpha(rgba, block, w, h, row);
}

inline void encodeAtc(unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
    ImageFormat::encode_atc(block, rgba, w, h, 4, row, ImageFormat::WEIGHTS);
}

inline void decodeAtc(unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
    ImageFormat::decode_atc(rgba, block, w, h, 4, row);
}

inline const std::vector<Format> &all() {
    static const std::vector<Format> formats = {
        {"DXT1",
         8,
         {COLOUR, NONE},
         {0, 0, 0, 0},
         [](unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
             encodeColour(block, rgba, w, h, row);
         },
         [](unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
             ImageFormat::decode_dxt(rgba, block, w, h, 4, row);
         }},
        {"DXT3",
         16,
         {EXPLICIT, COLOUR},
         {1, 1, 1, 0},
         [](unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
             ImageFormat::encode_alpha4(block, rgba + 3, w, h, 4, row);
             encodeColour(block + 8, rgba, w, h, row);
         },
         [](unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
             ImageFormat::decode_dxt(rgba, block + 8, w, h, 4, row, 1);
             ImageFormat::decode_alpha4(rgba + 3, block, w, h, 4, row);
         }},
        {"DXT5",
         16,
         {INTERPOLATED, COLOUR},
         {1, 1, 1, 0},
         [](unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
             ImageFormat::encode_alpha8(block, rgba + 3, w, h, 4, row);
             encodeColour(block + 8, rgba, w, h, row);
         },
         [](unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
             ImageFormat::decode_dxt(rgba, block + 8, w, h, 4, row, 1);
             ImageFormat::decode_alpha8(rgba + 3, block, w, h, 4, row);
         }},
        {"ATI1",
         8,
         {INTERPOLATED, NONE},
         {0, -1, -1, -1},
         [](unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
             ImageFormat::encode_alpha8(block, rgba, w, h, 4, row);
         },
         [](unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
             ImageFormat::decode_alpha8(rgba, block, w, h, 4, row);
         }},
        {"ATI2",
         16,
         {INTERPOLATED, INTERPOLATED},
         {0, 1, -1, -1},
         [](unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
             ImageFormat::encode_alpha8(block, rgba, w, h, 4, row);
             ImageFormat::encode_alpha8(block + 8, rgba + 1, w, h, 4, row);
         },
         [](unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
             ImageFormat::decode_alpha8(rgba, block, w, h, 4, row);
             ImageFormat::decode_alpha8(rgba + 1, block + 8, w, h, 4, row);
         }},
        {"ETC1",
         8,
         {ETC1, NONE},
         {0, 0, 0, -1},
         [](unsigned char *block, const unsigned char *rgba, int w, int h, size_t row) {
             ImageFormat::encode_etc1(block, rgba, w, h, 4, row, ImageFormat::WEIGHTS);
         },
         [](unsigned char *rgba, const unsigned char *block, int w, int h, size_t row) {
             ImageFormat::decode_etc1(rgba, block, w, h, 4, row);
         }},
        {"ETC2", 8, {ETC2, NONE}, {0, 0, 0, -1}, encodeEtc2, decodeEtc2},
        {"ETC5",
         16,
         {EAC, ETC2},
         {1, 1, 1, 0},
         encodePair<encodeAlpha<ImageFormat::encode_eac>, encodeEtc2>,
         decodePair<decodeAlpha<ImageFormat::decode_eac>, decodeEtc2>},
        {"ATC1", 8, {ATC, NONE}, {0, 0, 0, -1}, encodeAtc, decodeAtc},
        {"ATC3",
         16,
         {EXPLICIT, ATC},
         {1, 1, 1, 0},
         encodePair<encodeAlpha<ImageFormat::encode_alpha4>, encodeAtc>,
         decodePair<decodeAlpha<ImageFormat::decode_alpha4>, decodeAtc>},
        {"ATC5",
         16,
         {INTERPOLATED, ATC},
         {1, 1, 1, 0},
         encodePair<encodeAlpha<ImageFormat::encode_alpha8>, encodeAtc>,
         decodePair<decodeAlpha<ImageFormat::decode_alpha8>, decodeAtc>},
    };
    return formats;
}

// The ETC modes, in the order of their numbers here.
enum EtcMode { ETC_INDIVIDUAL, ETC_DIFFERENTIAL, ETC_T, ETC_H, ETC_PLANAR };

/* The mode an ETC colour block decodes in, read the way the published ETC2 format reads it:
 * without the differential bit (bit 33 of the big-endian block) individual; with it, the first
 * of red, green and blue whose 5-bit base plus signed 3-bit delta leaves 0..31 selects T, H or
 * planar, and none differential.
 */
inline EtcMode etcMode(const unsigned char *half) {
    if (!(half[3] & 2))
        return ETC_INDIVIDUAL;
    for (int c = 0; c < 3; c++) {
        int base = half[c] >> 3, delta = half[c] & 7;
        int value = base + (delta >= 4 ? delta - 8 : delta);
        if (value < 0 || value > 31)
            return EtcMode(ETC_T + c);
    }
    return ETC_DIFFERENTIAL;
}

/* Random bytes for one half, with the order of its two endpoints set by mode (0: first
 * greater, 1: first smaller, 2: equal), or for ETC the EtcMode (mode modulo the number of
 * modes), so every decoding mode comes up in turn.
 */
inline void randomHalf(unsigned char *half, Half kind, int mode, std::mt19937 &random) {
    int modes = kind == ETC1 ? 2 : kind == ETC2 ? 5 : 0;
    do {
        for (int i = 0; i < 8; i++)
            half[i] = static_cast<unsigned char>(random());
    } while (modes && etcMode(half) != mode % modes);
    auto order = [mode = mode % 3](unsigned char *first, unsigned char *second, int size) {
        std::vector<unsigned char> a(first, first + size), b(second, second + size);
        // little-endian numbers: compare from the last byte
        bool greater = std::lexicographical_compare(b.rbegin(), b.rend(), a.rbegin(), a.rend());
        if (mode == 2)
            b = a;
        else if ((mode == 0) != greater)
            std::swap(a, b);
        std::copy(a.begin(), a.end(), first);
        std::copy(b.begin(), b.end(), second);
    };
    if (kind == COLOUR)
        order(half, half + 2, 2);
    else if (kind == INTERPOLATED)
        order(half, half + 1, 1);
}

// The 3-bit index of pixel i (row-major) in an interpolated block.
inline int interpolatedIndex(const unsigned char *half, int pixel) {
    int bit = 3 * pixel;
    int pair = half[2 + bit / 8] | (bit / 8 < 5 ? half[3 + bit / 8] << 8 : 0);
    return pair >> (bit % 8) & 7;
}

// count random blocks of the format, the modes taking turns block by block (every five blocks
// hold each ETC mode, every three each endpoint order).
inline std::vector<unsigned char> randomBlocks(const Format &format, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> blocks(size_t(count) * size_t(format.block_size));
    for (int i = 0; i < count; i++)
        for (int h = 0; h < format.block_size / 8; h++)
            randomHalf(&blocks[size_t(i) * size_t(format.block_size) + size_t(8 * h)],
                       format.halves[h], i % 15, random);
    return blocks;
}

} // namespace BlockFormats
