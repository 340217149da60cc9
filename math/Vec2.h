/*
 * Two-component vectors: vec2 (float), dvec2 (double), ivec2 (int).
 *
 * Plain values without a pad lane; vec2 and ivec2 take 8 bytes, dvec2 16 bytes and is 16-byte
 * aligned. Their operations are the shared ones of math/VecBase.h; dvec2 clamps in the SIMD
 * min(max()) form, vec2 and ivec2 in the branch form.
 */
#pragma once

#include "math/VecBase.h"

struct vec2 {
    using Scalar = float;
    static constexpr int Size = 2;
    static constexpr bool SimdClamp = false;

    constexpr vec2() : x(0.0f), y(0.0f) {}
    constexpr explicit vec2(float v) : x(v), y(v) {}
    constexpr vec2(float x, float y) : x(x), y(y) {}
    explicit vec2(const struct dvec2 &v);

    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float x, y;
};

struct alignas(16) dvec2 {
    using Scalar = double;
    static constexpr int Size = 2;
    static constexpr bool SimdClamp = true;

    constexpr dvec2() : x(0.0), y(0.0) {}
    constexpr explicit dvec2(double v) : x(v), y(v) {}
    constexpr dvec2(double x, double y) : x(x), y(y) {}
    constexpr explicit dvec2(const vec2 &v) : x(v.x), y(v.y) {}

    double &operator[](int i) { return (&x)[i]; }
    double operator[](int i) const { return (&x)[i]; }

    double x, y;
};

inline vec2::vec2(const dvec2 &v) : x(float(v.x)), y(float(v.y)) {}

struct ivec2 {
    using Scalar = int;
    static constexpr int Size = 2;
    static constexpr bool SimdClamp = false;

    constexpr ivec2() : x(0), y(0) {}
    constexpr explicit ivec2(int v) : x(v), y(v) {}
    constexpr ivec2(int x, int y) : x(x), y(y) {}

    int &operator[](int i) { return (&x)[i]; }
    int operator[](int i) const { return (&x)[i]; }

    int x, y;
};

static_assert(sizeof(vec2) == 8 && alignof(vec2) == 4);
static_assert(sizeof(dvec2) == 16 && alignof(dvec2) == 16);
static_assert(sizeof(ivec2) == 8 && alignof(ivec2) == 4);
