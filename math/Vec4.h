/*
 * Four-component vectors: vec4 (float), dvec4 (double), ivec4 (int), bvec4 (unsigned bytes).
 *
 * vec4 and ivec4 fill a 16-byte record, dvec4 two of them; all three are 16-byte aligned and
 * vec4's min, max, clamp and saturate are single SIMD operations. bvec4 is four bytes aligned to
 * four (a colour, one 32-bit word) and compares unsigned. A vec4 also serves as a plane (normal,
 * distance): dot(point, plane) evaluates it at a three-component point from either side.
 */
#pragma once

#include "math/Vec3.h"

struct alignas(16) vec4 {
    using Scalar = float;
    static constexpr int Size = 4;
    static constexpr bool SimdClamp = true;

    constexpr vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr explicit vec4(float v) : x(v), y(v), z(v), w(v) {}
    constexpr vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr vec4(const vec3 &v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}
    explicit vec4(const struct dvec4 &v);

    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float x, y, z, w;
};

struct alignas(16) dvec4 {
    using Scalar = double;
    static constexpr int Size = 4;
    static constexpr bool SimdClamp = true;

    constexpr dvec4() : x(0.0), y(0.0), z(0.0), w(0.0) {}
    constexpr explicit dvec4(double v) : x(v), y(v), z(v), w(v) {}
    constexpr dvec4(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
    constexpr dvec4(const dvec3 &v, double w) : x(v.x), y(v.y), z(v.z), w(w) {}
    constexpr explicit dvec4(const vec4 &v) : x(v.x), y(v.y), z(v.z), w(v.w) {}

    double &operator[](int i) { return (&x)[i]; }
    double operator[](int i) const { return (&x)[i]; }

    double x, y, z, w;
};

struct alignas(16) ivec4 {
    using Scalar = int;
    static constexpr int Size = 4;
    static constexpr bool SimdClamp = false;

    constexpr ivec4() : x(0), y(0), z(0), w(0) {}
    constexpr explicit ivec4(int v) : x(v), y(v), z(v), w(v) {}
    constexpr ivec4(int x, int y, int z, int w) : x(x), y(y), z(z), w(w) {}

    int &operator[](int i) { return (&x)[i]; }
    int operator[](int i) const { return (&x)[i]; }

    int x, y, z, w;
};

struct alignas(4) bvec4 {
    using Scalar = unsigned char;
    static constexpr int Size = 4;
    static constexpr bool SimdClamp = false;

    constexpr bvec4() : x(0), y(0), z(0), w(0) {}
    constexpr explicit bvec4(unsigned char v) : x(v), y(v), z(v), w(v) {}
    constexpr bvec4(unsigned char x, unsigned char y, unsigned char z, unsigned char w)
        : x(x), y(y), z(z), w(w) {}

    unsigned char &operator[](int i) { return (&x)[i]; }
    unsigned char operator[](int i) const { return (&x)[i]; }

    unsigned char x, y, z, w;
};

static_assert(sizeof(vec4) == 16 && alignof(vec4) == 16);
static_assert(sizeof(dvec4) == 32 && alignof(dvec4) == 16);
static_assert(sizeof(ivec4) == 16 && alignof(ivec4) == 16);
static_assert(sizeof(bvec4) == 4 && alignof(bvec4) == 4);

inline vec3::vec3(const vec4 &v) : x(v.x), y(v.y), z(v.z), pad(0.0f) {}
inline dvec3::dvec3(const dvec4 &v) : x(v.x), y(v.y), z(v.z), pad(0.0) {}
inline vec4::vec4(const dvec4 &v) : x(float(v.x)), y(float(v.y)), z(float(v.z)), w(float(v.w)) {}

MATH_INLINE vec4 &min(vec4 &ret, const vec4 &a, const vec4 &b) {
    minRecord(&ret.x, &a.x, &b.x);
    return ret;
}

MATH_INLINE vec4 &max(vec4 &ret, const vec4 &a, const vec4 &b) {
    maxRecord(&ret.x, &a.x, &b.x);
    return ret;
}

// The plane q evaluated at the point p: p.x*q.x + p.y*q.y + p.z*q.z + q.w.
template <VectorOf<3> P, VectorOf<4> Q>
requires FloatVector<P> && std::is_same_v<typename P::Scalar, typename Q::Scalar>
MATH_INLINE auto dot(const P &p, const Q &q) {
    return p.x * q.x + p.y * q.y + p.z * q.z + q.w;
}

template <VectorOf<4> Q, VectorOf<3> P>
requires FloatVector<P> && std::is_same_v<typename P::Scalar, typename Q::Scalar>
MATH_INLINE auto dot(const Q &q, const P &p) {
    return p.x * q.x + p.y * q.y + p.z * q.z + q.w;
}
