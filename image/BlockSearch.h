/* BlockSearch: the pieces that several of ImageFormat's colour encoders share, internal to the
 * codec sources.
 *
 * Colours are three ints (R, G, B) in the unit the encoder works in (8 bits for ETC, 10 bits for
 * DXT and ATC, 5 bits for PVRTC texels). The farthest pair starts the DXT, ATC and ETC2 searches;
 * the 225-candidate lattice walks around two endpoints in the fixed order every encoder uses,
 * and LatticeTables runs the same search for the DXT and ETC1 encoders from per-channel tables.
 * The kernels are SSE2, which every x86-64 processor has.
 *
 * Rules of use:
 * - Include only from the codec sources of image/; nothing here is part of the interface.
 * - The lattice calls its visitor with candidates already clamped to 0..max.
 * - farthestPair takes 8-bit colours; weights are at most 64 per channel.
 */

#pragma once

#include "image/ImageFormat.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace BlockSearch {

using Colour = std::array<int, 3>;

// The lane-wise minimum of signed 32-bit lanes (SSE2 has none).
inline __m128i minimum(__m128i a, __m128i b) {
    __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
}

inline __m128i maximum(__m128i a, __m128i b) {
    __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

inline int horizontalSum(__m128i lanes) {
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(lanes);
}

/* The weighted squared distances of eight 8-bit colours, one 16-bit lane each per channel, to
 * one colour (given per channel, broadcast), four per result register. 8-bit differences times
 * weights up to 128 stay within 16 bits, and _mm_madd_epi16 sums the products exactly.
 */
inline void laneDistances(const __m128i channels[3], const __m128i weights[3],
                          const __m128i colour[3], __m128i out[2]) {
    __m128i d[3], wd[3];
    for (int c = 0; c < 3; c++) {
        d[c] = _mm_sub_epi16(channels[c], colour[c]);
        wd[c] = _mm_mullo_epi16(d[c], weights[c]);
    }
    const __m128i zero = _mm_setzero_si128();
    out[0] = _mm_add_epi32(
        _mm_madd_epi16(_mm_unpacklo_epi16(d[0], d[1]), _mm_unpacklo_epi16(wd[0], wd[1])),
        _mm_madd_epi16(_mm_unpacklo_epi16(d[2], zero), _mm_unpacklo_epi16(wd[2], zero)));
    out[1] = _mm_add_epi32(
        _mm_madd_epi16(_mm_unpackhi_epi16(d[0], d[1]), _mm_unpackhi_epi16(wd[0], wd[1])),
        _mm_madd_epi16(_mm_unpackhi_epi16(d[2], zero), _mm_unpackhi_epi16(wd[2], zero)));
}

inline void laneWeights(const ImageFormat::Weights &weights, __m128i out[3]) {
    out[0] = _mm_set1_epi16(static_cast<int16_t>(weights.red));
    out[1] = _mm_set1_epi16(static_cast<int16_t>(weights.green));
    out[2] = _mm_set1_epi16(static_cast<int16_t>(weights.blue));
}

inline int distance(const Colour &a, const Colour &b, const ImageFormat::Weights &weights) {
    int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return weights.red * dr * dr + weights.green * dg * dg + weights.blue * db * db;
}

/* The pairs i < j of sixteen colours in index order, and for the farthest pair's search each
 * pair's key lane: distance << 7 | (127 - pair number) makes the largest key the first pair at
 * the largest distance. Row i, quarter q holds the lanes of colours 4q to 4q + 3: the pair's
 * 127 - number where j > i, and -1 (every bit, so the key stays -1) elsewhere.
 */
struct FarthestPairTables {
    unsigned char first[120], second[120];
    alignas(16) int lanes[15][4][4];
};

constexpr FarthestPairTables FARTHEST_PAIR_TABLES = [] {
    FarthestPairTables tables{};
    int number = 0;
    for (int i = 0; i < 15; i++)
        for (int j = 0; j < 16; j++) {
            int &lane = tables.lanes[i][j / 4][j % 4];
            lane = -1;
            if (j <= i)
                continue;
            tables.first[number] = static_cast<unsigned char>(i);
            tables.second[number] = static_cast<unsigned char>(j);
            lane = 127 - number++;
        }
    return tables;
}();

/* The pair at the largest weighted distance, in index order; while every pair so far is at
 * distance 0 each later pair replaces it. That is the first pair at the largest distance, or
 * the last pair when every distance is 0. The colours are 8-bit, for laneDistances; with
 * weights of at most 64 a distance stays below 2^24, so its key fits an int.
 */
inline void farthestPair(const Colour colours[16], const ImageFormat::Weights &weights, Colour &e0,
                         Colour &e1) {
    alignas(16) int16_t lanes[3][16];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            lanes[c][i] = static_cast<int16_t>(colours[i][c]);
    __m128i w[3], halves[2][3];
    laneWeights(weights, w);
    for (int half = 0; half < 2; half++)
        for (int c = 0; c < 3; c++)
            halves[half][c] =
                _mm_load_si128(reinterpret_cast<const __m128i *>(lanes[c] + 8 * half));
    __m128i largest = _mm_set1_epi32(-1);
    for (int i = 0; i < 15; i++)
        for (int half = i < 7 ? 0 : 1; half < 2; half++) {
            const __m128i colour[3] = {_mm_set1_epi16(lanes[0][i]), _mm_set1_epi16(lanes[1][i]),
                                       _mm_set1_epi16(lanes[2][i])};
            __m128i distances[2];
            laneDistances(halves[half], w, colour, distances);
            for (int q = 0; q < 2; q++) {
                const __m128i tie = _mm_load_si128(
                    reinterpret_cast<const __m128i *>(FARTHEST_PAIR_TABLES.lanes[i][2 * half + q]));
                largest = maximum(largest, _mm_or_si128(_mm_slli_epi32(distances[q], 7), tie));
            }
        }
    largest = maximum(largest, _mm_shuffle_epi32(largest, _MM_SHUFFLE(1, 0, 3, 2)));
    largest = maximum(largest, _mm_shuffle_epi32(largest, _MM_SHUFFLE(2, 3, 0, 1)));
    int key = _mm_cvtsi128_si32(largest), first = 14, second = 15;
    if (key >> 7 > 0) {
        int number = 127 - (key & 127);
        first = FARTHEST_PAIR_TABLES.first[number];
        second = FARTHEST_PAIR_TABLES.second[number];
    }
    e0 = colours[first];
    e1 = colours[second];
}

/* The 225 candidate pairs around e0 and e1 with per-channel steps s0 and s1, in the order
 * a 0..4, b 0..2, c 0..4, d 0..2: red moves by (a - b - 1, a + b - 3) steps, green by
 * (a - c, a + c - 4), blue by (a - d - 1, a + d - 3). Each channel is clamped to 0..max.
 *
 * A channel's pair of offsets depends on a and one inner counter only (b, c or d): its
 * coordinate is a * 3 + inner for red and blue, a * 5 + inner for green.
 */
constexpr int LATTICE_INNER[3] = {3, 5, 3};

inline int latticeOffset(int channel, int a, int inner, int endpoint) {
    int shift = channel == 1 ? 0 : 1;
    return endpoint == 0 ? a - inner - shift : a + inner - 4 + shift;
}

template <class Visit>
void forLattice(const Colour &e0, const Colour &s0, const Colour &e1, const Colour &s1, int max,
                Visit visit) {
    auto at = [max](const Colour &e, const Colour &s, int channel, int a, int inner, int endpoint) {
        return std::clamp(e[channel] + latticeOffset(channel, a, inner, endpoint) * s[channel], 0,
                          max);
    };
    for (int a = 0; a <= 4; a++)
        for (int b = 0; b <= 2; b++)
            for (int c = 0; c <= 4; c++)
                for (int d = 0; d <= 2; d++) {
                    Colour p0 = {at(e0, s0, 0, a, b, 0), at(e0, s0, 1, a, c, 0),
                                 at(e0, s0, 2, a, d, 0)};
                    Colour p1 = {at(e1, s1, 0, a, b, 1), at(e1, s1, 1, a, c, 1),
                                 at(e1, s1, 2, a, d, 1)};
                    visit(p0, p1);
                }
}

/* The lattice search of an encoder whose error is, per pixel, the smallest over four candidate
 * colours of a weighted squared distance, each candidate colour channel a function of that
 * channel's two quantised endpoints alone. Each channel meets only a few distinct quantised
 * pairs along the lattice (at most 15 or 25), so the weighted squared difference of every pixel
 * to every candidate value is tabled once per distinct pair; a candidate's error is then three
 * table rows added, and a sum of per-channel minima bounds it from below. Sixteen slots of
 * pixels, the first eight and the last eight summed apart (the two halves of an ETC block; a
 * DXT block adds them).
 *
 * Rules of use: build once per block with quantise(channel, v0, v1, q0, q1) giving the two
 * quantised values of clamped raw channel values and values(channel, q0, q1, out[2][4]) the
 * candidate channel values of the first and the second eight slots.
 */
class LatticeTables {
public:
    static constexpr int MAX_PAIRS = 25;

    struct Pair {
        int first, second;
    };

    template <class Quantise, class Values>
    LatticeTables(const int pixels[3][16], const int weights[3], const Colour &e0, const Colour &s0,
                  const Colour &e1, const Colour &s1, int max, Quantise quantise, Values values) {
        for (int channel = 0; channel < 3; channel++)
            for (int a = 0, coordinate = 0; a <= 4; a++)
                for (int inner = 0; inner < LATTICE_INNER[channel]; inner++, coordinate++) {
                    int v0 = std::clamp(
                        e0[channel] + latticeOffset(channel, a, inner, 0) * s0[channel], 0, max);
                    int v1 = std::clamp(
                        e1[channel] + latticeOffset(channel, a, inner, 1) * s1[channel], 0, max);
                    Pair pair;
                    quantise(channel, v0, v1, pair.first, pair.second);
                    int &at = index[channel][coordinate];
                    at = find(channel, pair);
                    if (at == counts[channel]) {
                        int entries[2][4];
                        values(channel, pair.first, pair.second, entries);
                        fill(channel, counts[channel]++, pair, pixels[channel], weights[channel],
                             entries);
                    }
                }
    }

    // The distinct pair of a channel at a lattice coordinate, and the pair itself.
    int pairAt(int channel, int coordinate) const { return index[channel][coordinate]; }
    const Pair &pair(int channel, int which) const { return pairs[channel][which]; }
    int pairCount(int channel) const { return counts[channel]; }

    // Lower bounds of the two slot sums of the candidate made of pairs r, g and b.
    int bound(int r, int g, int b, int half) const {
        return bounds[0][r][half] + bounds[1][g][half] + bounds[2][b][half];
    }

    // The two slot sums of the candidate made of pairs r, g and b.
    void score(int r, int g, int b, int sums[2]) const {
        const int(&tr)[4][16] = tables[0][r], (&tg)[4][16] = tables[1][g],
              (&tb)[4][16] = tables[2][b];
        auto at = [](const int *row, int j) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 4 * j));
        };
        __m128i best[4];
        for (int j = 0; j < 4; j++) {
            best[j] = _mm_add_epi32(_mm_add_epi32(at(tr[0], j), at(tg[0], j)), at(tb[0], j));
            for (int k = 1; k < 4; k++)
                best[j] = minimum(best[j], _mm_add_epi32(_mm_add_epi32(at(tr[k], j), at(tg[k], j)),
                                                         at(tb[k], j)));
        }
        sums[0] = horizontalSum(_mm_add_epi32(best[0], best[1]));
        sums[1] = horizontalSum(_mm_add_epi32(best[2], best[3]));
    }

    // The lattice centre: both endpoints where the search starts.
    int centre(int channel) const { return index[channel][channel == 1 ? 12 : 7]; }

    /* Calls visit(r, g, b) for each combination of channel pairs in the order the lattice first
     * meets it, once each and leaving out the centre's. For one a, the candidates are every
     * red pair of its b, green pair of its c and blue pair of its d, so only the distinct pairs
     * of each are walked; combinations met before are flagged. Rounding is monotonic, so along
     * one a the endpoints move apart and a pair repeats only next to itself; the flags catch
     * any other repeat.
     */
    template <class Visit>
    void forEachFresh(Visit visit) const {
        const int green = counts[1], blue = counts[2];
        unsigned char seen[15 * MAX_PAIRS * 15]; // red and blue meet at most 15 pairs
        memset(seen, 0, size_t(counts[0] * green * blue));
        seen[(centre(0) * green + centre(1)) * blue + centre(2)] = 1;
        for (int a = 0; a <= 4; a++) {
            int distinct[3][5], found[3] = {0, 0, 0};
            for (int channel = 0; channel < 3; channel++)
                for (int inner = 0; inner < LATTICE_INNER[channel]; inner++) {
                    int pair = index[channel][a * LATTICE_INNER[channel] + inner];
                    if (found[channel] == 0 || distinct[channel][found[channel] - 1] != pair)
                        distinct[channel][found[channel]++] = pair;
                }
            for (int i = 0; i < found[0]; i++)
                for (int j = 0; j < found[1]; j++)
                    for (int k = 0; k < found[2]; k++) {
                        int r = distinct[0][i], g = distinct[1][j], b = distinct[2][k];
                        unsigned char &flag = seen[(r * green + g) * blue + b];
                        if (!flag) {
                            flag = 1;
                            visit(r, g, b);
                        }
                    }
        }
    }

    /* The nearest of the four candidate values for each slot, as 2-bit indices (slot i at bit
     * 2i): order[k] is the table row of index k, and equal distances take the lower index.
     * Distances below 2^29 (those of 10-bit colours with weights up to 100) leave room for it.
     */
    uint32_t nearest(int r, int g, int b, const int order[4]) const {
        const int(&tr)[4][16] = tables[0][r], (&tg)[4][16] = tables[1][g],
              (&tb)[4][16] = tables[2][b];
        auto at = [](const int *row, int j) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 4 * j));
        };
        uint32_t indices = 0;
        for (int j = 0; j < 4; j++) {
            __m128i keys = _mm_set1_epi32(INT32_MAX);
            for (int k = 0; k < 4; k++) {
                int row = order[k];
                __m128i sum = _mm_add_epi32(_mm_add_epi32(at(tr[row], j), at(tg[row], j)),
                                            at(tb[row], j));
                keys = minimum(keys, _mm_or_si128(_mm_slli_epi32(sum, 2), _mm_set1_epi32(k)));
            }
            alignas(16) int lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(lanes), keys);
            for (int i = 0; i < 4; i++)
                indices |= uint32_t(lanes[i] & 3) << (2 * (4 * j + i));
        }
        return indices;
    }

private:
    // The pair's index, or the channel's count for a new pair. Neighbouring coordinates mostly
    // share a pair, so the search starts from the newest.
    int find(int channel, const Pair &pair) const {
        const __m128i key = _mm_set1_epi32(keyOf(pair));
        for (int base = 0; base < counts[channel]; base += 4) {
            __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(keys[channel] + base));
            unsigned hits = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lanes, key))));
            hits &= (1u << std::min(counts[channel] - base, 4)) - 1;
            if (hits)
                return base + std::countr_zero(hits);
        }
        return counts[channel];
    }

    static int keyOf(const Pair &pair) { return pair.first << 16 | pair.second; }

    /* The weighted squared differences in 16-bit lanes: each difference d (at most 1023) sits
     * twice in a 32-bit lane, times the two halves of the weight (each at most 32), so one
     * _mm_madd_epi16 gives weight * d * d exactly.
     */
    void fill(int channel, int which, const Pair &pair, const int pixels[16], int weight,
              const int entries[2][4]) {
        pairs[channel][which] = pair;
        keys[channel][which] = keyOf(pair);
        int(&table)[4][16] = tables[channel][which];
        __m128i halves = _mm_set1_epi32(weight / 2 | (weight - weight / 2) << 16);
        for (int half = 0; half < 2; half++) {
            const int *values = pixels + 8 * half;
            __m128i lanes =
                _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(values)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + 4)));
            __m128i nearest[2] = {_mm_set1_epi32(INT32_MAX), _mm_set1_epi32(INT32_MAX)};
            for (int k = 0; k < 4; k++) {
                __m128i d =
                    _mm_sub_epi16(lanes, _mm_set1_epi16(static_cast<int16_t>(entries[half][k])));
                __m128i low = _mm_unpacklo_epi16(d, d), high = _mm_unpackhi_epi16(d, d);
                __m128i squares[2] = {_mm_madd_epi16(low, _mm_mullo_epi16(low, halves)),
                                      _mm_madd_epi16(high, _mm_mullo_epi16(high, halves))};
                for (int j = 0; j < 2; j++) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(table[k] + 8 * half + 4 * j),
                                     squares[j]);
                    nearest[j] = minimum(nearest[j], squares[j]);
                }
            }
            bounds[channel][which][half] = horizontalSum(_mm_add_epi32(nearest[0], nearest[1]));
        }
    }

    int counts[3] = {0, 0, 0};
    int index[3][MAX_PAIRS];
    Pair pairs[3][MAX_PAIRS];
    int keys[3][MAX_PAIRS + 3];
    int bounds[3][MAX_PAIRS][2];
    int tables[3][MAX_PAIRS][4][16];
};

inline uint64_t readLittle(const unsigned char *bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | bytes[i];
    return value;
}

inline void writeLittle(unsigned char *bytes, int count, uint64_t value) {
    for (int i = 0; i < count; i++, value >>= 8)
        bytes[i] = static_cast<unsigned char>(value);
}

} // namespace BlockSearch
