/*
 * Turns the settings and the bodies' poses into impulses in three stages: solve_begin replays the
 * stored impulses, solve_prepare works out the axes, bases, biases and masses, and solve_iteration
 * runs the single rows and then the block with them. The iterations read what solve_prepare left,
 * so it has to come before them. The impulses are coordinates in the stored bases, so the two are
 * saved and restored together. Loading and restoring read into locals and change this class's
 * fields after the reads and the base class have succeeded.
 */
#include "physics/collision/JointSuspension.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "physics/collision/JointKeys.h"
#include "physics/collision/JointSettings.h"

#include <algorithm>
#include <cmath>

namespace {

const FactoryCreator<Joint, JointSuspension> suspension_creator(Joint::JOINT_SUSPENSION);

// The order is that of get_settings, set_settings and SUSPENSION_UNWRITTEN; a setting moved in one
// of them has to move in all four, or its value lands under another key.
const char *const SUSPENSION_KEYS[8] = {
    "linear_damping", "linear_limit_from", "linear_limit_to",  "linear_distance",
    "linear_spring",  "angular_damping",   "angular_velocity", "angular_torque",
};
// The values a key is left out at: the spring is written unless it is 0, so that a new
// suspension's spring of 1 is in its element.
const float SUSPENSION_UNWRITTEN[8] = {0.0f, -1e9f, 1e9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

JointSuspension::JointSuspension() : JointAxle(JOINT_SUSPENSION, nullptr, nullptr) {
    init(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 0.0f));
}

JointSuspension::JointSuspension(Body *body0, Body *body1)
    : JointAxle(JOINT_SUSPENSION, body0, body1) {
    init(get_wheel_anchor(), vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 0.0f));
}

JointSuspension::JointSuspension(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis0,
                                 const vec3 &axis1)
    : JointAxle(JOINT_SUSPENSION, body0, body1) {
    init(anchor, axis0, axis1);
}

void JointSuspension::init(const vec3 &anchor, const vec3 &axis0, const vec3 &axis1) {
    setWorldAnchor(anchor);
    setWorldAxis0(axis0);
    setWorldAxis1(axis1);
}

void JointSuspension::setLinearDamping(float damping) {
    // The flag follows the stored result: a damping of -2 is stored as 0 and switches the row off,
    // while one that is not finite leaves both as they were.
    linear_damping_enabled = jointSetPositive(damping, linear_damping);
}

void JointSuspension::setLinearLimitFrom(float from) {
    // Either end may move the other: with a range of 0 to 0.2, a from of 0.5 makes it 0.5 to 0.5.
    // Setting only from to -0.1 on a new joint leaves to at 1e9 and still switches the limit on.
    linear_limit_enabled = jointSetDistanceFrom(from, linear_limit_from, linear_limit_to);
}

void JointSuspension::setLinearLimitTo(float to) {
    linear_limit_enabled = jointSetDistanceTo(to, linear_limit_from, linear_limit_to);
}

void JointSuspension::setLinearDistance(float distance) {
    jointSetFinite(distance, linear_distance);
}

void JointSuspension::setLinearSpring(float spring) {
    linear_spring_enabled = jointSetPositive(spring, linear_spring);
}

void JointSuspension::setAngularDamping(float damping) {
    angular_damping_enabled = jointSetPositive(damping, angular_damping);
}

void JointSuspension::setAngularVelocity(float velocity) {
    jointSetFinite(velocity, angular_velocity);
}

void JointSuspension::setAngularTorque(float torque) {
    angular_motor_enabled = jointSetPositive(torque, angular_torque);
}

float JointSuspension::getCurrentLinearDistance() const {
    return get_anchor_distance(getWorldAxis0());
}

float JointSuspension::getCurrentAngularVelocity() const {
    return get_relative_spin(getWorldAxis1());
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointSuspension::set_bases(const mat3 &linear, const mat3 &angular) {
    // Each basis is set together with its transpose, because get_rhs projects with the one and the
    // impulse getters go back to world directions with the other.
    linear_basis = linear;
    linear_basis_transposed = transpose(linear);
    angular_basis = angular;
    angular_basis_transposed = transpose(angular);
}

vec3 JointSuspension::get_linear_impulse() const {
    // With t1 and t2 as the basis rows this is t1 * linear_impulse[0] + t2 * linear_impulse[1], a
    // world vector with no part along the suspension axis.
    return linear_basis_transposed * vec3(linear_impulse[0], linear_impulse[1], 0.0f);
}

vec3 JointSuspension::get_angular_impulse() const {
    return angular_basis_transposed * vec3(angular_impulse[0], angular_impulse[1], 0.0f);
}

void JointSuspension::reset() {
    std::fill(linear_impulse, linear_impulse + 2, 0.0f);
    std::fill(angular_impulse, angular_impulse + 2, 0.0f);
}

void JointSuspension::solve_begin(float ifps) {
    // The impulses are read with the bases stored at this moment, those of the last solve_prepare
    // or of a restored state; after a new solve_prepare the same numbers would push along the new
    // directions.
    update_anchors();
    apply_linear_impulse(get_linear_impulse(), ifps);
    apply_angular_impulse(get_angular_impulse(), ifps);
}

void JointSuspension::get_rhs(float rhs[4]) const {
    // The velocity of body0 relative to body1 plus the bias is what the block has to cancel. The
    // softness takes off a share of the impulse already accumulated, so that the joint yields in
    // proportion to its load; without a softness mass it is left out, which also avoids dividing
    // by 0.
    const float mass = softness_mass();
    vec3 linear = linear_bias + get_body_velocity0() - get_body_velocity1();
    vec3 angular = angular_bias + get_body_angular_velocity0() - get_body_angular_velocity1();
    if (mass > 0.0f) {
        linear -= get_linear_impulse() * (getLinearSoftness() / mass);
        angular -= get_angular_impulse() * (getAngularSoftness() / mass);
    }
    // The third row of each basis is zero and the others lie across the axis, so motion along the
    // suspension axis and spin about the axle drop out here and stay free.
    const vec3 across = linear_basis * linear, tilt = angular_basis * angular;
    rhs[0] = across.x;
    rhs[1] = across.y;
    rhs[2] = tilt.x;
    rhs[3] = tilt.y;
}

void JointSuspension::solve_prepare(float ifps) {
    update_anchors();
    const mat3 m0 = get_body_matrix0();
    world_axis0 = normalize_axis(m0 * axis00);
    world_axis1 = normalize_axis(m0 * axis10);
    vec3 t1, t2, u1, u2;
    get_basis(world_axis0, t1, t2);
    // Across the axle the fixed pair for a zero axis is another one.
    if (length2(world_axis1) <= 1e-6f) {
        u1 = vec3(0.0f, 1.0f, 0.0f);
        u2 = vec3(0.0f, 0.0f, 1.0f);
    } else {
        get_basis(world_axis1, u1, u2);
    }
    set_bases(get_basis_rows(t1, t2), get_basis_rows(u1, u2));
    // The gap between the anchors becomes a velocity that closes the restitution's share of it in
    // one step: a gap of 0.02 with a restitution of 0.5 and an ifps of 0.01 gives 0.02 * 50 = 1.
    // Its part along the suspension axis is dropped in get_rhs.
    linear_bias = (world_anchor0 - world_anchor1) * (getLinearRestitution() / ifps);
    const vec3 a0 = get_body_rotation0() * axis10;
    const vec3 a1 = get_body_rotation1() * axis11;
    // For unit axles the cross product is as long as the sine of the angle between them and points
    // along the axis to turn about; it is zero once they line up.
    angular_bias = cross(a1, a0) * (getAngularRestitution() / ifps);
    block.num_linear = 2;
    block.num_angular = 2;
    block.axes[0] = t1;
    block.axes[1] = t2;
    block.axes[2] = u1;
    block.axes[3] = u2;
    build_block(block);
    // Each mass is worked out only while a row that uses it is on, so a row added to
    // solve_iteration has to be added to these conditions too.
    if (linear_damping_enabled || linear_limit_enabled || linear_spring_enabled)
        linear_mass = effective_mass(get_linear_response0() + get_linear_response1());
    if (angular_damping_enabled || angular_motor_enabled)
        angular_mass = effective_mass(get_angular_response0() + get_angular_response1());
    // The exponential turns a rate into the fraction for one step, which cannot pass 1 however
    // large the damping: with an ifps of 0.1, damping 1 gives 0.095 and damping 100 gives 0.99995.
    if (linear_damping_enabled)
        linear_damping_factor = 1.0f - std::exp(-ifps * linear_damping);
    if (angular_damping_enabled)
        angular_damping_factor = 1.0f - std::exp(-ifps * angular_damping);
    float rhs[4];
    get_rhs(rhs);
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointSuspension::solve_iteration(float ifps) {
    if (angular_motor_enabled)
        solve_angular_motor(angular_velocity, angular_torque, world_axis1, angular_mass, ifps);
    if (linear_spring_enabled)
        solve_linear_spring(linear_distance, linear_spring, world_axis0, linear_mass, ifps);
    if (linear_damping_enabled)
        solve_linear_damping(linear_damping_factor, world_axis0, linear_mass, ifps);
    if (angular_damping_enabled)
        solve_angular_axis_damping(angular_damping_factor, world_axis1, angular_mass, ifps);
    if (linear_limit_enabled)
        solve_linear_limit(linear_limit_from, linear_limit_to, world_axis0, linear_mass, ifps);
    // The right-hand sides see what the rows did.
    float rhs[4], x[4];
    get_rhs(rhs);
    solve_block(block, rhs, x);
    // The totals go in as one array, in the order of block.axes, and are copied back afterwards,
    // since get_rhs needs them for the softness and solve_begin for the next warm start.
    float accumulated[4] = {linear_impulse[0], linear_impulse[1], angular_impulse[0],
                            angular_impulse[1]};
    apply_block(block, x, accumulated, ifps);
    std::copy(accumulated, accumulated + 2, linear_impulse);
    std::copy(accumulated + 2, accumulated + 4, angular_impulse);
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointSuspension::renderVisualizer(const vec4 &color) const {
    if (!isEnabled())
        return;
    const mat3 m0 = get_body_matrix0();
    const vec3 axes0[2] = {m0 * axis00, m0 * axis10};
    const vec3 axes1[2] = {axes0[0], get_body_matrix1() * axis11};
    render_slide(color, axes0, axes1, 2, vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

void JointSuspension::get_settings(float values[NUM_SETTINGS]) const {
    const float settings[NUM_SETTINGS] = {
        linear_damping, linear_limit_from, linear_limit_to,  linear_distance,
        linear_spring,  angular_damping,   angular_velocity, angular_torque,
    };
    std::copy(settings, settings + NUM_SETTINGS, values);
}

void JointSuspension::set_settings(const float values[NUM_SETTINGS]) {
    // From goes before to, and an ordered pair survives that whatever range was held: for 0.5 to
    // 0.8 over 0 to 0.1, from first makes it 0.5 to 0.5, then to makes it 0.5 to 0.8. The setters
    // also renew the enabled flags, which are not saved.
    setLinearDamping(values[0]);
    setLinearLimitFrom(values[1]);
    setLinearLimitTo(values[2]);
    setLinearDistance(values[3]);
    setLinearSpring(values[4]);
    setAngularDamping(values[5]);
    setAngularVelocity(values[6]);
    setAngularTorque(values[7]);
}

Joint *JointSuspension::clone() const {
    // The axes are copied in the bodies' frames, so the clone needs no bodies for them. The bases
    // and accumulated impulses are not handed over here.
    auto *joint = new JointSuspension();
    const vec3 axes[3] = {axis00, axis10, axis11};
    joint->set_axes(axes);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    joint->set_settings(settings);
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

int JointSuspension::loadWorld(const Xml *xml) {
    JointValues values;
    vec3 axes[3];
    read_axes(values, xml, axes);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    values.keys(xml, SUSPENSION_KEYS, settings, NUM_SETTINGS);
    if (!values.ok) {
        Log::error("JointSuspension::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    set_axes(axes);
    set_settings(settings);
    return 1;
}

int JointSuspension::saveWorld(Xml *xml) const {
    save_axes(xml);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    jointSaveKeys(xml, SUSPENSION_KEYS, settings, SUSPENSION_UNWRITTEN, NUM_SETTINGS);
    return Joint::saveWorld(xml);
}

int JointSuspension::save_scene(Stream &stream) const {
    StateWriter out(stream);
    jointSaveField(out, linear_basis.mat, 12);
    jointSaveField(out, angular_basis.mat, 12);
    jointSaveField(out, linear_impulse, 2);
    jointSaveField(out, angular_impulse, 2);
    return out.ok ? 1 : 0;
}

int JointSuspension::restore_scene(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    mat3 linear, angular;
    float impulses[4];
    values.field(in, linear);
    values.field(in, angular);
    values.field(in, impulses, 4);
    if (!in.ok || !values.ok)
        return 0;
    set_bases(linear, angular);
    std::copy(impulses, impulses + 2, linear_impulse);
    std::copy(impulses + 2, impulses + 4, angular_impulse);
    return 1;
}

int JointSuspension::saveState(Stream &stream) const {
    StateWriter out(stream);
    save_axes(out);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    jointSaveField(out, settings, NUM_SETTINGS);
    jointSaveField(out, linear_basis.mat, 12);
    jointSaveField(out, angular_basis.mat, 12);
    jointSaveField(out, linear_impulse, 2);
    jointSaveField(out, angular_impulse, 2);
    return out.ok && Joint::saveState(stream);
}

int JointSuspension::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 axes[3];
    float settings[NUM_SETTINGS], impulses[4];
    mat3 linear, angular;
    read_axes(values, in, axes);
    values.field(in, settings, NUM_SETTINGS);
    values.field(in, linear);
    values.field(in, angular);
    values.field(in, impulses, 4);
    // The end of the stream is tested first, since after a short read the locals need not hold
    // values that were read.
    if (!in.ok) {
        Log::error("JointSuspension::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!values.ok) {
        Log::error("JointSuspension::restoreState(): bad value\n");
        return 0;
    }
    if (!Joint::restoreState(stream))
        return 0;
    set_axes(axes);
    set_settings(settings);
    set_bases(linear, angular);
    std::copy(impulses, impulses + 2, linear_impulse);
    std::copy(impulses + 2, impulses + 4, angular_impulse);
    return 1;
}
