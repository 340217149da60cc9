#include "physics/collision/BallSweep.h"

#include <cmath>

// The count is worked out in float: converting an infinite or huge quotient to int would be
// undefined, and a fast small ball would otherwise ask for millions of samples.
int ball_sweep_samples(const vec3 &velocity, float radius, float ifps) {
    if (!(radius >= 1e-6f))
        return 1;
    float count = std::floor(length(velocity) * ifps * 2.0f / radius);
    if (!std::isfinite(count) || !(count >= 1.0f))
        return 1;
    return count < float(MAX_BALL_SAMPLES) ? int(count) : MAX_BALL_SAMPLES;
}
