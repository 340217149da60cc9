// The exported math that computes in place: vector functions, element access, the axis
// rotations, comparisons, sums and the matrix-vector products.

#include "math/VecBase.h"

#include "Velorin/Math.h"

#include <cmath>

namespace {

// Degrees to radians as the float constant; the double forms use the double value of that
// float, so that both rotate alike.
constexpr float DEG2RAD = 0.017453292f;

// Elements differing by less than this compare equal (for dmat4 the double value of the float).
constexpr float EPSILON = 1e-6f;

// The stored rows of the exported matrices: element (r, c) at ROWS * c + r.
template <class M>
struct Layout;

// Four full rows, so a column takes 4 floats and the translation lies at elements 12 to 14.
template <>
struct Layout<Velorin::mat4> {
    static constexpr int ROWS = 4, SIZE = 16;
};

// Row 3 is not stored: a column takes 3 doubles and the translation lies at 9 to 11. Code that
// needs the fourth row has to supply 0 0 0 1 itself.
template <>
struct Layout<Velorin::dmat4> {
    static constexpr int ROWS = 3, SIZE = 12;
};

template <class M>
constexpr int at(int r, int c) {
    // Element (1, 2) is at 4 * 2 + 1 = 9 in a mat4 but at 3 * 2 + 1 = 7 in a dmat4, so an index
    // from one type must not be used on the other.
    return Layout<M>::ROWS * c + r;
}

// A rotation by the cosine c and sine s about axis 0, 1 or 2, written over the identity: the
// two axes after `axis`, in cyclic order, turn into each other.
template <class M, class S>
void setAxisRotation(M &m, int axis, S c, S s) {
    // Has to come first: only four elements are written below, and the rest must not keep values
    // from an earlier matrix.
    m.setIdentity();
    // For axis 1 this gives u = 2 and v = 0, so -s lands at (2, 0) and s at (0, 2), the usual
    // signs for a turn about y.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    m.mat[at<M>(u, u)] = c;
    m.mat[at<M>(u, v)] = -s;
    m.mat[at<M>(v, u)] = s;
    m.mat[at<M>(v, v)] = c;
}

template <class M, class S>
int equalElements(const M &m0, const M &m1, S epsilon) {
    for (int i = 0; i < Layout<M>::SIZE; i++) {
        // Written as a negated "less than" so that a NaN makes the matrices unequal; with ">=" it
        // would pass as equal. The tolerance is absolute and does not grow with the size of the
        // elements.
        if (!(std::fabs(m0.mat[i] - m1.mat[i]) < epsilon))
            return 0;
    }
    return 1;
}

// Works on stored elements only. Adding two identities gives 2 at mat[15] of a mat4, while a dmat4
// has no such element and its last row still reads 0 0 0 1.
template <class M, class F>
M combine(const M &m0, const M &m1, F f) {
    M ret;
    for (int i = 0; i < Layout<M>::SIZE; i++)
        ret.mat[i] = f(m0.mat[i], m1.mat[i]);
    return ret;
}

// Element (r, c) of an exported matrix; row 3 of a dmat4 reads 0 0 0 1.
float matrixElement(const Velorin::mat4 &m, int r, int c) {
    return m.mat[4 * c + r];
}

// Lets the shared templates read all four rows of either type: (3, 3) gives 1, (3, 0) gives 0, and
// mat is never indexed past its 12 elements.
double matrixElement(const Velorin::dmat4 &m, int r, int c) {
    return r < 3 ? m.mat[3 * c + r] : (c == 3 ? 1.0 : 0.0);
}

// Row r of m times (x, y, z, w), in double: the wider of the operands' types.
template <class M>
double rowTimes(const M &m, int r, double x, double y, double z, double w) {
    // The sum is formed in double even for float operands; the callers narrow it once, at the end.
    return matrixElement(m, r, 0) * x + matrixElement(m, r, 1) * y + matrixElement(m, r, 2) * z +
           matrixElement(m, r, 3) * w;
}

// A point (w = 1): the upper 3 x 3 times v plus the translation, no division.
template <class V, class M>
V transformPoint(const M &m, const V &v) {
    using S = decltype(v.x);
    // Row 3 is never read, so a projection loses its w here. A translation by (10, 0, 0) takes (1,
    // 2, 3) to (11, 2, 3).
    return V(S(rowTimes(m, 0, v.x, v.y, v.z, 1.0)), S(rowTimes(m, 1, v.x, v.y, v.z, 1.0)),
             S(rowTimes(m, 2, v.x, v.y, v.z, 1.0)));
}

// Uses the w of v: with w = 0 the translation drops out and a direction is only turned and scaled,
// with w = 1 it moves like a point.
template <class V, class M>
V transformVector(const M &m, const V &v) {
    using S = decltype(v.x);
    return V(S(rowTimes(m, 0, v.x, v.y, v.z, v.w)), S(rowTimes(m, 1, v.x, v.y, v.z, v.w)),
             S(rowTimes(m, 2, v.x, v.y, v.z, v.w)), S(rowTimes(m, 3, v.x, v.y, v.z, v.w)));
}

template <class M>
M transposedBlock(const M &m) {
    // Starting from a copy keeps the translation and any stored fourth row. The loop reads from m
    // and not ret, since ret is being overwritten.
    M ret = m;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            ret.mat[at<M>(r, c)] = m.mat[at<M>(c, r)];
    }
    return ret;
}

// A new matrix made by one of its setters.
template <class M, class... Args, class... Values>
M built(void (M::*setter)(Args...), const Values &...values) {
    // Starts as the identity through the default constructor. The setter's parameter types are
    // deduced from the member pointer, so the arguments must fit that setter.
    M ret;
    (ret.*setter)(values...);
    return ret;
}

} // namespace

namespace Velorin {

float dot(const vec2 &v0, const vec2 &v1) {
    return v0.x * v1.x + v0.y * v1.y;
}

float dot(const vec3 &v0, const vec3 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z;
}

float dot(const vec4 &v0, const vec4 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z + v0.w * v1.w;
}

// The vec3 counts as a point with w = 1. For a plane (0, 1, 0, -5) and the point (1, 2, 3) the
// result is 2 - 5 = -3, the signed distance when the normal has unit length.
float dot(const vec3 &v0, const vec4 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z + v1.w;
}

float dot(const vec4 &v0, const vec3 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z + v0.w;
}

double dot(const dvec2 &v0, const dvec2 &v1) {
    return v0.x * v1.x + v0.y * v1.y;
}

double dot(const dvec3 &v0, const dvec3 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z;
}

double dot(const dvec4 &v0, const dvec4 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z + v0.w * v1.w;
}

double dot(const dvec3 &v0, const dvec4 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z + v1.w;
}

double dot(const dvec4 &v0, const dvec3 &v1) {
    return v0.x * v1.x + v0.y * v1.y + v0.z * v1.z + v0.w;
}

// The squared length needs no square root, which is enough for comparing lengths; length and
// normalize build on it.
float length2(const vec2 &v) {
    return dot(v, v);
}

float length2(const vec3 &v) {
    return dot(v, v);
}

float length2(const vec4 &v) {
    return dot(v, v);
}

double length2(const dvec2 &v) {
    return dot(v, v);
}

double length2(const dvec3 &v) {
    return dot(v, v);
}

double length2(const dvec4 &v) {
    return dot(v, v);
}

float length(const vec2 &v) {
    return std::sqrt(length2(v));
}

float length(const vec3 &v) {
    return std::sqrt(length2(v));
}

float length(const vec4 &v) {
    return std::sqrt(length2(v));
}

double length(const dvec2 &v) {
    return std::sqrt(length2(v));
}

double length(const dvec3 &v) {
    return std::sqrt(length2(v));
}

double length(const dvec4 &v) {
    return std::sqrt(length2(v));
}

// normalizeFactor takes the squared length, not the length. What happens to a zero vector is
// settled there, for all the normalize forms alike.
vec2 normalize(const vec2 &v) {
    float k = normalizeFactor(length2(v));
    return vec2(v.x * k, v.y * k);
}

vec3 normalize(const vec3 &v) {
    float k = normalizeFactor(length2(v));
    return vec3(v.x * k, v.y * k, v.z * k);
}

vec4 normalize(const vec4 &v) {
    float k = normalizeFactor(length2(v));
    return vec4(v.x * k, v.y * k, v.z * k, v.w * k);
}

dvec2 normalize(const dvec2 &v) {
    double k = normalizeFactor(length2(v));
    return dvec2(v.x * k, v.y * k);
}

dvec3 normalize(const dvec3 &v) {
    double k = normalizeFactor(length2(v));
    return dvec3(v.x * k, v.y * k, v.z * k);
}

dvec4 normalize(const dvec4 &v) {
    double k = normalizeFactor(length2(v));
    return dvec4(v.x * k, v.y * k, v.z * k, v.w * k);
}

// There is no dot for quaternions, so the squared length is written out over all four components.
quat normalize(const quat &q) {
    float k = normalizeFactor(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    quat ret;
    ret.x = q.x * k;
    ret.y = q.y * k;
    ret.z = q.z * k;
    ret.w = q.w * k;
    return ret;
}

// The order matters: x cross y gives (0, 0, 1), and swapping the operands negates the result.
vec3 cross(const vec3 &v0, const vec3 &v1) {
    return vec3(v0.y * v1.z - v0.z * v1.y, v0.z * v1.x - v0.x * v1.z, v0.x * v1.y - v0.y * v1.x);
}

dvec3 cross(const dvec3 &v0, const dvec3 &v1) {
    return dvec3(v0.y * v1.z - v0.z * v1.y, v0.z * v1.x - v0.x * v1.z, v0.x * v1.y - v0.y * v1.x);
}

// A default matrix is the identity and not zero, so sums accumulated from one need the 1s on the
// diagonal taken into account.
mat4::mat4() {
    setIdentity();
}

// matrixElement supplies the fourth row that a dmat4 does not store. Large translations lose
// precision in the cast to float.
mat4::mat4(const dmat4 &m) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++)
            mat[4 * c + r] = float(matrixElement(m, r, c));
    }
}

mat4::mat4(const float *m, int transpose) {
    set(m, transpose);
}

// Without transpose, m has the storage order of mat; with it, m is read row by row, so m[3] lands
// in mat[12]. When transposing, m must not be this matrix's own array, as elements already written
// would be read again.
void mat4::set(const float *m, int transpose) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++)
            mat[4 * c + r] = transpose ? m[4 * r + c] : m[4 * c + r];
    }
}

// A row is spread over the columns, hence the stride of 4. The row must be 0 to 3; it is not
// checked.
void mat4::setRow(int row, const vec4 &v) {
    mat[row] = v.x;
    mat[4 + row] = v.y;
    mat[8 + row] = v.z;
    mat[12 + row] = v.w;
}

vec4 mat4::getRow(int row) const {
    return vec4(mat[row], mat[4 + row], mat[8 + row], mat[12 + row]);
}

// The element in column 3 stays as it was, so the translation survives a change of the upper 3 x
// 3.
void mat4::setRow3(int row, const vec3 &v) {
    mat[row] = v.x;
    mat[4 + row] = v.y;
    mat[8 + row] = v.z;
}

vec3 mat4::getRow3(int row) const {
    return vec3(mat[row], mat[4 + row], mat[8 + row]);
}

void mat4::setColumn(int column, const vec4 &v) {
    setColumn3(column, vec3(v.x, v.y, v.z));
    mat[4 * column + 3] = v.w;
}

vec4 mat4::getColumn(int column) const {
    const float *m = &mat[4 * column];
    return vec4(m[0], m[1], m[2], m[3]);
}

// Leaves the column's fourth element alone; setColumn adds it afterwards.
void mat4::setColumn3(int column, const vec3 &v) {
    float *m = &mat[4 * column];
    m[0] = v.x;
    m[1] = v.y;
    m[2] = v.z;
}

vec3 mat4::getColumn3(int column) const {
    const float *m = &mat[4 * column];
    return vec3(m[0], m[1], m[2]);
}

void mat4::setIdentity() {
    for (float &element : mat)
        element = 0.0f;
    mat[0] = mat[5] = mat[10] = mat[15] = 1.0f;
}

// Replaces the whole matrix: any rotation or scale set before is lost. To combine them, multiply
// matrices.
void mat4::setTranslate(const vec3 &v) {
    setIdentity();
    setColumn3(3, v);
}

// The angle is in degrees. A positive quarter turn takes y to z; about y it takes z to x, and
// about z it takes x to y.
void mat4::setRotateX(float angle) {
    setAxisRotation(*this, 0, std::cos(angle * DEG2RAD), std::sin(angle * DEG2RAD));
}

void mat4::setRotateY(float angle) {
    setAxisRotation(*this, 1, std::cos(angle * DEG2RAD), std::sin(angle * DEG2RAD));
}

void mat4::setRotateZ(float angle) {
    setAxisRotation(*this, 2, std::cos(angle * DEG2RAD), std::sin(angle * DEG2RAD));
}

void mat4::setScale(const vec3 &v) {
    setIdentity();
    mat[0] = v.x;
    mat[5] = v.y;
    mat[10] = v.z;
}

dmat4::dmat4() {
    setIdentity();
}

// Row 3 is dropped, so a projection does not survive the conversion to dmat4.
dmat4::dmat4(const mat4 &m) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 3; r++)
            mat[3 * c + r] = double(m.mat[4 * c + r]);
    }
}

dmat4::dmat4(const double *m, int transpose, int from4x4) {
    set(m, transpose, from4x4);
}

// transpose is tested first, and a transposed source always has four elements to a row, so from4x4
// matters only without it. The x translation in mat[9] comes from m[3] when transposed, from m[12]
// for a 4 x 4 source and from m[9] otherwise.
void dmat4::set(const double *m, int transpose, int from4x4) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 3; r++)
            mat[3 * c + r] = transpose ? m[4 * r + c] : (from4x4 ? m[4 * c + r] : m[3 * c + r]);
    }
}

// The row must be 0 to 2: row 3 is not stored, and its last element would fall past the end of
// mat.
void dmat4::setRow(int row, const dvec4 &v) {
    mat[row] = v.x;
    mat[3 + row] = v.y;
    mat[6 + row] = v.z;
    mat[9 + row] = v.w;
}

dvec4 dmat4::getRow(int row) const {
    return dvec4(mat[row], mat[3 + row], mat[6 + row], mat[9 + row]);
}

void dmat4::setRow3(int row, const dvec3 &v) {
    mat[row] = v.x;
    mat[3 + row] = v.y;
    mat[6 + row] = v.z;
}

dvec3 dmat4::getRow3(int row) const {
    return dvec3(mat[row], mat[3 + row], mat[6 + row]);
}

// v.w is dropped because the fourth row is fixed; getColumn gives 1 back for column 3 and 0 for
// the others.
void dmat4::setColumn(int column, const dvec4 &v) {
    setColumn3(column, dvec3(v.x, v.y, v.z));
}

dvec4 dmat4::getColumn(int column) const {
    const double *m = &mat[3 * column];
    return dvec4(m[0], m[1], m[2], column == 3 ? 1.0 : 0.0);
}

void dmat4::setColumn3(int column, const dvec3 &v) {
    double *m = &mat[3 * column];
    m[0] = v.x;
    m[1] = v.y;
    m[2] = v.z;
}

dvec3 dmat4::getColumn3(int column) const {
    const double *m = &mat[3 * column];
    return dvec3(m[0], m[1], m[2]);
}

void dmat4::setIdentity() {
    for (double &element : mat)
        element = 0.0;
    // The diagonal sits at 0, 4 and 8 because a column is three long; column 3 stays zero, which
    // means no translation.
    mat[0] = mat[4] = mat[8] = 1.0;
}

void dmat4::setTranslate(const dvec3 &v) {
    setIdentity();
    setColumn3(3, v);
}

void dmat4::setRotateX(double angle) {
    setAxisRotation(*this, 0, std::cos(angle * double(DEG2RAD)), std::sin(angle * double(DEG2RAD)));
}

void dmat4::setRotateY(double angle) {
    setAxisRotation(*this, 1, std::cos(angle * double(DEG2RAD)), std::sin(angle * double(DEG2RAD)));
}

void dmat4::setRotateZ(double angle) {
    setAxisRotation(*this, 2, std::cos(angle * double(DEG2RAD)), std::sin(angle * double(DEG2RAD)));
}

void dmat4::setScale(const dvec3 &v) {
    setIdentity();
    mat[0] = v.x;
    mat[4] = v.y;
    mat[8] = v.z;
}

int operator==(const mat4 &m0, const mat4 &m1) {
    return equalElements(m0, m1, EPSILON);
}

// The exact opposite of ==, so a matrix that holds a NaN is unequal even to itself.
int operator!=(const mat4 &m0, const mat4 &m1) {
    return !equalElements(m0, m1, EPSILON);
}

int operator==(const dmat4 &m0, const dmat4 &m1) {
    return equalElements(m0, m1, double(EPSILON));
}

int operator!=(const dmat4 &m0, const dmat4 &m1) {
    return !equalElements(m0, m1, double(EPSILON));
}

// combine needs two matrices, so m is passed twice and the lambda ignores the second. All 16
// elements are scaled, mat[15] included.
mat4 operator*(const mat4 &m, float v) {
    return combine(m, m, [v](float e, float) { return e * v; });
}

mat4 operator+(const mat4 &m0, const mat4 &m1) {
    return combine(m0, m1, [](float e0, float e1) { return e0 + e1; });
}

mat4 operator-(const mat4 &m0, const mat4 &m1) {
    return combine(m0, m1, [](float e0, float e1) { return e0 - e1; });
}

vec3 operator*(const mat4 &m, const vec3 &v) {
    return transformPoint(m, v);
}

// The result takes the vector's type: a float matrix times a dvec3 stays double, while a dmat4
// times a vec3 is rounded to float.
dvec3 operator*(const mat4 &m, const dvec3 &v) {
    return transformPoint(m, v);
}

vec4 operator*(const mat4 &m, const vec4 &v) {
    return transformVector(m, v);
}

dvec4 operator*(const mat4 &m, const dvec4 &v) {
    return transformVector(m, v);
}

// The implied last row is not scaled: twice the identity has 2 at 0, 4 and 8, and (3, 3) still
// reads 1.
dmat4 operator*(const dmat4 &m, double v) {
    return combine(m, m, [v](double e, double) { return e * v; });
}

dmat4 operator+(const dmat4 &m0, const dmat4 &m1) {
    return combine(m0, m1, [](double e0, double e1) { return e0 + e1; });
}

dmat4 operator-(const dmat4 &m0, const dmat4 &m1) {
    return combine(m0, m1, [](double e0, double e1) { return e0 - e1; });
}

vec3 operator*(const dmat4 &m, const vec3 &v) {
    return transformPoint(m, v);
}

dvec3 operator*(const dmat4 &m, const dvec3 &v) {
    return transformPoint(m, v);
}

// The last row of a dmat4 reads 0 0 0 1, so w comes out as it went in.
vec4 operator*(const dmat4 &m, const vec4 &v) {
    return transformVector(m, v);
}

dvec4 operator*(const dmat4 &m, const dvec4 &v) {
    return transformVector(m, v);
}

// Not commutative: with x, y, z, w order, (1, 0, 0, 0) times (0, 1, 0, 0) gives z = 1, and the
// reverse order gives z = -1.
quat operator*(const quat &q0, const quat &q1) {
    quat ret;
    ret.x = q0.w * q1.x + q0.x * q1.w + q0.y * q1.z - q0.z * q1.y;
    ret.y = q0.w * q1.y + q0.y * q1.w + q0.z * q1.x - q0.x * q1.z;
    ret.z = q0.w * q1.z + q0.z * q1.w + q0.x * q1.y - q0.y * q1.x;
    ret.w = q0.w * q1.w - q0.x * q1.x - q0.y * q1.y - q0.z * q1.z;
    return ret;
}

// Clears the translation and resets the fourth row, but keeps the upper 3 x 3 as it is, so any
// scale in it stays.
mat4 rotation(const mat4 &m) {
    mat4 ret = m;
    ret.mat[3] = ret.mat[7] = ret.mat[11] = 0.0f;
    ret.setColumn(3, vec4(0.0f, 0.0f, 0.0f, 1.0f));
    return ret;
}

dmat4 rotation(const dmat4 &m) {
    dmat4 ret = m;
    ret.setColumn3(3, dvec3());
    return ret;
}

// Writes each row of m as a column of a new matrix, so the translation ends up in the bottom row.
// transpose3 leaves it in place.
mat4 transpose(const mat4 &m) {
    mat4 ret;
    for (int r = 0; r < 4; r++)
        ret.setColumn(r, m.getRow(r));
    return ret;
}

mat4 transpose3(const mat4 &m) {
    return transposedBlock(m);
}

// For a pure rotation the transposed block is its inverse, but the translation is carried over
// unchanged, so the result is not the inverse of a matrix that also moves.
dmat4 transpose3(const dmat4 &m) {
    return transposedBlock(m);
}

// This and the functions below return a fresh matrix through the matching setter, so the setter
// alone defines the layout and the angle unit.
mat4 translate(const vec3 &v) {
    return built(&mat4::setTranslate, v);
}

mat4 rotate(const vec3 &axis, float angle) {
    return built(&mat4::setRotate, axis, angle);
}

mat4 rotateX(float angle) {
    return built(&mat4::setRotateX, angle);
}

mat4 rotateY(float angle) {
    return built(&mat4::setRotateY, angle);
}

mat4 rotateZ(float angle) {
    return built(&mat4::setRotateZ, angle);
}

mat4 scale(const vec3 &v) {
    return built(&mat4::setScale, v);
}

dmat4 translate(const dvec3 &v) {
    return built(&dmat4::setTranslate, v);
}

dmat4 rotate(const dvec3 &axis, double angle) {
    return built(&dmat4::setRotate, axis, angle);
}

dmat4 rotateX(double angle) {
    return built(&dmat4::setRotateX, angle);
}

dmat4 rotateY(double angle) {
    return built(&dmat4::setRotateY, angle);
}

dmat4 rotateZ(double angle) {
    return built(&dmat4::setRotateZ, angle);
}

dmat4 scale(const dvec3 &v) {
    return built(&dmat4::setScale, v);
}

} // namespace Velorin
