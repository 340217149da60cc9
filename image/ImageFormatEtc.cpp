// ImageFormat: the ETC colour block. One decoder for the five ETC2 RGB modes; the ETC1 encoder's
// search over half-block colours and modifier tables, and the ETC2 encoder that goes on to the
// T, H and planar modes.
#include "image/ImageFormat.h"

#include "image/BlockSearch.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>

namespace {

using BlockSearch::Colour;

// The two magnitudes of each modifier table; a table's four modifiers are +a, +b, -a, -b.
constexpr int ETC_MODIFIERS[8][2] = {{2, 8},   {5, 17},  {9, 29},   {13, 42},
                                     {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// The T and H modes' distances.
constexpr int ETC_DISTANCES[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// The last three have no flag of their own: modeOf recognises them by a channel sum that
// overflows. INDIVIDUAL and DIFFERENTIAL share one decoding path, decodeIndividual.
enum Mode { INDIVIDUAL, DIFFERENTIAL, T_MODE, H_MODE, PLANAR };

// The block is one big-endian 64-bit number; bit 63 is the top bit of the first byte.
int field(uint64_t bits, int lowest, int width) {
    return int(bits >> lowest & ((uint64_t(1) << width) - 1));
}

// Only sets bits and never clears them, so the target bits must still be zero. The mask stores a
// negative value in two's complement: -3 in three bits becomes 5, which signed3 turns back into
// -3.
void etcPut(uint64_t &bits, int value, int lowest, int width) {
    bits |= (uint64_t(value) & ((uint64_t(1) << width) - 1)) << lowest;
}

int signed3(int value) {
    return value >= 4 ? value - 8 : value;
}

// With the differential bit set, a channel whose 5-bit base plus 3-bit delta leaves 0..31 selects
// the T (red), H (green) or planar (blue) mode, checked in that order.
Mode modeOf(uint64_t bits) {
    // Without the differential bit the channel bytes are plain pairs of 4-bit colours, so no sum
    // may be tested for overflow.
    if (!field(bits, 33, 1))
        return INDIVIDUAL;
    // Base 30 with delta 3 gives 33 and leaves the range, as does base 1 with delta -2; base 28
    // with delta 3 gives 31 and stays.
    auto leaves = [bits](int lowest) {
        int value = field(bits, lowest + 3, 5) + signed3(field(bits, lowest, 3));
        return value < 0 || value > 31;
    };
    if (leaves(56))
        return T_MODE;
    if (leaves(48))
        return H_MODE;
    if (leaves(40))
        return PLANAR;
    return DIFFERENTIAL;
}

Colour clamped(const Colour &colour, int offset) {
    return {std::clamp(colour[0] + offset, 0, 255), std::clamp(colour[1] + offset, 0, 255),
            std::clamp(colour[2] + offset, 0, 255)};
}

using Palette = std::array<Colour, 4>;

// Written out channel by channel: the encoder builds 32 of these per half.
Palette tablePalette(const Colour &base, int table) {
    // The position in the palette is the pixel's 2-bit index, so the order +a, +b, -a, -b is part
    // of the block format. Table 0 on a base channel of 250 gives 252, 255 (258 clamped), 248 and
    // 242.
    int a = ETC_MODIFIERS[table][0], b = ETC_MODIFIERS[table][1];
    const int modifiers[4] = {a, b, -a, -b};
    Palette palette;
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 3; c++)
            palette[size_t(k)][size_t(c)] = std::clamp(base[size_t(c)] + modifiers[k], 0, 255);
    return palette;
}

// Colour A stands alone at index 0, while B sits at index 2 between its brighter and darker
// variants at 1 and 3. The two colours are therefore not interchangeable, unlike in hPalette,
// where a swap only reorders the entries.
Palette tPalette(const Colour &a, const Colour &b, int distance) {
    int d = ETC_DISTANCES[distance];
    return {a, clamped(b, d), b, clamped(b, -d)};
}

Palette hPalette(const Colour &a, const Colour &b, int distance) {
    int d = ETC_DISTANCES[distance];
    return {clamped(a, d), clamped(a, -d), clamped(b, d), clamped(b, -d)};
}

// Expansions of 4, 5, 6 and 7 bits to 8 by repeating the top bits.
int expand4(int q) {
    return q * 17;
}
// Not the same as ImageFormat::from_bits, which divides: 16 becomes 128 + 4 = 132 here but 131
// there. Encoder and decoder must both use this form, or the errors the search measures would not
// match the decoded pixels.
int expand5(int q) {
    return q << 3 | q >> 2;
}
int expand6(int q) {
    return q << 2 | q >> 4;
}
int expand7(int q) {
    return q << 1 | q >> 6;
}

Colour expanded(const Colour &q, int (*expand)(int)) {
    return {expand(q[0]), expand(q[1]), expand(q[2])};
}

// Rounds to the nearest step: 200 becomes 12 with the 4-bit factor (11.76 + 0.5, truncated) and 24
// with the 5-bit one (24.31 + 0.5).
Colour etcQuantised(const Colour &colour, float factor) {
    return {ImageFormat::to_bits(colour[0], factor), ImageFormat::to_bits(colour[1], factor),
            ImageFormat::to_bits(colour[2], factor)};
}

// Pixel (x, y) of a block is position 4y + x; its index bits sit at 4x + y and 4x + y + 16.
int indexShift(int pixel) {
    // Indices run down the columns while pixels run along the rows. Pixel 6 is x = 2, y = 1, so
    // its shift is 9 and its index occupies bits 9 and 25.
    return 4 * (pixel % 4) + pixel / 4;
}

int etcPixelIndex(uint64_t bits, int pixel) {
    int shift = indexShift(pixel);
    return field(bits, shift + 16, 1) << 1 | field(bits, shift, 1);
}

// Works through etcPut, so each pixel's index may be written only once into a block whose low 32
// bits start at zero.
void putIndex(uint64_t &bits, int pixel, int index) {
    int shift = indexShift(pixel);
    etcPut(bits, index & 1, shift, 1);
    etcPut(bits, index >> 1, shift + 16, 1);
}

/* Where the T, H and planar modes keep their numbers. Each field holds bits from..from+width-1
 * of value number `value` at block bits lowest..lowest+width-1. T and H values: colour A's R,
 * G, B (4 bits each), colour B's, the distance index (H keeps its lowest bit as the colours'
 * order). Planar values: O's R, G, B (6, 7, 6 bits), H's, V's.
 */
struct Field {
    // For example {2, 3, 51, 1} in H_LAYOUT puts bit 3 of value 2, colour A's blue, at block bit
    // 51; the entry after it puts the lower three bits at 47..49.
    int value, from, lowest, width;
};
using Layout = std::initializer_list<Field>;

// Red of colour A is split around bit 58. That bit and 61..63 stay unassigned, so that writeT can
// use them to push the red sum out of range.
constexpr Layout T_LAYOUT = {{0, 2, 59, 2}, {0, 0, 56, 2}, {1, 0, 52, 4},
                             {2, 0, 48, 4}, {3, 0, 44, 4}, {4, 0, 40, 4},
                             {5, 0, 36, 4}, {6, 1, 34, 2}, {6, 0, 32, 1}};
// Only the distance's bits 2 and 1 are stored, at 34 and 32. Bit 33 between them is the
// differential bit, here as in the other two layouts.
constexpr Layout H_LAYOUT = {{0, 0, 59, 4}, {1, 1, 56, 3}, {1, 0, 52, 1}, {2, 3, 51, 1},
                             {2, 0, 47, 3}, {3, 0, 43, 4}, {4, 0, 39, 4}, {5, 0, 35, 4},
                             {6, 2, 34, 1}, {6, 1, 32, 1}};
// The nine values take 57 bits and reach down to bit 0, over the place where the other modes keep
// their indices. A planar block therefore has no indices, and putIndex must not be used on one.
constexpr Layout PLANAR_LAYOUT = {{0, 0, 57, 6}, {1, 6, 56, 1}, {1, 0, 49, 6}, {2, 5, 48, 1},
                                  {2, 3, 43, 2}, {2, 0, 39, 3}, {3, 1, 34, 5}, {3, 0, 32, 1},
                                  {4, 0, 25, 7}, {5, 0, 19, 6}, {6, 0, 13, 6}, {7, 0, 6, 7},
                                  {8, 0, 0, 6}};

// Pieces of a split value are joined by OR, which relies on the zeroed array. T and H layouts fill
// values 0 to 6 and leave the last two at zero.
std::array<int, 9> readLayout(uint64_t bits, Layout layout) {
    std::array<int, 9> values = {};
    for (const Field &f : layout)
        values[size_t(f.value)] |= field(bits, f.lowest, f.width) << f.from;
    return values;
}

uint64_t writeLayout(const std::array<int, 9> &values, Layout layout) {
    uint64_t bits = 0;
    etcPut(bits, 1, 33, 1); // the differential bit
    for (const Field &f : layout)
        etcPut(bits, values[size_t(f.value)] >> f.from, f.lowest, f.width);
    return bits;
}

// The halves of a block: top (rows 0-1), bottom, left (columns 0-1), right.
enum EtcHalf { TOP, BOTTOM, LEFT, RIGHT, WHOLE };

// Each of the four real halves covers exactly eight pixels; HalfLanes and average depend on that.
// WHOLE falls to the default and accepts all sixteen.
bool inHalf(EtcHalf half, int pixel) {
    int x = pixel % 4, y = pixel / 4;
    switch (half) {
    case TOP:
        return y < 2;
    case BOTTOM:
        return y >= 2;
    case LEFT:
        return x < 2;
    case RIGHT:
        return x >= 2;
    default:
        return true;
    }
}

// The strict comparison gives equal distances to the lower index, which keeps the output
// reproducible when clamping makes two palette entries identical.
int etcNearest(const Colour &pixel, const Palette &palette, const ImageFormat::Weights &weights,
               int &error) {
    int index = 0;
    error = INT_MAX;
    for (int k = 0; k < 4; k++) {
        int d = BlockSearch::distance(pixel, palette[k], weights);
        if (d < error) {
            error = d;
            index = k;
        }
    }
    return index;
}

// Sum over the half's pixels of the weighted distance to the nearest palette colour.
int etcPaletteError(const Colour pixels[16], EtcHalf half, const Palette &palette,
                    const ImageFormat::Weights &weights) {
    int sum = 0;
    for (int i = 0; i < 16; i++)
        if (inHalf(half, i)) {
            int error;
            etcNearest(pixels[i], palette, weights, error);
            sum += error;
        }
    return sum;
}

// The eight pixels of a half in 16-bit lanes, one register per channel, for laneDistances.
struct HalfLanes {
    __m128i channels[3];
    __m128i weights[3];

    HalfLanes(const Colour pixels[16], EtcHalf half, const ImageFormat::Weights &w) {
        // Room for eight pixels only, so a HalfLanes must be built from a real half, not WHOLE.
        // The alignment is required by the aligned load below.
        alignas(16) int16_t lanes[3][8];
        for (int i = 0, n = 0; i < 16; i++)
            if (inHalf(half, i)) {
                for (int c = 0; c < 3; c++)
                    lanes[c][n] = static_cast<int16_t>(pixels[i][c]);
                n++;
            }
        for (int c = 0; c < 3; c++)
            channels[c] = _mm_load_si128(reinterpret_cast<const __m128i *>(lanes[c]));
        BlockSearch::laneWeights(w, weights);
    }

    void distances(const Colour &colour, __m128i out[2]) const {
        const __m128i broadcast[3] = {_mm_set1_epi16(static_cast<int16_t>(colour[0])),
                                      _mm_set1_epi16(static_cast<int16_t>(colour[1])),
                                      _mm_set1_epi16(static_cast<int16_t>(colour[2]))};
        BlockSearch::laneDistances(channels, weights, broadcast, out);
    }

    // The half's error against a palette: per pixel the nearest colour's distance, summed.
    int error(const Palette &palette) const {
        // The minimum is taken lane by lane, hence pixel by pixel, before anything is added up;
        // summing first would force one palette entry on several pixels. Each register holds four
        // 32-bit distances.
        __m128i best[2], next[2];
        distances(palette[0], best);
        for (int k = 1; k < 4; k++) {
            distances(palette[k], next);
            for (int j = 0; j < 2; j++)
                best[j] = BlockSearch::minimum(best[j], next[j]);
        }
        return BlockSearch::horizontalSum(_mm_add_epi32(best[0], best[1]));
    }
};

// The pixels of a whole block, as the decoder gives them.
using Pixels = std::array<Colour, 16>;

// Evaluates a plane with O at pixel (0, 0), H at x = 4 and V at y = 4, the last two just outside
// the block. With o = 100, h = 140 and v = 100, pixel x = 3 gets (400 + 2 + 120) >> 2 = 130. The
// corner far from O can extrapolate past 0 or 255, so the clamp is needed.
Pixels planarPixels(const Colour &o, const Colour &h, const Colour &v) {
    Pixels pixels;
    for (int i = 0; i < 16; i++) {
        int x = i % 4, y = i / 4;
        for (int c = 0; c < 3; c++)
            pixels[i][c] =
                std::clamp((4 * o[c] + 2 + x * (h[c] - o[c]) + y * (v[c] - o[c])) >> 2, 0, 255);
    }
    return pixels;
}

Pixels decodeIndividual(uint64_t bits, Mode mode) {
    Colour colour[2];
    for (int c = 0; c < 3; c++) {
        int lowest = 56 - 8 * c; // red, green, blue fields start at bits 56, 48, 40
        // Individual mode has two independent 4-bit colours per channel; differential mode has a
        // 5-bit base and a signed step to the second colour. The sum stays within 0..31 because
        // modeOf has already sent overflowing blocks to other modes.
        if (mode == INDIVIDUAL) {
            colour[0][c] = expand4(field(bits, lowest + 4, 4));
            colour[1][c] = expand4(field(bits, lowest, 4));
        } else {
            int base = field(bits, lowest + 3, 5);
            colour[0][c] = expand5(base);
            colour[1][c] = expand5(base + signed3(field(bits, lowest, 3)));
        }
    }
    Palette palettes[2] = {tablePalette(colour[0], field(bits, 37, 3)),
                           tablePalette(colour[1], field(bits, 34, 3))};
    // A set flip bit divides the block into top and bottom, a clear one into left and right. The
    // first colour and the table at bit 37 belong to the top or left half.
    bool flip = field(bits, 32, 1);
    Pixels pixels;
    for (int i = 0; i < 16; i++) {
        bool second = flip ? i / 4 >= 2 : i % 4 >= 2;
        pixels[i] = palettes[second][etcPixelIndex(bits, i)];
    }
    return pixels;
}

Pixels decodePalette(uint64_t bits, const Palette &palette) {
    Pixels pixels;
    for (int i = 0; i < 16; i++)
        pixels[i] = palette[etcPixelIndex(bits, i)];
    return pixels;
}

// Packs a colour into one number so that two colours can be ordered by red, then green, then blue.
int rgb24(const Colour &c) {
    return c[0] << 16 | c[1] << 8 | c[2];
}

Colour colourAt(const std::array<int, 9> &values, int first) {
    return {values[size_t(first)], values[size_t(first) + 1], values[size_t(first) + 2]};
}

Pixels decodeT(uint64_t bits) {
    std::array<int, 9> values = readLayout(bits, T_LAYOUT);
    return decodePalette(bits, tPalette(expanded(colourAt(values, 0), expand4),
                                        expanded(colourAt(values, 3), expand4), values[6]));
}

// The layout returns the distance index with its lowest bit zero, and the order of the colours
// supplies it: stored bits giving 4 mean 5 when A >= B and 4 otherwise. writeH arranges the
// colours to match.
Pixels decodeH(uint64_t bits) {
    std::array<int, 9> values = readLayout(bits, H_LAYOUT);
    Colour a = expanded(colourAt(values, 0), expand4), b = expanded(colourAt(values, 3), expand4);
    return decodePalette(bits, hPalette(a, b, values[6] | (rgb24(a) >= rgb24(b))));
}

// Green has seven bits and the other channels six, so expanded with its single expansion function
// does not fit here.
Colour planarExpanded(const Colour &q) {
    return {expand6(q[0]), expand7(q[1]), expand6(q[2])};
}

Pixels decodePlanar(uint64_t bits) {
    std::array<int, 9> values = readLayout(bits, PLANAR_LAYOUT);
    return planarPixels(planarExpanded(colourAt(values, 0)), planarExpanded(colourAt(values, 3)),
                        planarExpanded(colourAt(values, 6)));
}

Pixels decodeBlock(uint64_t bits) {
    Mode mode = modeOf(bits);
    switch (mode) {
    case T_MODE:
        return decodeT(bits);
    case H_MODE:
        return decodeH(bits);
    case PLANAR:
        return decodePlanar(bits);
    default:
        return decodeIndividual(bits, mode);
    }
}

uint64_t readBig(const unsigned char *block) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; i++)
        bits = bits << 8 | block[i];
    return bits;
}

void writeBig(unsigned char *block, uint64_t bits) {
    for (int i = 0; i < 8; i++)
        block[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
}

} // namespace

/* The encoders' state: the sixteen pixels and the best block so far, with its error. */
struct ImageFormat::EtcSearch {
    Colour pixels[16];
    // Held by reference, so the caller's weights must outlive the search.
    const Weights &weights;
    uint64_t bits = 0;
    // The starting maximum lets any real candidate win. Later stages compare with this value
    // before they call keep.
    int error = INT_MAX;

    EtcSearch(const unsigned char *src, int width, int height, int pixel_stride, size_t row_stride,
              const Weights &weights)
        : weights(weights) {
        // gather pads a partial block with its first pixel, so every later step can treat all
        // sixteen pixels as real. The padding also counts in the averages and errors.
        unsigned char bytes[16 * 3];
        gather(bytes, 3, src, width, height, pixel_stride, row_stride);
        for (int i = 0; i < 16; i++)
            pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    }

    // A pairing of two halves in one quantisation: its colours (4 or 5 bits), tables and errors.
    struct Pairing {
        bool differential;
        EtcHalf halves[2];
        // In differential mode the second colour must lie within -4..+3 of the first in every
        // channel, since write stores only that step in three bits.
        Colour quantised[2];
        int tables[2];
        int errors[2];

        Colour colour(int k) const {
            return expanded(quantised[k], differential ? expand5 : expand4);
        }
    };

    static void quantise(const Colour averages[2], bool differential, Colour out[2]) {
        if (!differential) {
            out[0] = etcQuantised(averages[0], TO_4_BITS);
            out[1] = etcQuantised(averages[1], TO_4_BITS);
            return;
        }
        out[0] = etcQuantised(averages[0], TO_5_BITS);
        out[1] = etcQuantised(averages[1], TO_5_BITS);
        // The clamp moves the second colour towards the first, so it remains within 0..31: 24 and
        // 10 become 24 and 20. The sum in the finished block thus cannot overflow and be taken for
        // a T, H or planar block.
        for (int c = 0; c < 3; c++)
            out[1][c] = std::clamp(out[1][c], out[0][c] - 4, out[0][c] + 3);
    }

    // The best table for a half and colour (the first of equal errors) and its error.
    int bestTable(EtcHalf half, const Colour &colour, int &table) const {
        // The pixels are loaded into lanes once and reused for all eight tables. Some table always
        // beats INT_MAX, so the output parameter is set on return.
        HalfLanes lanes(pixels, half, weights);
        int best = INT_MAX;
        for (int t = 0; t < 8; t++) {
            int error = lanes.error(tablePalette(colour, t));
            if (error < best) {
                best = error;
                table = t;
            }
        }
        return best;
    }

    // The shift by 3 divides by the eight pixels of a half and drops the fraction; WHOLE would
    // give twice the mean, which is why tryTH computes its own.
    Colour average(EtcHalf half) const {
        Colour sum = {0, 0, 0};
        for (int i = 0; i < 16; i++)
            if (inHalf(half, i))
                for (int c = 0; c < 3; c++)
                    sum[c] += pixels[i][c];
        return {sum[0] >> 3, sum[1] >> 3, sum[2] >> 3};
    }

    void encodeEtc1();
    void refine(Pairing &pairing, const Colour averages[2]) const;
    uint64_t write(const Pairing &pairing) const;
    void tryTH();
    void tryPlanar();
    // Replaces the best block without comparing, so the caller must first check that the candidate
    // is better.
    void keep(uint64_t candidate, int candidate_error) {
        bits = candidate;
        error = candidate_error;
    }
};

void ImageFormat::EtcSearch::encodeEtc1() {
    static constexpr EtcHalf PAIRS[2][2] = {{TOP, BOTTOM}, {LEFT, RIGHT}};
    // Listed in the order of the EtcHalf values, because the halves themselves serve as indices
    // into this array.
    Colour averages[4] = {average(TOP), average(BOTTOM), average(LEFT), average(RIGHT)};
    Pairing best = {};
    int best_sum = INT_MAX;
    // Tries both quantisations on both splits. Differential pairings come first and the comparison
    // is strict, so on equal errors they win over individual ones.
    for (bool differential : {true, false})
        for (const auto &pair : PAIRS) {
            Pairing pairing = {differential, {pair[0], pair[1]}, {}, {}, {}};
            Colour halves[2] = {averages[pair[0]], averages[pair[1]]};
            quantise(halves, differential, pairing.quantised);
            for (int k = 0; k < 2; k++)
                pairing.errors[k] = bestTable(pair[k], pairing.colour(k), pairing.tables[k]);
            if (pairing.errors[0] + pairing.errors[1] < best_sum) {
                best_sum = pairing.errors[0] + pairing.errors[1];
                best = pairing;
            }
        }
    // Only the winning pairing is refined, starting again from the unquantised averages of its
    // halves. The block is written once, after the colours are final.
    Colour halves[2] = {averages[best.halves[0]], averages[best.halves[1]]};
    refine(best, halves);
    keep(write(best), best.errors[0] + best.errors[1]);
}

/* Moves the pairing's colours over the lattice around the two averages, its tables fixed. A
 * candidate already scored, or whose lower bounds cannot beat the errors it would replace,
 * changes nothing and is skipped.
 */
void ImageFormat::EtcSearch::refine(Pairing &pairing, const Colour averages[2]) const {
    // The step grows with brightness: an average of 200 gives 6. Below 32 the shift yields 0, and
    // the minimum of 1 keeps the lattice from collapsing to a single point.
    Colour steps[2];
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 3; c++)
            steps[k][c] = std::max(averages[k][c] >> 5, 1);
    // The first eight slots hold the pairing's first half and the next eight its second, so the
    // loop over k has to stay outermost.
    int slots[3][16];
    for (int k = 0, n = 0; k < 2; k++)
        for (int i = 0; i < 16; i++)
            if (inHalf(pairing.halves[k], i)) {
                for (int c = 0; c < 3; c++)
                    slots[c][n] = pixels[i][c];
                n++;
            }
    const int channel_weights[3] = {weights.red, weights.green, weights.blue};
    const bool differential = pairing.differential;
    // Applies the same rounding and step limit as EtcSearch::quantise, but for one channel at a
    // time, so every candidate on the lattice can be written in the pairing's mode.
    auto quantise = [differential](int, int v0, int v1, int &q0, int &q1) {
        q0 = to_bits(v0, differential ? TO_5_BITS : TO_4_BITS);
        q1 = to_bits(v1, differential ? TO_5_BITS : TO_4_BITS);
        if (differential)
            q1 = std::clamp(q1, q0 - 4, q0 + 3);
    };
    // Lists the four palette values of one channel for each half, in tablePalette's order. This
    // works per channel because a modifier is added to, and clamped in, each channel separately.
    auto values = [&pairing, differential](int, int q0, int q1, int out[2][4]) {
        const int quantised[2] = {q0, q1};
        for (int k = 0; k < 2; k++) {
            int colour = differential ? expand5(quantised[k]) : expand4(quantised[k]);
            int a = ETC_MODIFIERS[pairing.tables[k]][0], b = ETC_MODIFIERS[pairing.tables[k]][1];
            const int modifiers[4] = {a, b, -a, -b};
            for (int m = 0; m < 4; m++)
                out[k][m] = std::clamp(colour + modifiers[m], 0, 255);
        }
    };
    BlockSearch::LatticeTables tables(slots, channel_weights, averages[0], steps[0], averages[1],
                                      steps[1], 255, quantise, values);
    // The chosen numbers are positions in the tables, not colours; the pairs behind them hold the
    // quantised values of both halves.
    auto colourOf = [&tables](const int chosen[3], int k) {
        Colour colour;
        for (int c = 0; c < 3; c++) {
            const BlockSearch::LatticeTables::Pair &pair = tables.pair(c, chosen[c]);
            colour[c] = k == 0 ? pair.first : pair.second;
        }
        return colour;
    };

    tables.forEachFresh([&](int r, int g, int b) {
        const int chosen[3] = {r, g, b};
        int bounds[2] = {tables.bound(r, g, b, 0), tables.bound(r, g, b, 1)};
        // Differential colours are tied together by the step, so only the sum matters. Individual
        // halves are independent, and a candidate is skipped only if neither half can gain. With
        // errors 500 and 300, a candidate scoring 450 and 400 is rejected in differential mode,
        // while individual mode takes its first half and keeps the old second.
        if (differential ? bounds[0] + bounds[1] >= pairing.errors[0] + pairing.errors[1]
                         : bounds[0] >= pairing.errors[0] && bounds[1] >= pairing.errors[1])
            return;
        int errors[2];
        tables.score(chosen[0], chosen[1], chosen[2], errors);
        if (differential) {
            if (errors[0] + errors[1] < pairing.errors[0] + pairing.errors[1])
                for (int k = 0; k < 2; k++) {
                    pairing.quantised[k] = colourOf(chosen, k);
                    pairing.errors[k] = errors[k];
                }
            return;
        }
        // The two halves may end up with colours from different candidates, which is valid because
        // each has its own 4-bit fields.
        for (int k = 0; k < 2; k++)
            if (errors[k] < pairing.errors[k]) {
                pairing.quantised[k] = colourOf(chosen, k);
                pairing.errors[k] = errors[k];
            }
    });
}

uint64_t ImageFormat::EtcSearch::write(const Pairing &pairing) const {
    uint64_t block = 0;
    for (int c = 0; c < 3; c++) {
        int lowest = 56 - 8 * c;
        const Colour &q0 = pairing.quantised[0], &q1 = pairing.quantised[1];
        // The step is negative when the second colour is darker; etcPut masks it to three bits and
        // signed3 restores it on decoding.
        if (pairing.differential) {
            etcPut(block, q0[c], lowest + 3, 5);
            etcPut(block, q1[c] - q0[c], lowest, 3);
        } else {
            etcPut(block, q0[c], lowest + 4, 4);
            etcPut(block, q1[c], lowest, 4);
        }
    }
    etcPut(block, pairing.tables[0], 37, 3);
    etcPut(block, pairing.tables[1], 34, 3);
    etcPut(block, pairing.differential, 33, 1);
    etcPut(block, pairing.halves[0] == TOP, 32, 1);
    // The search tracks only errors, so indices are chosen here, from palettes rebuilt with the
    // final colours and tables. These must equal the ones decodeIndividual builds.
    Palette palettes[2] = {tablePalette(pairing.colour(0), pairing.tables[0]),
                           tablePalette(pairing.colour(1), pairing.tables[1])};
    for (int i = 0; i < 16; i++) {
        int k = inHalf(pairing.halves[0], i) ? 0 : 1, error;
        putIndex(block, i, etcNearest(pixels[i], palettes[k], weights, error));
    }
    return block;
}

namespace {

/* Fills the bits that a T, H or planar block leaves free from a counter counting up from 0,
 * counter bit k going to block bit free[k], and keeps the first value that makes the block
 * decode in its mode.
 */
uint64_t withModeBits(uint64_t block, Mode mode, std::initializer_list<int> free) {
    for (uint64_t counter = 0; counter < (uint64_t(1) << free.size()); counter++) {
        // Every attempt restarts from the original block, since etcPut cannot clear bits set by
        // the previous one. For a T block whose colour A has red 0, counter 0 leaves the sum at 0;
        // counter 1 sets bit 58, the step becomes -4 and the block decodes as T.
        uint64_t candidate = block;
        int k = 0;
        for (int bit : free)
            etcPut(candidate, int(counter >> k++ & 1), bit, 1);
        if (modeOf(candidate) == mode)
            return candidate;
    }
    return block; // every mode has a counter value that selects it
}

// The palette must be the one the finished block decodes with, and the block must arrive with its
// low 32 bits clear, as writeLayout leaves them for T and H.
uint64_t withIndices(uint64_t block, const Colour pixels[16], const Palette &palette,
                     const ImageFormat::Weights &weights) {
    for (int i = 0; i < 16; i++) {
        int error;
        putIndex(block, i, etcNearest(pixels[i], palette, weights, error));
    }
    return block;
}

uint64_t writeT(const Colour &a, const Colour &b, int distance) {
    uint64_t block = writeLayout({a[0], a[1], a[2], b[0], b[1], b[2], distance}, T_LAYOUT);
    return withModeBits(block, T_MODE, {58, 61, 62, 63});
}

// The distance's lowest bit is the order of the two colours, so H blocks exchange them to suit;
// palette is the one the block decodes with.
uint64_t writeH(Colour a, Colour b, int distance, Palette &palette) {
    // If A is greater than B and the distance is 4, the order would decode as an odd distance, so
    // the two are exchanged. Equal colours can express only odd distances. Comparing the 4-bit
    // values gives the same order as the decoder's comparison of expanded ones.
    if ((rgb24(a) >= rgb24(b)) != bool(distance & 1))
        std::swap(a, b);
    // An exchange changes which index means which colour, so the caller must pick indices from
    // this palette. The set of four colours is unchanged, and an error measured before the
    // exchange remains valid.
    palette = hPalette(expanded(a, expand4), expanded(b, expand4), distance);
    uint64_t block = writeLayout({a[0], a[1], a[2], b[0], b[1], b[2], distance}, H_LAYOUT);
    return withModeBits(block, H_MODE, {50, 53, 54, 55, 63});
}

uint64_t writePlanar(const Colour &o, const Colour &h, const Colour &v) {
    uint64_t block =
        writeLayout({o[0], o[1], o[2], h[0], h[1], h[2], v[0], v[1], v[2]}, PLANAR_LAYOUT);
    return withModeBits(block, PLANAR, {42, 45, 46, 47, 55, 63});
}

} // namespace

void ImageFormat::EtcSearch::tryTH() {
    Colour sum = {0, 0, 0};
    for (const Colour &pixel : pixels)
        for (int c = 0; c < 3; c++)
            sum[c] += pixel[c];
    Colour mean = {sum[0] / 16, sum[1] / 16, sum[2] / 16};
    Colour e0, e1;
    BlockSearch::farthestPair(pixels, weights, e0, e1);
    // Moves an end colour k quarters of the way to the mean before rounding to 4 bits: 200 with
    // mean 100 and k = 1 gives 175. Pulling the ends inwards leaves room for the distance to reach
    // the outer pixels.
    auto towards = [&mean](const Colour &e, int k) {
        Colour colour;
        for (int c = 0; c < 3; c++)
            colour[c] = (e[c] * (4 - k) + mean[c] * k) >> 2;
        return etcQuantised(colour, TO_4_BITS);
    };
    for (int k = 0; k <= 2; k++)
        for (int m = 0; m <= 2; m++) {
            Colour qa = towards(e0, k), qb = towards(e1, m);
            // Besides offering no second colour, an equal pair would break writeH for even
            // distances.
            if (qa == qb)
                continue;
            Colour a = expanded(qa, expand4), b = expanded(qb, expand4);
            for (int d = 0; d < 8; d++) {
                Palette t = tPalette(a, b, d), h = hPalette(a, b, d);
                int t_error = etcPaletteError(pixels, WHOLE, t, weights);
                int h_error = etcPaletteError(pixels, WHOLE, h, weights);
                // Requires an improvement on the best block so far, including the one from
                // encodeEtc1, so ties keep the earlier mode. Between T and H, equal errors go to
                // H.
                if (std::min(t_error, h_error) >= error)
                    continue;
                if (h_error <= t_error) {
                    uint64_t block = writeH(qa, qb, d, h);
                    keep(withIndices(block, pixels, h, weights), h_error);
                } else
                    keep(withIndices(writeT(qa, qb, d), pixels, t, weights), t_error);
            }
        }
}

void ImageFormat::EtcSearch::tryPlanar() {
    Colour o, h, v;
    for (int c = 0; c < 3; c++) {
        float s = 0.0f, sx = 0.0f, sy = 0.0f;
        for (int i = 0; i < 16; i++) {
            float value = float(pixels[i][c]);
            s += value;
            sx += 0.25f * float(i % 4) * value;
            sy += 0.25f * float(i / 4) * value;
        }
        // Least-squares fit of a plane to the sixteen values, with x and y in quarters so that H
        // and V are its values one block width away. A flat block of 100 has s = 1600 and sx = sy
        // = 600, so fo = 460 - 360 = 100, and fh and fv are also 100.
        float fo = 0.2875f * s - 0.3f * (sx + sy);
        float fh = fo + 0.8f * sx - 0.3f * s, fv = fo + 0.8f * sy - 0.3f * s;
        bool green = c == 1;
        float factor = green ? TO_7_BITS : TO_6_BITS;
        int top = green ? 127 : 63;
        // The fitted corners can fall outside 0..255 on steep gradients, so they are limited to
        // what their 6 or 7 bits can hold.
        o[c] = std::clamp(int(fo * factor + 0.5f), 0, top);
        h[c] = std::clamp(int(fh * factor + 0.5f), 0, top);
        v[c] = std::clamp(int(fv * factor + 0.5f), 0, top);
    }
    // The error is measured on the pixels as the decoder would produce them, after quantisation
    // and clamping, so it compares fairly with the errors of the other modes.
    Pixels decoded = planarPixels(planarExpanded(o), planarExpanded(h), planarExpanded(v));
    int sum = 0;
    for (int i = 0; i < 16; i++)
        sum += BlockSearch::distance(pixels[i], decoded[i], weights);
    if (sum < error)
        keep(writePlanar(o, h, v), sum);
}

void ImageFormat::encode_etc1(unsigned char *block, const unsigned char *src, int width, int height,
                              int pixel_stride, size_t row_stride, const Weights &weights) {
    EtcSearch search(src, width, height, pixel_stride, row_stride, weights);
    search.encodeEtc1();
    writeBig(block, search.bits);
}

void ImageFormat::encode_etc2(unsigned char *block, const unsigned char *src, int width, int height,
                              int pixel_stride, size_t row_stride, const Weights &weights) {
    EtcSearch search(src, width, height, pixel_stride, row_stride, weights);
    // Has to run first: it stores its result unconditionally and would overwrite a better T, H or
    // planar block. The two calls after it replace the block only when they lower the error.
    search.encodeEtc1();
    search.tryTH();
    search.tryPlanar();
    writeBig(block, search.bits);
}

void ImageFormat::decode_etc2(unsigned char *dst, const unsigned char *block, int width, int height,
                              int pixel_stride, size_t row_stride) {
    // All sixteen pixels are decoded even for an edge block; scatter then writes just the covered
    // ones, three bytes each, and so leaves a fourth byte of the destination pixel to the caller.
    Pixels pixels = decodeBlock(readBig(block));
    unsigned char bytes[16 * 3];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            bytes[3 * i + c] = static_cast<unsigned char>(pixels[i][c]);
    scatter(dst, bytes, 3, width, height, pixel_stride, row_stride);
}
