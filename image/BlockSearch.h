/* BlockSearch: the pieces that several of ImageFormat's colour encoders share, internal to the
 * codec sources.
 *
 * Colours are three ints (R, G, B) in the unit the encoder works in (8 bits for ETC, 10 bits for
 * DXT and ATC, 5 bits for PVRTC texels). The farthest pair starts the DXT, ATC and ETC2 searches;
 * the 225-candidate lattice walks around two endpoints in the fixed order every encoder uses.
 *
 * Rules of use:
 * - Include only from the codec sources of image/; nothing here is part of the interface.
 * - The lattice calls its visitor with candidates already clamped to 0..max.
 */

#pragma once

#include "image/ImageFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace BlockSearch {

using Colour = std::array<int, 3>;

inline int distance(const Colour &a, const Colour &b, const ImageFormat::Weights &weights) {
    int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return weights.red * dr * dr + weights.green * dg * dg + weights.blue * db * db;
}

// The pair at the largest weighted distance, in index order; while every pair so far is at
// distance 0 each later pair replaces it.
inline void farthestPair(const Colour colours[16], const ImageFormat::Weights &weights, Colour &e0,
                         Colour &e1) {
    int best = 0;
    e0 = e1 = colours[0];
    for (int i = 0; i < 16; i++)
        for (int j = i + 1; j < 16; j++) {
            int d = distance(colours[i], colours[j], weights);
            if (d > best || best == 0) {
                best = d;
                e0 = colours[i];
                e1 = colours[j];
            }
        }
}

/* The 225 candidate pairs around e0 and e1 with per-channel steps s0 and s1, in the order
 * a 0..4, b 0..2, c 0..4, d 0..2: red moves by (a - b - 1, a + b - 3) steps, green by
 * (a - c, a + c - 4), blue by (a - d - 1, a + d - 3). Each channel is clamped to 0..max.
 */
template <class Visit>
void forLattice(const Colour &e0, const Colour &s0, const Colour &e1, const Colour &s1, int max,
                Visit visit) {
    auto at = [max](int value, int offset, int step) {
        return std::clamp(value + offset * step, 0, max);
    };
    for (int a = 0; a <= 4; a++)
        for (int b = 0; b <= 2; b++)
            for (int c = 0; c <= 4; c++)
                for (int d = 0; d <= 2; d++) {
                    Colour p0 = {at(e0[0], a - b - 1, s0[0]), at(e0[1], a - c, s0[1]),
                                 at(e0[2], a - d - 1, s0[2])};
                    Colour p1 = {at(e1[0], a + b - 3, s1[0]), at(e1[1], a + c - 4, s1[1]),
                                 at(e1[2], a + d - 3, s1[2])};
                    visit(p0, p1);
                }
}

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
