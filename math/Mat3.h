/*
 * mat3: a 3 x 3 float matrix for rotations and inertia tensors.
 *
 * Three 16-byte columns (element (r, c) is float 4c + r), the stride of mat4, so the upper-left
 * block of a mat4 and a mat3 share element positions. The fourth float of each column is a pad
 * lane: constructors write 0 there, setters leave it, and 4-wide operations carry it along.
 *
 * Rules of use:
 * - Accessors do not check their index (0 to 2). inverse divides by the determinant without
 *   testing it; orthonormalize has no guard against parallel columns.
 * - mul(ret, m, vec2) is the 2D affine transform (m02, m12 the translation).
 * - jacobi diagonalises a symmetric matrix; its eigenvectors are the columns of v.
 */
#pragma once

#include "math/Mat2.h"
#include "math/MatBase.h"
#include "math/Vec3.h"

struct quat;

struct alignas(16) mat3 {
    using Scalar = float;
    static constexpr int Stored = 12;
    static constexpr int StoredRows = 3;
    static constexpr bool isPad(int i) { return (i & 3) == 3; }
    static constexpr int index(int r, int c) { return 4 * c + r; }

    constexpr mat3() : mat{} {}
    constexpr explicit mat3(float v) : mat{v, v, v, 0.0f, v, v, v, 0.0f, v, v, v, 0.0f} {}
    explicit mat3(const mat2 &m) : mat3() { set(m); }
    explicit mat3(const mat4 &m) : mat3() { set(m); }
    explicit mat3(const dmat4 &m) : mat3() { set(m); }
    explicit mat3(const quat &q) : mat3() { set(q); }

    void set(const mat2 &m);
    void set(const mat4 &m);
    void set(const dmat4 &m);
    void set(const quat &q);

    void setRow(int r, const vec3 &v) {
        mat[r] = v.x;
        mat[4 + r] = v.y;
        mat[8 + r] = v.z;
    }
    vec3 getRow(int r) const { return vec3(mat[r], mat[4 + r], mat[8 + r]); }
    void setColumn(int c, const vec3 &v) {
        mat[4 * c] = v.x;
        mat[4 * c + 1] = v.y;
        mat[4 * c + 2] = v.z;
    }
    vec3 getColumn(int c) const { return vec3(mat[4 * c], mat[4 * c + 1], mat[4 * c + 2]); }
    void setDiagonal(const vec3 &v);
    vec3 getDiagonal() const { return vec3(m00, m11, m22); }

    void setZero();
    void setIdentity();
    void setScale(const vec3 &s) { setDiagonal(s); }
    void setRotate(const vec3 &axis, float angle);
    void setRotateX(float angle);
    void setRotateY(float angle);
    void setRotateZ(float angle);
    void setSkewSymmetric(const vec3 &v);

    quat getQuat() const;

    union {
        struct {
            float m00, m10, m20, pad0, m01, m11, m21, pad1, m02, m12, m22, pad2;
        };
        float mat[12];
    };
};

static_assert(sizeof(mat3) == 48 && alignof(mat3) == 16);

inline float trace(const mat3 &m) {
    return m.m00 + m.m11 + m.m22;
}
inline float determinant(const mat3 &m) {
    return determinant3(m);
}

mat3 &mul(mat3 &ret, const mat3 &a, const mat3 &b);
mat3 &cross(mat3 &ret, const mat3 &m, const vec3 &v);
mat3 &cross(mat3 &ret, const vec3 &v, const mat3 &m);
mat3 &transpose(mat3 &ret, const mat3 &m);
mat3 &inverse(mat3 &ret, const mat3 &m);
mat3 &inverse(mat3 &ret, const mat3 &m, float det);
mat3 &orthonormalize(mat3 &ret, const mat3 &m);
mat3 &jacobi(mat3 &ret, const mat3 &m, mat3 &v);

mat3 orthonormalize(const mat3 &m);

template <VectorOf<2> R, VectorOf<2> V>
inline R &mul(R &ret, const mat3 &m, const V &v) {
    auto x = v.x, y = v.y;
    ret.x = m.m00 * x + m.m01 * y + m.m02;
    ret.y = m.m10 * x + m.m11 * y + m.m12;
    return ret;
}

template <VectorOf<3> R, VectorOf<3> V>
inline R &mul(R &ret, const mat3 &m, const V &v) {
    auto x = v.x, y = v.y, z = v.z;
    ret.x = m.m00 * x + m.m01 * y + m.m02 * z;
    ret.y = m.m10 * x + m.m11 * y + m.m12 * z;
    ret.z = m.m20 * x + m.m21 * y + m.m22 * z;
    return ret;
}

template <VectorOf<2> R, VectorOf<2> V>
inline R &mul(R &ret, const V &v, const mat3 &m) {
    auto x = v.x, y = v.y;
    ret.x = m.m00 * x + m.m10 * y + m.m20;
    ret.y = m.m01 * x + m.m11 * y + m.m21;
    return ret;
}

template <VectorOf<3> R, VectorOf<3> V>
inline R &mul(R &ret, const V &v, const mat3 &m) {
    auto x = v.x, y = v.y, z = v.z;
    ret.x = m.m00 * x + m.m10 * y + m.m20 * z;
    ret.y = m.m01 * x + m.m11 * y + m.m21 * z;
    ret.z = m.m02 * x + m.m12 * y + m.m22 * z;
    return ret;
}

template <MathVector V>
requires(V::Size == 2 || V::Size == 3) inline V operator*(const mat3 &m, const V &v) {
    V ret;
    return mul(ret, m, v);
}

template <MathVector V>
requires(V::Size == 2 || V::Size == 3) inline V operator*(const V &v, const mat3 &m) {
    V ret;
    return mul(ret, v, m);
}
