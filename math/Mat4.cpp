#include "math/Mat4.h"

#include "math/MathLib.h"
#include "math/Quat.h"

#include <xmmintrin.h>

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

namespace {

// Every element of the adjugate is x * p - y * q + z * r, or its negation, with x, y, z from one
// row of m and p, q, r 2 x 2 sub-determinants of the two rows of the other half. Lane k of an
// adjugate column takes x, y, z from the row's lanes (1,0,0,0), (2,2,1,1), (3,3,3,2), and the
// sub-determinants of the column pairs in the same lanes. The lanes repeat the scalar formula
// operation for operation (a sign flip is exact), so the SSE inverse gives the same bits as it.
__m128 lanesX(__m128 row) {
    return _mm_shuffle_ps(row, row, _MM_SHUFFLE(0, 0, 0, 1));
}
__m128 lanesY(__m128 row) {
    return _mm_shuffle_ps(row, row, _MM_SHUFFLE(1, 1, 2, 2));
}
__m128 lanesZ(__m128 row) {
    return _mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 3, 3, 3));
}

// Lane k: a[i] * b[j] - b[i] * a[j] for the column pairs (i, j) that `first` and `second` pick.
__m128 minors(__m128 (*first)(__m128), __m128 (*second)(__m128), __m128 a, __m128 b) {
    return _mm_sub_ps(_mm_mul_ps(first(a), second(b)), _mm_mul_ps(first(b), second(a)));
}

struct Minors {
    __m128 p, q, r;

    Minors(__m128 a, __m128 b)
        : p(minors(lanesY, lanesZ, a, b)), q(minors(lanesX, lanesZ, a, b)),
          r(minors(lanesX, lanesY, a, b)) {}
};

// x p - y q + z r in the lanes without `negated`, -x p + y q - z r in those with it.
__m128 cofactors(__m128 row, const Minors &m, __m128 negated) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 xp = _mm_xor_ps(_mm_mul_ps(lanesX(row), m.p), negated);
    __m128 yq = _mm_xor_ps(_mm_mul_ps(lanesY(row), m.q), _mm_xor_ps(negated, sign));
    __m128 zr = _mm_xor_ps(_mm_mul_ps(lanesZ(row), m.r), negated);
    return _mm_add_ps(_mm_add_ps(xp, yq), zr);
}

// The transposed cofactor matrix, column by column, from 2 x 2 sub-determinants of the lower
// and upper row pairs, and the determinant: the first row dotted with its cofactors, summed
// lane 0 to 3 in turn. Kept in registers: the inverse scales the columns before storing them.
struct Adjugate {
    __m128 column[4];
    float det;

    MATH_INLINE explicit Adjugate(const mat4 &m) {
        __m128 row0 = _mm_load_ps(&m.mat[0]), row1 = _mm_load_ps(&m.mat[4]);
        __m128 row2 = _mm_load_ps(&m.mat[8]), row3 = _mm_load_ps(&m.mat[12]);
        _MM_TRANSPOSE4_PS(row0, row1, row2, row3);
        const Minors upper(row0, row1), lower(row2, row3);
        const __m128 odd = _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
        const __m128 even = _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
        column[0] = cofactors(row1, lower, odd);
        const __m128 terms = _mm_mul_ps(row0, column[0]);
        det = _mm_cvtss_f32(terms) + _mm_cvtss_f32(_mm_shuffle_ps(terms, terms, 1)) +
              _mm_cvtss_f32(_mm_shuffle_ps(terms, terms, 2)) +
              _mm_cvtss_f32(_mm_shuffle_ps(terms, terms, 3));
        column[1] = cofactors(row0, lower, even);
        column[2] = cofactors(row3, upper, odd);
        column[3] = cofactors(row2, upper, even);
    }
};

} // namespace

float determinant4(const mat4 &m) {
    return Adjugate(m).det;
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

// Each element of the adjugate times the determinant's reciprocal, as the scalar product.
mat4 &inverse(mat4 &ret, const mat4 &m) {
    const Adjugate adjugate(m);
    const __m128 k = _mm_set1_ps(fast_rcp(adjugate.det));
    for (int c = 0; c < 4; c++)
        _mm_store_ps(&ret.mat[4 * c], _mm_mul_ps(adjugate.column[c], k));
    return ret;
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
