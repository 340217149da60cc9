/*
 * Holds the state and bookkeeping common to the joint types: creation through a factory, the link
 * to two bodies, the limits and softness settings, and access to the bodies' frames and motion.
 * Each end keeps a body pointer and a rigid pointer derived from it; set_body changes the two
 * together and keeps the body's own joint list in step. Anchors are stored in each body's local
 * space, and update_anchors turns them into world points and lever arms. The velocity getters read
 * those arms, so update_anchors has to run first whenever a body or an anchor has moved.
 */
#include "physics/collision/Joint.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "math/MathConstants.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/PhysicsHost.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Indexed by type number, so the order must match the joint type enumeration. The same strings are
// the keys that createJoint accepts by name.
const char *const JOINT_TYPE_NAMES[Joint::NUM_JOINTS] = {
    "JointFixed",      "JointBall",  "JointHinge",     "JointPrismatic", "JointCylindrical",
    "JointSuspension", "JointWheel", "JointParticles", "JointRail",
};

// A body without a rigid part counts as enabled, so that a joint to such a body is not switched
// off by it.
int jointRigidEnabled(const BodyRigid *rigid) {
    return rigid == nullptr || rigid->isEnabled();
}

// Limits a setting to 0..1: 1.5 becomes 1 and -0.2 becomes 0. A NaN would pass through the clamp
// unchanged, which is why the setters test for finite input first.
float jointUnit(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

Joint::Joint(int type) : type((signed char)type) {}

Joint::~Joint() {
    // Listeners are told first, while the joint still has its bodies and settings.
    DestroyListeners::notify(this);
    PhysicsHost::get()->removeScriptCallbacks(this);
    // The engine may have no physics at this point. Queued callbacks of this joint are withdrawn
    // here, before the callback object they refer to is deleted below.
    if (Physics *physics = engine_globals.physics) {
        physics->removeJoint(this);
        physics->removeJointCallbacks(this);
    }
    // Clearing the ends makes each body drop the joint from its list, so that no body keeps a
    // pointer to a destroyed joint.
    setBody0(nullptr);
    setBody1(nullptr);
    delete broken_callback;
}

/******************************************************************************\
 *
 * Factory and registry
 *
\******************************************************************************/

const char *Joint::getTypeName(int type) {
    // The unsigned cast covers both bounds with one comparison: -1 becomes 4294967295 and yields
    // null just as a number past the end does.
    return static_cast<unsigned int>(type) < NUM_JOINTS ? JOINT_TYPE_NAMES[type] : nullptr;
}

Joint *Joint::createJoint(int type) {
    FactoryCreatorBase<Joint> *creator = Factory<Joint>::getCreator(type);
    if (creator == nullptr) {
        Log::error("Joint::createJoint(): unknown joint type %d\n", type);
        return nullptr;
    }
    return creator->create();
}

Joint *Joint::createJoint(const char *name) {
    // A null name skips the loop and ends in the error below, so it never reaches strcmp.
    for (int type = 0; name != nullptr && type < NUM_JOINTS; type++) {
        if (strcmp(JOINT_TYPE_NAMES[type], name) == 0)
            return createJoint(type);
    }
    Log::error("Joint::createJoint(): unknown joint type name \"%s\"\n",
               name != nullptr ? name : "");
    return nullptr;
}

Joint *Joint::getJoint(int id) {
    Joint *joint = getInstance(id);
    if (joint == nullptr)
        Log::error("Joint::getJoint(): can't find 0x%08x joint id\n", unsigned(id));
    return joint;
}

int Joint::is_joint(const Joint *joint) {
    return isInstance(joint);
}

int Joint::is_joint_id(int id) {
    return isInstanceID(id);
}

int Joint::getNumJoints() {
    return getNumInstances();
}

// Writes a presence byte, followed by the id only when the joint is registered and both of its
// bodies still exist. The registration test comes first because the body pointers may be read only
// from a live joint.
int Joint::save_joint_reference(Stream &stream, const Joint *joint) {
    if (is_joint(joint) && Body::isBody(joint->body0) && Body::isBody(joint->body1)) {
        stream.writeUChar(1);
        stream.writeInt(joint->getID());
    } else {
        stream.writeUChar(0);
    }
    return 1;
}

Joint *Joint::restore_joint_reference(Stream &stream) {
    unsigned char present = 0;
    int id = 0;
    // Mirrors the layout of save_joint_reference: the id is read only after a nonzero presence
    // byte. A short read gives null, the same as an absent joint.
    if (stream.read(&present, 1, 1) != 1 || present == 0 || !stream.readIntArray(&id, 1))
        return nullptr;
    return getJoint(id);
}

/******************************************************************************\
 *
 * Bodies and settings
 *
\******************************************************************************/

/* The end names the new body before the body lists the joint, so Body::addJoint finds this end
 * taken and leaves the other alone; the old body drops the joint once neither end names it. A
 * body whose list is full does not take the joint: the end stays free.
 */
void Joint::set_body(Body *&end, BodyRigid *&rigid, Body *other, Body *body) {
    // Setting the same body again changes nothing, and a body already at the other end is refused,
    // so a joint never ties a body to itself.
    if (body == end || (body != nullptr && body == other))
        return;
    Body *old = end;
    end = body;
    rigid = body != nullptr ? dynamic_cast<BodyRigid *>(body->getBodyRigid()) : nullptr;
    if (old != nullptr)
        old->removeJoint(this);
    // The old body has already let go by now, so a refusal leaves this end empty rather than
    // restoring the previous body.
    if (body != nullptr && !body->addJoint(this)) {
        end = nullptr;
        rigid = nullptr;
    }
}

void Joint::setBody0(Body *body) {
    set_body(body0, rigid0, body1, body);
}

void Joint::setBody1(Body *body) {
    set_body(body1, rigid1, body0, body);
}

int Joint::isEnabled() const {
    // Both ends must be occupied: a joint with a free end reports itself disabled whatever its own
    // flag says.
    return enabled && body0 != nullptr && body1 != nullptr && body0->isEnabled() &&
           body1->isEnabled() && jointRigidEnabled(rigid0) && jointRigidEnabled(rigid1);
}

void Joint::setBroken(int value) {
    // Only a change of state queues the callback, in either direction, so repairing a broken joint
    // queues it as well.
    if (broken == (unsigned char)value)
        return;
    broken = (unsigned char)value;
    if (broken_callback != nullptr && engine_globals.physics != nullptr)
        engine_globals.physics->queueJointCallback(broken_callback, this);
}

void Joint::setMaxForce(float force) {
    if (!std::isfinite(force))
        return;
    // Negative forces become 0. The enabled flag is derived from the stored value, so the two must
    // be changed together.
    max_force = force > 0.0f ? force : 0.0f;
    max_force_enabled = max_force != NO_LIMIT;
}

void Joint::setMaxTorque(float torque) {
    if (!std::isfinite(torque))
        return;
    max_torque = torque > 0.0f ? torque : 0.0f;
    max_torque_enabled = max_torque != NO_LIMIT;
}

void Joint::setLinearRestitution(float restitution) {
    if (std::isfinite(restitution))
        linear_restitution = jointUnit(restitution);
}

void Joint::setAngularRestitution(float restitution) {
    if (std::isfinite(restitution))
        angular_restitution = jointUnit(restitution);
}

void Joint::setLinearSoftness(float softness) {
    if (std::isfinite(softness))
        linear_softness = jointUnit(softness);
}

void Joint::setAngularSoftness(float softness) {
    if (std::isfinite(softness))
        angular_softness = jointUnit(softness);
}

void Joint::setAnchor0(const vec3 &anchor) {
    if (std::isfinite(anchor.x) && std::isfinite(anchor.y) && std::isfinite(anchor.z))
        anchor0 = anchor;
}

void Joint::setAnchor1(const vec3 &anchor) {
    if (std::isfinite(anchor.x) && std::isfinite(anchor.y) && std::isfinite(anchor.z))
        anchor1 = anchor;
}

void Joint::setWorldAnchor(const vec3 &point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return;
    // The point goes into each body's local space through the inverse transform: for an unrotated
    // body at (5, 0, 0), world (7, 1, 0) is stored as (2, 1, 0). For a free end the point is
    // stored as given.
    anchor0 = body0 != nullptr ? inverse4(get_body_transform0()) * point : point;
    anchor1 = body1 != nullptr ? inverse4(get_body_transform1()) * point : point;
}

vec3 Joint::getWorldAnchor() const {
    vec3 a = anchor0, b = anchor1;
    if (body0 != nullptr && body1 != nullptr) {
        a = get_body_transform0() * anchor0;
        b = get_body_transform1() * anchor1;
    }
    // The two anchors can drift apart while the bodies move, so their midpoint is returned: (1, 0,
    // 0) and (3, 0, 0) give (2, 0, 0).
    return vec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

void Joint::setBrokenCallback(JointBrokenCallbackBase *callback) {
    // The joint owns its callback and deletes the one it replaces. Without this test, passing the
    // current callback again would delete the object about to be kept.
    if (callback == broken_callback)
        return;
    delete broken_callback;
    broken_callback = callback;
}

// Transfers settings and local anchors, but neither the bodies nor the broken callback. The broken
// state goes through setBroken, so a target with a callback of its own can have it queued.
void Joint::copy(Joint *joint) const {
    joint->setEnabled(enabled);
    joint->setCollision(collision);
    joint->setBroken(broken);
    joint->setFrozen(frozen);
    joint->setName(getName());
    joint->setNumIterations(num_iterations);
    joint->setMaxForce(max_force);
    joint->setMaxTorque(max_torque);
    joint->setLinearRestitution(linear_restitution);
    joint->setAngularRestitution(angular_restitution);
    joint->setLinearSoftness(linear_softness);
    joint->setAngularSoftness(angular_softness);
    joint->anchor0 = anchor0;
    joint->anchor1 = anchor1;
}

/******************************************************************************\
 *
 * Frames of the bodies
 *
\******************************************************************************/

const mat4 &Joint::get_body_transform0() const {
    // The result is a reference, so the fallback is the shared identity matrix and not a
    // temporary.
    return body0 != nullptr ? body0->getTransform() : mat4_identity;
}

const mat4 &Joint::get_body_transform1() const {
    return body1 != nullptr ? body1->getTransform() : mat4_identity;
}

namespace {

// A rigid body is located by its centre of mass, which can differ from its transform's origin;
// other bodies use the transform's translation, and a missing body the world origin.
vec3 jointBodyPosition(const Body *body, const BodyRigid *rigid) {
    if (rigid != nullptr)
        return rigid->getWorldCenterOfMass();
    return body != nullptr ? body->getTransform().getColumn3(3) : vec3(0.0f);
}

quat jointBodyRotation(const Body *body, const BodyRigid *rigid) {
    if (rigid != nullptr)
        return rigid->getOrientation();
    return body != nullptr ? quat(body->getTransform()) : quat_identity;
}

} // namespace

vec3 Joint::get_body_position0() const {
    return jointBodyPosition(body0, rigid0);
}

vec3 Joint::get_body_position1() const {
    return jointBodyPosition(body1, rigid1);
}

quat Joint::get_body_rotation0() const {
    return jointBodyRotation(body0, rigid0);
}

quat Joint::get_body_rotation1() const {
    return jointBodyRotation(body1, rigid1);
}

float Joint::get_body_mass0() const {
    // Zero stands for an end without a rigid body, so callers must test it before dividing by the
    // mass.
    return rigid0 != nullptr ? rigid0->getMass() : 0.0f;
}

float Joint::get_body_mass1() const {
    return rigid1 != nullptr ? rigid1->getMass() : 0.0f;
}

vec3 Joint::get_body_velocity0() const {
    return rigid0 != nullptr ? rigid0->getVelocity(arm0) : vec3(0.0f);
}

vec3 Joint::get_body_velocity1() const {
    return rigid1 != nullptr ? rigid1->getVelocity(arm1) : vec3(0.0f);
}

vec3 Joint::get_body_angular_velocity0() const {
    return rigid0 != nullptr ? rigid0->getAngularVelocity() : vec3(0.0f);
}

vec3 Joint::get_body_angular_velocity1() const {
    return rigid1 != nullptr ? rigid1->getAngularVelocity() : vec3(0.0f);
}

// With a centre of mass at (1, 0, 0) and a world anchor at (1, 2, 0), the arm is (0, 2, 0). An end
// without a rigid body keeps its old arm, which the velocity getters then do not read.
void Joint::update_anchors() {
    world_anchor0 = get_body_transform0() * anchor0;
    world_anchor1 = get_body_transform1() * anchor1;
    if (rigid0 != nullptr)
        arm0 = world_anchor0 - rigid0->getWorldCenterOfMass();
    if (rigid1 != nullptr)
        arm1 = world_anchor1 - rigid1->getWorldCenterOfMass();
}

void Joint::render_anchors(const vec4 &color, float size, const vec4 &link) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    // The points are computed from the current transforms instead of the stored world anchors, so
    // drawing does not depend on an earlier update_anchors.
    vec3 p0 = get_body_transform0() * anchor0;
    vec3 p1 = get_body_transform1() * anchor1;
    float point_size = visualizer->getScale(p0) * size;
    visualizer->renderPoint3D(p0, point_size, color);
    visualizer->renderPoint3D(p1, point_size, color);
    visualizer->renderLine3D(get_body_position0(), p0, color);
    visualizer->renderLine3D(get_body_position1(), p1, color);
    // The link between the anchors shows how far they have separated; a broken joint no longer
    // holds them together, so it is left out.
    if (!broken)
        visualizer->renderLine3D(p0, p1, link);
}
