// Image format conversion: the chain of convertToFormat, raw conversion between channel counts
// and depths, the packed formats, and the block-compressed formats through ImageFormat.
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageFormat.h"
#include "image/ImageKernels.h"
#include "math/Half.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace {

// Both ends are included. The range tests built on this rely on the order of the format
// enumerators, so a format inserted between the named ends joins the group at once.
bool convertInRange(int format, int first, int last) {
    return format >= first && format <= last;
}

// The static tests take a format number, so convertToFormat can ask about the target format as
// well as the one the image holds.
bool isCombined(int format) {
    return convertInRange(format, Image::IMAGE_FORMAT_R5G6B5, Image::IMAGE_FORMAT_RGB10A2);
}

bool isCompressed(int format) {
    return convertInRange(format, Image::IMAGE_FORMAT_DXT1, Image::IMAGE_FORMAT_PVR4);
}

// The raw format that a combined or compressed format packs.
int baseFormat(int format) {
    // The default covers RGBA4, RGB5A1, DXT3, DXT5, ETC5, ATC3, ATC5 and PVR4. A raw format would
    // also fall into it and come back as RGBA8, so callers first establish that the format is
    // combined or compressed.
    switch (format) {
    case Image::IMAGE_FORMAT_RGB10A2:
        return Image::IMAGE_FORMAT_RGBA16;
    case Image::IMAGE_FORMAT_ATI1:
    case Image::IMAGE_FORMAT_EAC1:
        return Image::IMAGE_FORMAT_R8;
    case Image::IMAGE_FORMAT_ATI2:
    case Image::IMAGE_FORMAT_EAC2:
        return Image::IMAGE_FORMAT_RG8;
    case Image::IMAGE_FORMAT_R5G6B5:
    case Image::IMAGE_FORMAT_DXT1:
    case Image::IMAGE_FORMAT_ETC1:
    case Image::IMAGE_FORMAT_ETC2:
    case Image::IMAGE_FORMAT_ATC1:
        return Image::IMAGE_FORMAT_RGB8;
    default:
        return Image::IMAGE_FORMAT_RGBA8;
    }
}

// What decompress produces: the base, except DXT1 which decodes with its alpha.
int decompressedFormat(int format) {
    // DXT1 packs RGB8 on the way in but needs a fourth channel on the way out. decompress drops
    // that channel again when no pixel uses it.
    return format == Image::IMAGE_FORMAT_DXT1 ? Image::IMAGE_FORMAT_RGBA8 : baseFormat(format);
}

// The compressed target of compress for a raw format and the argument; -1 when the raw format
// cannot be compressed.
int compressedTarget(int format, int argument) {
    // The argument is a preference, not a demand: it counts only when it is among the choices that
    // suit the raw format, otherwise the fallback is taken.
    auto pick = [argument](std::initializer_list<int> choices, int fallback) {
        for (int choice : choices)
            if (choice == argument)
                return choice;
        return fallback;
    };
    // For RGB8, an argument of ETC2 gives ETC2, while DXT5 is not on the RGB8 list and gives DXT1.
    // The 16-bit and floating-point formats reach the default and are refused.
    switch (format) {
    case Image::IMAGE_FORMAT_R8:
        return pick({Image::IMAGE_FORMAT_EAC1}, Image::IMAGE_FORMAT_ATI1);
    case Image::IMAGE_FORMAT_RG8:
        return pick({Image::IMAGE_FORMAT_EAC2}, Image::IMAGE_FORMAT_ATI2);
    case Image::IMAGE_FORMAT_RGB8:
        return pick({Image::IMAGE_FORMAT_ATC1, Image::IMAGE_FORMAT_ETC1, Image::IMAGE_FORMAT_ETC2},
                    Image::IMAGE_FORMAT_DXT1);
    case Image::IMAGE_FORMAT_RGBA8:
        return pick({Image::IMAGE_FORMAT_DXT3, Image::IMAGE_FORMAT_ETC5, Image::IMAGE_FORMAT_ATC3,
                     Image::IMAGE_FORMAT_ATC5, Image::IMAGE_FORMAT_PVR4},
                    Image::IMAGE_FORMAT_DXT5);
    default:
        return -1;
    }
}

/******************************************************************************\
 *
 * Raw conversion
 *
\******************************************************************************/

// Component conversions between the two integer depths and the two floating-point ones.
template <class Src, class Dst>
Dst convertComponent(Src v) {
    // Halves travel as uint16_t, so this branch serves both ushort to ushort and half to half.
    // Widening is exact, as 65535 / 255 = 257: 128 becomes 32896. Narrowing truncates: 32896
    // returns to 128, but 65534 becomes 254. The largest product, 65535 * 255, fits 32 bits. A
    // uint16_t paired with float is taken to be a half, never an integer sample.
    if constexpr (std::is_same_v<Src, Dst>)
        return v;
    else if constexpr (std::is_same_v<Src, uint8_t>)
        return Dst(unsigned(v) * 65535u / 255u);
    else if constexpr (std::is_same_v<Src, uint16_t> && std::is_same_v<Dst, uint8_t>)
        return Dst(unsigned(v) * 255u / 65535u);
    else if constexpr (std::is_same_v<Dst, float>)
        return half_to_float(v);
    else
        return float_to_half(v);
}

// The uint16_t answer is that of an integer sample. Read as a half, 65535 is a NaN, so the half
// conversions pass their own value of one instead of calling this.
template <class T>
T alphaMaximum() {
    if constexpr (std::is_same_v<T, uint8_t>)
        return 255;
    else if constexpr (std::is_same_v<T, float>)
        return 1.0f;
    else
        return 65535;
}

// Calls function(std::integral_constant<int, channels>()) for 1 to 4 channels.
template <class Function>
void withChannels(int channels, Function function) {
    // The count becomes part of the argument's type, which lets the callee use it as a template
    // argument. Anything outside 1 to 3 is handled as 4.
    switch (channels) {
    case 1:
        return function(std::integral_constant<int, 1>());
    case 2:
        return function(std::integral_constant<int, 2>());
    case 3:
        return function(std::integral_constant<int, 3>());
    default:
        return function(std::integral_constant<int, 4>());
    }
}

// Pixels whose channel counts differ, the counts as constants so that each pixel's channel
// loop unrolls.
template <class Src, class Dst, int SrcChannels, int DstChannels>
void convertPixels(const unsigned char *src, unsigned char *dst, size_t count, Dst alpha) {
    // With one source channel and four target channels, a uint8_t pixel of 10 becomes 10, 0, 0,
    // 255. Going from four to three, the fourth component is never read, but the source still
    // advances by its full pixel.
    for (size_t i = 0; i < count; i++) {
        for (int c = 0; c < DstChannels; c++) {
            Dst value = c == 3 ? alpha : Dst(0);
            if (c < SrcChannels) {
                Src s;
                memcpy(&s, src + c * sizeof(Src), sizeof(Src));
                value = convertComponent<Src, Dst>(s);
            }
            memcpy(dst + c * sizeof(Dst), &value, sizeof(Dst));
        }
        src += SrcChannels * sizeof(Src);
        dst += DstChannels * sizeof(Dst);
    }
}

// One pass over count pixels: leading channels kept, missing ones 0, a missing alpha of a
// four-channel target at its maximum. Components are copied through memcpy: the buffer holds
// no alignment promise for the wider types.
template <class Src, class Dst>
void convertPixels(const unsigned char *src, int src_channels, unsigned char *dst,
                   int dst_channels, size_t count, Dst alpha) {
    // Equal counts have nothing to fill in or drop, so alpha goes unused here and an existing
    // fourth channel is converted like the others.
    if (src_channels == dst_channels) {
        // Only the depth changes: one flat run of components, which the compiler vectorises.
        size_t components = count * size_t(src_channels);
        for (size_t i = 0; i < components; i++) {
            Src s;
            memcpy(&s, src + i * sizeof(Src), sizeof(Src));
            Dst value = convertComponent<Src, Dst>(s);
            memcpy(dst + i * sizeof(Dst), &value, sizeof(Dst));
        }
        return;
    }
    // sc() and dc() are constant expressions inside the lambdas because the value sits in the type
    // of the parameter, not in its run-time state. Each pair of counts thus gets its own instance
    // of the pixel loop.
    withChannels(src_channels, [&](auto sc) {
        withChannels(dst_channels, [&](auto dc) {
            convertPixels<Src, Dst, sc(), dc()>(src, dst, count, alpha);
        });
    });
}

} // namespace

// Integer formats are 0-7 (uchar then ushort), floating-point ones 8-15 (half then float).
void ImageKernels::convertSamples(int from, const unsigned char *src, int to, unsigned char *dst,
                                  size_t count) {
    // Within each run of four formats the channel count rises from 1 to 4, and every second run
    // holds the wider type. Format 6 gives 6 % 4 + 1 = 3 channels and 6 / 4 = 1, so three ushort
    // channels.
    int sc = from % 4 + 1;
    int dc = to % 4 + 1;
    bool wide_src = (from / 4) % 2 == 1;
    bool wide_dst = (to / 4) % 2 == 1;
    // The source alone chooses between the integer and the floating-point family. Both formats
    // must come from the same one, which convertRaw checks before calling; a mixed pair would have
    // its target samples taken for the wrong type.
    if (from < 8) {
        if (!wide_src && !wide_dst)
            convertPixels<uint8_t, uint8_t>(src, sc, dst, dc, count, alphaMaximum<uint8_t>());
        else if (!wide_src)
            convertPixels<uint8_t, uint16_t>(src, sc, dst, dc, count, alphaMaximum<uint16_t>());
        else if (!wide_dst)
            convertPixels<uint16_t, uint8_t>(src, sc, dst, dc, count, alphaMaximum<uint8_t>());
        else
            convertPixels<uint16_t, uint16_t>(src, sc, dst, dc, count, alphaMaximum<uint16_t>());
        return;
    }
    // One is needed as a half bit pattern here, since the half target is handled as plain
    // uint16_t.
    const uint16_t half_one = float_to_half(1.0f);
    if (!wide_src && !wide_dst)
        convertPixels<uint16_t, uint16_t>(src, sc, dst, dc, count, half_one);
    else if (!wide_src)
        convertPixels<uint16_t, float>(src, sc, dst, dc, count, 1.0f);
    else if (!wide_dst)
        convertPixels<float, uint16_t>(src, sc, dst, dc, count, half_one);
    else
        convertPixels<float, float>(src, sc, dst, dc, count, 1.0f);
}

namespace {

/******************************************************************************\
 *
 * Packed formats
 *
\******************************************************************************/

constexpr float TO_10_BITS = 1023.0f / 65535.0f;

// Assembled from bytes with the low byte first, so the packed layout does not depend on the byte
// order of the host or on the alignment of p.
uint16_t load16(const unsigned char *p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Bits above the low 16 are dropped by the casts.
void store16(unsigned char *p, unsigned v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The channel is an index of 16-bit components, so channel 3 of an RGBA16 pixel starts at byte 6.
uint16_t loadU16(const unsigned char *p, int channel) {
    return load16(p + 2 * channel);
}

// Widens each packed field to the full range of its component by value * maximum / field maximum,
// truncated. Zero and the field maximum map to the ends exactly; a 5-bit 16 becomes 16 * 255 / 31
// = 131. The destination has the base format of the packed one, and the instance is picked once
// per image by withCombined.
template <int Format>
void decombinePixel(const unsigned char *src, unsigned char *dst) {
    if constexpr (Format == Image::IMAGE_FORMAT_R5G6B5) {
        unsigned v = load16(src);
        dst[0] = uint8_t((v >> 11 & 31) * 255 / 31);
        dst[1] = uint8_t((v >> 5 & 63) * 255 / 63);
        dst[2] = uint8_t((v & 31) * 255 / 31);
    } else if constexpr (Format == Image::IMAGE_FORMAT_RGBA4) {
        // Alpha occupies the top four bits although it is the last channel of the pixel: 0xF00F
        // unpacks to 0, 0, 255, 255.
        unsigned v = load16(src);
        dst[0] = uint8_t((v >> 8 & 15) * 255 / 15);
        dst[1] = uint8_t((v >> 4 & 15) * 255 / 15);
        dst[2] = uint8_t((v & 15) * 255 / 15);
        dst[3] = uint8_t((v >> 12 & 15) * 255 / 15);
    } else if constexpr (Format == Image::IMAGE_FORMAT_RGB5A1) {
        // Alpha is the single top bit, so it unpacks to 0 or 255 with nothing between.
        unsigned v = load16(src);
        dst[0] = uint8_t((v >> 10 & 31) * 255 / 31);
        dst[1] = uint8_t((v >> 5 & 31) * 255 / 31);
        dst[2] = uint8_t((v & 31) * 255 / 31);
        dst[3] = (v & 0x8000) ? 255 : 0;
    } else {
        // The 32-bit word is stored low half first, with channel 0 in its lowest ten bits and
        // alpha in the top two. This is the reverse of the 16-bit formats, where channel 0 sits
        // above channels 1 and 2.
        uint32_t v = uint32_t(load16(src)) | uint32_t(load16(src + 2)) << 16;
        for (int c = 0; c < 3; c++)
            store16(dst + 2 * c, (v >> (10 * c) & 1023) * 65535 / 1023);
        // The four alpha levels become 0, 21845, 43690 and 65535. Taking the top two bits of these
        // in combinePixel gives 0, 1, 2 and 3 back.
        store16(dst + 6, (v >> 30) * 65535 / 3);
    }
}

// Mirror of decombinePixel: the shifts here and there must agree, or channels change places on a
// round trip. The fields are joined with OR and without masks, so each scaled value has to stay
// within its own width.
template <int Format>
void combinePixel(const unsigned char *src, unsigned char *dst) {
    using F = ImageFormat;
    if constexpr (Format == Image::IMAGE_FORMAT_R5G6B5) {
        store16(dst, F::to_bits(src[0], F::TO_5_BITS) << 11 | F::to_bits(src[1], F::TO_6_BITS) << 5 |
                         F::to_bits(src[2], F::TO_5_BITS));
    } else if constexpr (Format == Image::IMAGE_FORMAT_RGBA4) {
        store16(dst, F::to_bits(src[3], F::TO_4_BITS) << 12 | F::to_bits(src[0], F::TO_4_BITS) << 8 |
                         F::to_bits(src[1], F::TO_4_BITS) << 4 | F::to_bits(src[2], F::TO_4_BITS));
    } else if constexpr (Format == Image::IMAGE_FORMAT_RGB5A1) {
        // Any non-zero alpha sets the bit, so an alpha of 1 comes back from decombinePixel as 255.
        store16(dst, (src[3] != 0) << 15 | F::to_bits(src[0], F::TO_5_BITS) << 10 |
                         F::to_bits(src[1], F::TO_5_BITS) << 5 | F::to_bits(src[2], F::TO_5_BITS));
    } else {
        // Alpha keeps its top two bits instead of being scaled: 16383 gives 0 and 16384 gives 1.
        // The colour channels go through to_bits with the ten-bit factor.
        uint32_t v = uint32_t(loadU16(src, 3) >> 14) << 30;
        for (int c = 0; c < 3; c++)
            v |= uint32_t(F::to_bits(loadU16(src, c), TO_10_BITS)) << (10 * c);
        store16(dst, v & 0xffff);
        store16(dst + 2, v >> 16);
    }
}

// Calls function(std::integral_constant<int, format>()) for a packed format, so that the
// format is chosen once per image rather than once per pixel.
template <class Function>
void withCombined(int format, Function function) {
    using I = Image;
    // RGB10A2 is the default, so a format that is not packed would be handled as RGB10A2.
    // decombine and combine pass packed formats only.
    switch (format) {
    case I::IMAGE_FORMAT_R5G6B5:
        return function(std::integral_constant<int, I::IMAGE_FORMAT_R5G6B5>());
    case I::IMAGE_FORMAT_RGBA4:
        return function(std::integral_constant<int, I::IMAGE_FORMAT_RGBA4>());
    case I::IMAGE_FORMAT_RGB5A1:
        return function(std::integral_constant<int, I::IMAGE_FORMAT_RGB5A1>());
    default:
        return function(std::integral_constant<int, I::IMAGE_FORMAT_RGB10A2>());
    }
}

/******************************************************************************\
 *
 * Block layouts
 *
\******************************************************************************/

enum class Codec { NONE, DXT, ALPHA4, ALPHA8, EAC, ETC1, ETC2, ATC };

// One 8-byte half of a block: its codec, its byte offset in the block and the channel of the
// pixel it covers. Halves are listed colour first, the order in which they decode.
struct HalfFloat {
    // NONE marks an unused second half; encodeHalf and decodeHalf do nothing for it.
    Codec codec;
    int offset;
    int channel;
};

// Formats of 8-byte blocks fill the first entry only. decompress tells a two-part format by the
// codec of the second one.
struct BlockLayout {
    HalfFloat halves[2];
};

// Pairs every block format with the codecs of its halves. The default is meant for ATC5, but PVR4
// lands there too; its layout is never used, because compress and decompress branch to the
// whole-slice codec before they look at blocks.
BlockLayout blockLayout(int format) {
    constexpr HalfFloat none = {Codec::NONE, 0, 0};
    switch (format) {
    case Image::IMAGE_FORMAT_DXT1:
        return {{{Codec::DXT, 0, 0}, none}};
    // In the two-part formats with colour, the colour half sits at byte 8 and the alpha half at
    // byte 0. Colour is still listed first, so whatever its decoder may leave in channel 3 is
    // overwritten by the alpha half that follows.
    case Image::IMAGE_FORMAT_DXT3:
        return {{{Codec::DXT, 8, 0}, {Codec::ALPHA4, 0, 3}}};
    case Image::IMAGE_FORMAT_DXT5:
        return {{{Codec::DXT, 8, 0}, {Codec::ALPHA8, 0, 3}}};
    case Image::IMAGE_FORMAT_ATI1:
        return {{{Codec::ALPHA8, 0, 0}, none}};
    case Image::IMAGE_FORMAT_ATI2:
        // Two independent single-channel halves, the first for channel 0 and the second for
        // channel 1. The codec is the one that carries alpha in DXT5, which is what makes recoding
        // between the two formats possible.
        return {{{Codec::ALPHA8, 0, 0}, {Codec::ALPHA8, 8, 1}}};
    case Image::IMAGE_FORMAT_ETC1:
        return {{{Codec::ETC1, 0, 0}, none}};
    case Image::IMAGE_FORMAT_ETC2:
        return {{{Codec::ETC2, 0, 0}, none}};
    case Image::IMAGE_FORMAT_ETC5:
        return {{{Codec::ETC2, 8, 0}, {Codec::EAC, 0, 3}}};
    case Image::IMAGE_FORMAT_EAC1:
        return {{{Codec::EAC, 0, 0}, none}};
    case Image::IMAGE_FORMAT_EAC2:
        return {{{Codec::EAC, 0, 0}, {Codec::EAC, 8, 1}}};
    case Image::IMAGE_FORMAT_ATC1:
        return {{{Codec::ATC, 0, 0}, none}};
    case Image::IMAGE_FORMAT_ATC3:
        return {{{Codec::ATC, 8, 0}, {Codec::ALPHA4, 0, 3}}};
    default:
        return {{{Codec::ATC, 8, 0}, {Codec::ALPHA8, 0, 3}}};
    }
}

// A 4x4 (or edge-clipped) block and the pixels it covers.
struct BlockSite {
    // Encoding writes block and reads pixels, decoding does the opposite. The width and height run
    // from 1 to 4, and pitch is the byte length of a full slice row, not of the block.
    unsigned char *block;
    unsigned char *pixels;
    int width;
    int height;
    int pixel_size;
    size_t pitch;
};

// Offsetting the pixel pointer by the channel lets a single-channel codec work on interleaved
// pixels: for DXT5 alpha it starts at byte 3 and steps by pixel_size, 4 bytes, from one sample to
// the next. The weights go to the codecs that code colour.
void encodeHalf(const HalfFloat &half, const BlockSite &s) {
    unsigned char *block = s.block + half.offset;
    const unsigned char *src = s.pixels + half.channel;
    const auto &w = ImageFormat::WEIGHTS;
    switch (half.codec) {
    case Codec::DXT:
        return ImageFormat::encode_dxt(block, src, s.width, s.height, s.pixel_size, s.pitch, w);
    case Codec::ALPHA4:
        return ImageFormat::encode_alpha4(block, src, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::ALPHA8:
        return ImageFormat::encode_alpha8(block, src, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::EAC:
        return ImageFormat::encode_eac(block, src, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::ETC1:
        return ImageFormat::encode_etc1(block, src, s.width, s.height, s.pixel_size, s.pitch, w);
    case Codec::ETC2:
        return ImageFormat::encode_etc2(block, src, s.width, s.height, s.pixel_size, s.pitch, w);
    case Codec::ATC:
        return ImageFormat::encode_atc(block, src, s.width, s.height, s.pixel_size, s.pitch, w);
    case Codec::NONE:
        return;
    }
}

// alpha_half: the colour half of a two-part DXT block, which always has four colours.
void decodeHalf(const HalfFloat &half, const BlockSite &s, int alpha_half) {
    // The pointers are set up as in encodeHalf, with source and destination exchanged. Only the
    // DXT decoder has a use for alpha_half.
    const unsigned char *block = s.block + half.offset;
    unsigned char *dst = s.pixels + half.channel;
    switch (half.codec) {
    case Codec::DXT:
        return ImageFormat::decode_dxt(dst, block, s.width, s.height, s.pixel_size, s.pitch,
                                       alpha_half);
    case Codec::ALPHA4:
        return ImageFormat::decode_alpha4(dst, block, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::ALPHA8:
        return ImageFormat::decode_alpha8(dst, block, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::EAC:
        return ImageFormat::decode_eac(dst, block, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::ETC1:
        return ImageFormat::decode_etc1(dst, block, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::ETC2:
        return ImageFormat::decode_etc2(dst, block, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::ATC:
        return ImageFormat::decode_atc(dst, block, s.width, s.height, s.pixel_size, s.pitch);
    case Codec::NONE:
        return;
    }
}

// Calls function(site) for every block of a width x height slice, blocks in rows of
// ceil(width / 4), the edge blocks clipped to the pixels that remain.
template <class Function>
void forEachBlock(unsigned char *blocks, int block_size, unsigned char *pixels, int pixel_size,
                  int width, int height, Function function) {
    // Pixels are addressed by position while the block pointer simply advances, so the visiting
    // order is the storage order. A 10x6 slice has 3 * 2 = 6 blocks; the last in each row is 2
    // pixels wide and those of the second row are 2 high. A 1x1 level still takes one whole block.
    size_t pitch = size_t(width) * size_t(pixel_size);
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            BlockSite site = {blocks, pixels + size_t(y) * pitch + size_t(x) * size_t(pixel_size),
                              std::min(4, width - x), std::min(4, height - y), pixel_size, pitch};
            // The site holds the block's address by value, so moving the pointer on afterwards
            // does not disturb it.
            function(site);
            blocks += block_size;
        }
    }
}

// Rounds up to a multiple of 4 and to no less than 8: 2 and 4 give 8, 10 gives 12, 16 stays 16.
// The small levels of a PVR4 image therefore all code as 8x8, and the codec is told the true size
// as well.
int pvrPadded(int size) {
    return std::max(8, (size + 3) & ~3);
}

// A size of zero fails, as zero has no bit set. The cast is needed because has_single_bit accepts
// unsigned types only.
bool isSquarePowerOfTwo(int width, int height) {
    return width == height && std::has_single_bit(unsigned(width));
}

// The pairs have a direction, so each one is listed both ways. DXT1 to ATC1 is not among them and
// goes through decompress and compress.
bool isDirectPair(int from, int to) {
    using I = Image;
    constexpr int pairs[8][2] = {
        {I::IMAGE_FORMAT_ATI1, I::IMAGE_FORMAT_DXT1}, {I::IMAGE_FORMAT_ATI2, I::IMAGE_FORMAT_DXT5},
        {I::IMAGE_FORMAT_DXT1, I::IMAGE_FORMAT_ATI1}, {I::IMAGE_FORMAT_DXT5, I::IMAGE_FORMAT_ATI2},
        {I::IMAGE_FORMAT_ATI1, I::IMAGE_FORMAT_ATC1}, {I::IMAGE_FORMAT_ATI2, I::IMAGE_FORMAT_ATC5},
        {I::IMAGE_FORMAT_ATC1, I::IMAGE_FORMAT_ATI1}, {I::IMAGE_FORMAT_ATC5, I::IMAGE_FORMAT_ATI2},
    };
    // Whatever is listed here must also be understood by recode, which derives its transcoder from
    // the two formats without checking them again.
    for (const auto &pair : pairs)
        if (pair[0] == from && pair[1] == to)
            return true;
    return false;
}

} // namespace

/******************************************************************************\
 *
 * The buffer walk
 *
\******************************************************************************/

void Image::replaceData(unsigned char *new_data) {
    // Takes ownership of new_data, which must come from new[]. The old buffer dies here, so the
    // new one has to be completely filled from it before the call.
    delete[] data;
    data = new_data;
}

// Calls function(src, dst, width, height) for every slice of every level of every layer, the
// source laid out in old_format and the destination in the current format.
template <class Function>
void Image::forEachSlice(int old_format, const unsigned char *src, unsigned char *dst,
                         Function function) const {
    // Walks both buffers in step, in the order layer, level, depth slice. The format field must
    // already hold the destination format, since the destination sizes are measured with it; the
    // source sizes need the old format passed in.
    for (int layer = 0; layer < layers; layer++) {
        for (int level = 0; level < mipmaps; level++) {
            int d = getDepth(level);
            // Level sizes cover all depth slices, so dividing by the depth gives the distance from
            // one slice to the next.
            size_t src_slice = getMipmapSize(old_format, level) / size_t(d);
            size_t dst_slice = getMipmapSize(level) / size_t(d);
            for (int z = 0; z < d; z++) {
                function(src, dst, getWidth(level), getHeight(level));
                src += src_slice;
                dst += dst_slice;
            }
        }
    }
}

/******************************************************************************\
 *
 * convertToFormat
 *
\******************************************************************************/

int Image::convertToFormat(int new_format) {
    if (!isLoaded()) {
        Log::error("Image::convertToFormat(): image is not loaded\n");
        return 0;
    }
    // Checked before anything else is done, since the value later selects format groups and is
    // stored in the narrow format field.
    if (!convertInRange(new_format, 0, NUM_IMAGE_FORMATS - 1)) {
        Log::error("Image::convertToFormat(): can't convert %s to %d\n", getFormatName(),
                   new_format);
        return 0;
    }
    // Unpacking leaves a raw format, and from a raw format every branch returns, so the body runs
    // at most twice. R5G6B5 to DXT1 unpacks to RGB8 in the first pass and compresses in the
    // second. The steps change the image itself: if a later one refuses, the image stays in the
    // format reached by then.
    while (format != new_format) {
        if (isCombinedFormat()) {
            if (!decombine())
                return 0;
        } else if (isCombined(new_format)) {
            // The recursion brings any source to the raw format that combine expects. For DXT5 to
            // R5G6B5 it decompresses to RGBA8, then drops alpha to reach RGB8.
            if (!convertToFormat(baseFormat(new_format)))
                return 0;
            // The raw format already determines the packed one, except that RGBA8 can become RGBA4
            // or RGB5A1; there the argument decides.
            return combine(new_format == IMAGE_FORMAT_R5G6B5 ? -1 : new_format);
        } else if (isCompressedFormat()) {
            // Tested before decompressing, since a direct pair can be transcoded without ever
            // expanding the pixels.
            if (isDirectPair(format, new_format))
                return recode(new_format);
            // The result is not always the format one might expect: an opaque DXT1 image arrives
            // as RGB8. If RGBA8 was asked for, the next pass adds the alpha channel back at 255.
            if (!decompress())
                return 0;
        } else if (isCompressed(new_format)) {
            // Reaching the exact base format first matters, because compress derives its target
            // from the raw format: RGBA8 given directly with DXT1 as the argument would become
            // DXT5.
            if (!convertToFormat(baseFormat(new_format)))
                return 0;
            return compress(new_format);
        } else {
            return convertRaw(new_format);
        }
    }
    return 1;
}

// Changes channel count and depth within one family; integer and floating-point samples are never
// converted into each other here.
int Image::convertRaw(int new_format) {
    bool integer_pair = format < 8 && new_format < 8;
    bool floating_pair = format >= 8 && new_format >= 8;
    if (!integer_pair && !floating_pair) {
        // An empty image that serves only to turn the target number into a name for the message.
        Image target;
        target.format = static_cast<signed char>(new_format);
        Log::error("Image::convertToFormat(): can't convert %s to %s\n", getFormatName(),
                   target.getFormatName());
        return 0;
    }
    // Counts the pixels of the whole buffer while the format is still the old one. Once the format
    // changes, getSize and getPixelSize measure the new layout, which is why the allocation comes
    // after the switch.
    size_t count = getSize() / size_t(getPixelSize());
    int old_format = format;
    format = static_cast<signed char>(new_format);
    auto *new_data = new unsigned char[getSize()];
    ImageKernels::convertSamples(old_format, data, new_format, new_data, count);
    replaceData(new_data);
    return 1;
}

// The eight pairs whose blocks share a layout: each 8-byte block, or the second half of each
// 16-byte block, is transcoded in place.
int Image::recode(int new_format) {
    // The formats of a direct pair have equal block sizes, so the buffer keeps its length and the
    // work needs no second buffer. A single run over the bytes covers all layers and levels.
    int block_size = getBlockSize();
    size_t size = getSize();
    bool to_interpolated = new_format == IMAGE_FORMAT_ATI1 || new_format == IMAGE_FORMAT_ATI2;
    // Relies on the ATC formats being numbered after the DXT and ATI ones. PVR4 would pass this
    // test as well but belongs to no direct pair.
    bool atc = format >= IMAGE_FORMAT_ATC1 || new_format >= IMAGE_FORMAT_ATC1;
    // The start is 0 for 8-byte blocks and 8 for 16-byte ones. In DXT5 and ATC5 the first half
    // already has the codec of ATI2's channel 0, so it stays as it is: the alpha of DXT5 becomes
    // channel 0 of ATI2, and the recoded colour half becomes channel 1.
    for (size_t offset = size_t(block_size) - 8; offset < size; offset += size_t(block_size)) {
        unsigned char *block = data + offset;
        if (to_interpolated)
            atc ? ImageFormat::atc_to_alpha8(block) : ImageFormat::dxt_to_alpha8(block);
        else
            atc ? ImageFormat::alpha8_to_atc(block) : ImageFormat::alpha8_to_dxt(block);
    }
    format = static_cast<signed char>(new_format);
    return 1;
}

/******************************************************************************\
 *
 * Packed formats
 *
\******************************************************************************/

int Image::decombine() {
    if (!isLoaded()) {
        Log::error("Image::decombine(): image is not loaded\n");
        return 0;
    }
    if (!isCombinedFormat()) {
        Log::error("Image::decombine(): can't decombine %s image\n", getFormatName());
        return 0;
    }
    // The old pixel size and the count are taken before the format changes; the new pixel size and
    // the allocation depend on the change having been made.
    int old_format = format;
    int old_size = getPixelSize();
    size_t count = getSize() / size_t(old_size);
    format = static_cast<signed char>(baseFormat(old_format));
    int new_size = getPixelSize();
    auto *new_data = new unsigned char[getSize()];
    // Pixels are independent of one another and of the image's shape, so one flat loop serves
    // every layer and level.
    withCombined(old_format, [&](auto packed) {
        for (size_t i = 0; i < count; i++)
            decombinePixel<packed()>(data + i * size_t(old_size), new_data + i * size_t(new_size));
    });
    replaceData(new_data);
    return 1;
}

int Image::combine(int new_format) {
    if (!isLoaded()) {
        Log::error("Image::combine(): image is not loaded\n");
        return 0;
    }
    // The raw format decides the target, and new_format matters for RGBA8 alone, where anything
    // other than RGBA4 gives RGB5A1. Other raw formats are refused rather than converted;
    // convertToFormat is the way to get them here.
    int target;
    switch (format) {
    case IMAGE_FORMAT_RGB8:
        target = IMAGE_FORMAT_R5G6B5;
        break;
    case IMAGE_FORMAT_RGBA8:
        target = new_format == IMAGE_FORMAT_RGBA4 ? IMAGE_FORMAT_RGBA4 : IMAGE_FORMAT_RGB5A1;
        break;
    case IMAGE_FORMAT_RGBA16:
        target = IMAGE_FORMAT_RGB10A2;
        break;
    default:
        Log::error("Image::combine(): can't combine %s image\n", getFormatName());
        return 0;
    }
    int old_size = getPixelSize();
    size_t count = getSize() / size_t(old_size);
    // Switched only after the old size and count are known, as in decombine, so that the buffer is
    // measured in the packed format.
    format = static_cast<signed char>(target);
    int new_size = getPixelSize();
    auto *new_data = new unsigned char[getSize()];
    withCombined(target, [&](auto packed) {
        for (size_t i = 0; i < count; i++)
            combinePixel<packed()>(data + i * size_t(old_size), new_data + i * size_t(new_size));
    });
    replaceData(new_data);
    return 1;
}

/******************************************************************************\
 *
 * Block compression
 *
\******************************************************************************/

int Image::compress(int new_format) {
    if (!isLoaded()) {
        Log::error("Image::compress(): image is not loaded\n");
        return 0;
    }
    // Applies to the base level. Smaller levels may be any size: 12x12 goes on to 6x6 and 3x3,
    // whose edge blocks forEachBlock clips.
    if (width % 4 != 0 || height % 4 != 0) {
        Log::error("Image::compress(): can't compress %dx%d image\n", width, height);
        return 0;
    }
    // An argument that does not suit the raw format is not an error but selects the default codec,
    // so the resulting format can differ from the one passed in.
    int target = compressedTarget(format, new_format);
    if (target < 0) {
        Log::error("Image::compress(): can't compress %s image\n", getFormatName());
        return 0;
    }
    if (target == IMAGE_FORMAT_PVR4 && !isSquarePowerOfTwo(width, height)) {
        Log::error("Image::compress(): can't compress %dx%d %s image\n", width, height, "PVR4");
        return 0;
    }
    // All refusals lie above this point, so a failed call leaves the image untouched. From here
    // the format names the target, while old_format and pixel_size still describe the pixels in
    // data.
    int old_format = format;
    int pixel_size = getPixelSize();
    format = static_cast<signed char>(target);
    int block_size = getBlockSize();
    auto *new_data = new unsigned char[getSize()];
    BlockLayout layout = blockLayout(target);
    forEachSlice(old_format, data, new_data,
                 [&](const unsigned char *src, unsigned char *dst, int w, int h) {
                     if (target == IMAGE_FORMAT_PVR4) {
                         // PVR4 is coded a slice at a time, so the block walk and the layout are
                         // bypassed.
                         ImageFormat::encode_pvr4(dst, src, pvrPadded(w), pvrPadded(h), w, h,
                                                  ImageFormat::WEIGHTS);
                         return;
                     }
                     // The source is only read; the walk shares the decoder's site type.
                     auto *pixels = const_cast<unsigned char *>(src);
                     forEachBlock(dst, block_size, pixels, pixel_size, w, h,
                                  [&](const BlockSite &site) {
                                      // An unused second half has the codec NONE and costs nothing
                                      // but the call.
                                      for (const HalfFloat &half : layout.halves)
                                          encodeHalf(half, site);
                                  });
                 });
    replaceData(new_data);
    return 1;
}

int Image::decompress() {
    if (!isLoaded()) {
        Log::error("Image::decompress(): image is not loaded\n");
        return 0;
    }
    if (width % 4 != 0 || height % 4 != 0) {
        Log::error("Image::decompress(): can't decompress %dx%d image\n", width, height);
        return 0;
    }
    // Guards direct calls. It also keeps raw and packed formats away from blockLayout, whose
    // default would treat them as ATC5.
    if (!isCompressedFormat()) {
        Log::error("Image::decompress(): can't decompress %s image\n", getFormatName());
        return 0;
    }
    if (format == IMAGE_FORMAT_PVR4 && !isSquarePowerOfTwo(width, height)) {
        Log::error("Image::decompress(): can't decompress %dx%d %s image\n", width, height,
                   "PVR4");
        return 0;
    }
    int old_format = format;
    int block_size = getBlockSize();
    // The block size above had to be read under the compressed format; the pixel size and the
    // buffer below belong to the decoded one.
    format = static_cast<signed char>(decompressedFormat(old_format));
    int pixel_size = getPixelSize();
    auto *new_data = new unsigned char[getSize()];
    BlockLayout layout = blockLayout(old_format);
    // DXT1 has one half and gives 0, so its colour block may carry transparency. DXT3 and DXT5
    // give 1, their alpha coming from the other half.
    int alpha_half = layout.halves[1].codec != Codec::NONE;
    forEachSlice(old_format, data, new_data,
                 [&](const unsigned char *src, unsigned char *dst, int w, int h) {
                     if (old_format == IMAGE_FORMAT_PVR4) {
                         ImageFormat::decode_pvr4(dst, src, w, h, pvrPadded(w), pvrPadded(h));
                         return;
                     }
                     auto *blocks = const_cast<unsigned char *>(src);
                     // Blocks are the source here and pixels the destination, the reverse of
                     // compress; the walk itself is the same.
                     forEachBlock(blocks, block_size, dst, pixel_size, w, h,
                                  [&](const BlockSite &site) {
                                      for (const HalfFloat &half : layout.halves)
                                          decodeHalf(half, site, alpha_half);
                                  });
                 });
    replaceData(new_data);
    // DXT1 does not record whether its alpha is used, so the decoded pixels are searched. One
    // alpha byte other than 255 in any layer or level keeps the whole image RGBA8; if there is
    // none, the channel is dropped.
    if (old_format == IMAGE_FORMAT_DXT1) {
        size_t size = getSize();
        // Starts at the alpha byte of the first pixel and steps by the four bytes of an RGBA8
        // pixel. new_data is still valid, since replaceData made it the image's own buffer.
        for (size_t i = 3; i < size; i += 4)
            if (new_data[i] != 255)
                return 1;
        return convertToFormat(IMAGE_FORMAT_RGB8);
    }
    return 1;
}
