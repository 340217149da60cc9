/*
 * quat: the rotation type of nodes, bones, bodies and joints.
 *
 * Four floats x, y, z (vector part) and w (scalar part), 16-byte aligned. A unit quaternion
 * (axis * sin(angle / 2), cos(angle / 2)) rotates by angle about the unit axis; q and -q are
 * the same rotation. Products compose like matrices: R(a * b) = R(a) * R(b), so b applies first.
 *
 * Rules of use:
 * - Angles are degrees. The axis-angle forms normalise the axis with the zero guard of
 *   math/VecBase.h, so a zero axis gives (0, 0, 0, cos(angle / 2)).
 * - The four-float constructor is the axis-angle form (x, y, z, angle), not the components.
 * - Nothing renormalises: getMat3 assumes a unit quaternion, inverse is the conjugate, and
 *   quat(m) of a scaled matrix is not a unit quaternion.
 * - q * v rotates v; v * q rotates by the inverse of a unit q.
 */
#pragma once

#include "math/DMat4.h"

struct alignas(16) quat {
    constexpr quat() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    quat(const vec3 &axis, float angle) { set(axis, angle); }
    quat(float x, float y, float z, float angle) { set(x, y, z, angle); }
    quat(float angle_x, float angle_y, float angle_z) { set(angle_x, angle_y, angle_z); }
    explicit quat(const mat3 &m) { set(m); }
    explicit quat(const mat4 &m) { set(m); }
    explicit quat(const dmat4 &m) { set(m); }

    void set(const vec3 &axis, float angle);
    void set(float x, float y, float z, float angle);
    void set(float angle_x, float angle_y, float angle_z);
    void set(const mat3 &m) { *this = m.getQuat(); }
    void set(const mat4 &m) { *this = mat3(m).getQuat(); }
    void set(const dmat4 &m) { *this = mat3(m).getQuat(); }
    void set(const vec3 &v);

    mat3 getMat3() const;
    void getAxisAngle(vec3 &axis, float &angle) const;
    float getAngle(const vec3 &v) const;

    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float x, y, z, w;
};

static_assert(sizeof(quat) == 16 && alignof(quat) == 16);

quat &mul(quat &ret, const quat &q, float k);
quat &add(quat &ret, const quat &a, const quat &b);
quat &sub(quat &ret, const quat &a, const quat &b);
quat &mul(quat &ret, const quat &a, const quat &b);
quat &normalize(quat &ret, const quat &q);
quat &inverse(quat &ret, const quat &q);
quat &slerp(quat &ret, const quat &a, const quat &b, float k);
// A bone transform as a rotation-translation pair; a uniform scale travels in |real|.
void decomposeDualQuat(const mat4 &m, quat &real, quat &dual);

quat operator-(const quat &q);
quat operator*(const quat &a, const quat &b);
quat &operator*=(quat &q, float k);
quat &operator*=(quat &q, const quat &r);
quat &operator+=(quat &q, const quat &r);
quat &operator-=(quat &q, const quat &r);
bool operator==(const quat &a, const quat &b);
quat normalize(const quat &q);
quat inverse(const quat &q);
quat slerp(const quat &a, const quat &b, float k);

// The rotation matrix of q, row-major, evaluated in the scalar type S (getMat3 uses float).
template <class S>
inline void quatMatrix(const quat &q, S m[9]) {
    S x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1 - 2 * y * y - 2 * z * z;
    m[1] = 2 * x * y - 2 * z * w;
    m[2] = 2 * x * z + 2 * y * w;
    m[3] = 2 * x * y + 2 * z * w;
    m[4] = 1 - 2 * x * x - 2 * z * z;
    m[5] = 2 * y * z - 2 * x * w;
    m[6] = 2 * x * z - 2 * y * w;
    m[7] = 2 * y * z + 2 * x * w;
    m[8] = 1 - 2 * x * x - 2 * y * y;
}

// R(q) * v, or with transposed set R(q)^T * v; a dvec3 is rotated by a matrix built in double.
template <VectorOf<3> V>
requires FloatVector<V>
inline V &rotateVector(V &ret, const quat &q, const V &v, bool transposed) {
    using S = typename V::Scalar;
    S m[9];
    quatMatrix(q, m);
    int row = transposed ? 1 : 3, column = transposed ? 3 : 1;
    S x = v.x, y = v.y, z = v.z;
    for (int i = 0; i < 3; i++)
        ret[i] = m[i * row] * x + m[i * row + column] * y + m[i * row + 2 * column] * z;
    return ret;
}

template <VectorOf<3> V>
requires FloatVector<V>
inline V &mul(V &ret, const quat &q, const V &v) {
    return rotateVector(ret, q, v, false);
}

template <VectorOf<3> V>
requires FloatVector<V>
inline V &mul(V &ret, const V &v, const quat &q) {
    return rotateVector(ret, q, v, true);
}

template <VectorOf<3> V>
requires FloatVector<V>
inline V operator*(const quat &q, const V &v) {
    V ret;
    return mul(ret, q, v);
}

template <VectorOf<3> V>
requires FloatVector<V>
inline V operator*(const V &v, const quat &q) {
    V ret;
    return mul(ret, v, q);
}
