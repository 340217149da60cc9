// The operations the joint kinds share: impulses with the breaking test, the response matrices,
// the predicted rotations, the scalar rows and the block system of a kind's main constraint.
//
// Impulses act on the solver's state of the rigid parts in place: minus the impulse on the
// first, plus on the second. In the block system, with K the summed responses, a linear
// impulse p and an angular impulse l change the relative velocities (anchor velocity 0 minus 1,
// angular velocity 0 minus 1) by
//     -[ linear         -left cross ] [p]
//      [ right cross     angular    ] [l]
// where the left and right cross responses are [arm]x I and I [arm]x; the matrix is symmetric,
// since the transpose of I [arm]x is -[arm]x I.

#include "physics/collision/Joint.h"

#include "math/Intersection.h"
#include "physics/BodyRigid.h"
#include "physics/RigidState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float ROWS_DEG2RAD = 0.017453292f;

mat3 rowsSkew(const vec3 &v) {
    mat3 m;
    m.setSkewSymmetric(v);
    return m;
}

// Normalised, or scaled by 1e9 when its squared length is below 1e-18.
quat rowsNormalize(const quat &q) {
    float l2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    quat ret = q;
    ret *= l2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(l2);
    return ret;
}

int rowsOverLimit(const vec3 &impulse, int enabled, float limit, float ifps) {
    float bound = limit * ifps;
    return enabled && length2(impulse) > bound * bound;
}

mat3 rowsLinearResponse(const BodyRigid *rigid, const vec3 &arm) {
    mat3 ret;
    if (rigid == nullptr)
        return ret;
    const RigidState *state = rigid->getState();
    mat3 skew = rowsSkew(arm);
    ret.setDiagonal(vec3(state->imass));
    return ret - skew * state->iworld_inertia * skew;
}

// The predicted anchor of one end: from the current transform, moved by the rigid part's
// velocity at its arm for one step.
vec3 rowsPredictedAnchor(const mat4 &transform, const vec3 &anchor, const BodyRigid *rigid,
                         float ifps, vec3 &arm) {
    vec3 point = transform * anchor;
    if (rigid == nullptr)
        return point;
    const RigidState *state = rigid->getState();
    arm = point - state->center;
    return state->center + arm +
           (state->linear_velocity + cross(state->angular_velocity, arm)) * ifps;
}

// The orientation q advanced by half the step's spin: q + (ifps w / 2) q, normalised.
quat rowsPredictRotation(const BodyRigid *rigid, float ifps) {
    const quat &q = rigid->getOrientation();
    vec3 w = rigid->getAngularVelocity() * (ifps * 0.5f);
    quat spin;
    spin.x = w.x;
    spin.y = w.y;
    spin.z = w.z;
    spin.w = 0.0f;
    quat ret = spin * q;
    ret += q;
    return rowsNormalize(ret);
}

// A clamp of the impulse's length to limit; 0 when it is below 1e-6 (nothing to apply).
int rowsMotorImpulse(vec3 &impulse, float limit) {
    float length = std::sqrt(length2(impulse));
    if (length < 1e-6f)
        return 0;
    if (length > limit)
        impulse *= limit / length;
    return 1;
}

} // namespace

/******************************************************************************\
 *
 * Impulses and responses
 *
\******************************************************************************/

// The breaking test, then minus the impulse to the first rigid part at r0 and the impulse to
// the second at r1.
void Joint::apply_at(const vec3 &impulse, const vec3 &r0, const vec3 &r1, float ifps) {
    if (rowsOverLimit(impulse, max_force_enabled, max_force, ifps)) {
        setBroken(1);
        return;
    }
    if (rigid0 != nullptr) {
        RigidState *state = rigid0->getState();
        state->linear_velocity -= impulse * state->imass;
        state->angular_velocity -= state->iworld_inertia * cross(r0, impulse);
    }
    if (rigid1 != nullptr) {
        RigidState *state = rigid1->getState();
        state->linear_velocity += impulse * state->imass;
        state->angular_velocity += state->iworld_inertia * cross(r1, impulse);
    }
}

void Joint::apply_linear_impulse(const vec3 &impulse, float ifps) {
    if (!broken)
        apply_at(impulse, arm0, arm1, ifps);
}

void Joint::apply_angular_impulse(const vec3 &impulse, float ifps) {
    if (broken)
        return;
    if (rowsOverLimit(impulse, max_torque_enabled, max_torque, ifps)) {
        setBroken(1);
        return;
    }
    if (rigid0 != nullptr) {
        RigidState *state = rigid0->getState();
        state->angular_velocity -= state->iworld_inertia * impulse;
    }
    if (rigid1 != nullptr) {
        RigidState *state = rigid1->getState();
        state->angular_velocity += state->iworld_inertia * impulse;
    }
}

mat3 Joint::get_linear_response0() const {
    return rowsLinearResponse(rigid0, arm0);
}

mat3 Joint::get_linear_response1() const {
    return rowsLinearResponse(rigid1, arm1);
}

mat3 Joint::get_angular_response0() const {
    return rigid0 != nullptr ? rigid0->getState()->iworld_inertia : mat3();
}

mat3 Joint::get_angular_response1() const {
    return rigid1 != nullptr ? rigid1->getState()->iworld_inertia : mat3();
}

mat3 Joint::get_left_cross_response0() const {
    return rigid0 != nullptr ? rowsSkew(arm0) * rigid0->getState()->iworld_inertia : mat3();
}

mat3 Joint::get_left_cross_response1() const {
    return rigid1 != nullptr ? rowsSkew(arm1) * rigid1->getState()->iworld_inertia : mat3();
}

mat3 Joint::get_right_cross_response0() const {
    return rigid0 != nullptr ? rigid0->getState()->iworld_inertia * rowsSkew(arm0) : mat3();
}

mat3 Joint::get_right_cross_response1() const {
    return rigid1 != nullptr ? rigid1->getState()->iworld_inertia * rowsSkew(arm1) : mat3();
}

/* The inverse of the matrix scaled by the reciprocal of its largest diagonal entry: a response
 * of heavy bodies (entries near 1e-8) inverts as well as a light one, and one that nothing can
 * follow (a zero or nearly singular matrix after scaling) has no inverse: its mass is zero.
 */
mat3 Joint::effective_mass(const mat3 &response) {
    float largest =
        std::max({std::fabs(response.m00), std::fabs(response.m11), std::fabs(response.m22)});
    mat3 ret;
    if (!(largest > 0.0f) || !std::isfinite(largest))
        return ret;
    float scale = 1.0f / largest;
    mat3 scaled = response * scale;
    float d = determinant(scaled);
    if (!(std::fabs(d) >= 1e-6f))
        return ret;
    inverse(ret, scaled, d);
    return ret * scale;
}

quat Joint::predict_rotation0(float ifps) const {
    return rigid0 != nullptr ? rowsPredictRotation(rigid0, ifps) : get_body_rotation0();
}

quat Joint::predict_rotation1(float ifps) const {
    return rigid1 != nullptr ? rowsPredictRotation(rigid1, ifps) : get_body_rotation1();
}

float Joint::wrap(float angle) {
    if (angle >= 180.0f)
        return std::fmod(angle + 180.0f, 360.0f) - 180.0f;
    if (angle <= -180.0f)
        return 180.0f - std::fmod(-angle - 180.0f, 360.0f);
    return angle;
}

/******************************************************************************\
 *
 * Scalar rows
 *
\******************************************************************************/

float Joint::predicted_distance(const vec3 &axis, float ifps, vec3 &r0, vec3 &r1) const {
    r0 = arm0;
    r1 = arm1;
    vec3 p0 = rowsPredictedAnchor(get_body_transform0(), anchor0, rigid0, ifps, r0);
    vec3 p1 = rowsPredictedAnchor(get_body_transform1(), anchor1, rigid1, ifps, r1);
    return dot(p0 - p1, axis);
}

void Joint::solve_linear_limit(float from, float to, const vec3 &axis, const mat3 &mass,
                               float ifps) {
    if (broken)
        return;
    vec3 r0, r1;
    float d = predicted_distance(axis, ifps, r0, r1);
    float error;
    if (d < from)
        error = d - from;
    else if (d > to)
        error = d - to;
    else
        return;
    apply_at(mass * (axis * (error * linear_restitution / ifps)), r0, r1, ifps);
}

void Joint::solve_linear_spring(float distance, float spring, const vec3 &axis, const mat3 &mass,
                                float ifps) {
    if (broken)
        return;
    vec3 r0, r1;
    float d = predicted_distance(axis, ifps, r0, r1);
    apply_at(mass * (axis * (ifps * ((d - distance) * spring))), r0, r1, ifps);
}

void Joint::solve_linear_motor(float velocity, float force, const vec3 &axis, const mat3 &mass,
                               float ifps) {
    if (broken)
        return;
    vec3 v0 = rigid0 != nullptr ? rigid0->getLinearVelocity() : vec3(0.0f);
    vec3 v1 = rigid1 != nullptr ? rigid1->getLinearVelocity() : vec3(0.0f);
    vec3 impulse = mass * (axis * (dot(axis, v0 - v1) - velocity));
    if (rowsMotorImpulse(impulse, force * ifps))
        apply_linear_impulse(impulse, ifps);
}

void Joint::solve_linear_damping(float damping, const vec3 &axis, const mat3 &mass, float ifps) {
    if (broken)
        return;
    vec3 v0 = rigid0 != nullptr ? rigid0->getLinearVelocity() : vec3(0.0f);
    vec3 v1 = rigid1 != nullptr ? rigid1->getLinearVelocity() : vec3(0.0f);
    apply_linear_impulse(mass * (axis * (dot(axis, v0 - v1) * damping)), ifps);
}

float Joint::predicted_twist(const vec3 &axis, float ifps) const {
    return predicted_twist(predict_rotation0(ifps), predict_rotation1(ifps), axis);
}

float Joint::predicted_twist(const quat &rotation0, const quat &rotation1, const vec3 &axis) {
    quat q = rowsNormalize(rotation0 * inverse(rotation1));
    return q.getAngle(axis);
}

void Joint::solve_angular_limit(float from, float to, const vec3 &axis, const mat3 &mass,
                                float ifps) {
    if (broken)
        return;
    solve_twist_limit(predicted_twist(axis, ifps), from, to, axis, mass, ifps);
}

/* A range whose ends cross +-180 after wrapping (lo above hi) holds the angles from lo up to
 * 180 and from -180 up to hi; an angle outside it is pushed to the nearer end.
 */
void Joint::solve_twist_limit(float a, float from, float to, const vec3 &axis, const mat3 &mass,
                              float ifps) {
    if (broken)
        return;
    float lo = wrap(from), hi = wrap(to);
    float error;
    if (lo <= hi) {
        if (a < lo)
            error = a - lo;
        else if (a > hi)
            error = a - hi;
        else
            return;
    } else {
        if (a >= lo || a <= hi)
            return;
        float below = wrap(a - lo), above = wrap(a - hi);
        error = std::fabs(below) < std::fabs(above) ? below : above;
    }
    error = wrap(error);
    apply_angular_impulse(mass * (axis * (error * angular_restitution / ifps * ROWS_DEG2RAD)),
                          ifps);
}

void Joint::solve_angular_spring(float angle, float spring, const vec3 &axis, const mat3 &mass,
                                 float ifps) {
    if (broken)
        return;
    float e = wrap(predicted_twist(axis, ifps) - wrap(angle));
    apply_angular_impulse(mass * (axis * (ifps * (e * spring) * ROWS_DEG2RAD)), ifps);
}

void Joint::solve_angular_motor(float velocity, float torque, const vec3 &axis, const mat3 &mass,
                                float ifps) {
    if (broken)
        return;
    vec3 impulse =
        mass * (axis * (dot(axis, get_body_angular_velocity0() - get_body_angular_velocity1()) -
                        velocity));
    if (rowsMotorImpulse(impulse, torque * ifps))
        apply_angular_impulse(impulse, ifps);
}

void Joint::solve_angular_axis_damping(float damping, const vec3 &axis, const mat3 &mass,
                                       float ifps) {
    if (broken)
        return;
    vec3 w = get_body_angular_velocity0() - get_body_angular_velocity1();
    apply_angular_impulse(mass * (axis * (dot(axis, w) * damping)), ifps);
}

void Joint::solve_angular_damping(float damping, const mat3 &mass, float ifps) {
    if (broken)
        return;
    vec3 w = get_body_angular_velocity0() - get_body_angular_velocity1();
    apply_angular_impulse(mass * (w * damping), ifps);
}

/******************************************************************************\
 *
 * Block system
 *
\******************************************************************************/

/* The matrix is stored by columns (element (i, j) at 6 j + i, the form decomposeLU reads) and
 * scaled by the reciprocal of its largest diagonal entry before factoring, so a block of heavy
 * bodies keeps its pivots above the factorisation's threshold.
 */
void Joint::build_block(Block &block) const {
    const int n = block.num_linear + block.num_angular;
    const mat3 linear = get_linear_response0() + get_linear_response1();
    const mat3 angular = get_angular_response0() + get_angular_response1();
    const mat3 left = get_left_cross_response0() + get_left_cross_response1();
    const mat3 right = get_right_cross_response0() + get_right_cross_response1();
    float m[36];
    for (int j = 0; j < n; j++) {
        const vec3 &b = block.axes[j];
        const int angular_column = j >= block.num_linear;
        // The velocity change of every row per unit impulse of row j.
        vec3 dv = angular_column ? -(left * b) : linear * b;
        vec3 dw = angular_column ? angular * b : right * b;
        for (int i = 0; i < n; i++)
            m[j * n + i] = dot(block.axes[i], i < block.num_linear ? dv : dw);
    }
    float largest = 0.0f;
    for (int i = 0; i < n; i++)
        largest = std::max(largest, std::fabs(m[i * n + i]));
    block.scale = 0.0f;
    if (n == 0 || !(largest > 0.0f) || !std::isfinite(largest))
        return;
    const float scale = 1.0f / largest;
    for (int i = 0; i < n * n; i++)
        block.lu[i] = m[i] * scale;
    if (decomposeLU(block.lu, n, block.pivots) == 0)
        return;
    block.scale = scale;
    // Column j of the inverse solves the unit vector j, by the substitutions of the factors
    // written out (the library's solve sums each row through a call, which costs more than the
    // sums at these sizes); the scale of the matrix is folded in.
    const float *lu = block.lu;
    for (int j = 0; j < n; j++) {
        float x[6];
        for (int i = 0; i < n; i++) {
            float sum = block.pivots[i] == j ? scale : 0.0f;
            for (int k = 0; k < i; k++)
                sum -= lu[i * n + k] * x[k];
            x[i] = sum;
        }
        for (int i = n - 1; i >= 0; i--) {
            float sum = x[i];
            for (int k = i + 1; k < n; k++)
                sum -= lu[i * n + k] * x[k];
            x[i] = sum / lu[i * n + i];
        }
        for (int i = 0; i < n; i++)
            block.inverse[i * n + j] = x[i];
    }
}

void Joint::solve_block(const Block &block, const float *rhs, float *x) {
    const int n = block.num_linear + block.num_angular;
    if (block.scale == 0.0f) {
        std::fill(x, x + n, 0.0f);
        return;
    }
    for (int i = 0; i < n; i++) {
        float sum = 0.0f;
        for (int j = 0; j < n; j++)
            sum += block.inverse[i * n + j] * rhs[j];
        x[i] = sum;
    }
}

void Joint::apply_block(const Block &block, const float *x, float *accumulated, float ifps) {
    const int n = block.num_linear + block.num_angular;
    vec3 linear(0.0f), angular(0.0f);
    for (int i = 0; i < n; i++) {
        accumulated[i] += x[i];
        if (i < block.num_linear)
            linear += block.axes[i] * x[i];
        else
            angular += block.axes[i] * x[i];
    }
    if (block.num_linear > 0)
        apply_linear_impulse(linear, ifps);
    if (block.num_angular > 0)
        apply_angular_impulse(angular, ifps);
}

float Joint::softness_mass() const {
    return get_body_mass0() + get_body_mass1();
}
