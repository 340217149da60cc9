#include "math/Mat4.h"

#include "math/Quat.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

void mat4::set(const mat2 &m) {
    setIdentity();
    setUpperLeft2(*this, m);
}

void mat4::set(const mat3 &m) {
    setIdentity();
    for (int c = 0; c < 3; c++)
        setColumn3(c, m.getColumn(c));
}

void mat4::set(const dmat4 &m) {
    for (int i = 0; i < 16; i++)
        mat[i] = float(m.element(i % 4, i / 4));
}

void mat4::set(const quat &q) {
    set(q.getMat3());
}

void mat4::set(const mat3 &r, const vec3 &t) {
    set(r);
    setColumn3(3, t);
}

void mat4::set(const quat &q, const vec3 &t) {
    set(q.getMat3(), t);
}

void mat4::set(const float *m) {
    for (int i = 0; i < 16; i++)
        mat[i] = m[i];
}

void mat4::setRow(int r, const vec4 &v) {
    for (int c = 0; c < 4; c++)
        mat[index(r, c)] = v[c];
}

void mat4::setRow3(int r, const vec3 &v) {
    for (int c = 0; c < 3; c++)
        mat[index(r, c)] = v[c];
}

void mat4::setColumn(int c, const vec4 &v) {
    for (int r = 0; r < 4; r++)
        mat[index(r, c)] = v[r];
}

void mat4::setColumn3(int c, const vec3 &v) {
    for (int r = 0; r < 3; r++)
        mat[index(r, c)] = v[r];
}

void mat4::setDiagonal(const vec4 &v) {
    setZero();
    for (int i = 0; i < 4; i++)
        mat[index(i, i)] = v[i];
}

void mat4::setIdentity() {
    setDiagonal(vec4(1.0f));
}

void mat4::setTranslate(const vec3 &t) {
    setIdentity();
    setColumn3(3, t);
}

void mat4::setRotate(const vec3 &axis, float angle) {
    mat3 r;
    r.setRotate(axis, angle);
    set(r);
}

void mat4::setRotateX(float angle) {
    mat3 r;
    r.setRotateX(angle);
    set(r);
}

void mat4::setRotateY(float angle) {
    mat3 r;
    r.setRotateY(angle);
    set(r);
}

void mat4::setRotateZ(float angle) {
    mat3 r;
    r.setRotateZ(angle);
    set(r);
}

// The transposed cofactor matrix from 2 x 2 sub-determinants of the lower and upper row pairs;
// returns the determinant, the first row dotted with its cofactors.
static float adjugate(mat4 &ret, const mat4 &m) {
    float s0 = m.m00 * m.m11 - m.m10 * m.m01, s1 = m.m00 * m.m12 - m.m10 * m.m02;
    float s2 = m.m00 * m.m13 - m.m10 * m.m03, s3 = m.m01 * m.m12 - m.m11 * m.m02;
    float s4 = m.m01 * m.m13 - m.m11 * m.m03, s5 = m.m02 * m.m13 - m.m12 * m.m03;
    float c5 = m.m22 * m.m33 - m.m32 * m.m23, c4 = m.m21 * m.m33 - m.m31 * m.m23;
    float c3 = m.m21 * m.m32 - m.m31 * m.m22, c2 = m.m20 * m.m33 - m.m30 * m.m23;
    float c1 = m.m20 * m.m32 - m.m30 * m.m22, c0 = m.m20 * m.m31 - m.m30 * m.m21;
    ret.m00 = m.m11 * c5 - m.m12 * c4 + m.m13 * c3;
    ret.m01 = -m.m01 * c5 + m.m02 * c4 - m.m03 * c3;
    ret.m02 = m.m31 * s5 - m.m32 * s4 + m.m33 * s3;
    ret.m03 = -m.m21 * s5 + m.m22 * s4 - m.m23 * s3;
    ret.m10 = -m.m10 * c5 + m.m12 * c2 - m.m13 * c1;
    ret.m11 = m.m00 * c5 - m.m02 * c2 + m.m03 * c1;
    ret.m12 = -m.m30 * s5 + m.m32 * s2 - m.m33 * s1;
    ret.m13 = m.m20 * s5 - m.m22 * s2 + m.m23 * s1;
    ret.m20 = m.m10 * c4 - m.m11 * c2 + m.m13 * c0;
    ret.m21 = -m.m00 * c4 + m.m01 * c2 - m.m03 * c0;
    ret.m22 = m.m30 * s4 - m.m31 * s2 + m.m33 * s0;
    ret.m23 = -m.m20 * s4 + m.m21 * s2 - m.m23 * s0;
    ret.m30 = -m.m10 * c3 + m.m11 * c1 - m.m12 * c0;
    ret.m31 = m.m00 * c3 - m.m01 * c1 + m.m02 * c0;
    ret.m32 = -m.m30 * s3 + m.m31 * s1 - m.m32 * s0;
    ret.m33 = m.m20 * s3 - m.m21 * s1 + m.m22 * s0;
    return m.m00 * ret.m00 + m.m01 * ret.m10 + m.m02 * ret.m20 + m.m03 * ret.m30;
}

// 1/d from the hardware estimate refined by two Newton-Raphson steps r = 2r - d r^2.
static float reciprocal(float d) {
#if defined(__SSE__)
    float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d)));
    for (int i = 0; i < 2; i++)
        r = 2.0f * r - d * r * r;
    return r;
#else
    return 1.0f / d;
#endif
}

float determinant4(const mat4 &m) {
    mat4 adjugateMatrix;
    return adjugate(adjugateMatrix, m);
}

mat4 &mul(mat4 &ret, const mat4 &a, const mat4 &b) {
    for (int c = 0; c < 4; c++)
        combineColumns<4>(&ret.mat[4 * c], a.mat, &b.mat[4 * c]);
    return ret;
}

mat4 &mul4(mat4 &ret, const mat4 &a, const mat4 &b) {
    for (int c = 0; c < 3; c++)
        combineColumns<3>(&ret.mat[4 * c], a.mat, &b.mat[4 * c]);
    float t[4] = {b.m03, b.m13, b.m23, 1.0f};
    combineColumns<4>(&ret.mat[12], a.mat, t);
    return ret;
}

mat4 &mul3(mat4 &ret, const mat4 &a, const mat4 &b) {
    mat3 product;
    return ret = mat4(mul(product, mat3(a), mat3(b)));
}

mat4 &transpose(mat4 &ret, const mat4 &m) {
    for (int c = 0; c < 4; c++)
        ret.setColumn(c, m.getRow(c));
    return ret;
}

mat4 &transpose3(mat4 &ret, const mat4 &m) {
    ret = m;
    for (int c = 0; c < 3; c++)
        ret.setColumn3(c, m.getRow3(c));
    return ret;
}

mat4 &rotation(mat4 &ret, const mat4 &m) {
    ret.set(mat3(m));
    return ret;
}

mat4 &inverse(mat4 &ret, const mat4 &m) {
    float det = adjugate(ret, m);
    return mul(ret, ret, reciprocal(det));
}

mat4 &inverse4(mat4 &ret, const mat4 &m) {
    affineInverse(ret, m);
    ret.setRow(3, vec4(0.0f, 0.0f, 0.0f, 1.0f));
    return ret;
}

mat4 inverse4(const mat4 &m) {
    mat4 ret;
    return inverse4(ret, m);
}

mat4 &orthonormalize(mat4 &ret, const mat4 &m) {
    ret.set(orthonormalize(mat3(m)));
    ret.setColumn(3, m.getColumn(3));
    return ret;
}

mat4 orthonormalize(const mat4 &m) {
    mat4 ret;
    return orthonormalize(ret, m);
}
