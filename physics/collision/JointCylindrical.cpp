/*
 * Solves a joint that leaves two bodies one sliding and one turning motion about a shared axis,
 * and stores its settings and solver state. solve_prepare builds a basis across the axis and a
 * four-row block; each iteration runs the enabled single-axis rows and then the block on the
 * velocities they leave. The impulses are kept as pairs of numbers along the two basis directions,
 * so they mean nothing without the basis and are saved and restored with it. The settings travel
 * as one flat array, linear part first, between the members, the files, the states and a clone.
 */
#include "physics/collision/JointCylindrical.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "physics/collision/JointKeys.h"

#include <algorithm>
#include <cmath>

namespace {

const FactoryCreator<Joint, JointCylindrical> cylindrical_creator(Joint::JOINT_CYLINDRICAL);

} // namespace

JointCylindrical::JointCylindrical() : Joint(JOINT_CYLINDRICAL) {
    init(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
}

// The bodies must be attached before get_pair_axis, which derives the anchor and the axis from
// them.
JointCylindrical::JointCylindrical(Body *body0, Body *body1) : Joint(JOINT_CYLINDRICAL) {
    setBody0(body0);
    setBody1(body1);
    vec3 anchor, axis;
    get_pair_axis(anchor, axis);
    init(anchor, axis);
}

JointCylindrical::JointCylindrical(Body *body0, Body *body1, const vec3 &anchor,
                                   const vec3 &axis)
    : Joint(JOINT_CYLINDRICAL) {
    setBody0(body0);
    setBody1(body1);
    init(anchor, axis);
}

void JointCylindrical::init(const vec3 &anchor, const vec3 &axis) {
    setWorldAnchor(anchor);
    setWorldAxis(axis);
}

void JointCylindrical::setAxis0(const vec3 &axis) {
    // Reads the three components as an array starting at x.
    if (!JointValues::finite(&axis.x, 3))
        return;
    axis0 = normalize_axis(axis);
    angular_offset = get_twist(getWorldAxis());
}

void JointCylindrical::setAxis1(const vec3 &axis) {
    if (!JointValues::finite(&axis.x, 3))
        return;
    axis1 = normalize_axis(axis);
    // Uses the axis0 stored at this moment, so setWorldAxis and the loaders, which set axis0
    // first, end with an offset that belongs to both new axes.
    angular_offset = get_twist(getWorldAxis());
}

void JointCylindrical::setWorldAxis(const vec3 &axis) {
    if (!JointValues::finite(&axis.x, 3))
        return;
    setAxis0(get_local_axis0(axis));
    setAxis1(get_local_axis1(axis));
}

float JointCylindrical::getCurrentLinearVelocity() const {
    return get_relative_velocity(getWorldAxis());
}

float JointCylindrical::getCurrentLinearDistance() const {
    return get_anchor_distance(getWorldAxis());
}

float JointCylindrical::getCurrentAngularVelocity() const {
    return get_relative_spin(getWorldAxis());
}

// Wrapping is needed because the difference of two angles can leave the half-turn range: a twist
// of 170 with an offset of -170 gives 340, which is reported as -20. Without both bodies the early
// return keeps a stored offset from showing up as an angle.
float JointCylindrical::getCurrentAngularAngle() const {
    if (getBody0() == nullptr || getBody1() == nullptr)
        return 0.0f;
    return wrap(get_twist(getWorldAxis()) - angular_offset);
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointCylindrical::set_basis(const mat3 &m) {
    // The two matrices must change together: basis takes a world vector to its parts along t1 and
    // t2, and the transpose takes such a pair back to a world vector.
    basis = m;
    basis_transposed = transpose(m);
}

void JointCylindrical::reset() {
    std::fill(linear_impulse, linear_impulse + 2, 0.0f);
    std::fill(angular_impulse, angular_impulse + 2, 0.0f);
}

// Uses the basis left by the last solve_prepare or restore, the one the impulses are expressed in.
// With linear impulses 3 and -1, the bodies receive 3 * t1 - t2; the zero third component adds
// nothing along the axis.
void JointCylindrical::solve_begin(float ifps) {
    update_anchors();
    apply_linear_impulse(basis_transposed * vec3(linear_impulse[0], linear_impulse[1], 0.0f),
                         ifps);
    apply_angular_impulse(basis_transposed * vec3(angular_impulse[0], angular_impulse[1], 0.0f),
                          ifps);
}

// Works in world space first and projects at the end, which drops the parts along the axis that
// the joint leaves free. Softness lowers each pair by a share of its own accumulated impulse, and
// is left out when the mass is not positive.
void JointCylindrical::get_rhs(float rhs[4]) const {
    const float mass = softness_mass();
    vec3 linear = linear_bias + get_body_velocity0() - get_body_velocity1();
    vec3 angular = angular_bias + get_body_angular_velocity0() - get_body_angular_velocity1();
    if (mass > 0.0f) {
        linear -= basis_transposed * vec3(linear_impulse[0], linear_impulse[1], 0.0f) *
                  (getLinearSoftness() / mass);
        angular -= basis_transposed * vec3(angular_impulse[0], angular_impulse[1], 0.0f) *
                   (getAngularSoftness() / mass);
    }
    const vec3 along = basis * linear, about = basis * angular;
    rhs[0] = along.x;
    rhs[1] = along.y;
    rhs[2] = about.x;
    rhs[3] = about.y;
}

void JointCylindrical::solve_prepare(float ifps) {
    update_anchors();
    world_axis = normalize_axis(get_body_matrix0() * axis0);
    // Has to come before linear_bias is computed, or the slide along the axis would count as an
    // error in the bias.
    meet_anchors_along(world_axis);
    vec3 t1, t2;
    get_basis(world_axis, t1, t2);
    set_basis(get_basis_rows(t1, t2));
    linear_bias = (world_anchor0 - world_anchor1) * (getLinearRestitution() / ifps);
    const vec3 a0 = get_body_rotation0() * axis0;
    const vec3 a1 = get_body_rotation1() * axis1;
    // The cross product is perpendicular to both axes and has the sine of their angle as its
    // length, so it turns body1's axis onto body0's. A tilt of 0.1 radians with restitution 0.2
    // and a step of 0.02 asks for about 1 radian per second.
    angular_bias = cross(a1, a0) * (getAngularRestitution() / ifps);
    block.num_linear = 2;
    block.num_angular = 2;
    // Rows 0 and 1 are linear, 2 and 3 angular, each pair along t1 and t2. The right-hand sides
    // and the accumulated impulses must follow this order.
    block.axes[0] = block.axes[2] = t1;
    block.axes[1] = block.axes[3] = t2;
    build_block(block);
    // The full matrices serve the single-axis rows, while the block has its own system, so each is
    // computed only when its kind of row is in use.
    if (linear_rows())
        linear_mass = effective_mass(get_linear_response0() + get_linear_response1());
    if (angular_rows())
        angular_mass = effective_mass(get_angular_response0() + get_angular_response1());
    // Fraction for this step, the same for one long step as for two halves: damping 10 over 0.01
    // gives about 0.095.
    if (linear_damping_enabled)
        linear_damping_factor = 1.0f - std::exp(-ifps * linear_damping);
    if (angular_damping_enabled)
        angular_damping_factor = 1.0f - std::exp(-ifps * angular_damping);
    float rhs[4];
    get_rhs(rhs);
    // The key counts the linear error across the axis; the angular rows have no part in it.
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointCylindrical::solve_iteration(float ifps) {
    const vec3 &axis = world_axis;
    if (linear_motor_enabled)
        solve_linear_motor(linear_velocity, linear_force, axis, linear_mass, ifps);
    if (angular_motor_enabled)
        solve_angular_motor(angular_velocity, angular_torque, axis, angular_mass, ifps);
    if (linear_spring_enabled)
        solve_linear_spring(linear_distance, linear_spring, axis, linear_mass, ifps);
    // The spring's angle is relative to the offset while the row works on the raw twist, so the
    // offset is added: a rest angle of 45 with an offset of 30 aims at 75.
    if (angular_spring_enabled)
        solve_angular_spring(angular_offset + angular_angle, angular_spring, axis, angular_mass,
                             ifps);
    if (linear_damping_enabled)
        solve_linear_damping(linear_damping_factor, axis, linear_mass, ifps);
    if (angular_damping_enabled)
        solve_angular_axis_damping(angular_damping_factor, axis, angular_mass, ifps);
    if (linear_limit_enabled)
        solve_linear_limit(linear_limit_from, linear_limit_to, axis, linear_mass, ifps);
    if (angular_limit_enabled)
        solve_angular_limit(angular_limit_from + angular_offset,
                            angular_limit_to + angular_offset, axis, angular_mass, ifps);
    // The right-hand sides are taken after the single rows so that the block also corrects the
    // motion across the axis that they caused.
    float rhs[4], x[4];
    get_rhs(rhs);
    solve_block(block, rhs, x);
    // Joins the two pairs in the block's row order. apply_block receives the new impulses and
    // these sums, and the sums are copied back afterwards for the next get_rhs and for
    // solve_begin.
    float accumulated[4] = {linear_impulse[0], linear_impulse[1], angular_impulse[0],
                            angular_impulse[1]};
    apply_block(block, x, accumulated, ifps);
    std::copy(accumulated, accumulated + 2, linear_impulse);
    std::copy(accumulated + 2, accumulated + 4, angular_impulse);
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointCylindrical::renderVisualizer(const vec4 &color) const {
    if (!isEnabled())
        return;
    const vec3 a0 = get_body_matrix0() * axis0, a1 = get_body_matrix1() * axis1;
    render_slide(color, &a0, &a1, 1, color);
}

// Fixes the order of the flat array: the linear settings, then the angular ones from index
// NUM_LINEAR, with angular_offset last. loadWorld relies on that last place, and saved states on
// the whole order.
void JointCylindrical::get_settings(float values[NUM_SETTINGS]) const {
    get_linear_settings(values);
    get_angular_settings(values + NUM_LINEAR);
}

void JointCylindrical::set_settings(const float values[NUM_SETTINGS]) {
    set_linear_settings(values);
    set_angular_settings(values + NUM_LINEAR);
}

// The axes go first because their setters replace the offset, which set_settings then restores
// from the source. The basis and the impulses are not handed over.
Joint *JointCylindrical::clone() const {
    auto *joint = new JointCylindrical();
    joint->setAxis0(axis0);
    joint->setAxis1(axis1);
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

int JointCylindrical::loadWorld(const Xml *xml) {
    JointValues values;
    vec3 a0 = axis0, a1 = axis1;
    float settings[NUM_SETTINGS];
    // Starting from the current settings lets a missing key keep its value.
    get_settings(settings);
    values.key(xml, "axis_0", a0);
    values.key(xml, "axis_1", a1);
    values.keys(xml, LINEAR_KEYS, settings, NUM_LINEAR);
    values.keys(xml, ANGULAR_KEYS, settings + NUM_LINEAR, JointAngularSettings::NUM_SETTINGS);
    if (!values.ok) {
        Log::error("JointCylindrical::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    setAxis0(a0);
    setAxis1(a1);
    // The array still holds the offset from before the load. If that was 10 and the axis setters
    // have just computed 25, a file without the key must end with 25, so the array is corrected
    // before it is applied.
    if (!xml->isChild("angular_offset"))
        settings[NUM_SETTINGS - 1] = angular_offset;
    set_settings(settings);
    return 1;
}

int JointCylindrical::saveWorld(Xml *xml) const {
    jointSaveKey(xml, "axis_0", &axis0.x, 3);
    jointSaveKey(xml, "axis_1", &axis1.x, 3);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    jointSaveKeys(xml, LINEAR_KEYS, settings, LINEAR_DEFAULTS, NUM_LINEAR);
    jointSaveKeys(xml, ANGULAR_KEYS, settings + NUM_LINEAR, ANGULAR_DEFAULTS,
                  JointAngularSettings::NUM_SETTINGS);
    return Joint::saveWorld(xml);
}

int JointCylindrical::save_scene(Stream &stream) const {
    StateWriter out(stream);
    // Sixteen floats in this order: twelve of the basis, two linear and two angular impulses.
    // restore_scene reads the last four as one array.
    jointSaveField(out, basis.mat, 12);
    jointSaveField(out, linear_impulse, 2);
    jointSaveField(out, angular_impulse, 2);
    return out.ok ? 1 : 0;
}

int JointCylindrical::restore_scene(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    mat3 read_basis;
    float impulses[4];
    values.field(in, read_basis);
    values.field(in, impulses, 4);
    // Checked before set_basis, so a refused record cannot leave a new basis with old impulses.
    if (!in.ok || !values.ok)
        return 0;
    set_basis(read_basis);
    std::copy(impulses, impulses + 2, linear_impulse);
    std::copy(impulses + 2, impulses + 4, angular_impulse);
    return 1;
}

int JointCylindrical::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(axis0);
    out.v3(axis1);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    jointSaveField(out, settings, NUM_SETTINGS);
    jointSaveField(out, basis.mat, 12);
    jointSaveField(out, linear_impulse, 2);
    jointSaveField(out, angular_impulse, 2);
    return out.ok && Joint::saveState(stream);
}

int JointCylindrical::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 a0, a1;
    float settings[NUM_SETTINGS], impulses[4];
    mat3 read_basis;
    values.field(in, a0);
    values.field(in, a1);
    values.field(in, settings, NUM_SETTINGS);
    values.field(in, read_basis);
    values.field(in, impulses, 4);
    // A short stream is reported apart from a bad value, and first, since fields that were not
    // read hold nothing worth judging.
    if (!in.ok) {
        Log::error("JointCylindrical::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!values.ok) {
        Log::error("JointCylindrical::restoreState(): bad value\n");
        return 0;
    }
    if (!Joint::restoreState(stream))
        return 0;
    setAxis0(a0);
    setAxis1(a1);
    // After the axes, because the array carries the saved offset and the axis setters have just
    // replaced it with one from the present poses.
    set_settings(settings);
    set_basis(read_basis);
    std::copy(impulses, impulses + 2, linear_impulse);
    std::copy(impulses + 2, impulses + 4, angular_impulse);
    return 1;
}
