/*
 * mat2: a 2 x 2 float matrix, column-major (m00, m10, m01, m11), 16-byte aligned.
 *
 * Used for 2D rotations and small linear systems. Operations follow math/MatBase.h; accessors
 * do not check their index (0 or 1). inverse divides by the determinant without testing it.
 */
#pragma once

#include "math/MatBase.h"
#include "math/Vec2.h"

// Declared only, because Mat3.h includes this header and including it back would be circular.
struct mat3;
struct mat4;
struct dmat4;

struct alignas(16) mat2 {
    using Scalar = float;
    static constexpr int Stored = 4;
    static constexpr int StoredRows = 2;
    static constexpr bool isPad(int) { return false; }
    // Columns are two floats apart with no pad lane, unlike mat3 and mat4, whose stride is four:
    // element (0, 1) is float 2 here and float 4 there.
    static constexpr int index(int r, int c) { return 2 * c + r; }

    constexpr mat2() : mat{} {}
    // Fills all four elements, so mat2(1.0f) is not the identity; use setIdentity for that.
    constexpr explicit mat2(float v) : mat{v, v, v, v} {}
    explicit mat2(const mat3 &m) { set(m); }
    explicit mat2(const mat4 &m) { set(m); }
    explicit mat2(const dmat4 &m) { set(m); }

    void set(const mat3 &m);
    void set(const mat4 &m);
    void set(const dmat4 &m);

    // A row's elements lie two floats apart: row 1 is floats 1 and 3, while column 1 is floats 2
    // and 3.
    void setRow(int r, const vec2 &v) {
        mat[r] = v.x;
        mat[2 + r] = v.y;
    }
    vec2 getRow(int r) const { return vec2(mat[r], mat[2 + r]); }
    void setColumn(int c, const vec2 &v) {
        mat[2 * c] = v.x;
        mat[2 * c + 1] = v.y;
    }
    vec2 getColumn(int c) const { return vec2(mat[2 * c], mat[2 * c + 1]); }

    void setZero() { *this = mat2(); }
    void setIdentity() {
        *this = mat2();
        m00 = m11 = 1.0f;
    }
    void setScale(const vec2 &s) {
        setZero();
        m00 = s.x;
        m11 = s.y;
    }
    void setRotate(float angle);

    union {
        // The names must stay in column-major order, since index and the row and column accessors
        // reach the same floats through mat.
        struct {
            float m00, m10, m01, m11;
        };
        float mat[4];
    };
};

static_assert(sizeof(mat2) == 16 && alignof(mat2) == 16);

// The upper-left 2 x 2 block of a larger matrix taken from m.
template <class M>
inline void setUpperLeft2(M &ret, const mat2 &m) {
    // Only these four elements of ret are written, so a caller that wants a complete transform has
    // to fill the rest first, as mat3::set(const mat2 &) does with setIdentity.
    ret.m00 = m.m00;
    ret.m10 = m.m10;
    ret.m01 = m.m01;
    ret.m11 = m.m11;
}

inline float trace(const mat2 &m) {
    return m.m00 + m.m11;
}
inline float determinant(const mat2 &m) {
    return m.m00 * m.m11 - m.m01 * m.m10;
}

mat2 &mul(mat2 &ret, const mat2 &a, const mat2 &b);
mat2 &transpose(mat2 &ret, const mat2 &m);
mat2 &inverse(mat2 &ret, const mat2 &m);
mat2 &inverse(mat2 &ret, const mat2 &m, float det);

template <VectorOf<2> R, VectorOf<2> V>
inline R &mul(R &ret, const mat2 &m, const V &v) {
    // Both components are read before ret is written, so ret may be v itself.
    auto x = v.x, y = v.y;
    ret.x = m.m00 * x + m.m01 * y;
    ret.y = m.m10 * x + m.m11 * y;
    return ret;
}

template <VectorOf<2> R, VectorOf<2> V>
inline R &mul(R &ret, const V &v, const mat2 &m) {
    auto x = v.x, y = v.y;
    // Multiplying from the left uses the columns of m, which equals transpose(m) * v; for a pure
    // rotation that undoes mul(ret, m, v).
    ret.x = m.m00 * x + m.m10 * y;
    ret.y = m.m01 * x + m.m11 * y;
    return ret;
}

template <VectorOf<2> V>
inline V operator*(const mat2 &m, const V &v) {
    V ret;
    return mul(ret, m, v);
}

template <VectorOf<2> V>
inline V operator*(const V &v, const mat2 &m) {
    V ret;
    return mul(ret, v, m);
}
