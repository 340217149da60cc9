/*
 * Builds unit quaternions from axis-angle, Euler angles or vectors, reads angles back, and does
 * the quaternion arithmetic behind the operators. The work sits in functions that write into a
 * caller-supplied ret and return it; the operators and by-value forms are thin wrappers over them.
 * Compound operators pass the same object as ret and operand, so the functions they call must
 * tolerate that overlap. Nothing here keeps state between calls.
 */
#include "math/Quat.h"

#include <cmath>

void quat::set(const vec3 &axis, float angle) {
    vec3 v = normalize(axis);
    float s, c;
    sincos(angle * MATH_DEG2RAD * 0.5f, s, c);
    x = v.x * s;
    y = v.y * s;
    z = v.z * s;
    w = c;
}

void quat::set(float ax, float ay, float az, float angle) {
    set(vec3(ax, ay, az), angle);
}

// The expanded product X * Y * Z of three single-axis rotations, so the z rotation is applied to a
// vector first and x last.
void quat::set(float angle_x, float angle_y, float angle_z) {
    float sx, cx, sy, cy, sz, cz;
    sincos(angle_x * MATH_DEG2RAD * 0.5f, sx, cx);
    sincos(angle_y * MATH_DEG2RAD * 0.5f, sy, cy);
    sincos(angle_z * MATH_DEG2RAD * 0.5f, sz, cz);
    x = cx * sy * sz + sx * cy * cz;
    y = cx * sy * cz - sx * cy * sz;
    z = cx * cy * sz + sx * sy * cz;
    w = cx * cy * cz - sx * sy * sz;
}

// Stores v as a pure vector part; a caller that wants a rotation fills in w afterwards, as
// getAngle does.
void quat::set(const vec3 &v) {
    x = v.x;
    y = v.y;
    z = v.z;
    w = 0.0f;
}

mat3 quat::getMat3() const {
    return mat3(*this);
}

// The angle from both parts (atan2 rather than the arc cosine of w, which loses most of its
// digits for small angles).
void quat::getAxisAngle(vec3 &axis, float &angle) const {
    const vec3 v(x, y, z);
    normalize(axis, v);
    angle = 2.0f * std::atan2(length(v), w) * MATH_RAD2DEG;
    // Brings the result into (-180, 180] and leaves the axis alone: w = -0.5 with a vector length
    // of 0.866 gives 240, returned as -120.
    if (angle > 180.0f)
        angle -= 360.0f;
}

// The twist about v: undo the swing that carries v onto its rotated image, then read the
// remaining rotation's angle, signed by the direction of its axis along v.
float quat::getAngle(const vec3 &v) const {
    vec3 h = normalize(v + *this * v);
    float c = dot(h, v);
    quat t = *this;
    // c vanishes when v is turned to its opposite: no single swing is defined there, so t stays
    // the whole rotation.
    if (std::fabs(c) > MATH_EPSILON) {
        quat p;
        p.set(cross(h, v));
        // Must follow set, which zeroes w. With h halfway between v and its image, p turns by
        // twice the angle from h to v, carrying the image back onto v.
        p.w = c;
        normalize(t, p * *this);
    }
    vec3 axis;
    float angle;
    t.getAxisAngle(axis, angle);
    return dot(v, axis) < 0.0f ? -angle : angle;
}

quat &mul(quat &ret, const quat &q, float k) {
    for (int i = 0; i < 4; i++)
        ret[i] = q[i] * k;
    return ret;
}

quat &add(quat &ret, const quat &a, const quat &b) {
    for (int i = 0; i < 4; i++)
        ret[i] = a[i] + b[i];
    return ret;
}

quat &sub(quat &ret, const quat &a, const quat &b) {
    for (int i = 0; i < 4; i++)
        ret[i] = a[i] - b[i];
    return ret;
}

quat &mul(quat &ret, const quat &a, const quat &b) {
    // All four results are held in locals because ret may be a or b, as in q *= r.
    float x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    float y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    float z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    float w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    ret.x = x;
    ret.y = y;
    ret.z = z;
    ret.w = w;
    return ret;
}

static float dot(const quat &a, const quat &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

quat &normalize(quat &ret, const quat &q) {
    return mul(ret, q, normalizeFactor(dot(q, q)));
}

quat &inverse(quat &ret, const quat &q) {
    ret.x = -q.x;
    ret.y = -q.y;
    ret.z = -q.z;
    ret.w = q.w;
    return ret;
}

quat &slerp(quat &ret, const quat &a, const quat &b, float k) {
    if (k <= 0.0f)
        return ret = a;
    if (k >= 1.0f)
        return ret = b;
    float c = dot(a, b);
    float cosine = std::fabs(c), wa, wb;
    if (cosine < 0.999999f) {
        float theta = std::acos(cosine);
        float s = std::sin(theta);
        wa = std::sin((1.0f - k) * theta) / s;
        wb = std::sin(k * theta) / s;
    } else {
        // Nearly equal rotations: a linear blend avoids dividing by a vanishing sine.
        wa = 1.0f - k;
        wb = k;
    }
    // q and -q are the same rotation, so flipping b's weight takes the shorter arc. With c = -0.5
    // and k = 0.5, theta is 60 degrees and the weights become 0.577 and -0.577.
    if (c < 0.0f)
        wb = -wb;
    for (int i = 0; i < 4; i++)
        ret[i] = wa * a[i] + wb * b[i];
    return ret;
}

void decomposeDualQuat(const mat4 &m, quat &real, quat &dual) {
    quat r = mat3(orthonormalize(m)).getQuat();
    float tx = m.m03, ty = m.m13, tz = m.m23;
    dual.x = 0.5f * (tx * r.w + ty * r.z - tz * r.y);
    dual.y = 0.5f * (ty * r.w + tz * r.x - tx * r.z);
    dual.z = 0.5f * (tz * r.w + tx * r.y - ty * r.x);
    dual.w = 0.5f * (tx * r.x + ty * r.y + tz * r.z);
    // Measured on m itself, since r comes from the orthonormalised copy; one row suffices only for
    // uniform scale. A scale of 2 gives |real| = 2.
    float scale = std::sqrt(m.m00 * m.m00 + m.m01 * m.m01 + m.m02 * m.m02);
    mul(real, r, scale);
}

// Negates w too, so this is the same rotation, not the inverse.
quat operator-(const quat &q) {
    quat ret;
    return mul(ret, q, -1.0f);
}

quat operator*(const quat &a, const quat &b) {
    quat ret;
    return mul(ret, a, b);
}

quat &operator*=(quat &q, float k) {
    return mul(q, q, k);
}

quat &operator*=(quat &q, const quat &r) {
    return mul(q, q, r);
}

quat &operator+=(quat &q, const quat &r) {
    return add(q, q, r);
}

quat &operator-=(quat &q, const quat &r) {
    return sub(q, q, r);
}

bool operator==(const quat &a, const quat &b) {
    for (int i = 0; i < 4; i++) {
        // The negated test makes a NaN component compare unequal. Signs count: q and -q differ
        // here.
        if (!(std::fabs(a[i] - b[i]) < MATH_EPSILON))
            return false;
    }
    return true;
}

quat normalize(const quat &q) {
    quat ret;
    return normalize(ret, q);
}

quat inverse(const quat &q) {
    quat ret;
    return inverse(ret, q);
}

quat slerp(const quat &a, const quat &b, float k) {
    quat ret;
    return slerp(ret, a, b, k);
}
