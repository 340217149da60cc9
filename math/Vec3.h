/*
 * Three-component vectors: vec3 (float), dvec3 (double), ivec3 (int).
 *
 * Each carries a fourth lane, pad, so that it fills a whole 16-byte (dvec3: 32-byte) record for
 * SIMD access. Constructors and lerp write 0 there; min and max of vec3 compute it with the rest
 * of the record, those of dvec3 copy it from the first operand, and workers that compute x, y, z
 * one by one leave it as it was. It is never part of the value.
 *
 * cross is right-handed: cross(x axis, y axis) = z axis.
 */
#pragma once

#include "math/Vec2.h"

struct alignas(16) vec3 {
    using Scalar = float;
    static constexpr int Size = 3;
    static constexpr bool SimdClamp = true;

    constexpr vec3() : x(0.0f), y(0.0f), z(0.0f), pad(0.0f) {}
    constexpr explicit vec3(float v) : x(v), y(v), z(v), pad(0.0f) {}
    constexpr vec3(float x, float y, float z) : x(x), y(y), z(z), pad(0.0f) {}
    constexpr vec3(const vec2 &v, float z) : x(v.x), y(v.y), z(z), pad(0.0f) {}
    explicit vec3(const struct dvec3 &v);
    explicit vec3(const struct vec4 &v);

    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float x, y, z, pad;
};

struct alignas(16) dvec3 {
    using Scalar = double;
    static constexpr int Size = 3;
    static constexpr bool SimdClamp = true;

    constexpr dvec3() : x(0.0), y(0.0), z(0.0), pad(0.0) {}
    constexpr explicit dvec3(double v) : x(v), y(v), z(v), pad(0.0) {}
    constexpr dvec3(double x, double y, double z) : x(x), y(y), z(z), pad(0.0) {}
    constexpr explicit dvec3(const vec3 &v) : x(v.x), y(v.y), z(v.z), pad(0.0) {}
    explicit dvec3(const struct dvec4 &v);

    double &operator[](int i) { return (&x)[i]; }
    double operator[](int i) const { return (&x)[i]; }

    double x, y, z, pad;
};

inline vec3::vec3(const dvec3 &v) : x(float(v.x)), y(float(v.y)), z(float(v.z)), pad(0.0f) {}

struct alignas(16) ivec3 {
    using Scalar = int;
    static constexpr int Size = 3;
    static constexpr bool SimdClamp = false;

    constexpr ivec3() : x(0), y(0), z(0), pad(0) {}
    constexpr explicit ivec3(int v) : x(v), y(v), z(v), pad(0) {}
    constexpr ivec3(int x, int y, int z) : x(x), y(y), z(z), pad(0) {}

    int &operator[](int i) { return (&x)[i]; }
    int operator[](int i) const { return (&x)[i]; }

    int x, y, z, pad;
};

static_assert(sizeof(vec3) == 16 && alignof(vec3) == 16);
static_assert(sizeof(dvec3) == 32 && alignof(dvec3) == 16);
static_assert(sizeof(ivec3) == 16 && alignof(ivec3) == 16);

MATH_INLINE vec3 &min(vec3 &ret, const vec3 &a, const vec3 &b) {
    minRecord(&ret.x, &a.x, &b.x);
    return ret;
}

MATH_INLINE vec3 &max(vec3 &ret, const vec3 &a, const vec3 &b) {
    maxRecord(&ret.x, &a.x, &b.x);
    return ret;
}

// x and y go as one 2-wide pair, z alone; the pad lane follows the first operand.
inline dvec3 &min(dvec3 &ret, const dvec3 &a, const dvec3 &b) {
    double pad = a.pad;
    for (int i = 0; i < 3; i++)
        ret[i] = (b[i] > a[i]) ? a[i] : b[i];
    ret.pad = pad;
    return ret;
}

inline dvec3 &max(dvec3 &ret, const dvec3 &a, const dvec3 &b) {
    double pad = a.pad;
    for (int i = 0; i < 3; i++)
        ret[i] = (b[i] < a[i]) ? a[i] : b[i];
    ret.pad = pad;
    return ret;
}

template <VectorOf<3> V>
requires FloatVector<V>
MATH_INLINE V &cross(V &ret, const V &a, const V &b) {
    auto x = a.y * b.z - a.z * b.y;
    auto y = a.z * b.x - a.x * b.z;
    auto z = a.x * b.y - a.y * b.x;
    ret.x = x;
    ret.y = y;
    ret.z = z;
    return ret;
}

template <VectorOf<3> V>
requires FloatVector<V>
MATH_INLINE V cross(const V &a, const V &b) {
    V ret;
    return cross(ret, a, b);
}
