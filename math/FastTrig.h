/*
 * fast_sincos: the sine and cosine that particle and grass geometry rotate their quads with.
 *
 * The angle is reduced to [0, 2 pi) and mirrored into [-pi/2, pi/2], where two short odd and
 * even polynomials stand in for the library calls. The absolute error stays below 1.5e-3
 * for angles within +-1e4 radians; beyond that the float reduction loses the angle, though
 * every input, however large or not a number, gives a result without undefined behaviour.
 *
 * Rules of use:
 * - Inline and branch-light on purpose: it runs once per drawn quad.
 * - Not a replacement for sinf/cosf where accuracy matters; the error is that of the
 *   polynomials, not of float rounding.
 */
#pragma once

#include <cmath>

inline void fast_sincos(float angle, float &s, float &c) {
    constexpr float PI = 3.1415927f;
    constexpr float PI2 = 6.2831855f;
    constexpr float HALF_PI = 1.5707964f;
    constexpr float IPI2 = 0.15915494f;
    if (angle < 0.0f)
        angle -= std::trunc(angle * IPI2) * PI2 - PI2;
    if (angle >= PI2)
        angle -= std::trunc(angle * IPI2) * PI2;
    float x = PI - angle;
    float sign = -1.0f;
    if (x < -HALF_PI) {
        sign = 1.0f;
        x = -PI - x;
    } else if (x > HALF_PI) {
        sign = 1.0f;
        x = PI - x;
    }
    const float x2 = x * x;
    c = sign * (1.0f + x2 * (-0.4967f + 0.03705f * x2));
    s = x * (1.0f + x2 * (-0.16605f + 0.00761f * x2));
}
