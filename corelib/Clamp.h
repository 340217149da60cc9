/* Clamp: numbers kept inside a range, NaN included.
 *
 * Numbers from outside (a file, a saved state, a script, the console) may be NaN, and every
 * comparison with a NaN is false: `v < low ? low : v > high ? high : v`, std::clamp and
 * std::max all let it through, and one NaN setting then turns every value computed from it
 * into NaN. These clamps test `value >= low` first, so a NaN takes the lower bound; the
 * infinities go to the nearer bound.
 *
 * Rules of use:
 * - Every setter that keeps a number inside a range clamps through clampRange, or clampAtLeast
 *   when only the lower bound is set; never through the plain comparisons above.
 * - Integers clamp the same way (they have no NaN). low must not exceed high.
 */

#pragma once

// value within [low, high]; a NaN gives low.
template <class Type>
constexpr Type clampRange(Type value, Type low, Type high) {
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// value, or low when it is below low or NaN.
template <class Type>
constexpr Type clampAtLeast(Type value, Type low) {
    return value >= low ? value : low;
}
