/*
 * MatBase: the operations shared by the matrix value types (mat2, mat3, mat4, dmat4).
 *
 * Every matrix stores its elements column-major in the array mat[] and names them mRC (row R,
 * column C). It declares its Scalar, the number of Stored scalars and which of them are pad
 * lanes (mat3 keeps a fourth float per column that is not part of the value).
 *
 * Rules of use:
 * - Workers write into the result given first and return it. Element-wise add, sub and the
 *   scalar mul may alias an argument; workers that combine whole matrices (products, transposes,
 *   inverses, conversions) must not be given a result that aliases an argument. The compound
 *   operators copy their left operand first and are always safe.
 * - compare(a, b) is strict: elements must differ by less than 1e-6. compare(a, b, epsilon)
 *   scales the tolerance by the magnitudes: |a - b| < (|a| + |b| + 1) * epsilon.
 */
#pragma once

#include "math/MathLib.h"

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

template <class M>
concept MathMatrix = requires(int i) {
    typename M::Scalar;
    M::Stored;
    M::isPad(i);
};

template <MathMatrix M>
inline M &add(M &ret, const M &a, const M &b) {
    for (int i = 0; i < M::Stored; i++)
        ret.mat[i] = a.mat[i] + b.mat[i];
    return ret;
}

template <MathMatrix M>
inline M &sub(M &ret, const M &a, const M &b) {
    for (int i = 0; i < M::Stored; i++)
        ret.mat[i] = a.mat[i] - b.mat[i];
    return ret;
}

template <MathMatrix M>
inline M &mul(M &ret, const M &m, typename M::Scalar k) {
    for (int i = 0; i < M::Stored; i++)
        ret.mat[i] = m.mat[i] * k;
    return ret;
}

template <MathMatrix M>
inline bool compare(const M &a, const M &b) {
    for (int i = 0; i < M::Stored; i++) {
        if (!M::isPad(i) && !(std::fabs(a.mat[i] - b.mat[i]) < MATH_EPSILON))
            return false;
    }
    return true;
}

template <MathMatrix M>
inline bool compare(const M &a, const M &b, typename M::Scalar epsilon) {
    for (int i = 0; i < M::Stored; i++) {
        auto x = a.mat[i], y = b.mat[i];
        if (!M::isPad(i) && !(std::fabs(x - y) < (std::fabs(x) + std::fabs(y) + 1) * epsilon))
            return false;
    }
    return true;
}

template <MathMatrix M>
inline bool operator==(const M &a, const M &b) {
    return compare(a, b);
}

template <MathMatrix M>
inline M operator-(const M &m) {
    M ret;
    return mul(ret, m, typename M::Scalar(-1));
}

template <MathMatrix M>
inline M operator+(const M &a, const M &b) {
    M ret;
    return add(ret, a, b);
}

template <MathMatrix M>
inline M operator-(const M &a, const M &b) {
    M ret;
    return sub(ret, a, b);
}

template <MathMatrix M>
inline M operator*(const M &m, typename M::Scalar k) {
    M ret;
    return mul(ret, m, k);
}

template <MathMatrix M>
MATH_INLINE M operator*(const M &a, const M &b) {
    M ret;
    return mul(ret, a, b);
}

template <MathMatrix M>
inline M &operator+=(M &a, const M &b) {
    return add(a, a, b);
}

template <MathMatrix M>
inline M &operator-=(M &a, const M &b) {
    return sub(a, a, b);
}

template <MathMatrix M>
inline M &operator*=(M &a, typename M::Scalar k) {
    return mul(a, a, k);
}

template <MathMatrix M>
inline M &operator*=(M &a, const M &b) {
    M left = a;
    return mul(a, left, b);
}

template <MathMatrix M>
inline M transpose(const M &m) {
    M ret;
    return transpose(ret, m);
}

template <MathMatrix M>
inline M inverse(const M &m) {
    M ret;
    return inverse(ret, m);
}

// Determinant of the upper-left 3 x 3 block, expanded along the first row.
template <class M>
inline auto determinant3(const M &m) {
    return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
           m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

// The inverse of the upper-left 3 x 3 block by cofactors over det, written into ret's block.
template <class R, class M, class S>
inline void inverse3(R &ret, const M &m, S det) {
    S idet = S(1) / det;
    ret.m00 = (m.m11 * m.m22 - m.m12 * m.m21) * idet;
    ret.m10 = (m.m12 * m.m20 - m.m10 * m.m22) * idet;
    ret.m20 = (m.m10 * m.m21 - m.m11 * m.m20) * idet;
    ret.m01 = (m.m02 * m.m21 - m.m01 * m.m22) * idet;
    ret.m11 = (m.m00 * m.m22 - m.m02 * m.m20) * idet;
    ret.m21 = (m.m01 * m.m20 - m.m00 * m.m21) * idet;
    ret.m02 = (m.m01 * m.m12 - m.m02 * m.m11) * idet;
    ret.m12 = (m.m02 * m.m10 - m.m00 * m.m12) * idet;
    ret.m22 = (m.m00 * m.m11 - m.m01 * m.m10) * idet;
}

// The affine inverse of mat4 and dmat4 (rows 0 to 2): R^-1 by cofactors over det(R), and the
// translation -R^-1 t. The last row is the caller's.
template <class M>
inline void affineInverse(M &ret, const M &m) {
    inverse3(ret, m, determinant3(m));
    auto tx = m.m03, ty = m.m13, tz = m.m23;
    ret.m03 = -(ret.m00 * tx + ret.m01 * ty + ret.m02 * tz);
    ret.m13 = -(ret.m10 * tx + ret.m11 * ty + ret.m12 * tz);
    ret.m23 = -(ret.m20 * tx + ret.m21 * ty + ret.m22 * tz);
}

// The rotation setters share these: the identity outside the rotated block is the caller's.
template <class M, class S>
inline void writeRotation(M &m, S x, S y, S z, S c, S s) {
    S t = S(1) - c;
    m.m00 = c + t * x * x;
    m.m01 = t * x * y - s * z;
    m.m02 = t * x * z + s * y;
    m.m10 = t * x * y + s * z;
    m.m11 = c + t * y * y;
    m.m12 = t * y * z - s * x;
    m.m20 = t * x * z - s * y;
    m.m21 = t * y * z + s * x;
    m.m22 = c + t * z * z;
}

// Rotation about the axis of index 0 (x), 1 (y) or 2 (z), written into an identity matrix m.
template <class M, class S>
inline void writeAxisRotation(M &m, int axis, S c, S s) {
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m.mat[M::index(i, i)] = c;
    m.mat[M::index(i, j)] = -s;
    m.mat[M::index(j, i)] = s;
    m.mat[M::index(j, j)] = c;
}

// One 16-byte float column: ret = cols[0] * k[0] + ... + cols[N - 1] * k[N - 1], summed in that
// order, with columns 16 bytes apart. The SSE and the scalar forms give identical results.
template <int N>
inline void combineColumns(float *ret, const float *cols, const float *k) {
#if defined(__SSE__)
    __m128 sum = _mm_mul_ps(_mm_load_ps(cols), _mm_set1_ps(k[0]));
    for (int i = 1; i < N; i++)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(cols + 4 * i), _mm_set1_ps(k[i])));
    _mm_store_ps(ret, sum);
#else
    float sum[4];
    for (int lane = 0; lane < 4; lane++) {
        sum[lane] = cols[lane] * k[0];
        for (int i = 1; i < N; i++)
            sum[lane] += cols[4 * i + lane] * k[i];
    }
    for (int lane = 0; lane < 4; lane++)
        ret[lane] = sum[lane];
#endif
}
