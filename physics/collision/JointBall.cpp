/*
 * Builds, solves, draws, copies and stores a joint that holds one point of two bodies together
 * while they rotate. The setters keep the axes in body space and derive the flags that decide
 * which rows run. In the solver, solve_prepare fixes the bias, the mass matrices and the damping
 * factor, and solve_iteration uses them unchanged while linear_impulse grows; solve_begin applies
 * that sum again. The loaders collect values in locals first and then go through the setters, with
 * angular_offset written last because the axis setters overwrite it.
 */
#include "physics/collision/JointBall.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "physics/collision/JointKeys.h"
#include "physics/collision/JointSettings.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>
#include <cmath>

namespace {

const FactoryCreator<Joint, JointBall> ball_creator(Joint::JOINT_BALL);

constexpr float BALL_DEG2RAD = 0.017453292f;
constexpr float BALL_RAD2DEG = 57.295776f;

// A NaN let into an axis would spread through the twist into angular_offset and from there into
// both twist limits, so the axis setters return early on it.
int ballFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

JointBall::JointBall() : Joint(JOINT_BALL) {
    init(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
}

// The bodies are attached before init, because the axis is converted to body space with the bodies
// attached at that moment. The anchor lies midway and the axis runs from body0 to body1: positions
// (0, 0, 0) and (4, 0, 0) give the anchor (2, 0, 0) and an axis along x. Two bodies at one
// position give a zero axis.
JointBall::JointBall(Body *body0, Body *body1) : Joint(JOINT_BALL) {
    setBody0(body0);
    setBody1(body1);
    if (getBody0() != nullptr && getBody1() != nullptr)
        init((get_body_position0() + get_body_position1()) * 0.5f,
             get_body_position1() - get_body_position0());
    else
        init(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
}

JointBall::JointBall(Body *body0, Body *body1, const vec3 &anchor) : Joint(JOINT_BALL) {
    setBody0(body0);
    setBody1(body1);
    if (getBody0() != nullptr && getBody1() != nullptr)
        init(anchor, get_body_position1() - get_body_position0());
    else
        init(anchor, vec3(0.0f, 0.0f, 1.0f));
}

JointBall::JointBall(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis)
    : Joint(JOINT_BALL) {
    setBody0(body0);
    setBody1(body1);
    init(anchor, axis);
}

void JointBall::init(const vec3 &anchor, const vec3 &axis) {
    setWorldAnchor(anchor);
    setWorldAxis(axis);
}

// Has to follow each change of the damping or of a limit, because the solver tests these flags and
// not the settings. A range of -180 to 90 leaves the twist limit off; -90 to 90 turns it on.
void JointBall::update_flags() {
    damping_enabled = angular_damping != 0.0f;
    cone_limit_enabled = angular_limit_angle != 0.0f;
    twist_limit_enabled = angular_limit_from != -180.0f && angular_limit_to != 180.0f;
}

void JointBall::setAxis0(const vec3 &axis) {
    if (!ballFinite(axis))
        return;
    axis0 = normalize_axis(axis);
    // The twist is measured with the new axis0 and the present axis1, so when both axes change,
    // the offset that stays is the one taken by the second setter.
    angular_offset = get_twist(getWorldAxis());
}

void JointBall::setAxis1(const vec3 &axis) {
    if (!ballFinite(axis))
        return;
    axis1 = normalize_axis(axis);
    angular_offset = get_twist(getWorldAxis());
}

void JointBall::setWorldAxis(const vec3 &axis) {
    if (!ballFinite(axis))
        return;
    setAxis0(get_local_axis0(axis));
    setAxis1(get_local_axis1(axis));
}

void JointBall::setAngularDamping(float damping) {
    if (!std::isfinite(damping))
        return;
    // A negative damping would make the factor in solve_prepare negative, which would feed the
    // spin instead of slowing it.
    angular_damping = damping > 0.0f ? damping : 0.0f;
    update_flags();
}

void JointBall::setAngularLimitAngle(float angle) {
    if (!std::isfinite(angle))
        return;
    angular_limit_angle = std::clamp(angle, 0.0f, 180.0f);
    update_flags();
}

void JointBall::setAngularLimitFrom(float from) {
    jointSetAngleFrom(from, angular_limit_from, angular_limit_to);
    update_flags();
}

void JointBall::setAngularLimitTo(float to) {
    jointSetAngleTo(to, angular_limit_from, angular_limit_to);
    update_flags();
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointBall::reset() {
    linear_impulse = vec3(0.0f);
}

void JointBall::solve_begin(float ifps) {
    update_anchors();
    // The whole sum is applied and also kept, so the iterations that follow add corrections to it.
    // The anchors are updated first so that the impulse acts at their present place.
    apply_linear_impulse(linear_impulse, ifps);
}

// The velocity the point still has to be given: the bias plus the relative velocity of the bodies.
// Softness subtracts a share of the impulse already accumulated, so a loaded joint yields a
// little; the mass test keeps the division from zero.
vec3 JointBall::get_rhs() const {
    vec3 ret = linear_bias + get_body_velocity0() - get_body_velocity1();
    const float mass = softness_mass();
    if (mass > 0.0f)
        ret -= linear_impulse * (getLinearSoftness() / mass);
    return ret;
}

void JointBall::solve_prepare(float ifps) {
    update_anchors();
    // Turns the gap into a closing speed. A gap of 0.1 with restitution 0.2 and a step of 0.01
    // gives 2 units per second, which closes 0.02, a fifth of the gap, in that step.
    linear_bias = (world_anchor0 - world_anchor1) * (getLinearRestitution() / ifps);
    linear_mass = effective_mass(get_linear_response0() + get_linear_response1());
    if (damping_enabled || cone_limit_enabled || twist_limit_enabled)
        angular_mass = effective_mass(get_angular_response0() + get_angular_response1());
    // The exponential keeps the factor from exceeding 1 for large dampings and makes it
    // independent of how time is divided: damping 5 over 0.02 gives about 0.095, and two steps of
    // 0.01 leave the same remainder.
    if (damping_enabled)
        damping_factor = 1.0f - std::exp(-ifps * angular_damping);
    order_key = length2(get_rhs());
}

void JointBall::solve_iteration(float ifps) {
    if (damping_enabled)
        solve_angular_damping(damping_factor, angular_mass, ifps);
    if (cone_limit_enabled || twist_limit_enabled) {
        // The twist reads the same predicted rotations unless the cone's impulse turned them.
        quat q0 = predict_rotation0(ifps), q1 = predict_rotation1(ifps);
        const vec3 a0 = q0 * axis0;
        const vec3 a1 = q1 * axis1;
        if (cone_limit_enabled) {
            const vec3 n = cross(a0, a1);
            const float l = std::sqrt(length2(n));
            // The cross product's length is the sine of the angle between the axes. Near zero they
            // are parallel or opposite and give no direction to turn about, so the cone is
            // skipped.
            if (l > 1e-6f) {
                // Rounding can carry the dot product just past 1, where acos returns NaN.
                const float c = std::clamp(dot(a0, a1), -1.0f, 1.0f);
                const float u = 180.0f - std::acos(c) * BALL_RAD2DEG;
                if (u < angular_limit_angle) {
                    // Dividing by l makes n a unit vector, and the negative factor turns the axes
                    // back towards each other. With a limit of 150 and axes 40 degrees apart, u is
                    // 140, 10 short; restitution 0.2 and a step of 0.02 ask for 100 degrees per
                    // second, about 1.75 radians.
                    apply_angular_impulse(
                        angular_mass * (n * ((u - angular_limit_angle) * getAngularRestitution() /
                                             (ifps * l) * BALL_DEG2RAD)),
                        ifps);
                    q0 = predict_rotation0(ifps);
                    q1 = predict_rotation1(ifps);
                }
            }
        }
        if (twist_limit_enabled) {
            const vec3 twist_axis = normalize_axis(a0 + a1);
            // The predicted twist is not relative to the offset, so the limits are shifted by it:
            // -45 to 45 with an offset of 30 becomes -15 to 75.
            solve_twist_limit(predicted_twist(q0, q1, twist_axis),
                              angular_limit_from + angular_offset,
                              angular_limit_to + angular_offset, twist_axis, angular_mass, ifps);
        }
    }
    // Read after the rows above, since their impulses may have changed the velocities; the point
    // is solved last and so corrects what they disturbed.
    const vec3 r = get_rhs();
    const vec3 impulse = linear_mass * r;
    linear_impulse += impulse;
    apply_linear_impulse(impulse, ifps);
    order_key = length2(r);
}

void JointBall::renderVisualizer(const vec4 &color) const {
    if (!isEnabled())
        return;
    mat4 frame;
    const float s = render_axes(color, axis0, axis1, cone_limit_enabled, frame);
    if (s > 0.0f && cone_limit_enabled)
        engine_globals.visualizer->renderCone(s, 180.0f - angular_limit_angle, frame, color);
}

Joint *JointBall::clone() const {
    auto *joint = new JointBall();
    joint->setAxis0(axis0);
    joint->setAxis1(axis1);
    joint->setAngularDamping(angular_damping);
    joint->setAngularLimitAngle(angular_limit_angle);
    joint->setAngularLimitFrom(angular_limit_from);
    joint->setAngularLimitTo(angular_limit_to);
    // The axis setters computed an offset for a joint without bodies, so the source's offset is
    // put back after them. The accumulated impulse is not handed over.
    joint->angular_offset = angular_offset;
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

namespace {

// The order here is shared by the defaults and by the settings arrays of the load, save and state
// methods; the offset must stay at index 4.
const char *const BALL_KEYS[5] = {"angular_damping", "angular_limit_angle", "angular_limit_from",
                                  "angular_limit_to", "angular_offset"};
const float BALL_DEFAULTS[5] = {0.0f, 0.0f, -180.0f, 180.0f, 0.0f};

} // namespace

int JointBall::loadWorld(const Xml *xml) {
    JointValues values;
    vec3 a0 = axis0, a1 = axis1;
    float settings[5] = {angular_damping, angular_limit_angle, angular_limit_from,
                         angular_limit_to, angular_offset};
    values.key(xml, "axis_0", a0);
    values.key(xml, "axis_1", a1);
    for (int i = 0; i < 5; i++)
        values.key(xml, BALL_KEYS[i], settings[i]);
    if (!values.ok) {
        Log::error("JointBall::loadWorld(): bad value\n");
        return 0;
    }
    // Runs once this joint's own keys are known to be good and before its members change, because
    // the base applies its values as soon as it accepts them.
    if (!Joint::loadWorld(xml))
        return 0;
    setAxis0(a0);
    setAxis1(a1);
    setAngularDamping(settings[0]);
    setAngularLimitAngle(settings[1]);
    setAngularLimitFrom(settings[2]);
    setAngularLimitTo(settings[3]);
    // Without the key, settings[4] still holds the offset from before the load, so the one just
    // computed by the axis setters is kept.
    if (xml->isChild(BALL_KEYS[4]))
        angular_offset = settings[4];
    return 1;
}

int JointBall::saveWorld(Xml *xml) const {
    jointSaveKey(xml, "axis_0", &axis0.x, 3);
    jointSaveKey(xml, "axis_1", &axis1.x, 3);
    const float settings[5] = {angular_damping, angular_limit_angle, angular_limit_from,
                               angular_limit_to, angular_offset};
    for (int i = 0; i < 5; i++)
        jointSaveKey(xml, BALL_KEYS[i], settings[i], BALL_DEFAULTS[i]);
    return Joint::saveWorld(xml);
}

int JointBall::save_scene(Stream &stream) const {
    StateWriter out(stream);
    out.v3(linear_impulse);
    return out.ok ? 1 : 0;
}

int JointBall::restore_scene(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 impulse;
    values.field(in, impulse);
    // A short or non-finite record leaves the present impulse in place.
    if (!in.ok || !values.ok)
        return 0;
    linear_impulse = impulse;
    return 1;
}

int JointBall::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(axis0);
    out.v3(axis1);
    const float settings[5] = {angular_damping, angular_limit_angle, angular_limit_from,
                               angular_limit_to, angular_offset};
    jointSaveField(out, settings, 5);
    out.v3(linear_impulse);
    return out.ok && Joint::saveState(stream);
}

int JointBall::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 a0, a1, impulse;
    float settings[5];
    values.field(in, a0);
    values.field(in, a1);
    values.field(in, settings, 5);
    values.field(in, impulse);
    if (!in.ok) {
        Log::error("JointBall::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!values.ok) {
        Log::error("JointBall::restoreState(): bad value\n");
        return 0;
    }
    // The base part follows these fields in the stream, so it can be read only now. If it is
    // refused, the members below stay as they were, though the stream has advanced.
    if (!Joint::restoreState(stream))
        return 0;
    setAxis0(a0);
    setAxis1(a1);
    setAngularDamping(settings[0]);
    setAngularLimitAngle(settings[1]);
    setAngularLimitFrom(settings[2]);
    setAngularLimitTo(settings[3]);
    angular_offset = settings[4];
    linear_impulse = impulse;
    return 1;
}
