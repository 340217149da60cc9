/*
 * Holds the out-of-line parts of the 2 x 2 matrix: narrowing from larger matrices, rotation,
 * product, transpose and inverse. The free functions store into ret while still reading their
 * inputs, so ret must be a different object from each of them.
 */
#include "math/Mat2.h"

#include "math/DMat4.h"

template <class M>
static void upperLeft2(mat2 &ret, const M &m) {
    // Copying by element name keeps this independent of how M lays out its array.
    ret.m00 = float(m.m00);
    ret.m10 = float(m.m10);
    ret.m01 = float(m.m01);
    ret.m11 = float(m.m11);
}

void mat2::set(const mat3 &m) {
    upperLeft2(*this, m);
}
void mat2::set(const mat4 &m) {
    upperLeft2(*this, m);
}
void mat2::set(const dmat4 &m) {
    upperLeft2(*this, m);
}

// angle is in degrees: 90 gives the columns (0, 1) and (-1, 0), which turns (1, 0) into (0, 1).
void mat2::setRotate(float angle) {
    float s, c;
    sincos(angle * MATH_DEG2RAD, s, c);
    m00 = c;
    m10 = s;
    m01 = -s;
    m11 = c;
}

mat2 &mul(mat2 &ret, const mat2 &a, const mat2 &b) {
    ret.m00 = a.m00 * b.m00 + a.m01 * b.m10;
    ret.m10 = a.m10 * b.m00 + a.m11 * b.m10;
    ret.m01 = a.m00 * b.m01 + a.m01 * b.m11;
    ret.m11 = a.m10 * b.m01 + a.m11 * b.m11;
    return ret;
}

mat2 &transpose(mat2 &ret, const mat2 &m) {
    ret.m00 = m.m00;
    ret.m10 = m.m01;
    ret.m01 = m.m10;
    ret.m11 = m.m11;
    return ret;
}

mat2 &inverse(mat2 &ret, const mat2 &m) {
    return inverse(ret, m, determinant(m));
}

mat2 &inverse(mat2 &ret, const mat2 &m, float det) {
    // Rows (4, 3) and (2, 2) have det 2, so idet is 0.5 and the result has rows (1, -1.5) and (-1,
    // 2).
    float idet = 1.0f / det;
    ret.m00 = m.m11 * idet;
    ret.m10 = -m.m10 * idet;
    ret.m01 = -m.m01 * idet;
    ret.m11 = m.m00 * idet;
    return ret;
}
