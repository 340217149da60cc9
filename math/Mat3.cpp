/*
 * Builds 3 x 3 matrices from other matrices, quaternions and rotations, and carries out the longer
 * operations on them. Angles arrive in degrees and are converted just before sincos. Most
 * functions work on whole rows or columns through the accessors, which step over the pad lanes.
 * jacobi draws on much of the rest: it picks an off-diagonal element, builds a plane rotation that
 * removes it, and multiplies that into both the matrix and the accumulated eigenvectors until the
 * off-diagonal sum stops falling.
 */
#include "math/Mat3.h"

#include "math/Quat.h"

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

template <class M>
static void upperLeft3(mat3 &ret, const M &m) {
    // Each side uses its own type's index, so the source may have another layout or stride than
    // mat3.
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++)
            ret.mat[mat3::index(r, c)] = float(m.mat[M::index(r, c)]);
    }
}

void mat3::set(const mat2 &m) {
    // Must come first: setUpperLeft2 writes four elements only, and this supplies m22 = 1 and the
    // zeros around the block.
    setIdentity();
    setUpperLeft2(*this, m);
}

void mat3::set(const mat4 &m) {
    upperLeft3(*this, m);
}
void mat3::set(const dmat4 &m) {
    upperLeft3(*this, m);
}

void mat3::set(const quat &q) {
    // The nine values are taken row by row: m[1] is element (0, 1) and lands in mat[4].
    float m[9];
    quatMatrix(q, m);
    for (int i = 0; i < 9; i++)
        mat[index(i / 3, i % 3)] = m[i];
}

void mat3::setDiagonal(const vec3 &v) {
    setZero();
    m00 = v.x;
    m11 = v.y;
    m22 = v.z;
}

void mat3::setZero() {
    for (int i = 0; i < 12; i++) {
        // Floats 3, 7 and 11 keep their values; assigning mat3() instead would clear them too.
        // setDiagonal and setIdentity inherit this.
        if (!isPad(i))
            mat[i] = 0.0f;
    }
}

void mat3::setIdentity() {
    setDiagonal(vec3(1.0f));
}

void mat3::setRotate(const vec3 &axis, float angle) {
    vec3 v = normalize(axis);
    float s, c;
    // sincos returns the sine first, while writeRotation takes the cosine first.
    sincos(angle * MATH_DEG2RAD, s, c);
    writeRotation(*this, v.x, v.y, v.z, c, s);
}

static void setAxisRotation(mat3 &m, int axis, float angle) {
    float s, c;
    sincos(angle * MATH_DEG2RAD, s, c);
    m.setIdentity();
    writeAxisRotation(m, axis, c, s);
}

void mat3::setRotateX(float angle) {
    setAxisRotation(*this, 0, angle);
}
void mat3::setRotateY(float angle) {
    setAxisRotation(*this, 1, angle);
}
void mat3::setRotateZ(float angle) {
    setAxisRotation(*this, 2, angle);
}

// The resulting matrix times w equals cross(v, w): v = (0, 0, 1) gives m01 = -1 and m10 = 1, which
// sends (1, 0, 0) to (0, 1, 0).
void mat3::setSkewSymmetric(const vec3 &v) {
    setZero();
    m01 = -v.z;
    m02 = v.y;
    m10 = v.z;
    m12 = -v.x;
    m20 = -v.y;
    m21 = v.x;
}

// Expects a pure rotation, as scale would distort the square roots. A positive trace makes s
// greater than 1, so the division is well conditioned; the identity has trace 3, s = 2 and w = 1.
quat mat3::getQuat() const {
    quat q;
    float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        float f = 0.5f / s;
        q.w = s * 0.5f;
        q.x = f * (m21 - m12);
        q.y = f * (m02 - m20);
        q.z = f * (m10 - m01);
        return q;
    }
    int i = m00 < m11 ? 1 : 0;
    if (m22 > mat[index(i, i)])
        i = 2;
    // The largest diagonal element picks the component computed from the square root; the
    // other two and w follow from sums and differences of the off-diagonal pairs.
    int j = (i + 1) % 3, k = (i + 2) % 3;
    auto at = [this](int r, int c) { return mat[index(r, c)]; };
    // With the largest diagonal element and a trace of at most 0, the radicand is at least 1. A
    // half turn about x has diagonal (1, -1, -1): i = 0, s = 2, q[0] = 1.
    float s = std::sqrt(at(i, i) - at(j, j) - at(k, k) + 1.0f);
    float f = 0.5f / s;
    q[i] = s * 0.5f;
    q[j] = f * (at(i, j) + at(j, i));
    q[k] = f * (at(i, k) + at(k, i));
    q.w = f * (at(k, j) - at(j, k));
    return q;
}

// Column c of the result is a applied to column c of b. ret must not be a, whose columns are still
// needed after the first one is stored.
mat3 &mul(mat3 &ret, const mat3 &a, const mat3 &b) {
    for (int c = 0; c < 3; c++)
        combineColumns<3>(&ret.mat[4 * c], a.mat, &b.mat[4 * c]);
    return ret;
}

// Crossing each row with v equals m times the skew-symmetric matrix of v; the overload below
// crosses columns and equals that matrix times m. Each row or column is read before it is
// replaced, so ret may be m.
mat3 &cross(mat3 &ret, const mat3 &m, const vec3 &v) {
    for (int r = 0; r < 3; r++)
        ret.setRow(r, cross(m.getRow(r), v));
    return ret;
}

mat3 &cross(mat3 &ret, const vec3 &v, const mat3 &m) {
    for (int c = 0; c < 3; c++)
        ret.setColumn(c, cross(v, m.getColumn(c)));
    return ret;
}

// ret must not be m: writing column 0 would overwrite elements that rows 1 and 2 still need.
mat3 &transpose(mat3 &ret, const mat3 &m) {
    for (int c = 0; c < 3; c++)
        ret.setColumn(c, m.getRow(c));
    return ret;
}

mat3 &inverse(mat3 &ret, const mat3 &m) {
    return inverse(ret, m, determinant(m));
}

mat3 &inverse(mat3 &ret, const mat3 &m, float det) {
    inverse3(ret, m, det);
    return ret;
}

// 1/sqrt of three squared lengths at once: the 4-wide estimate refined by one Newton step.
static void reciprocalLengths(float *h, const float *length2) {
#if defined(__SSE__)
    // The fourth lane is unused; 1 gives it a harmless finite value.
    __m128 l = _mm_setr_ps(length2[0], length2[1], length2[2], 1.0f);
    __m128 e = _mm_rsqrt_ps(l);
    // For l = 4 and an estimate of 0.499, this gives 0.2495 * (3 - 0.996004), about 0.499997.
    __m128 refined = _mm_mul_ps(_mm_mul_ps(e, _mm_set1_ps(0.5f)),
                                _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(l, _mm_mul_ps(e, e))));
    // h has room for three floats only, so the four lanes go through a local array.
    float out[4];
    _mm_storeu_ps(out, refined);
    for (int i = 0; i < 3; i++)
        h[i] = out[i];
#else
    for (int i = 0; i < 3; i++)
        h[i] = 1.0f / std::sqrt(length2[i]);
#endif
}

// Keeps the direction of column 0 and the plane of columns 0 and 1. Column 2 of m is never read,
// so the result is right-handed even for a mirrored input. Columns (2, 0, 0) and (1, 3, 0) give z
// = (0, 0, 6) and y = (0, 12, 0) before scaling.
mat3 &orthonormalize(mat3 &ret, const mat3 &m) {
    vec3 x = m.getColumn(0);
    vec3 z = cross(x, m.getColumn(1));
    vec3 y = cross(z, x);
    float length2s[3] = {length2(x), length2(y), length2(z)}, h[3];
    reciprocalLengths(h, length2s);
    ret.setColumn(0, x * h[0]);
    ret.setColumn(1, y * h[1]);
    ret.setColumn(2, z * h[2]);
    return ret;
}

mat3 orthonormalize(const mat3 &m) {
    mat3 ret;
    return orthonormalize(ret, m);
}

// The off-diagonal element of largest magnitude, scanning (0,1), (0,2), (1,0), (1,2), (2,0),
// (2,1); later elements win only when strictly larger.
static void largestOffDiagonal(const mat3 &m, int &p, int &q) {
    // Below any magnitude, so an all-zero matrix still selects (0, 1).
    float best = -1.0f;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            float value = std::fabs(m.mat[mat3::index(r, c)]);
            if (r != c && value > best) {
                best = value;
                p = r;
                q = c;
            }
        }
    }
}

// Counts both elements of each symmetric pair; jacobi only compares successive sums, so the factor
// does not matter.
static float offDiagonalSum(const mat3 &m) {
    float sum = 0.0f;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            float value = m.mat[mat3::index(r, c)];
            sum += r != c ? value * value : 0.0f;
        }
    }
    return sum;
}

mat3 &jacobi(mat3 &ret, const mat3 &m, mat3 &v) {
    ret = m;
    v.setIdentity();
    float best = MATH_INFINITY;
    // Each pass removes one element pair rather than visiting all of them, and 50 caps the number
    // of rotations.
    for (int sweep = 0; sweep < 50; sweep++) {
        int p = 0, q = 1;
        largestOffDiagonal(ret, p, q);
        float apq = ret.mat[mat3::index(p, q)], c = 1.0f, s = 0.0f;
        if (std::fabs(apq) > MATH_EPSILON) {
            float theta = (ret.mat[mat3::index(q, q)] - ret.mat[mat3::index(p, p)]) / (2.0f * apq);
            float root = std::sqrt(theta * theta + 1.0f);
            // The smaller root of t * t + 2 * theta * t - 1 = 0, written so that the denominator
            // never cancels. It keeps the turn within 45 degrees: equal diagonal elements give
            // theta = 0 and t = 1.
            float t = theta >= 0.0f ? 1.0f / (theta + root) : -1.0f / (root - theta);
            c = normalizeFactor(t * t + 1.0f);
            s = t * c;
        }
        mat3 j, jt, vj, rj;
        j.setIdentity();
        j.mat[mat3::index(p, p)] = c;
        j.mat[mat3::index(q, q)] = c;
        j.mat[mat3::index(p, q)] = s;
        j.mat[mat3::index(q, p)] = -s;
        // Rotations accumulate on the right, which makes the columns of v the eigenvectors, in the
        // same order as the diagonal of ret; nothing sorts them. The temporaries keep each
        // product's output apart from its operands.
        mul(vj, v, j);
        v = vj;
        mul(rj, ret, j);
        mul(ret, transpose(jt, j), rj);
        float sum = offDiagonalSum(ret);
        // Once the largest element is within MATH_EPSILON, j is the identity and the sum repeats,
        // which ends the loop. ret and v have both been updated by then, so they still match.
        if (sum >= best)
            break;
        best = sum;
    }
    return ret;
}
