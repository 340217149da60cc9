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
int formatPaletteError(const int values[16], const int palette[8], int limit) {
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
int formatNearest(int value, const int palette[8]) {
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

/* The interpolated block's palette as the decoder builds it: eight values when a0 > a1, else six
 * with 0 and 255 at indices 6 and 7.
 */
void alpha8Palette(int a0, int a1, unsigned char palette[8]) {
    palette[0] = static_cast<unsigned char>(a0);
    palette[1] = static_cast<unsigned char>(a1);
    if (a0 > a1) {
        for (int k = 2; k < 8; k++)
            palette[k] = static_cast<unsigned char>(((8 - k) * a0 + (k - 1) * a1) / 7);
    } else {
        for (int k = 2; k < 6; k++)
            palette[k] = static_cast<unsigned char>(((6 - k) * a0 + (k - 1) * a1) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
}

// The squared error of the sixteen values against their nearest palette entries. The loops
// run over all sixteen values per entry, which the compiler turns into a few vector operations.
int alpha8Error(const unsigned char values[16], const unsigned char palette[8]) {
    unsigned char distance[16];
    for (int i = 0; i < 16; i++)
        distance[i] = 255;
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 16; i++) {
            unsigned char d = static_cast<unsigned char>(
                values[i] > palette[k] ? values[i] - palette[k] : palette[k] - values[i]);
            distance[i] = std::min(distance[i], d);
        }
    int sum = 0;
    for (int i = 0; i < 16; i++)
        sum += distance[i] * distance[i];
    return sum;
}

// The index of each value's nearest entry, the lower index on equal distances: the smallest of
// distance * 8 + index over the entries, one vector minimum per entry as in alpha8Error.
void alpha8Indices(const unsigned char values[16], const unsigned char palette[8],
                   unsigned char indices[16]) {
    int16_t keys[16];
    for (int i = 0; i < 16; i++)
        keys[i] = INT16_MAX;
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 16; i++) {
            int d = values[i] > palette[k] ? values[i] - palette[k] : palette[k] - values[i];
            keys[i] = std::min(keys[i], static_cast<int16_t>(d << 3 | k));
        }
    for (int i = 0; i < 16; i++)
        indices[i] = static_cast<unsigned char>(keys[i] & 7);
}

/* The endpoint search of one interpolated mode, scored on the decoded palette. Eight values
 * need a0 > a1, six values a0 <= a1; low and high name the smaller and the larger endpoint.
 * Two rounds fit the endpoints to the current indices by least squares, then a walk moves one
 * endpoint by one step at a time while the error falls. The work is a few dozen palettes
 * per block whatever the block's range.
 */
class Alpha8Search {
public:
    Alpha8Search(const unsigned char values[16], bool eight) : values(values), eight(eight) {}

    void start(int low, int high) { consider(low, high); }

    void refine() {
        for (int round = 0; round < 2 && error > 0; round++)
            if (!fit())
                break;
        walk();
    }

    int getError() const { return error; }
    int getA0() const { return eight ? high : low; }
    int getA1() const { return eight ? low : high; }

private:
    bool valid(int l, int h) const { return l >= 0 && h <= 255 && (eight ? l < h : l <= h); }

    bool consider(int l, int h) {
        if (!valid(l, h))
            return false;
        unsigned char palette[8];
        alpha8Palette(eight ? h : l, eight ? l : h, palette);
        int e = alpha8Error(values, palette);
        if (e >= error)
            return false;
        error = e;
        low = l;
        high = h;
        return true;
    }

    /* Least squares over the values that sit on the interpolated line (not the 0 and 255 of the
     * six-value mode), in integers: each index gives the weight of the high endpoint in
     * sevenths or fifths.
     */
    bool fit() {
        static constexpr int EIGHT_WEIGHTS[8] = {7, 0, 6, 5, 4, 3, 2, 1};
        static constexpr int SIX_WEIGHTS[8] = {0, 5, 1, 2, 3, 4, -1, -1};
        const int *weights = eight ? EIGHT_WEIGHTS : SIX_WEIGHTS;
        const int total = eight ? 7 : 5;
        unsigned char palette[8], indices[16];
        alpha8Palette(getA0(), getA1(), palette);
        alpha8Indices(values, palette, indices);
        int64_t aa = 0, ab = 0, bb = 0, av = 0, bv = 0;
        for (int i = 0; i < 16; i++) {
            int w = weights[indices[i]];
            if (w < 0)
                continue;
            int u = total - w, v = values[i];
            aa += u * u;
            ab += u * w;
            bb += w * w;
            av += u * v;
            bv += w * v;
        }
        int64_t det = aa * bb - ab * ab;
        if (det <= 0)
            return false;
        auto endpoint = [&](int64_t numerator) {
            double x = double(numerator) * total / double(det);
            return int(std::clamp(x, 0.0, 255.0) + 0.5);
        };
        return consider(endpoint(av * bb - bv * ab), endpoint(bv * aa - av * ab));
    }

    // One endpoint at a time by one step, while the error falls.
    void walk() {
        static constexpr int MOVES[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (int step = 0; step < 32 && error > 0; step++) {
            int l = low, h = high;
            bool moved = false;
            for (const auto &move : MOVES)
                moved |= consider(l + move[0], h + move[1]);
            if (!moved)
                break;
        }
    }

    const unsigned char *values;
    bool eight;
    int low = 0, high = 0, error = INT_MAX;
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

/* The lattice tables of a DXT block: channels quantised to 5, 6 and 5 bits from 10-bit values,
 * each pixel (in both halves of the slots) scored against the four palette values of the pair.
 */
LatticeTables dxtTables(const Colour colours[16], const ImageFormat::Weights &weights,
                        const Colour &e0, const Colour &e1, const Colour &step) {
    int pixels[3][16];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            pixels[c][i] = colours[i][c];
    const int channel_weights[3] = {weights.red, weights.green, weights.blue};
    // The 8-bit values rounded to 5 and to 6 bits, looked up.
    static constexpr auto ROUNDED = [] {
        std::array<std::array<unsigned char, 256>, 2> rounded = {};
        for (int v = 0; v < 256; v++) {
            rounded[0][size_t(v)] =
                static_cast<unsigned char>(ImageFormat::to_bits(v, ImageFormat::TO_5_BITS));
            rounded[1][size_t(v)] =
                static_cast<unsigned char>(ImageFormat::to_bits(v, ImageFormat::TO_6_BITS));
        }
        return rounded;
    }();
    auto quantise = [&](int channel, int v0, int v1, int &q0, int &q1) {
        const auto &rounded = ROUNDED[channel == 1];
        q0 = rounded[size_t(v0 / 4)];
        q1 = rounded[size_t(v1 / 4)];
    };
    auto values = [&](int channel, int q0, int q1, int out[2][4]) {
        auto expand = [channel](int q) {
            return (channel == 1 ? ImageFormat::from_bits(q, 6) : ImageFormat::from_bits(q, 5)) * 4;
        };
        int p0 = expand(q0), p1 = expand(q1);
        for (int half = 0; half < 2; half++) {
            out[half][0] = p0;
            out[half][1] = p1;
            out[half][2] = (2 * p0 + p1) / 3;
            out[half][3] = (p0 + 2 * p1) / 3;
        }
    };
    return LatticeTables(pixels, channel_weights, e0, step, e1, step, 1023, quantise, values);
}

// The R5G6B5 colour of one endpoint of the chosen channel pairs.
int dxtColour(const LatticeTables &tables, const int chosen[3], int endpoint) {
    auto value = [&](int channel) {
        const LatticeTables::Pair &pair = tables.pair(channel, chosen[channel]);
        return endpoint == 0 ? pair.first : pair.second;
    };
    return value(0) << 11 | value(1) << 5 | value(2);
}

// The gathered RGB bytes in 10-bit units, and their farthest pair (the same pair as in 8 bits,
// every distance scaled by 16).
void tenBitColours(const unsigned char bytes[16 * 3], const ImageFormat::Weights &weights,
                   Colour colours[16], Colour &e0, Colour &e1) {
    Colour eight[16];
    for (int i = 0; i < 16; i++) {
        eight[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
        colours[i] = {eight[i][0] * 4, eight[i][1] * 4, eight[i][2] * 4};
    }
    farthestPair(eight, weights, e0, e1);
    for (int c = 0; c < 3; c++) {
        e0[c] *= 4;
        e1[c] *= 4;
    }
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

    // 225 candidate pairs on a lattice around the endpoints, in a fixed order. A candidate
    // already scored, or whose lower bound reaches the best error, cannot replace the best.
    Colour step;
    for (int c = 0; c < 3; c++)
        step[c] = std::max(std::abs(e1[c] - e0[c]) >> 4, 1);
    LatticeTables tables = dxtTables(colours, weights, e0, e1, step);
    int chosen[3] = {tables.centre(0), tables.centre(1), tables.centre(2)};
    int sums[2];
    tables.score(chosen[0], chosen[1], chosen[2], sums);
    int best = sums[0] + sums[1];
    tables.forEachFresh([&](int r, int g, int b) {
        if (tables.bound(r, g, b, 0) + tables.bound(r, g, b, 1) >= best)
            return;
        tables.score(r, g, b, sums);
        if (sums[0] + sums[1] < best) {
            best = sums[0] + sums[1];
            chosen[0] = r, chosen[1] = g, chosen[2] = b;
        }
    });
    best0 = dxtColour(tables, chosen, 0);
    best1 = dxtColour(tables, chosen, 1);

    // c0 >= c1 keeps every block in the four-colour mode (or a single colour); exchanging the
    // colours exchanges the palette's pairs of entries.
    static constexpr int KEPT[4] = {0, 1, 2, 3}, EXCHANGED[4] = {1, 0, 3, 2};
    bool exchange = best0 < best1;
    if (exchange)
        std::swap(best0, best1);
    writeColourBlock(block, best0, best1,
                     tables.nearest(chosen[0], chosen[1], chosen[2], exchange ? EXCHANGED : KEPT));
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
    unsigned char values[16];
    gather(values, 1, src, width, height, pixel_stride, row_stride);
    int min = *std::min_element(values, values + 16);
    int max = *std::max_element(values, values + 16);

    // Eight values around the whole range; a uniform block takes endpoints one apart.
    Alpha8Search eight(values, true);
    eight.start(max == min && min > 0 ? min - 1 : min, max == min && min == 0 ? 1 : max);
    eight.refine();

    // Six values around the range without the 0s and 255s, which the palette holds anyway; they
    // are refined only when they start within twice the error the eight values reached.
    int inner_min = 255, inner_max = 0;
    for (unsigned char v : values)
        if (v != 0 && v != 255) {
            inner_min = std::min<int>(inner_min, v);
            inner_max = std::max<int>(inner_max, v);
        }
    Alpha8Search six(values, false);
    if (eight.getError() > 0 && inner_min <= inner_max) {
        six.start(inner_min, inner_max);
        if (six.getError() < eight.getError() * 2)
            six.refine();
    }

    const Alpha8Search &best = six.getError() < eight.getError() ? six : eight;
    block[0] = static_cast<unsigned char>(best.getA0());
    block[1] = static_cast<unsigned char>(best.getA1());
    unsigned char palette[8];
    alpha8Palette(best.getA0(), best.getA1(), palette);
    unsigned char indices[16];
    alpha8Indices(values, palette, indices);
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++)
        bits |= uint64_t(indices[i]) << (3 * i);
    writeLittle(block + 2, 6, bits);
}

void ImageFormat::decode_alpha8(unsigned char *dst, const unsigned char *block, int width,
                                int height, int pixel_stride, size_t row_stride) {
    unsigned char palette[8];
    alpha8Palette(block[0], block[1], palette);
    uint64_t bits = readLittle(block + 2, 6);
    unsigned char values[16];
    for (int i = 0; i < 16; i++)
        values[i] = palette[(bits >> (3 * i)) & 7];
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
    int best = formatPaletteError(values, palette, INT_MAX);
    for (int base = min + (range >> 2); base < max - (range >> 2); base++)
        for (int multiplier = 1; multiplier <= 15; multiplier++)
            for (int table = 0; table < 16; table++) {
                eacPalette(base, multiplier, table, palette);
                int score = formatPaletteError(values, palette, best);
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
        bits |= uint64_t(formatNearest(values[i], palette)) << eacShift(i);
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
