// The helpers of the joint kinds with axes: normalised axes, the perpendicular basis, axes moved
// between the world and the bodies' frames, the twist between the bodies, angle ranges and the
// drawing of axes and limits.

#include "physics/collision/Joint.h"

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "physics/Body.h"
#include "physics/BodyRigid.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>
#include <cmath>

namespace {

// The cap 1e9 is 1 / sqrt(1e-18), so the factor has no jump at the threshold and a zero length
// gives a finite factor instead of a division by zero.
float axesInverseLength(float length2) {
    return length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
}

} // namespace

/* A direction already of unit length (within the rounding of a file's six digits) is kept as it
 * is, so that an axis read back from a file or a state is the one that was saved. One too short to have a direction
 * (squared length below 1e-18) is the zero vector: scaled by 1e9, as a zero one is, it would
 * come back longer from every save and restore.
 */
vec3 Joint::normalize_axis(const vec3 &v) {
    const float l2 = length2(v);
    // The tolerance is on the squared length, so lengths within about 5e-6 of 1 pass unchanged.
    if (std::fabs(l2 - 1.0f) < 1e-5f)
        return v;
    // Written as a negated comparison so that a NaN length also ends as the zero vector.
    if (!(l2 >= 1e-18f))
        return vec3(0.0f);
    return v * axesInverseLength(l2);
}

// t1 is normalised here; t2 is n x t1 written out, so it takes its length from n. The branch picks
// the components to divide by: with |z| above 0.7, y * y + z * z is over 0.49, otherwise a unit n
// has x * x + y * y of at least 0.51, so neither divisor comes near zero. For example n = (0, 0,
// 1) gives (0, -1, 0) and (1, 0, 0), the same as the fixed pair, and n = (1, 0, 0) gives (0, 1, 0)
// and (0, 0, 1).
void Joint::get_basis(const vec3 &n, vec3 &t1, vec3 &t2) {
    const float x = n.x, y = n.y, z = n.z;
    if (x * x + y * y + z * z <= 1e-6f) {
        t1 = vec3(0.0f, -1.0f, 0.0f);
        t2 = vec3(1.0f, 0.0f, 0.0f);
    } else if (std::fabs(z) > 0.7f) {
        const float l2 = y * y + z * z, k = axesInverseLength(l2);
        t1 = vec3(0.0f, -z * k, y * k);
        t2 = vec3(l2 * k, -x * t1.z, x * t1.y);
    } else {
        const float l2 = x * x + y * y, k = axesInverseLength(l2);
        t1 = vec3(-y * k, x * k, 0.0f);
        t2 = vec3(-z * t1.y, z * t1.x, l2 * k);
    }
}

void Joint::get_pair_axis(vec3 &anchor, vec3 &axis) const {
    anchor = vec3(0.0f);
    axis = vec3(0.0f, 0.0f, 1.0f);
    if (getBody0() == nullptr || getBody1() == nullptr)
        return;
    const vec3 p0 = get_body_position0(), p1 = get_body_position1();
    const vec3 d = p1 - p0;
    anchor = (p0 + p1) * 0.5f;
    // The axis is left unnormalised: d = (2, 0, 0) gives (0, -2, 0). For d = (0, 0, 3) this
    // product vanishes and the one below gives (0, 3, 0). Bodies at the same position end with a
    // zero axis.
    axis = vec3(d.y, -d.x, 0.0f);
    if (length2(axis) < 1e-6f)
        axis = vec3(0.0f, d.z, -d.y);
}

float Joint::get_relative_velocity(const vec3 &axis) const {
    if (getBody0() == nullptr || getBody1() == nullptr)
        return 0.0f;
    const BodyRigid *r0 = getBodyRigid0(), *r1 = getBodyRigid1();
    const vec3 v0 = r0 != nullptr ? r0->getLinearVelocity() : vec3(0.0f);
    const vec3 v1 = r1 != nullptr ? r1->getLinearVelocity() : vec3(0.0f);
    return dot(axis, v0 - v1);
}

float Joint::get_relative_spin(const vec3 &axis) const {
    if (getBody0() == nullptr || getBody1() == nullptr)
        return 0.0f;
    return dot(axis, get_body_angular_velocity0() - get_body_angular_velocity1());
}

// Positive when body0's anchor is ahead along the axis, the same sign order as
// get_relative_velocity. It works from the transforms and not from world_anchor0 and
// world_anchor1, so it does not depend on update_anchors.
float Joint::get_anchor_distance(const vec3 &axis) const {
    if (getBody0() == nullptr || getBody1() == nullptr)
        return 0.0f;
    return dot(axis, get_body_transform0() * anchor0 - get_body_transform1() * anchor1);
}

mat3 Joint::get_basis_rows(const vec3 &t1, const vec3 &t2) {
    mat3 rows;
    for (int c = 0; c < 3; c++) {
        // A column takes four floats in mat, so 4 * c + r is row r of column c. The product with a
        // vector v then begins with dot(t1, v) and dot(t2, v), the two components get_slide_rhs
        // reads.
        rows.mat[4 * c] = t1[c];
        rows.mat[4 * c + 1] = t2[c];
    }
    return rows;
}

// Reads the world anchors, so they must be up to date before the call. With the anchors at 1 and 3
// along the axis, h is 1 and both end at 2. The arms come last because they are measured to the
// moved points; an end without a rigid part keeps its arm.
void Joint::meet_anchors_along(const vec3 &axis) {
    const float h = dot(world_anchor1 - world_anchor0, axis) * 0.5f;
    world_anchor0 += axis * h;
    world_anchor1 -= axis * h;
    if (getBodyRigid0() != nullptr)
        arm0 = world_anchor0 - getBodyRigid0()->getWorldCenterOfMass();
    if (getBodyRigid1() != nullptr)
        arm1 = world_anchor1 - getBodyRigid1()->getWorldCenterOfMass();
}

void Joint::get_slide_rhs(const mat3 &basis, const vec3 &linear_bias, const vec3 &angular_bias,
                          const vec3 &linear_impulse, const vec3 &angular_impulse,
                          float rhs[5]) const {
    const float mass = softness_mass();
    vec3 linear = linear_bias + get_body_velocity0() - get_body_velocity1();
    vec3 angular = angular_bias + get_body_angular_velocity0() - get_body_angular_velocity1();
    // The test keeps the division from a zero mass sum. With softness 0.1, masses summing to 2 and
    // an accumulated impulse of 4, the row gives up 4 * 0.1 / 2 = 0.2, so a row that already
    // carries a large impulse yields more.
    if (mass > 0.0f) {
        linear -= linear_impulse * (getLinearSoftness() / mass);
        angular -= angular_impulse * (getAngularSoftness() / mass);
    }
    const vec3 across = basis * linear;
    rhs[0] = across.x;
    rhs[1] = across.y;
    rhs[2] = angular.x;
    rhs[3] = angular.y;
    rhs[4] = angular.z;
}

vec3 Joint::get_local_axis0(const vec3 &axis) const {
    return getBody0() != nullptr ? inverse(get_body_matrix0()) * axis : axis;
}

vec3 Joint::get_local_axis1(const vec3 &axis) const {
    return getBody1() != nullptr ? inverse(get_body_matrix1()) * axis : axis;
}

// Summing the two ends shares any disagreement between them: world axes (1, 0, 0) and (0, 1, 0)
// give about (0.707, 0.707, 0). Opposite axes cancel to the zero vector.
vec3 Joint::get_world_axis(const vec3 &axis0, const vec3 &axis1) const {
    if (getBody0() != nullptr && getBody1() != nullptr)
        return normalize_axis(get_body_matrix0() * axis0 + get_body_matrix1() * axis1);
    return normalize_axis(axis0 + axis1);
}

float Joint::get_twist(const vec3 &axis) const {
    if (getBody0() == nullptr || getBody1() == nullptr)
        return 0.0f;
    // Equal body rotations give the identity here, so what remains is body0's turn relative to
    // body1. It is rescaled to unit length before the angle is taken.
    quat q = quat(get_body_transform0()) * inverse(quat(get_body_transform1()));
    float l2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    q *= axesInverseLength(l2);
    return q.getAngle(axis);
}

int Joint::orthonormal_rotation(const mat3 &m, mat3 &ret) {
    for (float value : m.mat) {
        if (!std::isfinite(value))
            return 0;
    }
    // The columns are orthonormal exactly when this product is the identity. A column of length
    // 1.000001 is off by about 2e-6 and is kept; one of length 1.0001 is off by about 2e-4 and
    // goes to orthonormalize.
    const mat3 product = transpose(m) * m;
    float error = 0.0f;
    for (int i = 0; i < 12; i++)
        error = std::max(error, std::fabs(product.mat[i] - mat3_identity.mat[i]));
    if (error < 1e-5f) {
        ret = mat3_identity;
        for (int c = 0; c < 3; c++)
            ret.setColumn(c, m.getColumn(c));
        return 1;
    }
    ret = orthonormalize(m);
    // ret is already written when this test refuses it, so on a 0 result its content must not be
    // used.
    for (float value : ret.mat) {
        if (!std::isfinite(value))
            return 0;
    }
    return 1;
}

int Joint::set_frame(const mat3 &m, mat3 &rotation, quat &rotation_inverse) {
    // The local copy is what leaves rotation and its inverse untouched when the matrix is refused.
    // Both are then set together, so they stay a matching pair.
    mat3 r;
    if (!orthonormal_rotation(m, r))
        return 0;
    rotation = r;
    rotation_inverse = inverse(quat(rotation));
    return 1;
}

mat3 Joint::get_world_frame(const mat3 &rotation0, const mat3 &rotation1) const {
    if (getBody0() != nullptr && getBody1() != nullptr)
        return orthonormalize(inverse(get_body_matrix0()) * rotation0 +
                              inverse(get_body_matrix1()) * rotation1);
    return orthonormalize(rotation0 + rotation1);
}

vec3 Joint::get_frame_bias(const quat &rotation0_inverse, const quat &rotation1_inverse,
                           float ifps) const {
    const quat q0 = get_body_rotation0() * rotation0_inverse;
    const quat q1 = get_body_rotation1() * rotation1_inverse;
    quat q = q0 * inverse(q1);
    q *= axesInverseLength(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    vec3 axis;
    float angle;
    q.getAxisAngle(axis, angle);
    // The result is an angular velocity in radians per second, so ifps must not be zero. An error
    // of 10 degrees with restitution 0.2 and a step of 0.01 gives 0.2 * 10 / 0.01 * 0.017453292,
    // about 3.49.
    return axis * (getAngularRestitution() * angle / ifps * 0.017453292f);
}

float Joint::render_axes(const vec4 &color, const vec3 &axis0, const vec3 &axis1, int limit,
                         mat4 &frame) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return 0.0f;
    const mat4 &t0 = get_body_transform0();
    const mat4 &t1 = get_body_transform1();
    const vec3 p0 = t0 * anchor0, p1 = t1 * anchor1;
    const float s = visualizer->getScale(p0) * 0.25f;
    // The size 0.025 equals the 0.25 in s times the 0.1 used below, so the anchor points match the
    // axis points.
    render_anchors(color, 0.025f, vec4(1.0f, 0.0f, 0.0f, 1.0f));
    const vec3 a0 = p0 + get_body_matrix0() * axis0 * s;
    const vec3 a1 = p1 + get_body_matrix1() * axis1 * s;
    visualizer->renderPoint3D(a0, s * 0.1f, color);
    visualizer->renderPoint3D(a1, s * 0.1f, color);
    visualizer->renderLine3D(p0, a0, color);
    visualizer->renderLine3D(p1, a1, color);
    const vec3 direction = get_body_matrix0() * axis0;
    const vec3 up = t0.getColumn3(2);
    // The bound is on the squared sine, so it catches directions within about 1e-6 radians of
    // parallel, and a zero axis too. setTo could not build a frame from such a pair.
    if (length2(cross(normalize_axis(direction), normalize_axis(up))) < 1e-6f * 1e-6f) {
        frame = t0;
        frame.setColumn3(3, p0);
    } else {
        frame = setTo(p0, p0 + direction, up);
    }
    if (limit) {
        const vec3 z1 = t1.getColumn3(2) * s;
        for (const vec3 &mark : {p1 + z1, p1 - z1}) {
            visualizer->renderPoint3D(mark, s * 0.1f, color);
            visualizer->renderLine3D(p1, mark, color);
        }
    }
    return s;
}

void Joint::render_slide(const vec4 &color, const vec3 *axes0, const vec3 *axes1, int num,
                         const vec4 &link) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    const vec3 p0 = get_body_transform0() * anchor0, p1 = get_body_transform1() * anchor1;
    // Each end has its own scale, unlike render_axes, which sizes both ends by the first anchor.
    const float s0 = visualizer->getScale(p0) * 0.25f, s1 = visualizer->getScale(p1) * 0.25f;
    visualizer->renderPoint3D(p0, s0 * 0.1f, color);
    visualizer->renderPoint3D(p1, s1 * 0.1f, color);
    for (int k = 0; k < num; k++) {
        visualizer->renderPoint3D(p0 + axes0[k] * s0, s0 * 0.1f, color);
        visualizer->renderPoint3D(p1 + axes1[k] * s1, s1 * 0.1f, color);
    }
    visualizer->renderLine3D(get_body_position0(), p0, color);
    visualizer->renderLine3D(get_body_position1(), p1, color);
    for (int k = 0; k < num; k++) {
        visualizer->renderLine3D(p0, p0 + axes0[k] * s0, color);
        visualizer->renderLine3D(p1, p1 + axes1[k] * s1, color);
    }
    if (!isBroken())
        visualizer->renderLine3D(p0, p1, link);
}
