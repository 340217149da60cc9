/* drawAtLeast: a draw of mean + uniform [-spread, spread) that must come out at least a
 * minimum, as blade heights, particle lives and radii must.
 *
 * Rules of use:
 * - The generator is stepped once per draw, so the caller's sequence depends on how many
 *   draws were refused; callers that need reproducible output keep the same order of calls.
 * - A spread so wide that no draw can succeed (its range overflows to infinity, or a value is
 *   not a number) gives up after MAX_REDRAWS draws and returns the mean, which the callers'
 *   setters keep at least the minimum; any usable spread succeeds long before.
 */
#pragma once

#include "math/Random.h"

constexpr int MAX_REDRAWS = 64;

inline float drawAtLeast(Random &random, float mean, float spread, float least) {
    for (int i = 0; i < MAX_REDRAWS; i++) {
        float value = mean + random.getFloat(-spread, spread);
        if (value >= least)
            return value;
    }
    return mean;
}
