/*
 * VecBase: the operations shared by every vector value type (vec2 ... bvec4).
 *
 * Each vector type is a plain structure with public components x, y, z, w in memory order and
 * declares its Scalar type, its Size (the components that form the value) and whether its
 * clamp is the SIMD min(max()) form. The three-component types carry a fourth lane named pad
 * that only pads them to 16 or 32 bytes; it is never read as part of the value.
 *
 * Rules of use:
 * - Every operation exists as a worker that writes into a result given first and returns it
 *   (min(ret, a, b)); the common ones also return by value. Component-wise workers may be given
 *   a result that aliases an argument.
 * - Workers that compute component by component leave the result's pad lane as it was; whole
 *   record operations (min/max of vec3) carry it along. Never rely on its value.
 * - normalize scales a vector whose squared length is below 1e-18 by 1e9 instead of failing, so
 *   the zero vector normalises to itself.
 * - Comparisons (compare, ==, !=) accept differences below 1e-6 in every component.
 */
#pragma once

#include "math/MathLib.h"

#include <cmath>
#include <type_traits>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

template <class V>
concept MathVector = requires {
    typename V::Scalar;
    V::Size;
};

template <class V>
concept FloatVector = MathVector<V> && std::is_floating_point_v<typename V::Scalar>;

template <class V, int N>
concept VectorOf = MathVector<V> && V::Size == N;

// The guarded reciprocal length of every normalisation: 1e9 below the guard, so short vectors
// are scaled up instead of dividing by a length near zero.
template <class Scalar>
inline Scalar normalizeFactor(Scalar length2) {
    if (length2 < Scalar(MATH_NORMALIZE_GUARD))
        return Scalar(MATH_INFINITY);
    return Scalar(1) / std::sqrt(length2);
}

// Calls f(0), f(1), ... f(N - 1) as straight-line code. GCC at -O2 keeps a three-lane loop as a
// loop, so the result lives in a stack temporary that its user reloads 8 bytes at a time after
// 4-byte stores (a store-forwarding stall per operator); unrolled, the lanes stay in registers.
// Each lane still runs the same operations in the same order.
template <class F, int... I>
MATH_INLINE void forEachIndex(F &f, std::integer_sequence<int, I...>) {
    (f(I), ...);
}

template <int N, class F>
MATH_INLINE void forEachComponent(F &&f) {
    forEachIndex(f, std::make_integer_sequence<int, N>{});
}

template <MathVector V>
MATH_INLINE auto dot(const V &a, const V &b) {
    typename V::Scalar sum = a[0] * b[0];
    for (int i = 1; i < V::Size; i++)
        sum += a[i] * b[i];
    return sum;
}

template <FloatVector V>
MATH_INLINE auto length2(const V &v) {
    return dot(v, v);
}

template <FloatVector V>
inline auto length(const V &v) {
    return std::sqrt(dot(v, v));
}

template <MathVector V>
MATH_INLINE V &mul(V &ret, const V &v, typename V::Scalar k) {
    forEachComponent<V::Size>([&](int i) { ret[i] = v[i] * k; });
    return ret;
}

template <MathVector V>
MATH_INLINE V &mul(V &ret, const V &a, const V &b) {
    forEachComponent<V::Size>([&](int i) { ret[i] = a[i] * b[i]; });
    return ret;
}

template <MathVector V>
MATH_INLINE V &add(V &ret, const V &a, const V &b) {
    forEachComponent<V::Size>([&](int i) { ret[i] = a[i] + b[i]; });
    return ret;
}

template <MathVector V>
MATH_INLINE V &sub(V &ret, const V &a, const V &b) {
    forEachComponent<V::Size>([&](int i) { ret[i] = a[i] - b[i]; });
    return ret;
}

template <FloatVector V>
inline V &normalize(V &ret, const V &v) {
    return mul(ret, v, normalizeFactor(length2(v)));
}

template <FloatVector V>
inline V normalize(const V &v) {
    V ret;
    return normalize(ret, v);
}

// Scalar per-component forms: min = (b > a) ? a : b, max = (b < a) ? a : b. The SSE min and
// max instructions select the same operand in every case, NaN included, so the SIMD overloads
// of vec3 and vec4 agree with these.
template <MathVector V>
MATH_INLINE V &min(V &ret, const V &a, const V &b) {
    forEachComponent<V::Size>([&](int i) { ret[i] = (b[i] > a[i]) ? a[i] : b[i]; });
    return ret;
}

template <MathVector V>
MATH_INLINE V &max(V &ret, const V &a, const V &b) {
    forEachComponent<V::Size>([&](int i) { ret[i] = (b[i] < a[i]) ? a[i] : b[i]; });
    return ret;
}

// The SIMD types clamp as min(max(v, lo), hi), so lo > hi gives hi; the others branch and give
// lo below lo.
template <MathVector V>
inline V &clamp(V &ret, const V &v, const V &lo, const V &hi) {
    if constexpr (V::SimdClamp) {
        V low;
        max(low, v, lo);
        return min(ret, low, hi);
    } else {
        forEachComponent<V::Size>(
            [&](int i) { ret[i] = v[i] < lo[i] ? lo[i] : (v[i] > hi[i] ? hi[i] : v[i]); });
        return ret;
    }
}

template <FloatVector V>
inline V &saturate(V &ret, const V &v) {
    using S = typename V::Scalar;
    if constexpr (V::SimdClamp) {
        return clamp(ret, v, V(S(0)), V(S(1)));
    } else {
        forEachComponent<V::Size>(
            [&](int i) { ret[i] = v[i] < S(0) ? S(0) : (v[i] > S(1) ? S(1) : v[i]); });
        return ret;
    }
}

// Integer vectors take k in 16.16 fixed point; the 32-bit product wraps and the shift rounds
// toward minus infinity. The pad lane of a three-component result is set to 0.
template <MathVector V, class K>
inline V &lerp(V &ret, const V &a, const V &b, K k) {
    using S = typename V::Scalar;
    forEachComponent<V::Size>([&](int i) {
        if constexpr (std::is_floating_point_v<S>) {
            ret[i] = a[i] + (b[i] - a[i]) * S(k);
        } else {
            unsigned product = unsigned(b[i] - a[i]) * unsigned(k);
            ret[i] = S(a[i] + (int(product) >> 16));
        }
    });
    if constexpr (V::Size == 3)
        ret[3] = S(0);
    return ret;
}

template <MathVector V>
MATH_INLINE V min(const V &a, const V &b) {
    V ret;
    return min(ret, a, b);
}

template <MathVector V>
MATH_INLINE V max(const V &a, const V &b) {
    V ret;
    return max(ret, a, b);
}

template <MathVector V>
inline V clamp(const V &v, const V &lo, const V &hi) {
    V ret;
    return clamp(ret, v, lo, hi);
}

template <FloatVector V>
inline V saturate(const V &v) {
    V ret;
    return saturate(ret, v);
}

template <MathVector V, class K>
inline V lerp(const V &a, const V &b, K k) {
    V ret;
    return lerp(ret, a, b, k);
}

template <MathVector V>
inline bool compare(const V &a, const V &b) {
    for (int i = 0; i < V::Size; i++) {
        if (!(std::fabs(double(a[i]) - double(b[i])) < double(MATH_EPSILON)))
            return false;
    }
    return true;
}

template <MathVector V>
inline bool operator==(const V &a, const V &b) {
    return compare(a, b);
}

template <MathVector V>
MATH_INLINE V operator-(const V &v) {
    V ret;
    return mul(ret, v, typename V::Scalar(-1));
}

template <MathVector V>
MATH_INLINE V operator+(const V &a, const V &b) {
    V ret;
    return add(ret, a, b);
}

template <MathVector V>
MATH_INLINE V operator-(const V &a, const V &b) {
    V ret;
    return sub(ret, a, b);
}

template <MathVector V>
MATH_INLINE V operator*(const V &a, const V &b) {
    V ret;
    return mul(ret, a, b);
}

template <MathVector V>
MATH_INLINE V operator*(const V &v, typename V::Scalar k) {
    V ret;
    return mul(ret, v, k);
}

template <MathVector V>
MATH_INLINE V operator*(typename V::Scalar k, const V &v) {
    V ret;
    return mul(ret, v, k);
}

template <MathVector V>
MATH_INLINE V &operator+=(V &a, const V &b) {
    return add(a, a, b);
}

template <MathVector V>
MATH_INLINE V &operator-=(V &a, const V &b) {
    return sub(a, a, b);
}

template <MathVector V>
MATH_INLINE V &operator*=(V &a, typename V::Scalar k) {
    return mul(a, a, k);
}

// One 4-wide minimum or maximum over a whole 16-byte float record, pad lane included.
MATH_INLINE void minRecord(float *ret, const float *a, const float *b) {
#if defined(__SSE__)
    _mm_store_ps(ret, _mm_min_ps(_mm_load_ps(a), _mm_load_ps(b)));
#else
    for (int i = 0; i < 4; i++)
        ret[i] = (b[i] > a[i]) ? a[i] : b[i];
#endif
}

MATH_INLINE void maxRecord(float *ret, const float *a, const float *b) {
#if defined(__SSE__)
    _mm_store_ps(ret, _mm_max_ps(_mm_load_ps(a), _mm_load_ps(b)));
#else
    for (int i = 0; i < 4; i++)
        ret[i] = (b[i] < a[i]) ? a[i] : b[i];
#endif
}
