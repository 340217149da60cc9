/*
 * mat4: a 4 x 4 float matrix for node transforms, views and projections.
 *
 * Column-major (element (r, c) is float 4c + r), translation in floats 12 to 14, the last row
 * stored. Column vectors multiply on the right (p' = M * p) and a * b applies b first.
 *
 * The matrix-vector products here serve mat4 and dmat4 alike (dmat4's last row reads as
 * (0, 0, 0, 1)); the vector may be float or double whatever the matrix, and the result's type
 * is that of ret. With a two-component v the products treat it as (x, y, 0, 1), with three
 * components as (x, y, z, 1):
 * - mul(ret, M, v): column vector; for three components a point transform without division
 *   whose pad lane receives the fourth row (1 for an affine matrix).
 * - mul(ret, v, M): row vector, v^T * M (a rotation's inverse; with four components the plane
 *   transform).
 * - mul3: the upper-left 3 x 3 (2 x 2) block only.
 * - proj (mat4 only): M * v divided by the resulting w.
 *
 * Rules of use:
 * - Accessors do not check their index (0 to 3).
 * - inverse is the general inverse; inverse4 the affine one, which ignores the stored last row.
 *   Neither tests the determinant: a singular matrix gives non-finite elements.
 * - The product and the general inverse use SSE, which every x86_64 processor has; their lanes
 *   repeat the scalar formulas operation for operation, so the results are the same bits.
 */
#pragma once

#include "math/Mat3.h"
#include "math/Vec4.h"

#include <type_traits>

#include <xmmintrin.h>

struct alignas(16) mat4 {
    using Scalar = float;
    static constexpr int Stored = 16;
    static constexpr int StoredRows = 4;
    static constexpr bool isPad(int) { return false; }
    static constexpr int index(int r, int c) { return 4 * c + r; }

    constexpr mat4() : mat{} {}
    constexpr explicit mat4(float v) : mat{v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v} {}
    explicit mat4(const mat2 &m) : mat4() { set(m); }
    explicit mat4(const mat3 &m) : mat4() { set(m); }
    explicit mat4(const dmat4 &m) : mat4() { set(m); }
    explicit mat4(const quat &q) : mat4() { set(q); }
    mat4(const mat3 &r, const vec3 &t) : mat4() { set(r, t); }
    mat4(const quat &q, const vec3 &t) : mat4() { set(q, t); }
    // Element by element from 16 column-major floats at any alignment.
    explicit mat4(const float *m) : mat4() { set(m); }

    void set(const mat2 &m);
    void set(const mat3 &m);
    void set(const dmat4 &m);
    void set(const quat &q);
    void set(const mat3 &r, const vec3 &t);
    void set(const quat &q, const vec3 &t);
    void set(const float *m);

    float element(int r, int c) const { return mat[4 * c + r]; }

    void setRow(int r, const vec4 &v);
    vec4 getRow(int r) const { return vec4(mat[r], mat[4 + r], mat[8 + r], mat[12 + r]); }
    void setRow3(int r, const vec3 &v);
    vec3 getRow3(int r) const { return vec3(mat[r], mat[4 + r], mat[8 + r]); }
    void setColumn(int c, const vec4 &v);
    vec4 getColumn(int c) const { return vec4(getColumn3(c), mat[4 * c + 3]); }
    void setColumn3(int c, const vec3 &v);
    vec3 getColumn3(int c) const { return vec3(mat[4 * c], mat[4 * c + 1], mat[4 * c + 2]); }
    void setDiagonal(const vec4 &v);
    vec4 getDiagonal() const { return vec4(m00, m11, m22, m33); }

    void setZero() { *this = mat4(); }
    void setIdentity();
    void setScale(const vec3 &s) { setDiagonal(vec4(s, 1.0f)); }
    void setTranslate(const vec3 &t);
    void setRotate(const vec3 &axis, float angle);
    void setRotateX(float angle);
    void setRotateY(float angle);
    void setRotateZ(float angle);

    union {
        struct {
            float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
        };
        float mat[16];
    };
};

static_assert(sizeof(mat4) == 64 && alignof(mat4) == 16);

inline float trace(const mat4 &m) {
    return m.m00 + m.m11 + m.m22 + m.m33;
}
inline float determinant(const mat4 &m) {
    return determinant3(m);
}
float determinant4(const mat4 &m);

// Inline, as products sit in inner loops. a's columns stay in registers and every column is
// computed before the first store, so ret may be a or b; the sums are combineColumns' own.
MATH_INLINE mat4 &mul(mat4 &ret, const mat4 &a, const mat4 &b) {
    const __m128 a0 = _mm_load_ps(&a.mat[0]), a1 = _mm_load_ps(&a.mat[4]);
    const __m128 a2 = _mm_load_ps(&a.mat[8]), a3 = _mm_load_ps(&a.mat[12]);
    auto column = [&](int c) {
        const float *k = &b.mat[4 * c];
        __m128 sum = _mm_mul_ps(a0, _mm_set1_ps(k[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_set1_ps(k[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(k[2])));
        return _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(k[3])));
    };
    const __m128 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    _mm_store_ps(&ret.mat[0], c0);
    _mm_store_ps(&ret.mat[4], c1);
    _mm_store_ps(&ret.mat[8], c2);
    _mm_store_ps(&ret.mat[12], c3);
    return ret;
}
// m times the point (x, y, z, 1) held in the first three lanes of p, all four rows at once;
// each row sums x, then y, then z, then the translation, as the component-wise product does.
MATH_INLINE __m128 mulPoint(const mat4 &m, __m128 p) {
    __m128 sum = _mm_mul_ps(_mm_load_ps(&m.mat[0]), _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(&m.mat[4]),
                                     _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(&m.mat[8]),
                                     _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2))));
    return _mm_add_ps(sum, _mm_load_ps(&m.mat[12]));
}
mat4 &mul4(mat4 &ret, const mat4 &a, const mat4 &b);
mat4 &mul3(mat4 &ret, const mat4 &a, const mat4 &b);
mat4 &transpose(mat4 &ret, const mat4 &m);
mat4 &transpose3(mat4 &ret, const mat4 &m);
mat4 &rotation(mat4 &ret, const mat4 &m);
mat4 &inverse(mat4 &ret, const mat4 &m);
mat4 &inverse4(mat4 &ret, const mat4 &m);
mat4 &orthonormalize(mat4 &ret, const mat4 &m);

mat4 inverse4(const mat4 &m);
mat4 orthonormalize(const mat4 &m);

// mat4 and dmat4: the 4 x 4 products below read their elements through element(r, c).
template <class M>
concept AffineMatrix = MathMatrix<M> && requires(const M &m) {
    m.element(0, 0);
};

template <class M, class V>
using ProductScalar = std::common_type_t<typename M::Scalar, typename V::Scalar>;

// Row r of m times (x, y, z, w), in the wider of the two scalar types.
template <class S, AffineMatrix M>
MATH_INLINE S rowDot(const M &m, int r, S x, S y, S z, S w) {
    return m.element(r, 0) * x + m.element(r, 1) * y + m.element(r, 2) * z + m.element(r, 3) * w;
}

// Column c of m dotted with (x, y, z, w): one component of a row vector times m.
template <class S, AffineMatrix M>
MATH_INLINE S columnDot(const M &m, int c, S x, S y, S z, S w) {
    return m.element(0, c) * x + m.element(1, c) * y + m.element(2, c) * z + m.element(3, c) * w;
}

// v extended to four components: (x, y, 0, 1) or (x, y, z, 1), in the scalar type S.
template <class S, MathVector V>
MATH_INLINE void extend(S *out, const V &v) {
    out[0] = S(v.x);
    out[1] = S(v.y);
    out[2] = S(0);
    out[3] = S(1);
    for (int i = 2; i < V::Size; i++)
        out[i] = S(v[i]);
}

// ret[i] = f(i, x, y, z, w) for i < count, with (x, y, z, w) the extended v; every component is
// computed before any is written.
template <MathVector R, MathVector V, class F>
MATH_INLINE R &transformVector(R &ret, const V &v, int count, F f) {
    using S = std::common_type_t<typename R::Scalar, typename V::Scalar>;
    S in[4], out[4];
    extend(in, v);
    for (int i = 0; i < count; i++)
        out[i] = f(i, in[0], in[1], in[2], in[3]);
    for (int i = 0; i < count; i++)
        ret[i] = typename R::Scalar(out[i]);
    return ret;
}

template <AffineMatrix M, MathVector R, MathVector V>
requires(R::Size == V::Size) MATH_INLINE R &mul(R &ret, const M &m, const V &v) {
    using S = ProductScalar<M, V>;
    // A three-component result receives the fourth row in its pad lane (1 when affine).
    int count = V::Size == 3 ? 4 : V::Size;
    return transformVector(ret, v, count,
                           [&](int r, S x, S y, S z, S w) { return rowDot<S>(m, r, x, y, z, w); });
}

template <AffineMatrix M, MathVector R, MathVector V>
requires(R::Size == V::Size) MATH_INLINE R &mul(R &ret, const V &v, const M &m) {
    using S = ProductScalar<M, V>;
    return transformVector(
        ret, v, V::Size, [&](int c, S x, S y, S z, S w) { return columnDot<S>(m, c, x, y, z, w); });
}

template <AffineMatrix M, MathVector R, MathVector V>
requires(R::Size == V::Size) inline R &mul3(R &ret, const M &m, const V &v) {
    using S = ProductScalar<M, V>;
    S w = V::Size == 4 ? S(v[V::Size - 1]) : S(0);
    transformVector(ret, v, V::Size == 2 ? 2 : 3,
                    [&](int r, S x, S y, S z, S) { return rowDot<S>(m, r, x, y, z, S(0)); });
    // The 4-wide float form carries the fourth row along: m30 x + m31 y + m32 z into a vec3's
    // pad lane, and w (m30 + m31 + m32) into a vec4's w. The other forms leave it.
    if constexpr (std::is_same_v<M, mat4> && std::is_same_v<typename R::Scalar, float>) {
        if constexpr (V::Size == 3)
            ret[3] = float(rowDot<S>(m, 3, S(v.x), S(v.y), S(v.z), S(0)));
        if constexpr (V::Size == 4)
            ret[3] = float(w * (m.m30 + m.m31 + m.m32));
    }
    return ret;
}

template <AffineMatrix M, MathVector R, MathVector V>
requires(R::Size == V::Size) inline R &mul3(R &ret, const V &v, const M &m) {
    using S = ProductScalar<M, V>;
    int count = V::Size > 2 ? 3 : 2;
    return transformVector(
        ret, v, count, [&](int c, S x, S y, S z, S) { return columnDot<S>(m, c, x, y, z, S(0)); });
}

// M * (v, 1) or M * v divided by the resulting w. The float forms divide all four lanes (a
// vec3's pad ends 1); the double forms write x, y, z and set a dvec4's w to 1.
template <MathVector R, MathVector V>
requires(R::Size == V::Size && V::Size >= 3) inline R &proj(R &ret, const mat4 &m, const V &v) {
    using S = ProductScalar<mat4, V>;
    R full;
    transformVector(full, v, 3,
                    [&](int r, S x, S y, S z, S w) { return rowDot<S>(m, r, x, y, z, w); });
    S in[4];
    extend(in, v);
    S w = rowDot<S>(m, 3, in[0], in[1], in[2], in[3]);
    for (int i = 0; i < 3; i++)
        ret[i] = typename R::Scalar(full[i] / w);
    if constexpr (std::is_same_v<typename R::Scalar, float>)
        ret[3] = float(w / w);
    else if constexpr (R::Size == 4)
        ret.w = 1.0;
    return ret;
}

template <AffineMatrix M, MathVector V>
MATH_INLINE V operator*(const M &m, const V &v) {
    V ret;
    return mul(ret, m, v);
}

template <AffineMatrix M, MathVector V>
MATH_INLINE V operator*(const V &v, const M &m) {
    V ret;
    return mul(ret, v, m);
}

// ret = m * (translation by t): columns 0 to 2 copied, column 3 = m * (t, 1).
template <AffineMatrix M, VectorOf<3> V>
inline M &translate(M &ret, const M &m, const V &t) {
    using S = typename M::Scalar;
    ret = m;
    for (int r = 0; r < M::StoredRows; r++)
        ret.mat[M::index(r, 3)] = rowDot<S>(m, r, S(t.x), S(t.y), S(t.z), S(1));
    return ret;
}
