/*
 * Solves a hinge as a five-row block that holds the point and the axis direction, plus optional
 * single rows acting on the turn that the block leaves free. Setting an axis measures the current
 * twist into angular_offset, and angles, spring target and limits are all counted from it.
 * solve_prepare must run before solve_iteration, as it supplies the axis, basis, masses, biases
 * and block. The angular impulse is kept as two components along the basis rows, so basis and
 * components have to be stored and restored together.
 */
#include "physics/collision/JointHinge.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "math/Transform.h"
#include "physics/collision/JointKeys.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <cmath>

namespace {

const FactoryCreator<Joint, JointHinge> hinge_creator(Joint::JOINT_HINGE);

int hingeFinite(const vec3 &v) {
    // Reads the vector as three consecutive floats starting at x.
    return JointValues::finite(&v.x, 3);
}

} // namespace

JointHinge::JointHinge() : Joint(JOINT_HINGE) {
    init(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
}

JointHinge::JointHinge(Body *body0, Body *body1) : Joint(JOINT_HINGE) {
    setBody0(body0);
    setBody1(body1);
    vec3 anchor, axis;
    get_pair_axis(anchor, axis);
    init(anchor, axis);
}

JointHinge::JointHinge(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis)
    : Joint(JOINT_HINGE) {
    // The bodies come first: init converts the world axis into each body's space and measures the
    // twist between them.
    setBody0(body0);
    setBody1(body1);
    init(anchor, axis);
}

void JointHinge::init(const vec3 &anchor, const vec3 &axis) {
    setWorldAnchor(anchor);
    setWorldAxis(axis);
}

void JointHinge::setAxis0(const vec3 &axis) {
    if (!hingeFinite(axis))
        return;
    axis0 = normalize_axis(axis);
    // Makes the present pose the zero angle. The world axis is worked out from both local axes, so
    // after a change of one the other still counts.
    angular_offset = get_twist(getWorldAxis());
}

void JointHinge::setAxis1(const vec3 &axis) {
    if (!hingeFinite(axis))
        return;
    axis1 = normalize_axis(axis);
    angular_offset = get_twist(getWorldAxis());
}

void JointHinge::setWorldAxis(const vec3 &axis) {
    if (!hingeFinite(axis))
        return;
    setAxis0(get_local_axis0(axis));
    // This second call measures the offset again with both new axes in place, replacing the value
    // left by the first.
    setAxis1(get_local_axis1(axis));
}

float JointHinge::getCurrentAngularVelocity() const {
    return get_relative_spin(getWorldAxis());
}

float JointHinge::getCurrentAngularAngle() const {
    if (getBody0() == nullptr || getBody1() == nullptr)
        return 0.0f;
    // Wrapping keeps the difference within half a turn: a twist of 170 with an offset of -170
    // gives 340, which reads as -20.
    return wrap(get_twist(getWorldAxis()) - angular_offset);
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointHinge::set_basis(const mat3 &m) {
    basis = m;
    // The transpose is cached for get_angular_impulse, so a basis assigned without this method
    // would turn impulses back with the wrong axes.
    basis_transposed = transpose(m);
}

vec3 JointHinge::get_angular_impulse() const {
    // Rebuilds the world vector as first component times t1 plus second times t2. With t1 = (1, 0,
    // 0) and t2 = (0, 1, 0), components 3 and 4 give (3, 4, 0).
    return basis_transposed * vec3(angular_impulse[0], angular_impulse[1], 0.0f);
}

void JointHinge::reset() {
    linear_impulse = vec3(0.0f);
    angular_impulse[0] = angular_impulse[1] = 0.0f;
}

void JointHinge::solve_begin(float ifps) {
    update_anchors();
    apply_linear_impulse(linear_impulse, ifps);
    apply_angular_impulse(get_angular_impulse(), ifps);
}

void JointHinge::get_rhs(float rhs[5]) const {
    const float mass = softness_mass();
    vec3 linear = linear_bias + get_body_velocity0() - get_body_velocity1();
    vec3 angular = angular_bias + get_body_angular_velocity0() - get_body_angular_velocity1();
    if (mass > 0.0f) {
        linear -= linear_impulse * (getLinearSoftness() / mass);
        angular -= get_angular_impulse() * (getAngularSoftness() / mass);
    }
    // Projects the angular error onto t1 and t2. Its part along the hinge axis drops out here,
    // which is what leaves the turn free.
    const vec3 across = basis * angular;
    rhs[0] = linear.x;
    rhs[1] = linear.y;
    rhs[2] = linear.z;
    rhs[3] = across.x;
    rhs[4] = across.y;
}

void JointHinge::solve_prepare(float ifps) {
    update_anchors();
    // The solver's axis follows body0 alone; body1's axis enters through the angular bias.
    world_axis = normalize_axis(get_body_matrix0() * axis0);
    vec3 t1, t2;
    get_basis(world_axis, t1, t2);
    set_basis(get_basis_rows(t1, t2));
    linear_bias = (world_anchor0 - world_anchor1) * (getLinearRestitution() / ifps);
    const vec3 a0 = get_body_rotation0() * axis0;
    const vec3 a1 = get_body_rotation1() * axis1;
    // The cross product is zero for aligned axes and otherwise points along the turn between them.
    // With a1 = (0, 0, 1) and a0 tilted to about (0.1, 0, 1) it is (0, 0.1, 0), so the correction
    // is about y.
    angular_bias = cross(a1, a0) * (getAngularRestitution() / ifps);
    block.num_linear = 3;
    block.num_angular = 2;
    for (int i = 0; i < 3; i++) {
        block.axes[i] = vec3(0.0f);
        block.axes[i][i] = 1.0f;
    }
    block.axes[3] = t1;
    block.axes[4] = t2;
    build_block(block);
    // Only the rows about the axis use this mass, so it is worked out just when angular_rows()
    // asks for it.
    if (angular_rows())
        angular_mass = effective_mass(get_angular_response0() + get_angular_response1());
    if (angular_damping_enabled)
        damping_factor = 1.0f - std::exp(-ifps * angular_damping);
    float rhs[5];
    get_rhs(rhs);
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1] + rhs[2] * rhs[2];
}

void JointHinge::solve_iteration(float ifps) {
    if (angular_motor_enabled)
        solve_angular_motor(angular_velocity, angular_torque, world_axis, angular_mass, ifps);
    if (angular_spring_enabled)
        solve_angular_spring(angular_offset + angular_angle, angular_spring, world_axis,
                             angular_mass, ifps);
    if (angular_damping_enabled)
        solve_angular_axis_damping(damping_factor, world_axis, angular_mass, ifps);
    // Limits are shifted into raw twist: with an offset of 30, a range of -10 to 45 becomes 20 to
    // 75. The spring target above is shifted the same way.
    if (angular_limit_enabled)
        solve_angular_limit(angular_limit_from + angular_offset,
                            angular_limit_to + angular_offset, world_axis, angular_mass, ifps);
    float rhs[5], x[5], accumulated[5];
    // Read after the single rows, so the block also corrects whatever velocity they have just
    // added.
    get_rhs(rhs);
    solve_block(block, rhs, x);
    for (int i = 0; i < 3; i++)
        accumulated[i] = linear_impulse[i];
    accumulated[3] = angular_impulse[0];
    accumulated[4] = angular_impulse[1];
    apply_block(block, x, accumulated, ifps);
    linear_impulse = vec3(accumulated[0], accumulated[1], accumulated[2]);
    angular_impulse[0] = accumulated[3];
    angular_impulse[1] = accumulated[4];
    // Taken from the error found before this iteration's impulse was applied, not from what
    // remains after it.
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1] + rhs[2] * rhs[2];
}

void JointHinge::renderVisualizer(const vec4 &color) const {
    if (!isEnabled())
        return;
    mat4 frame;
    const float s = render_axes(color, axis0, axis1, angular_limit_enabled, frame);
    // The sector is as wide as the range and centred on its middle: limits of -30 and 90 draw 120
    // degrees around 30, plus the offset.
    if (s > 0.0f && angular_limit_enabled)
        engine_globals.visualizer->renderSector(
            s, angular_limit_to - angular_limit_from,
            frame * rotateZ(angular_offset + (angular_limit_from + angular_limit_to) * 0.5f),
            color);
}

Joint *JointHinge::clone() const {
    auto *joint = new JointHinge();
    joint->setAxis0(axis0);
    joint->setAxis1(axis1);
    float settings[NUM_SETTINGS];
    get_angular_settings(settings);
    // Must follow the axis setters, which measure a new offset on the clone; the settings include
    // the offset and put the source's value back.
    joint->set_angular_settings(settings);
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

int JointHinge::loadWorld(const Xml *xml) {
    JointValues values;
    vec3 a0 = axis0, a1 = axis1;
    float settings[NUM_SETTINGS];
    get_angular_settings(settings);
    values.key(xml, "axis_0", a0);
    values.key(xml, "axis_1", a1);
    values.keys(xml, ANGULAR_KEYS, settings, NUM_SETTINGS);
    if (!values.ok) {
        Log::error("JointHinge::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    setAxis0(a0);
    setAxis1(a1);
    // Without a stored offset, settings[7] still holds the value from before the axes changed. It
    // is replaced by the one the setters just measured, or the next call would bring the old one
    // back.
    if (!xml->isChild(ANGULAR_KEYS[7]))
        settings[7] = angular_offset;
    set_angular_settings(settings);
    return 1;
}

int JointHinge::saveWorld(Xml *xml) const {
    jointSaveKey(xml, "axis_0", &axis0.x, 3);
    jointSaveKey(xml, "axis_1", &axis1.x, 3);
    float settings[NUM_SETTINGS];
    get_angular_settings(settings);
    jointSaveKeys(xml, ANGULAR_KEYS, settings, ANGULAR_DEFAULTS, NUM_SETTINGS);
    return Joint::saveWorld(xml);
}

int JointHinge::save_scene(Stream &stream) const {
    StateWriter out(stream);
    jointSaveField(out, basis.mat, 12);
    out.v3(linear_impulse);
    jointSaveField(out, angular_impulse, 2);
    return out.ok ? 1 : 0;
}

int JointHinge::restore_scene(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    mat3 read_basis;
    vec3 linear;
    float angular[2];
    values.field(in, read_basis);
    values.field(in, linear);
    values.field(in, angular, 2);
    if (!in.ok || !values.ok)
        return 0;
    // Goes through set_basis so the transpose matches the restored rows before the impulses are
    // used.
    set_basis(read_basis);
    linear_impulse = linear;
    angular_impulse[0] = angular[0];
    angular_impulse[1] = angular[1];
    return 1;
}

int JointHinge::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(axis0);
    out.v3(axis1);
    float settings[NUM_SETTINGS];
    get_angular_settings(settings);
    // The settings carry the offset, so a restored hinge keeps its zero angle instead of taking
    // the pose at restore time.
    jointSaveField(out, settings, NUM_SETTINGS);
    jointSaveField(out, basis.mat, 12);
    out.v3(linear_impulse);
    jointSaveField(out, angular_impulse, 2);
    return out.ok && Joint::saveState(stream);
}

int JointHinge::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 a0, a1, linear;
    float settings[NUM_SETTINGS], angular[2];
    mat3 read_basis;
    values.field(in, a0);
    values.field(in, a1);
    values.field(in, settings, NUM_SETTINGS);
    values.field(in, read_basis);
    values.field(in, linear);
    values.field(in, angular, 2);
    if (!in.ok) {
        Log::error("JointHinge::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!values.ok) {
        Log::error("JointHinge::restoreState(): bad value\n");
        return 0;
    }
    // The base class's fields follow the hinge's own in the stream, so this call can only come
    // after all the reads above.
    if (!Joint::restoreState(stream))
        return 0;
    setAxis0(a0);
    setAxis1(a1);
    // Applied after the axes for the same reason as in clone(): each axis setter overwrites
    // angular_offset.
    set_angular_settings(settings);
    set_basis(read_basis);
    linear_impulse = linear;
    angular_impulse[0] = angular[0];
    angular_impulse[1] = angular[1];
    return 1;
}
