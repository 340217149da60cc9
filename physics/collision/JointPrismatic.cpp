/*
 * Solves a sliding joint by locking two directions across an axis and all three rotations as one
 * block, while motor, spring, damping and limit act along the axis on their own. In each step the
 * impulses kept from earlier are applied first, then the axis, basis, biases and block are
 * rebuilt, and the iterations add to the kept impulses. The basis and those impulses belong
 * together, since the linear part is stored as two amounts along the basis rows. Loading and
 * restoring read everything into locals and change the joint only once all of it is accepted.
 */
#include "physics/collision/JointPrismatic.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "physics/collision/JointKeys.h"

#include <cmath>

namespace {

const FactoryCreator<Joint, JointPrismatic> prismatic_creator(Joint::JOINT_PRISMATIC);

} // namespace

JointPrismatic::JointPrismatic() : Joint(JOINT_PRISMATIC) {
    init(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
}

JointPrismatic::JointPrismatic(Body *body0, Body *body1) : Joint(JOINT_PRISMATIC) {
    // The bodies are attached before the axis is worked out, because get_pair_axis draws on the
    // pair and init turns world values into body frames.
    setBody0(body0);
    setBody1(body1);
    vec3 anchor, axis;
    get_pair_axis(anchor, axis);
    init(anchor, axis);
}

JointPrismatic::JointPrismatic(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis)
    : Joint(JOINT_PRISMATIC) {
    setBody0(body0);
    setBody1(body1);
    init(anchor, axis);
}

void JointPrismatic::init(const vec3 &anchor, const vec3 &axis) {
    setWorldAnchor(anchor);
    setWorldAxis(axis);
    // With the identity, each frame becomes its body's rotation at this moment, so the present
    // relative orientation is the one the joint keeps.
    setWorldRotation(mat3_identity);
}

void JointPrismatic::setAxis0(const vec3 &axis) {
    // A non-finite axis is ignored without a log entry and the old one stays. Others are stored
    // normalized, so distances and velocities along the axis need no scaling.
    if (JointValues::finite(&axis.x, 3))
        axis0 = normalize_axis(axis);
}

void JointPrismatic::setWorldAxis(const vec3 &axis) {
    setAxis0(get_local_axis0(axis));
}

vec3 JointPrismatic::getWorldAxis() const {
    // Without body0 the stored axis is taken as being in world space already.
    return getBody0() != nullptr ? get_body_matrix0() * axis0 : axis0;
}

void JointPrismatic::setRotation0(const mat3 &m) {
    // The frame and its inverse are handed over together, so the two stay in step; the inverse is
    // what solve_prepare uses for the orientation error.
    set_frame(m, rotation0, rotation0_inverse);
}

void JointPrismatic::setRotation1(const mat3 &m) {
    set_frame(m, rotation1, rotation1_inverse);
}

void JointPrismatic::setWorldRotation(const mat3 &r) {
    setRotation0(getBody0() != nullptr ? get_body_matrix0() * r : r);
    setRotation1(getBody1() != nullptr ? get_body_matrix1() * r : r);
}

mat3 JointPrismatic::getWorldRotation() const {
    return get_world_frame(rotation0, rotation1);
}

float JointPrismatic::getCurrentLinearVelocity() const {
    return get_relative_velocity(getWorldAxis());
}

float JointPrismatic::getCurrentLinearDistance() const {
    return get_anchor_distance(getWorldAxis());
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointPrismatic::set_basis(const mat3 &m) {
    basis = m;
    basis_transposed = transpose(m);
}

vec3 JointPrismatic::get_linear_impulse() const {
    // Gives the world vector linear_impulse[0] * t1 + linear_impulse[1] * t2. With t1 = (1, 0, 0),
    // t2 = (0, 1, 0) and amounts 3 and -2 it is (3, -2, 0). The third amount is 0, so nothing is
    // added along the axis.
    return basis_transposed * vec3(linear_impulse[0], linear_impulse[1], 0.0f);
}

// Clears the warm start, so the next step begins with no impulse carried over.
void JointPrismatic::reset() {
    linear_impulse[0] = linear_impulse[1] = 0.0f;
    angular_impulse = vec3(0.0f);
}

void JointPrismatic::solve_begin(float ifps) {
    update_anchors();
    // Uses the basis of the last solve_prepare or restore, the one in which the two amounts were
    // accumulated. This is why the states have to carry the basis.
    apply_linear_impulse(get_linear_impulse(), ifps);
    apply_angular_impulse(angular_impulse, ifps);
}

void JointPrismatic::get_rhs(float rhs[5]) const {
    get_slide_rhs(basis, linear_bias, angular_bias, get_linear_impulse(), angular_impulse, rhs);
}

void JointPrismatic::solve_prepare(float ifps) {
    update_anchors();
    world_axis = normalize_axis(get_body_matrix0() * axis0);
    // Must run before linear_bias is formed, which reads both world anchors; otherwise sliding
    // along the axis would show up as an error to correct.
    meet_anchors_along(world_axis);
    vec3 t1, t2;
    get_basis(world_axis, t1, t2);
    set_basis(get_basis_rows(t1, t2));
    // A separation of 0.02 with a restitution of 0.2 and a step of 1/60 gives a bias of 0.02 * 12
    // = 0.24. The step length must not be 0.
    linear_bias = (world_anchor0 - world_anchor1) * (getLinearRestitution() / ifps);
    angular_bias = get_frame_bias(rotation0_inverse, rotation1_inverse, ifps);
    block.num_linear = 2;
    block.num_angular = 3;
    block.axes[0] = t1;
    block.axes[1] = t2;
    // The angular rows are the world axes: axes[2] is x, axes[3] is y and axes[4] is z. Two linear
    // and three angular rows make up the five entries of rhs.
    for (int i = 0; i < 3; i++) {
        block.axes[i + 2] = vec3(0.0f);
        block.axes[i + 2][i] = 1.0f;
    }
    build_block(block);
    // This mass serves only the motor, spring, damping and limit rows; the block does not use it.
    if (linear_rows())
        linear_mass = effective_mass(get_linear_response0() + get_linear_response1());
    if (linear_damping_enabled)
        damping_factor = 1.0f - std::exp(-ifps * linear_damping);
    float rhs[5];
    get_rhs(rhs);
    // The squared size of the two linear right-hand sides; the angular ones do not count.
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointPrismatic::solve_iteration(float ifps) {
    if (linear_motor_enabled)
        solve_linear_motor(linear_velocity, linear_force, world_axis, linear_mass, ifps);
    if (linear_spring_enabled)
        solve_linear_spring(linear_distance, linear_spring, world_axis, linear_mass, ifps);
    if (linear_damping_enabled)
        solve_linear_damping(damping_factor, world_axis, linear_mass, ifps);
    if (linear_limit_enabled)
        solve_linear_limit(linear_limit_from, linear_limit_to, world_axis, linear_mass, ifps);
    float rhs[5], x[5];
    // Taken after the single rows have run, so the block answers the velocities they leave behind
    // and has the last word in the iteration.
    get_rhs(rhs);
    solve_block(block, rhs, x);
    // Same order as block.axes: t1, t2, then x, y, z. The totals are copied back below, since both
    // the next iteration and the next step's warm start read them from the members.
    float accumulated[5] = {linear_impulse[0], linear_impulse[1], angular_impulse.x,
                            angular_impulse.y, angular_impulse.z};
    apply_block(block, x, accumulated, ifps);
    linear_impulse[0] = accumulated[0];
    linear_impulse[1] = accumulated[1];
    angular_impulse = vec3(accumulated[2], accumulated[3], accumulated[4]);
    // Comes from the right-hand sides found before this block solution was applied, so it shows
    // the error the block started from.
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointPrismatic::renderVisualizer(const vec4 &color) const {
    if (!isEnabled())
        return;
    const vec3 axis = get_body_matrix0() * axis0;
    render_slide(color, &axis, &axis, 1, color);
}

Joint *JointPrismatic::clone() const {
    auto *joint = new JointPrismatic();
    // The setters rebuild the inverse frames in the copy. The basis and the accumulated impulses
    // are not handed over here.
    joint->setAxis0(axis0);
    joint->setRotation0(rotation0);
    joint->setRotation1(rotation1);
    float settings[NUM_SETTINGS];
    get_linear_settings(settings);
    joint->set_linear_settings(settings);
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

int JointPrismatic::loadWorld(const Xml *xml) {
    JointValues values;
    vec3 a0 = axis0;
    mat3 r0 = rotation0, r1 = rotation1;
    float settings[NUM_SETTINGS];
    // Filled with the present settings first, so keys that are absent keep their values.
    get_linear_settings(settings);
    values.key(xml, "axis_0", a0);
    values.key(xml, "rotation_0", r0);
    values.key(xml, "rotation_1", r1);
    values.keys(xml, LINEAR_KEYS, settings, NUM_SETTINGS);
    mat3 checked;
    // Only the result of the check matters, and the matrix in checked is thrown away. Testing here
    // lets a bad frame be refused before the base or any member has changed.
    if (!values.ok || !orthonormal_rotation(r0, checked) || !orthonormal_rotation(r1, checked)) {
        Log::error("JointPrismatic::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    setAxis0(a0);
    setRotation0(r0);
    setRotation1(r1);
    set_linear_settings(settings);
    return 1;
}

int JointPrismatic::saveWorld(Xml *xml) const {
    jointSaveKey(xml, "axis_0", &axis0.x, 3);
    jointSaveKey(xml, "rotation_0", rotation0.mat, 12);
    jointSaveKey(xml, "rotation_1", rotation1.mat, 12);
    float settings[NUM_SETTINGS];
    get_linear_settings(settings);
    jointSaveKeys(xml, LINEAR_KEYS, settings, LINEAR_DEFAULTS, NUM_SETTINGS);
    return Joint::saveWorld(xml);
}

// Holds just what the warm start needs; axis, frames and settings are left out.
int JointPrismatic::save_scene(Stream &stream) const {
    StateWriter out(stream);
    jointSaveField(out, basis.mat, 12);
    jointSaveField(out, linear_impulse, 2);
    out.v3(angular_impulse);
    return out.ok ? 1 : 0;
}

int JointPrismatic::restore_scene(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    mat3 read_basis;
    float linear[2];
    vec3 angular;
    values.field(in, read_basis);
    values.field(in, linear, 2);
    values.field(in, angular);
    // Nothing has been assigned up to here, so a short or bad stream leaves the old basis and
    // impulses together.
    if (!in.ok || !values.ok)
        return 0;
    set_basis(read_basis);
    linear_impulse[0] = linear[0];
    linear_impulse[1] = linear[1];
    angular_impulse = angular;
    return 1;
}

int JointPrismatic::saveState(Stream &stream) const {
    // The base's part comes after these fields, and restoreState depends on that order.
    StateWriter out(stream);
    out.v3(axis0);
    jointSaveField(out, rotation0.mat, 12);
    jointSaveField(out, rotation1.mat, 12);
    float settings[NUM_SETTINGS];
    get_linear_settings(settings);
    jointSaveField(out, settings, NUM_SETTINGS);
    jointSaveField(out, basis.mat, 12);
    jointSaveField(out, linear_impulse, 2);
    out.v3(angular_impulse);
    return out.ok && Joint::saveState(stream);
}

int JointPrismatic::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 a0, angular;
    mat3 r0, r1, read_basis;
    float settings[NUM_SETTINGS], linear[2];
    values.field(in, a0);
    values.field(in, r0);
    values.field(in, r1);
    values.field(in, settings, NUM_SETTINGS);
    values.field(in, read_basis);
    values.field(in, linear, 2);
    values.field(in, angular);
    // A short stream is reported before the values are judged, as fields that were not read say
    // nothing.
    if (!in.ok) {
        Log::error("JointPrismatic::restoreState(): unexpected end of stream\n");
        return 0;
    }
    mat3 checked;
    if (!values.ok || !orthonormal_rotation(r0, checked) || !orthonormal_rotation(r1, checked)) {
        Log::error("JointPrismatic::restoreState(): bad value\n");
        return 0;
    }
    if (!Joint::restoreState(stream))
        return 0;
    setAxis0(a0);
    setRotation0(r0);
    setRotation1(r1);
    set_linear_settings(settings);
    // Goes through set_basis so the transpose is rebuilt too; the next solve_begin uses it to
    // apply the impulses restored below.
    set_basis(read_basis);
    linear_impulse[0] = linear[0];
    linear_impulse[1] = linear[1];
    angular_impulse = angular;
    return 1;
}
