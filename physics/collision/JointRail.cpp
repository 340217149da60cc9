/*
 * Holds one body on the spline of a rail body by solving two linear and three angular directions
 * together, while a motor and damping act along the spline. In a step solve_begin picks the
 * closest point and reapplies the accumulated impulses, solve_prepare builds the axes, biases and
 * block matrix there, and solve_iteration adds to the accumulated impulses. They must run in this
 * order, since each reads anchors, arm or flags that the one before left in the members.
 */
#include "physics/collision/JointRail.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "physics/BodyRail.h"
#include "physics/BodyRigid.h"
#include "physics/collision/JointKeys.h"
#include "physics/collision/JointSettings.h"
#include "render/resources/Spline.h"

#include <algorithm>
#include <cmath>

namespace {

const FactoryCreator<Joint, JointRail> rail_creator(Joint::JOINT_RAIL);

// Entry i names entry i of the settings arrays in loadWorld and saveWorld, so their orders must
// change together.
const char *const RAIL_KEYS[3] = {"linear_damping", "linear_velocity", "linear_force"};
const float RAIL_UNWRITTEN[3] = {0.0f, 0.0f, 0.0f};

} // namespace

JointRail::JointRail() : Joint(JOINT_RAIL) {
    setWorldRotation(mat3_identity);
}

// The bodies go in first, because the default anchor and the held rotation are both read from
// body0.
JointRail::JointRail(Body *body0, Body *body1) : Joint(JOINT_RAIL) {
    setBody0(body0);
    setBody1(body1);
    const int both = getBody0() != nullptr && getBody1() != nullptr;
    setWorldAnchor(both ? get_body_position0() : vec3(0.0f));
    setWorldRotation(mat3_identity);
}

JointRail::JointRail(Body *body0, Body *body1, const vec3 &anchor) : Joint(JOINT_RAIL) {
    setBody0(body0);
    setBody1(body1);
    setWorldAnchor(anchor);
    setWorldRotation(mat3_identity);
}

void JointRail::setRotation0(const mat3 &m) {
    set_frame(m, rotation0, rotation0_inverse);
}

void JointRail::setWorldRotation(const mat3 &r) {
    // Example: with body0 turned 90 degrees about z and r the identity, rotation0 is that 90
    // degree turn. If body0 later stands at 120 degrees, getWorldRotation returns a turn of -30
    // degrees.
    setRotation0(getBody0() != nullptr ? get_body_matrix0() * r : r);
}

mat3 JointRail::getWorldRotation() const {
    return getBody0() != nullptr ? inverse(get_body_matrix0()) * rotation0 : rotation0;
}

void JointRail::setLinearDamping(float damping) {
    linear_damping_enabled = jointSetPositive(damping, linear_damping);
}

void JointRail::setLinearVelocity(float velocity) {
    jointSetFinite(velocity, linear_velocity);
}

void JointRail::setLinearForce(float force) {
    linear_motor_enabled = jointSetPositive(force, linear_force);
}

float JointRail::getCurrentLinearVelocity() const {
    const BodyRigid *rigid0 = getBodyRigid0();
    return rigid0 != nullptr ? dot(world_axis, rigid0->getLinearVelocity()) : 0.0f;
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

BodyRail *JointRail::get_rail() const {
    Body *body = getBody1();
    if (body == nullptr || body->getType() != Body::BODY_RAIL)
        return nullptr;
    // The type test above is what makes this cast valid.
    auto *rail = static_cast<BodyRail *>(body);
    return rail->getSpline()->getNumFrames() >= 2 ? rail : nullptr;
}

// The accumulated linear impulse is kept as two numbers along t1 and t2. When solve_begin calls
// this, the basis is still the one from the previous preparation.
vec3 JointRail::get_linear_impulse() const {
    return basis_transposed * vec3(linear_impulse[0], linear_impulse[1], 0.0f);
}

void JointRail::reset() {
    linear_impulse[0] = 0.0f;
    linear_impulse[1] = 0.0f;
    angular_impulse = vec3(0.0f);
}

// A spline of fewer than two points has no segment to slide along: the joint then holds
// nothing that step, as without a rail.
void JointRail::solve_begin(float ifps) {
    BodyRail *rail = get_rail();
    // Cleared first, so an early return below leaves the joint idle for the step, with the
    // accumulated impulses untouched.
    active = 0;
    if (rail == nullptr)
        return;
    world_anchor0 = get_body_transform0() * anchor0;
    segment = rail->getClosestSegment(world_anchor0);
    // solve_prepare reads frames segment and segment + 1, so with 5 frames only segments 0 to 3
    // pass.
    if (segment < 0 || segment + 1 >= rail->getSpline()->getNumFrames())
        return;
    parameter = rail->getClosestParameter(world_anchor0);
    world_anchor1 = rail->getSplinePosition(parameter);
    // The warm start below turns the linear impulse into spin through arm0, so the arm must be
    // current by then.
    if (getBodyRigid0() != nullptr)
        arm0 = world_anchor0 - getBodyRigid0()->getWorldCenterOfMass();
    active = 1;
    apply_linear_impulse(get_linear_impulse(), ifps);
    apply_angular_impulse(angular_impulse, ifps);
}

// The rail has no rigid part: only body0's velocities and mass count.
void JointRail::get_rhs(float rhs[5]) const {
    get_slide_rhs(basis, linear_bias, angular_bias, get_linear_impulse(), angular_impulse, rhs);
}

void JointRail::solve_prepare(float ifps) {
    BodyRail *rail = active ? get_rail() : nullptr;
    if (rail == nullptr) {
        active = 0;
        return;
    }
    world_anchor0 = get_body_transform0() * anchor0;
    const Spline *spline = rail->getSpline();
    const vec3 d = spline->getFramePosition(segment + 1) - spline->getFramePosition(segment);
    world_axis = normalize_axis(mat3(rail->getTransform()) * d);
    // Both anchors move half the gap along the axis, which leaves only the gap across it to
    // correct. Example: anchors at (0, 0, 0) and (0.4, 0.2, 0) with the axis along x give h = 0.2,
    // and the anchors become (0.2, 0, 0) and (0.2, 0.2, 0).
    const float h = dot(world_anchor1 - world_anchor0, world_axis) * 0.5f;
    world_anchor0 += world_axis * h;
    world_anchor1 -= world_axis * h;
    if (getBodyRigid0() != nullptr)
        arm0 = world_anchor0 - getBodyRigid0()->getWorldCenterOfMass();
    vec3 t1, t2;
    get_basis(world_axis, t1, t2);
    basis = get_basis_rows(t1, t2);
    basis_transposed = transpose(basis);
    // The velocity that closes the restitution's share of the gap in one step: a gap of 0.01 with
    // restitution 0.5 and a step of 0.02 gives 0.25.
    linear_bias = (world_anchor0 - world_anchor1) * (getLinearRestitution() / ifps);
    // The rotation error: it is the identity when body0's rotation equals the spline's orientation
    // times rotation0.
    quat q = (get_body_rotation0() * rotation0_inverse) *
             inverse(rail->getSplineOrientation(parameter));
    const float q2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    q *= q2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(q2);
    vec3 axis;
    float angle;
    q.getAxisAngle(axis, angle);
    // The angle is in degrees and the last factor turns it into radians: 10 degrees with
    // restitution 0.2 and a step of 0.02 gives 100 degrees, or about 1.745 radians, per second.
    angular_bias = axis * (getAngularRestitution() * angle / ifps * 0.017453292f);
    // Rows 0 and 1 are t1 and t2, rows 2 to 4 the world x, y and z axes. The right-hand sides and
    // the accumulated array in solve_iteration use the same order.
    block.num_linear = 2;
    block.num_angular = 3;
    block.axes[0] = t1;
    block.axes[1] = t2;
    for (int i = 0; i < 3; i++) {
        block.axes[2 + i] = vec3(0.0f);
        block.axes[2 + i][i] = 1.0f;
    }
    build_block(block);
    prepared = 1;
    if (linear_damping_enabled || linear_motor_enabled)
        linear_mass = effective_mass(get_linear_response0());
    // The share of the sliding velocity taken out in each iteration. It does not exceed 1, so
    // damping cannot reverse the motion: damping 5 with a step of 0.02 gives about 0.095.
    if (linear_damping_enabled)
        linear_damping_factor = 1.0f - std::exp(-ifps * linear_damping);
    float rhs[5];
    get_rhs(rhs);
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointRail::solve_iteration(float ifps) {
    if (!active || !prepared)
        return;
    // The motor's impulse is limited to linear_force * ifps per iteration, not per step. It and
    // the damping come before the block, whose right-hand sides then include the velocities they
    // changed.
    if (linear_motor_enabled)
        solve_linear_motor(linear_velocity, linear_force, world_axis, linear_mass, ifps);
    if (linear_damping_enabled)
        solve_linear_damping(linear_damping_factor, world_axis, linear_mass, ifps);
    float rhs[5], x[5];
    get_rhs(rhs);
    solve_block(block, rhs, x);
    float accumulated[5] = {linear_impulse[0], linear_impulse[1], angular_impulse.x,
                            angular_impulse.y, angular_impulse.z};
    // Adds x to the accumulated values but applies only x to the body, as the earlier impulses
    // have already acted on it.
    apply_block(block, x, accumulated, ifps);
    linear_impulse[0] = accumulated[0];
    linear_impulse[1] = accumulated[1];
    angular_impulse = vec3(accumulated[2], accumulated[3], accumulated[4]);
    order_key = rhs[0] * rhs[0] + rhs[1] * rhs[1];
}

void JointRail::renderVisualizer(const vec4 &) const {}

Joint *JointRail::clone() const {
    // The setters for damping and force also derive the enabled flags; the velocity has no flag
    // and is copied directly.
    auto *joint = new JointRail();
    joint->setLinearDamping(linear_damping);
    joint->linear_velocity = linear_velocity;
    joint->setLinearForce(linear_force);
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

// Files written before the held rotation was left out of them carry it as "rotation_0": they
// load with it, as they always did.
int JointRail::loadWorld(const Xml *xml) {
    JointValues values;
    float settings[3] = {linear_damping, linear_velocity, linear_force};
    mat3 r0 = rotation0;
    values.keys(xml, RAIL_KEYS, settings, 3);
    values.key(xml, "rotation_0", r0);
    mat3 checked;
    // Tested before anything is stored, so a bad value leaves the joint as it was.
    if (!values.ok || !orthonormal_rotation(r0, checked)) {
        Log::error("JointRail::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    setLinearDamping(settings[0]);
    linear_velocity = settings[1];
    setLinearForce(settings[2]);
    setRotation0(r0);
    return 1;
}

int JointRail::saveWorld(Xml *xml) const {
    const float settings[3] = {linear_damping, linear_velocity, linear_force};
    jointSaveKeys(xml, RAIL_KEYS, settings, RAIL_UNWRITTEN, 3);
    return Joint::saveWorld(xml);
}

int JointRail::save_scene(Stream &) const {
    return 1;
}

int JointRail::restore_scene(Stream &) {
    return 1;
}

int JointRail::saveState(Stream &stream) const {
    StateWriter out(stream);
    const float settings[3] = {linear_damping, linear_velocity, linear_force};
    jointSaveField(out, settings, 3);
    return out.ok && Joint::saveState(stream);
}

int JointRail::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    float settings[3];
    values.field(in, settings, 3);
    if (!in.ok) {
        Log::error("JointRail::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!values.ok) {
        Log::error("JointRail::restoreState(): bad value\n");
        return 0;
    }
    // The base reads its part after the three settings, the order saveState writes them in. If it
    // fails, this class's settings keep their old values.
    if (!Joint::restoreState(stream))
        return 0;
    setLinearDamping(settings[0]);
    linear_velocity = settings[1];
    setLinearForce(settings[2]);
    return 1;
}
