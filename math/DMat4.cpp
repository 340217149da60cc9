/*
 * Fills, reads and combines affine matrices whose last row is implied. Most setters reset the
 * whole matrix through setIdentity and then write their part, so the order of those two steps
 * matters. The free functions write into ret and return it; mul, mul3 and transpose write ret
 * while still reading their inputs, so ret must be a different object there.
 */
#include "math/DMat4.h"

#include "math/MathConstants.h"

void dmat4::set(const mat2 &m) {
    setIdentity();
    setUpperLeft2(*this, m);
}

void dmat4::set(const mat3 &m) {
    setIdentity();
    for (int c = 0; c < 3; c++)
        setColumn3(c, dvec3(m.getColumn(c)));
}

// Copies all four columns, translation included, and drops the last row of m.
void dmat4::set(const mat4 &m) {
    for (int c = 0; c < 4; c++)
        setColumn3(c, dvec3(m.getColumn3(c)));
}

void dmat4::set(const quat &q) {
    set(q.getMat3());
}

// The rotation goes first because set(r) also zeroes the translation.
void dmat4::set(const mat3 &r, const dvec3 &t) {
    set(r);
    setColumn3(3, t);
}

void dmat4::set(const quat &q, const dvec3 &t) {
    set(q.getMat3(), t);
}

// Expects 12 doubles, column by column, with the translation in m[9] to m[11].
void dmat4::set(const double *m) {
    for (int i = 0; i < 12; i++)
        mat[i] = m[i];
}

// Row 3 is refused because it has no storage; getRow answers it before this check.
static bool validRow(int r) {
    return r >= 0 && r < 3;
}
static bool validColumn(int c) {
    return c >= 0 && c < 4;
}

void dmat4::setRow(int r, const dvec4 &v) {
    if (!validRow(r))
        return;
    for (int c = 0; c < 4; c++)
        mat[index(r, c)] = v[c];
}

dvec4 dmat4::getRow(int r) const {
    if (r == 3)
        return dvec4(0.0, 0.0, 0.0, 1.0);
    if (!validRow(r))
        return dvec4_zero;
    // Elements of a row lie 3 apart: row 1 is mat[1], mat[4], mat[7] and mat[10].
    return dvec4(mat[r], mat[3 + r], mat[6 + r], mat[9 + r]);
}

// Leaves the translation element of the row as it was, unlike setRow.
void dmat4::setRow3(int r, const dvec3 &v) {
    if (!validRow(r))
        return;
    for (int c = 0; c < 3; c++)
        mat[index(r, c)] = v[c];
}

dvec3 dmat4::getRow3(int r) const {
    if (!validRow(r))
        return dvec3_zero;
    return dvec3(mat[r], mat[3 + r], mat[6 + r]);
}

// The w of v is dropped, since the last row is fixed.
void dmat4::setColumn(int c, const dvec4 &v) {
    setColumn3(c, dvec3(v));
}

dvec4 dmat4::getColumn(int c) const {
    if (!validColumn(c))
        return dvec4_zero;
    return dvec4(getColumn3(c), c == 3 ? 1.0 : 0.0);
}

void dmat4::setColumn3(int c, const dvec3 &v) {
    if (!validColumn(c))
        return;
    for (int r = 0; r < 3; r++)
        mat[index(r, c)] = v[r];
}

dvec3 dmat4::getColumn3(int c) const {
    if (!validColumn(c))
        return dvec3_zero;
    return dvec3(mat[3 * c], mat[3 * c + 1], mat[3 * c + 2]);
}

void dmat4::setIdentity() {
    setScale(dvec3(1.0));
}

void dmat4::setScale(const dvec3 &s) {
    // Clearing first removes any old rotation and translation; setIdentity relies on this.
    setZero();
    m00 = s.x;
    m11 = s.y;
    m22 = s.z;
}

void dmat4::setTranslate(const dvec3 &t) {
    setIdentity();
    setColumn3(3, t);
}

// The angle is in degrees, and the axis need not have unit length. Any earlier translation is
// lost.
void dmat4::setRotate(const dvec3 &axis, double angle) {
    dvec3 v = normalize(axis);
    double s, c;
    sincos(angle * MATH_DEG2RAD_D, s, c);
    setIdentity();
    writeRotation(*this, v.x, v.y, v.z, c, s);
}

static void setAxisRotation(dmat4 &m, int axis, double angle) {
    double s, c;
    sincos(angle * MATH_DEG2RAD_D, s, c);
    m.setIdentity();
    writeAxisRotation(m, axis, c, s);
}

void dmat4::setRotateX(double angle) {
    setAxisRotation(*this, 0, angle);
}
void dmat4::setRotateY(double angle) {
    setAxisRotation(*this, 1, angle);
}
void dmat4::setRotateZ(double angle) {
    setAxisRotation(*this, 2, angle);
}

// ret = a * b for the upper 3 x 3 blocks; the translation of ret is left to the caller.
static void mulBlocks(dmat4 &ret, const dmat4 &a, const dmat4 &b) {
    for (int c = 0; c < 3; c++) {
        // The last argument of 0 keeps the translation of a out of the block.
        for (int r = 0; r < 3; r++)
            ret.mat[dmat4::index(r, c)] =
                rowDot<double>(a, r, b.element(0, c), b.element(1, c), b.element(2, c), 0.0);
    }
}

dmat4 &mul(dmat4 &ret, const dmat4 &a, const dmat4 &b) {
    mulBlocks(ret, a, b);
    // The weight of 1 adds the translation of a to the rotated translation of b.
    for (int r = 0; r < 3; r++)
        ret.mat[dmat4::index(r, 3)] = rowDot<double>(a, r, b.m03, b.m13, b.m23, 1.0);
    return ret;
}

// The translation of ret keeps whatever value it had before the call.
dmat4 &mul3(dmat4 &ret, const dmat4 &a, const dmat4 &b) {
    mulBlocks(ret, a, b);
    return ret;
}

// The full transpose with the implied last row: the 3 x 3 block transposes and the translation
// becomes the (dropped) last row, so the stored translation is 0.
dmat4 &transpose(dmat4 &ret, const dmat4 &m) {
    for (int c = 0; c < 3; c++)
        ret.setColumn3(c, m.getRow3(c));
    ret.setColumn3(3, dvec3_zero);
    return ret;
}

dmat4 &rotation(dmat4 &ret, const dmat4 &m) {
    ret = m;
    ret.setColumn3(3, dvec3_zero);
    return ret;
}

dmat4 &inverse(dmat4 &ret, const dmat4 &m) {
    affineInverse(ret, m);
    return ret;
}

// In double with the guarded normalisation; y is built from the unnormalised x and z, so
// parallel columns give zero second and third columns instead of non-finite ones.
dmat4 &orthonormalize(dmat4 &ret, const dmat4 &m) {
    // The direction of the first column is kept and the second is bent to fit: x = (2, 0, 0) with
    // second column (1, 1, 0) gives z = (0, 0, 2) and y = (0, 4, 0), normalised to the axes. All
    // three are computed before ret is written, so ret may be m.
    dvec3 x = m.getColumn3(0);
    dvec3 z = cross(x, m.getColumn3(1));
    dvec3 y = cross(z, x);
    ret.setColumn3(0, normalize(x));
    ret.setColumn3(1, normalize(y));
    ret.setColumn3(2, normalize(z));
    ret.setColumn3(3, m.getColumn3(3));
    return ret;
}

dmat4 orthonormalize(const dmat4 &m) {
    dmat4 ret;
    return orthonormalize(ret, m);
}
