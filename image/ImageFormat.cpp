// ImageFormat: the shared block conventions, the DXT colour codec, the explicit, interpolated
// and EAC channel codecs and the transcoders.
#include "image/ImageFormat.h"

#include "image/BlockSearch.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace BlockSearch;

// The eight modifiers of each of the sixteen EAC tables.
constexpr int EAC_MODIFIERS[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// The bit of the EAC index of pixel i (row-major, as gathered): bytes 2 to 7 are one
// big-endian number, pixel (x, y) at position 4x + y counted from the most significant end.
int eacShift(int pixel) {
    int x = pixel % 4, y = pixel / 4;
    return 45 - 3 * (4 * x + y);
}

// Sum over the values of the squared distance to the nearest of the eight palette entries. The
// callers only keep a score strictly below limit, so the sum stops once it reaches it.
int paletteError(const int values[16], const int palette[8], int limit) {
    int sum = 0;
    for (int i = 0; i < 16 && sum < limit; i++) {
        int best = INT_MAX;
        for (int k = 0; k < 8; k++) {
            int d = values[i] - palette[k];
            best = std::min(best, d * d);
        }
        sum += best;
    }
    return sum;
}

// The index of the entry nearest to value, the lower index on equal distances.
int nearest(int value, const int palette[8]) {
    int index = 0, best = INT_MAX;
    for (int k = 0; k < 8; k++) {
        int d = value - palette[k];
        if (d * d < best) {
            best = d * d;
            index = k;
        }
    }
    return index;
}

// The interpolated block's two palettes in 10-bit units, in index order.
void sixValues(int lo, int hi, int palette[8]) {
    palette[0] = lo;
    palette[1] = hi;
    for (int k = 2; k < 6; k++)
        palette[k] = ((6 - k) * lo + (k - 1) * hi) / 5;
    palette[6] = 0;
    palette[7] = 1023;
}

void eightValues(int lo, int hi, int palette[8]) {
    palette[0] = hi;
    palette[1] = lo;
    for (int k = 2; k < 8; k++)
        palette[k] = ((8 - k) * hi + (k - 1) * lo) / 7;
}

// One palette's best (lo, hi) pair and its score.
struct Alpha8Choice {
    int lo, hi, score;

    void consider(const int values[16], int new_lo, int new_hi, void (*fill)(int, int, int *)) {
        int palette[8];
        fill(new_lo, new_hi, palette);
        int candidate = paletteError(values, palette, score);
        if (candidate < score) {
            lo = new_lo;
            hi = new_hi;
            score = candidate;
        }
    }
};

void eacPalette(int base, int multiplier, int table, int palette[8]) {
    for (int k = 0; k < 8; k++)
        palette[k] = std::clamp(base + multiplier * EAC_MODIFIERS[table][k], 0, 255);
}

// DXT colours: 16-bit R5G6B5 values, and their channels in 10-bit units (8 bits times 4).
// R5 G6 B5, or R5 G5 B5 for the first ATC colour (green_bits 5).
int quantise(const Colour &colour, int green_bits = 6) {
    float green = green_bits == 6 ? ImageFormat::TO_6_BITS : ImageFormat::TO_5_BITS;
    return ImageFormat::to_bits(colour[0] / 4, ImageFormat::TO_5_BITS) << (5 + green_bits) |
           ImageFormat::to_bits(colour[1] / 4, green) << 5 |
           ImageFormat::to_bits(colour[2] / 4, ImageFormat::TO_5_BITS);
}

Colour expand(int colour, int green_bits = 6) {
    return {ImageFormat::from_bits(colour >> (5 + green_bits) & 31, 5) * 4,
            ImageFormat::from_bits(colour >> 5 & ((1 << green_bits) - 1), green_bits) * 4,
            ImageFormat::from_bits(colour & 31, 5) * 4};
}

// The four-colour palette of a pair, in 10-bit units.
std::array<Colour, 4> dxtPalette(int c0, int c1) {
    std::array<Colour, 4> palette = {expand(c0), expand(c1)};
    for (int c = 0; c < 3; c++) {
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    return palette;
}

int nearestColour(const Colour &colour, const std::array<Colour, 4> &palette,
                  const ImageFormat::Weights &weights, int &error) {
    int index = 0;
    error = INT_MAX;
    for (int k = 0; k < 4; k++) {
        int d = distance(colour, palette[k], weights);
        if (d < error) {
            error = d;
            index = k;
        }
    }
    return index;
}

// DXT and ATC colour blocks share this layout: c0, c1, then sixteen 2-bit indices.
void writeColourBlock(unsigned char *block, int c0, int c1, uint32_t indices) {
    writeLittle(block, 2, uint64_t(c0));
    writeLittle(block + 2, 2, uint64_t(c1));
    writeLittle(block + 4, 4, indices);
}

Colour eightBits(const Colour &colour) {
    return {colour[0] / 4, colour[1] / 4, colour[2] / 4};
}

// ATC colours: c0 in 5-5-5 with bit 15 the method, c1 in 5-6-5 like a DXT colour.

/* The four colours of an ATC block from its 8-bit endpoints, in the endpoints' unit: method 0
 * interpolates, method 1 has black, two thirds of c0, c0 and c1. In 10-bit units (endpoints
 * times 4) the same divisions give the encoder's palette.
 */
std::array<Colour, 4> atcPalette(const Colour &e0, const Colour &e1, int method) {
    std::array<Colour, 4> palette;
    for (int c = 0; c < 3; c++)
        palette[0][c] = method ? 0 : e0[c];
    for (int c = 0; c < 3; c++) {
        palette[1][c] = method ? e0[c] * 2 / 3 : (10 * e0[c] + 6 * e1[c]) / 16;
        palette[2][c] = method ? e0[c] : (6 * e0[c] + 10 * e1[c]) / 16;
    }
    palette[3] = e1;
    return palette;
}

std::array<Colour, 4> atcPalette10(int c0, int c1, int method) {
    return atcPalette(expand(c0, 5), expand(c1), method);
}

// Sum over the colours of the weighted distance to the nearest palette entry, stopping once it
// reaches limit (the callers keep only strictly lower scores). Sixteen 10-bit distances with
// weights up to 100 in all fit an int.
int colourError(const Colour colours[16], const std::array<Colour, 4> &palette,
                const ImageFormat::Weights &weights, int limit) {
    int sum = 0;
    for (int i = 0; i < 16 && sum < limit; i++) {
        int error;
        nearestColour(colours[i], palette, weights, error);
        sum += error;
    }
    return sum;
}

int dxtError(const Colour colours[16], int c0, int c1, const ImageFormat::Weights &weights,
             int limit) {
    return colourError(colours, dxtPalette(c0, c1), weights, limit);
}

// The gathered RGB bytes in 10-bit units, and their farthest pair.
void tenBitColours(const unsigned char bytes[16 * 3], const ImageFormat::Weights &weights,
                   Colour colours[16], Colour &e0, Colour &e1) {
    for (int i = 0; i < 16; i++)
        colours[i] = {bytes[3 * i] * 4, bytes[3 * i + 1] * 4, bytes[3 * i + 2] * 4};
    farthestPair(colours, weights, e0, e1);
}

unsigned char pickIndex(const unsigned char *map, uint64_t bits, int shift) {
    return map[(bits >> shift) & 7];
}

} // namespace

void ImageFormat::gather(unsigned char *values, int channels, const unsigned char *src, int width,
                         int height, int pixel_stride, size_t row_stride) {
    for (int i = 0; i < 16; i++)
        memcpy(values + i * channels, src, size_t(channels));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            memcpy(values + (4 * y + x) * channels, src + y * row_stride + x * pixel_stride,
                   size_t(channels));
}

void ImageFormat::scatter(unsigned char *dst, const unsigned char *values, int channels, int width,
                          int height, int pixel_stride, size_t row_stride) {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            memcpy(dst + y * row_stride + x * pixel_stride, values + (4 * y + x) * channels,
                   size_t(channels));
}

void ImageFormat::encode_dxt(unsigned char *block, const unsigned char *src, int width, int height,
                             int pixel_stride, size_t row_stride, const Weights &weights) {
    unsigned char bytes[16 * 3];
    gather(bytes, 3, src, width, height, pixel_stride, row_stride);
    Colour colours[16], e0, e1;
    tenBitColours(bytes, weights, colours, e0, e1);
    int best0 = quantise(e0), best1 = quantise(e1);
    if (best0 == best1) {
        writeColourBlock(block, best0, best1, 0);
        return;
    }

    // 225 candidate pairs on a lattice around the endpoints, in a fixed order.
    int best = dxtError(colours, best0, best1, weights, INT_MAX);
    Colour step;
    for (int c = 0; c < 3; c++)
        step[c] = std::max(std::abs(e1[c] - e0[c]) >> 4, 1);
    forLattice(e0, step, e1, step, 1023, [&](const Colour &p0, const Colour &p1) {
        int q0 = quantise(p0), q1 = quantise(p1);
        if (q0 == best0 && q1 == best1)
            return;
        int score = dxtError(colours, q0, q1, weights, best);
        if (score < best) {
            best = score;
            best0 = q0;
            best1 = q1;
        }
    });

    // c0 >= c1 keeps every block in the four-colour mode (or a single colour).
    if (best0 < best1)
        std::swap(best0, best1);
    std::array<Colour, 4> palette = dxtPalette(best0, best1);
    uint32_t indices = 0;
    for (int i = 0; i < 16; i++) {
        int error;
        indices |= uint32_t(nearestColour(colours[i], palette, weights, error)) << (2 * i);
    }
    writeColourBlock(block, best0, best1, indices);
}

void ImageFormat::decode_dxt(unsigned char *dst, const unsigned char *block, int width, int height,
                             int pixel_stride, size_t row_stride, int alpha_half) {
    int c0 = int(readLittle(block, 2)), c1 = int(readLittle(block + 2, 2));
    unsigned char palette[4][4] = {};
    for (int k = 0; k < 2; k++) {
        int colour = k ? c1 : c0;
        palette[k][0] = static_cast<unsigned char>(from_bits(colour >> 11 & 31, 5));
        palette[k][1] = static_cast<unsigned char>(from_bits(colour >> 5 & 63, 6));
        palette[k][2] = static_cast<unsigned char>(from_bits(colour & 31, 5));
        palette[k][3] = 255;
    }
    bool four_colours = c0 > c1 || alpha_half;
    for (int c = 0; c < 3; c++) {
        int v0 = palette[0][c], v1 = palette[1][c];
        palette[2][c] =
            static_cast<unsigned char>(four_colours ? (2 * v0 + v1) / 3 : (v0 + v1) / 2);
        if (four_colours)
            palette[3][c] = static_cast<unsigned char>((v0 + 2 * v1) / 3);
    }
    palette[2][3] = 255;
    palette[3][3] = four_colours ? 255 : 0; // three colours: index 3 is transparent black
    uint32_t indices = uint32_t(readLittle(block + 4, 4));
    unsigned char pixels[16 * 4];
    for (int i = 0; i < 16; i++)
        memcpy(pixels + 4 * i, palette[indices >> (2 * i) & 3], 4);
    scatter(dst, pixels, 4, width, height, pixel_stride, row_stride);
}

void ImageFormat::encode_atc(unsigned char *block, const unsigned char *src, int width, int height,
                             int pixel_stride, size_t row_stride, const Weights &weights) {
    unsigned char bytes[16 * 3];
    gather(bytes, 3, src, width, height, pixel_stride, row_stride);
    Colour colours[16], e0, e1;
    tenBitColours(bytes, weights, colours, e0, e1);

    // A pair's error is the lower of its two methods' (method 1 on equal errors).
    int best0 = 0, best1 = 0, method = 0, best = INT_MAX;
    auto consider = [&](int c0, int c1) {
        int score0 = colourError(colours, atcPalette10(c0, c1, 0), weights, best);
        int score1 = colourError(colours, atcPalette10(c0, c1, 1), weights, best);
        if (std::min(score0, score1) < best) {
            best = std::min(score0, score1);
            method = score1 <= score0;
            best0 = c0;
            best1 = c1;
        }
    };
    consider(quantise(e0, 5), quantise(e1));
    Colour step;
    for (int c = 0; c < 3; c++)
        step[c] = std::max(std::abs(e1[c] - e0[c]) >> 4, 1);
    forLattice(e0, step, e1, step, 1023, [&](const Colour &p0, const Colour &p1) {
        int q0 = quantise(p0, 5), q1 = quantise(p1);
        if (q0 != best0 || q1 != best1)
            consider(q0, q1);
    });

    std::array<Colour, 4> palette = atcPalette10(best0, best1, method);
    uint32_t indices = 0;
    for (int i = 0; i < 16; i++) {
        int error;
        indices |= uint32_t(nearestColour(colours[i], palette, weights, error)) << (2 * i);
    }
    writeColourBlock(block, best0 | method << 15, best1, indices);
}

void ImageFormat::decode_atc(unsigned char *dst, const unsigned char *block, int width, int height,
                             int pixel_stride, size_t row_stride) {
    int c0 = int(readLittle(block, 2)), c1 = int(readLittle(block + 2, 2));
    std::array<Colour, 4> palette =
        atcPalette(eightBits(expand(c0, 5)), eightBits(expand(c1)), c0 >> 15);
    uint32_t indices = uint32_t(readLittle(block + 4, 4));
    unsigned char pixels[16 * 3];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            pixels[3 * i + c] = static_cast<unsigned char>(palette[indices >> (2 * i) & 3][c]);
    scatter(dst, pixels, 3, width, height, pixel_stride, row_stride);
}

void ImageFormat::encode_alpha4(unsigned char *block, const unsigned char *src, int width,
                                int height, int pixel_stride, size_t row_stride) {
    unsigned char values[16];
    gather(values, 1, src, width, height, pixel_stride, row_stride);
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= uint64_t(to_bits(values[i], TO_4_BITS)) << (4 * i);
    writeLittle(block, 8, bits);
}

void ImageFormat::decode_alpha4(unsigned char *dst, const unsigned char *block, int width,
                                int height, int pixel_stride, size_t row_stride) {
    uint64_t bits = readLittle(block, 8);
    unsigned char values[16];
    for (int i = 0; i < 16; i++)
        values[i] = static_cast<unsigned char>(from_bits(int(bits >> (4 * i)) & 15, 4));
    scatter(dst, values, 1, width, height, pixel_stride, row_stride);
}

void ImageFormat::encode_alpha8(unsigned char *block, const unsigned char *src, int width,
                                int height, int pixel_stride, size_t row_stride) {
    unsigned char bytes[16];
    gather(bytes, 1, src, width, height, pixel_stride, row_stride);
    int values[16];
    for (int i = 0; i < 16; i++)
        values[i] = bytes[i] * 4;
    int min = *std::min_element(values, values + 16);
    int max = *std::max_element(values, values + 16);

    Alpha8Choice six = {min, max, INT_MAX}, eight = {min, max, INT_MAX};
    six.consider(values, min, max, sixValues);
    eight.consider(values, min, max, eightValues);
    int f = (max - min) >> 3;
    for (int lo = min - f; lo < min + f; lo += 4) {
        if (lo < 0 || lo > 1023)
            continue;
        for (int hi = max - f; hi < max + f; hi += 4) {
            if (hi < 0 || hi > 1023)
                continue;
            six.consider(values, lo, hi, sixValues);
            eight.consider(values, lo, hi, eightValues);
        }
    }

    int palette[8];
    if (six.score < eight.score) {
        block[0] = static_cast<unsigned char>(six.lo / 4);
        block[1] = static_cast<unsigned char>(six.hi / 4);
        sixValues(six.lo, six.hi, palette);
    } else {
        // Equal 8-bit endpoints would decode as six values: pull them apart.
        int lo = eight.lo, hi = eight.hi;
        while (hi / 4 == lo / 4) {
            hi = std::min(hi + 1, 1023);
            lo = std::max(lo - 1, 0);
        }
        block[0] = static_cast<unsigned char>(hi / 4);
        block[1] = static_cast<unsigned char>(lo / 4);
        eightValues(lo, hi, palette);
    }
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= uint64_t(nearest(values[i], palette)) << (3 * i);
    writeLittle(block + 2, 6, bits);
}

void ImageFormat::decode_alpha8(unsigned char *dst, const unsigned char *block, int width,
                                int height, int pixel_stride, size_t row_stride) {
    int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    if (a0 > a1) {
        for (int k = 2; k < 8; k++)
            palette[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    } else {
        for (int k = 2; k < 6; k++)
            palette[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = readLittle(block + 2, 6);
    unsigned char values[16];
    for (int i = 0; i < 16; i++)
        values[i] = static_cast<unsigned char>(palette[(bits >> (3 * i)) & 7]);
    scatter(dst, values, 1, width, height, pixel_stride, row_stride);
}

void ImageFormat::encode_eac(unsigned char *block, const unsigned char *src, int width, int height,
                             int pixel_stride, size_t row_stride) {
    unsigned char bytes[16];
    gather(bytes, 1, src, width, height, pixel_stride, row_stride);
    int values[16];
    std::copy(bytes, bytes + 16, values);
    int min = *std::min_element(values, values + 16);
    int max = *std::max_element(values, values + 16);
    int range = max - min;

    int best_base = (min + max) / 2, best_multiplier = std::min(range >> 3, 15), best_table = 0;
    int palette[8];
    eacPalette(best_base, best_multiplier, best_table, palette);
    int best = paletteError(values, palette, INT_MAX);
    for (int base = min + (range >> 2); base < max - (range >> 2); base++)
        for (int multiplier = 1; multiplier <= 15; multiplier++)
            for (int table = 0; table < 16; table++) {
                eacPalette(base, multiplier, table, palette);
                int score = paletteError(values, palette, best);
                if (score < best) {
                    best = score;
                    best_base = base;
                    best_multiplier = multiplier;
                    best_table = table;
                }
            }

    block[0] = static_cast<unsigned char>(best_base);
    block[1] = static_cast<unsigned char>(best_multiplier << 4 | best_table);
    eacPalette(best_base, best_multiplier, best_table, palette);
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= uint64_t(nearest(values[i], palette)) << eacShift(i);
    for (int i = 0; i < 6; i++)
        block[2 + i] = static_cast<unsigned char>(bits >> (40 - 8 * i));
}

void ImageFormat::decode_eac(unsigned char *dst, const unsigned char *block, int width, int height,
                             int pixel_stride, size_t row_stride) {
    int palette[8];
    eacPalette(block[0], block[1] >> 4, block[1] & 15, palette);
    uint64_t bits = 0;
    for (int i = 0; i < 6; i++)
        bits = bits << 8 | block[2 + i];
    unsigned char values[16];
    for (int i = 0; i < 16; i++)
        values[i] = static_cast<unsigned char>(palette[(bits >> eacShift(i)) & 7]);
    scatter(dst, values, 1, width, height, pixel_stride, row_stride);
}

// The transcoders map each index of the source block to the nearest index of the target's
// palette; which map applies depends on the order of the source endpoints.

void ImageFormat::alpha8_to_dxt(unsigned char *block) {
    static constexpr unsigned char DESCENDING[8] = {0, 1, 2, 2, 2, 3, 3, 3};
    static constexpr unsigned char ASCENDING[8] = {1, 0, 3, 3, 2, 2, 1, 0};
    int a0 = block[0], a1 = block[1];
    const unsigned char *map = a0 > a1 ? DESCENDING : ASCENDING;
    int c0 = to_bits(std::max(a0, a1), TO_6_BITS) << 5;
    int c1 = to_bits(std::min(a0, a1), TO_6_BITS) << 5;
    if (c0 == c1)
        c0++;
    uint64_t bits = readLittle(block + 2, 6);
    uint32_t indices = 0;
    for (int i = 0; i < 16; i++)
        indices |= uint32_t(pickIndex(map, bits, 3 * i)) << (2 * i);
    writeColourBlock(block, c0, c1, indices);
}

void ImageFormat::dxt_to_alpha8(unsigned char *block) {
    static constexpr unsigned char FOUR_COLOURS[4] = {0, 1, 3, 6};
    static constexpr unsigned char THREE_COLOURS[4] = {1, 0, 4, 4};
    int c0 = int(readLittle(block, 2)), c1 = int(readLittle(block + 2, 2));
    int g0 = from_bits(c0 >> 5 & 63, 6), g1 = from_bits(c1 >> 5 & 63, 6);
    const unsigned char *map = c0 > c1 ? FOUR_COLOURS : THREE_COLOURS;
    uint32_t indices = uint32_t(readLittle(block + 4, 4));
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= uint64_t(map[indices >> (2 * i) & 3]) << (3 * i);
    block[0] = static_cast<unsigned char>(c0 > c1 ? g0 : g1);
    block[1] = static_cast<unsigned char>(c0 > c1 ? g1 : g0);
    writeLittle(block + 2, 6, bits);
}

void ImageFormat::alpha8_to_atc(unsigned char *block) {
    static constexpr unsigned char DESCENDING[8] = {0, 3, 1, 1, 1, 2, 2, 2};
    static constexpr unsigned char ASCENDING[8] = {3, 0, 2, 2, 1, 1, 3, 0};
    int a0 = block[0], a1 = block[1];
    const unsigned char *map = a0 > a1 ? DESCENDING : ASCENDING;
    // c0 carries the larger value in its 5-bit green, c1 the smaller in its 6-bit green.
    int c0 = to_bits(std::max(a0, a1), TO_5_BITS) << 5;
    int c1 = to_bits(std::min(a0, a1), TO_6_BITS) << 5;
    uint64_t bits = readLittle(block + 2, 6);
    uint32_t indices = 0;
    for (int i = 0; i < 16; i++)
        indices |= uint32_t(pickIndex(map, bits, 3 * i)) << (2 * i);
    writeColourBlock(block, c0, c1, indices);
}

void ImageFormat::atc_to_alpha8(unsigned char *block) {
    static constexpr unsigned char INTERPOLATED[4] = {0, 3, 5, 1};
    static constexpr unsigned char WITH_BLACK[4] = {0, 0, 0, 1};
    int c0 = int(readLittle(block, 2)), c1 = int(readLittle(block + 2, 2));
    const unsigned char *map = (c0 & 0x8000) ? WITH_BLACK : INTERPOLATED;
    uint32_t indices = uint32_t(readLittle(block + 4, 4));
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= uint64_t(map[indices >> (2 * i) & 3]) << (3 * i);
    block[0] = static_cast<unsigned char>(from_bits(c0 >> 5 & 31, 5));
    block[1] = static_cast<unsigned char>(from_bits(c1 >> 5 & 63, 6));
    writeLittle(block + 2, 6, bits);
}
