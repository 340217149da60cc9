/*
 * Moves an upright capsule character from the player's controls, through a rigid body when
 * physical is set and otherwise through a dummy body with its own collision steps. In each update,
 * updateControls turns controls into action states, angles and a wished impulse, then hands over
 * to update_physical or update_kinematic, which settle the velocity, the ground and ceiling flags
 * and the position. The position is the feet; the object's transform (the capsule's centre) and
 * the view (the eye) are derived from it together with direction, phi and theta. One capsule shape
 * serves both modes and moves between the bodies. The ground flag left by one update decides
 * whether a jump may begin in the next.
 */
#include "players/PlayerActor.h"

#include "corelib/Buffer.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Intersection.h"
#include "math/MathLib.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/ShapeCapsule.h"
#include "platform/EngineGlobals.h"
#include "players/Controls.h"
#include "players/PlayerAngles.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, PlayerActor> actor_creator(Node::PLAYER_ACTOR);

// The longest kinematic step, in seconds. With the count below, one update covers at most one
// second of scaled time; what a longer frame leaves over is dropped.
constexpr float ACTOR_SUB_STEP = 1.0f / 60.0f;
constexpr int ACTOR_SUB_STEPS = 60;
// Contacts are searched again up to this many times in a sub-step, because pushing the capsule out
// of one surface can press it into another.
constexpr int ACTOR_PASSES = 4;
constexpr float ACTOR_EPSILON = 1e-6f;
// Twice the acceleration of gravity that the jump height is reached against.
constexpr float ACTOR_JUMP_GRAVITY = 19.6f;

// Mouse deltas are added into phi and theta, so a single NaN or infinity would stay in the angles
// from then on.
float actorFiniteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// The part of a vector across up0 (along the heading and the left).
vec3 actorAcross(const vec3 &v, const vec3 &up0) {
    // Needs up0 of unit length. With up0 = (0, 0, 1), v = (3, 0, 5) gives (3, 0, 0).
    return v - up0 * dot(v, up0);
}

// A free identifier of a family, for an object set aside while a state takes its own.
template <class Family>
int actorSpareID() {
    int id = 0x7fffffff;
    // Counts down from the largest int to the first identifier not in use. The result is not
    // reserved, so it has to be given to an object before the next call for the same family, or
    // that call returns the same number.
    while (Family::isInstanceID(id))
        id--;
    return id;
}

// The heading frame (forward, left, up') of a yaw about up.
struct ActorHeading {
    ActorHeading(const vec3 &up, float phi) {
        vec3 t, b;
        playerBasis(up, t, b);
        // The yaw is negated to agree with the controls: turning right adds to phi and turning
        // left subtracts from it.
        forward = playerNormalize(quat(up, -phi) * b);
        left = playerNormalize(cross(up, forward));
        // Taken from the two other axes, so the three stay mutually perpendicular. Velocities can
        // then be split along them and put together again without loss.
        up0 = playerNormalize(cross(forward, left));
    }
    vec3 forward, left, up0;
};

// The element keys after "collision_height", in the order of the settings.
const char *const ACTOR_SETTINGS[] = {"min_friction",    "max_friction",    "min_velocity",
                                      "max_velocity",    "min_theta_angle", "max_theta_angle",
                                      "acceleration",    "damping",         "turning",
                                      "jumping"};

} // namespace

// The defaults make a capsule 1.6 tall (1.0 between the cap centres plus two radii of 0.3) with
// the eye 1.3 above the feet. The sizes are set before setPhysical and eye_modelview, which both
// compute from them.
PlayerActor::PlayerActor()
    : Player(PLAYER_ACTOR), object(new ObjectDummy()), body_rigid(new BodyRigid()),
      body_dummy(new BodyDummy()), shape(new ShapeCapsule(1.0f, 1.0f)) {
    body_rigid->setFreezable(0);
    shape->setMass(60.0f);
    shape->setRadius(0.3f);
    shape->setHeight(1.0f);
    update_bounds();
    setMinThetaAngle(-90.0f);
    setMaxThetaAngle(90.0f);
    setPhysical(1);
    setModelview(eye_modelview());
}

// The object would delete the body it holds: both are taken off it first.
PlayerActor::~PlayerActor() {
    body_rigid->setObject(nullptr);
    body_dummy->setObject(nullptr);
    delete object;
    // The shape is not deleted here by itself: it goes with the body it is attached to.
    delete body_rigid;
    delete body_dummy;
}

/* Bodies and sizes.
 */

Body *PlayerActor::getBody() const {
    return physical ? static_cast<Body *>(body_rigid) : static_cast<Body *>(body_dummy);
}

// Also run when the value does not change, as in the constructor: it is what first attaches the
// object and the shape to a body.
void PlayerActor::setPhysical(int value) {
    physical = value;
    body_rigid->setEnabled(physical != 0);
    body_dummy->setEnabled(physical == 0);
    Body *active = getBody();
    // Detach, then attach: the object and the shape must both end on the same active body, and the
    // one left behind must hold neither.
    object->setBody(nullptr, 1);
    object->setBody(active, 1);
    shape->setBody(nullptr);
    shape->setBody(active);
    // The newly attached body takes its place from the feet position, so switching modes does not
    // move the actor.
    object->setWorldTransform(body_transform());
    // With no angular velocity allowed, contacts cannot tip the capsule over; the heading comes
    // from phi and not from the simulation.
    body_rigid->setMaxAngularVelocity(0.0f);
    shape->setRestitution(0.0f);
}

void PlayerActor::setPhysicalMass(float mass) {
    shape->setMass(mass);
}

float PlayerActor::getPhysicalMass() const {
    return shape->getMass();
}

// Kept on the rigid body even while the dummy is active, so the mask survives a switch of mode.
// The intersection and collision masks survive one too, being on the shared shape.
void PlayerActor::setPhysicalMask(int mask) {
    body_rigid->setPhysicalMask(mask);
}

int PlayerActor::getPhysicalMask() const {
    return body_rigid->getPhysicalMask();
}

void PlayerActor::setIntersectionMask(int mask) {
    shape->setIntersectionMask(mask);
}

int PlayerActor::getIntersectionMask() const {
    return shape->getIntersectionMask();
}

void PlayerActor::setCollisionMask(int mask) {
    shape->setCollisionMask(mask);
}

int PlayerActor::getCollisionMask() const {
    return shape->getCollisionMask();
}

float PlayerActor::getCollisionRadius() const {
    return shape->getRadius();
}

float PlayerActor::getCollisionHeight() const {
    return shape->getHeight();
}

// Half the distance between the cap centres, caps not included. The feet are therefore
// half_height() plus the radius below the capsule's centre: 0.5 + 0.3 = 0.8 with the default
// sizes.
float PlayerActor::half_height() const {
    return shape->getHeight() * 0.5f;
}

// Resizing a capsule about its centre would move its feet, so the setters below raise the centre
// by the matching amount. The translation stands on the left, which makes it a shift in world
// space.
void PlayerActor::lift_body(float distance) {
    Body *active = getBody();
    active->setPreserveTransform(translate(getUp() * distance) * active->getTransform());
    // The object follows at once: the physical update reads the feet back from it.
    object->flushBodyTransform();
}

void PlayerActor::setCollisionRadius(float radius) {
    float old = shape->getRadius();
    // Values that are not finite and changes too small to matter leave the shape and the body
    // alone.
    if (std::isfinite(radius) && std::fabs(radius - old) >= ACTOR_EPSILON) {
        shape->setRadius(radius);
        // The centre rises by the whole change of radius: 0.3 to 0.5 lifts it by 0.2. The radius
        // is read back from the shape, so the lift matches what the shape really took.
        lift_body(shape->getRadius() - old);
        setModelview(eye_modelview());
    }
    update_bounds();
}

void PlayerActor::setCollisionHeight(float height) {
    float old = shape->getHeight();
    if (std::isfinite(height) && std::fabs(height - old) >= ACTOR_EPSILON) {
        shape->setHeight(height);
        // Half the change, since the capsule grows at both ends: 1.0 to 1.4 lifts the centre by
        // 0.2, from 0.8 to 1.0 above the feet.
        lift_body((shape->getHeight() - old) * 0.5f);
        setModelview(eye_modelview());
    }
    update_bounds();
}

void PlayerActor::update_bounds() {
    // The bounds are local to the node, whose origin is at the feet and not at the centre. With
    // the default sizes reach is 0.8, so the box runs from 0 to 1.6 in height and the sphere is
    // centred at 0.8.
    float r = shape->getRadius();
    float reach = half_height() + r;
    bound_box = BoundBox(vec3(-r, -r, 0.0f), vec3(r, r, 2.0f * reach));
    bound_sphere = BoundSphere(vec3(0.0f, 0.0f, reach), reach);
    update_spatial();
}

/* Angles and frames.
 */

float PlayerActor::clamp_theta(float angle) const {
    return angle < min_theta_angle ? min_theta_angle
                                   : (angle > max_theta_angle ? max_theta_angle : angle);
}

void PlayerActor::setPhiAngle(float angle) {
    if (playerTurnYaw(getUp(), angle, direction, phi))
        flushTransform();
}

void PlayerActor::setThetaAngle(float angle) {
    if (playerTurnPitch(getUp(), angle, min_theta_angle, max_theta_angle, direction, theta))
        flushTransform();
}

void PlayerActor::setViewDirection(const vec3 &value) {
    // A direction that is not finite is ignored and the old view stays.
    if (!playerFinite(value))
        return;
    playerLook(getUp(), playerNormalize(value), min_theta_angle, max_theta_angle, direction, phi,
               theta);
    flushTransform();
}

// setTo at the origin, then the point: far from the origin, point + heading would round back to
// point and leave no heading.
mat4 PlayerActor::frame_at(const vec3 &point) const {
    const vec3 &up = getUp();
    vec3 heading = actorAcross(direction, up);
    // Looking straight up or down leaves nothing across up, and the default pitch limits allow
    // that. The yaw then supplies the heading, so the frame does not collapse.
    if (dot(heading, heading) < 1e-12f)
        heading = actorAcross(playerDirection(up, phi, 0.0f), up);
    // The two rotations rename the axes of setTo so that x is the heading and z is up.
    // transform_changed reads the heading back from column 0, and update_bounds counts height
    // along z, so both depend on this order.
    mat4 frame = setTo(vec3_zero, heading, up) * rotateX(-90.0f) * rotateZ(90.0f);
    frame.setColumn3(3, point);
    return frame;
}

mat4 PlayerActor::body_transform() const {
    return frame_at(position + getUp() * (half_height() + shape->getRadius()));
}

mat4 PlayerActor::eye_modelview() const {
    // The eye sits at the centre of the upper cap: half_height() + radius up to the capsule's
    // centre and another half_height() above it. The view follows direction with its pitch, while
    // the body's frame uses the heading alone.
    vec3 eye = position + getUp() * (shape->getHeight() + shape->getRadius());
    return lookAt(vec3_zero, direction, getUp()) * translate(-eye);
}

void PlayerActor::flushTransform() {
    // Marks the transform as coming from position and direction, so transform_changed refreshes
    // the view without reading those fields back from the matrix.
    flushing = 1;
    setWorldTransform(frame_at(position));
    flushing = 0;
}

// A transform set from outside gives the feet and the heading (the node's x axis); the pitch
// is kept, so flushTransform writes the same frame back.
void PlayerActor::transform_changed() {
    if (!flushing) {
        const mat4 &world = getWorldTransform();
        vec3 at = world.getColumn3(3);
        // A point that is not finite is ignored and the feet stay where they were.
        if (playerFinite(at))
            position = at;
        vec3 heading = world.getColumn3(0);
        vec3 side = cross(getUp(), heading);
        // A heading along up has no yaw; the cross product is then close to zero and the old phi
        // is kept.
        if (playerFinite(heading) && dot(side, side) > 1e-12f)
            phi = playerYaw(getUp(), heading);
        theta = clamp_theta(theta);
        direction = playerDirection(getUp(), phi, theta);
        object->setWorldTransform(body_transform());
    }
    // The old view is stored at the first change in a frame only. Later changes in the same frame
    // would otherwise overwrite the previous frame's view with one from this frame.
    if (eye_frame != engine_globals.frame) {
        eye_frame = engine_globals.frame;
        setOldModelview(getModelview());
    }
    setModelview(eye_modelview());
}

void PlayerActor::update_enabled() {
    if (object != nullptr)
        object->setEnabled(isEnabled());
    Node::update_enabled();
}

/* Actions.
 */

int PlayerActor::update_state(int &state, float &time, int pressed, int can_begin, int can_end,
                              float ifps) {
    // A held action goes from disabled to begin for one update, then enabled, and a release gives
    // end for one update. With ifps 0.1, three pressed updates give begin at 0, enabled at 0.1 and
    // enabled at 0.2; the release gives end with the time still 0.2. A press that arrives during
    // end first passes through disabled and begins one update later.
    if (pressed) {
        if (state == STATE_DISABLED && can_begin) {
            state = STATE_BEGIN;
            time = 0.0f;
            return STATE_BEGIN;
        }
        if (state == STATE_BEGIN) {
            state = STATE_ENABLED;
            time += ifps;
            return STATE_ENABLED;
        }
    } else if ((state == STATE_BEGIN || state == STATE_ENABLED) && can_end) {
        state = STATE_END;
        return STATE_END;
    }
    if (state == STATE_ENABLED) {
        time += ifps;
        return STATE_ENABLED;
    }
    if (state == STATE_END)
        state = STATE_DISABLED;
    return STATE_DISABLED;
}

void PlayerActor::update_states(int controlled, float ifps) {
    Controls *controls = controlled ? getControls() : nullptr;
    if (controls == nullptr) {
        // Without controls each action counts as released, and a jump still in progress ends only
        // once the actor is on the ground.
        for (int i = 0; i < NUM_STATES; i++)
            update_state(states[i], state_times[i], 0, 1, i == STATE_JUMP ? ground : 1, ifps);
        return;
    }
    int pressed[NUM_STATES];
    for (int i = 0; i < NUM_STATES; i++)
        pressed[i] = controls->getState(i) != 0;
    // Steps over pairs of opposite actions, so it relies on each pair being adjacent in the
    // enumeration from STATE_FORWARD to STATE_TURN_RIGHT. Opposites pressed together cancel and
    // both count as released.
    for (int i = STATE_FORWARD; i <= STATE_TURN_RIGHT; i += 2) {
        if (pressed[i] && pressed[i + 1])
            pressed[i] = pressed[i + 1] = 0;
    }
    // Here the ground is a condition for beginning a jump, not for ending one. The flag is the one
    // from the previous update, as this runs before the motion.
    for (int i = 0; i < NUM_STATES; i++)
        update_state(states[i], state_times[i], pressed[i], i == STATE_JUMP ? ground : 1, 1, ifps);
}

int PlayerActor::getState(int action) const {
    return action >= 0 && action < NUM_STATES ? states[action] : 0;
}

float PlayerActor::getStateTime(int action) const {
    return action >= 0 && action < NUM_STATES ? state_times[action] : 0.0f;
}

/* Motion.
 */

void PlayerActor::updateControls(float ifps) {
    // A negative, infinite or NaN frame time counts as no time at all.
    float time = std::isfinite(ifps) && ifps > 0.0f ? ifps : 0.0f;
    const vec3 &up = getUp();
    ActorHeading heading(up, phi);
    vec3 impulse;
    Controls *controls = active_controls();
    if (controls != nullptr) {
        update_states(1, time);
        // The speeds are measured along the old heading, before the mouse and the turn keys change
        // phi, so that they can be laid along the new heading further down.
        vec3 velocity = physical ? body_rigid->getLinearVelocity() : getVelocity();
        float vf = dot(velocity, heading.forward);
        float vl = dot(velocity, heading.left);
        float vu = dot(velocity, heading.up0);
        phi += actorFiniteOrZero(controls->getMouseDX());
        theta += actorFiniteOrZero(controls->getMouseDY());
        float turn = turning * time;
        if (states[STATE_TURN_UP])
            theta -= turn;
        if (states[STATE_TURN_DOWN])
            theta += turn;
        if (states[STATE_TURN_LEFT])
            phi -= turn;
        if (states[STATE_TURN_RIGHT])
            phi += turn;
        // Clamped before the direction is computed, so that theta and direction agree.
        theta = clamp_theta(theta);
        heading = ActorHeading(up, phi);
        direction = playerDirection(up, phi, theta);
        if (states[STATE_FORWARD])
            impulse += heading.forward;
        if (states[STATE_BACKWARD])
            impulse -= heading.forward;
        if (states[STATE_MOVE_LEFT])
            impulse += heading.left;
        if (states[STATE_MOVE_RIGHT])
            impulse -= heading.left;
        // Normalized so that a diagonal is no faster than a straight walk: forward plus left has
        // length 1.41 and is brought to the walking or running speed. That length later serves as
        // the target speed.
        if (dot(impulse, impulse) > 0.0f)
            impulse = normalize(impulse) * (states[STATE_RUN] ? max_velocity : min_velocity);
        // On the ground the motion turns with the actor: 4 forward before a quarter turn is 4
        // along the new forward after it. In the air the velocity keeps its direction in the
        // world.
        if (ground)
            velocity = heading.forward * vf + heading.left * vl + heading.up0 * vu;
        // The frame's acceleration carries the jump speed; a frame too short to carry it (a
        // paused game) adds the speed at once.
        if (states[STATE_JUMP] == STATE_BEGIN) {
            // The speed that reaches a height h is sqrt(2gh): a jumping value of 1 gives
            // sqrt(19.6), about 4.43. The begin state lasts one update, so holding the key does
            // not repeat this.
            float speed = std::sqrt(jumping * ACTOR_JUMP_GRAVITY);
            float carried = time * acceleration;
            // The motion code multiplies the impulse by acceleration and time, so the speed is
            // divided by that product first. With 0.02 s and an acceleration of 10, carried is
            // 0.2: 4.43 / 0.2 = 22.1, which becomes 4.43 again when applied.
            if (carried >= ACTOR_EPSILON)
                impulse += heading.up0 * (speed / carried);
            else
                velocity += heading.up0 * speed;
        }
        // Written to the place where the update for the current mode starts reading: the body in
        // physical mode, the player's own velocity otherwise.
        if (physical)
            body_rigid->setLinearVelocity(velocity);
        else
            setVelocity(velocity);
    } else {
        update_states(0, time);
    }
    // Only the part across up counts as wished speed, so a jump from standing still has a target
    // of zero. Without controls the impulse is zero and the actor is braked.
    float target = length(actorAcross(impulse, heading.up0));
    if (physical)
        update_physical(impulse, heading.up0, target, time);
    else
        update_kinematic(impulse, heading.up0, target, time);
}

void PlayerActor::update_kinematic(const vec3 &impulse, const vec3 &up0, float target,
                                   float ifps) {
    Physics *physics = engine_globals.physics;
    float scale = physics != nullptr ? physics->getScale() : 1.0f;
    float tolerance = physics != nullptr ? physics->getPenetrationTolerance() : 0.01f;
    float frozen = physics != nullptr ? physics->getFrozenLinearVelocity() : 0.01f;
    vec3 gravity = physics != nullptr ? physics->getGravity() : vec3(0.0f, 0.0f, -9.81f);
    // Contact friction acts only when no movement is wished; it holds a standing actor in place
    // and does not slow a walking one.
    float friction = target < ACTOR_EPSILON ? max_friction : 0.0f;
    // Cleared once per update and not per sub-step, so a touch in any sub-step counts for the
    // whole update. With collision off the flags keep their values.
    if (collision) {
        ground = 0;
        ceiling = 0;
    }
    vec3 velocity = getVelocity();
    float remaining = ifps * scale;
    if (!std::isfinite(remaining) || remaining < 0.0f)
        remaining = 0.0f;
    for (int steps = 0; remaining > ACTOR_EPSILON && steps < ACTOR_SUB_STEPS; steps++) {
        float step = std::min(remaining, ACTOR_SUB_STEP);
        remaining -= step;
        // The speed before this step's impulse, needed below to tell whether the step made the
        // actor faster.
        float old = length(actorAcross(velocity, up0));
        velocity += impulse * (acceleration * step);
        velocity += gravity * step;
        vec3 across = actorAcross(velocity, up0);
        float h = length(across);
        // Braking applies when no movement is wished or the actor is above the target speed. The
        // exponential makes the result independent of how time is divided: two half steps damp as
        // much as one whole step.
        if (target < ACTOR_EPSILON || target < h) {
            velocity -= across;
            across *= std::exp(-damping * step);
            velocity += across;
        }
        h = length(across);
        // Only a speed that has just grown is cut to the target. With a target of 4, going from
        // 3.9 to 4.3 gives 4, while slowing from 6 to 5.9 is left to the damping. Since h is above
        // target here, it cannot be zero in the division.
        if (old < h && h > target) {
            velocity -= across;
            across *= target / h;
            velocity += across;
            h = target;
        }
        int stopped = 0;
        // Below the freezing speed the motion across up is dropped and the vertical part stays, so
        // gravity still works. collide uses the flag to keep a standing actor from creeping.
        if (frozen > h) {
            velocity -= across;
            stopped = 1;
        }
        position += velocity * step;
        if (collision)
            collide(velocity, up0, friction, tolerance, stopped);
    }
    setVelocity(velocity);
    // The object is moved once, after the last sub-step; during the steps collide places the dummy
    // body itself.
    object->setWorldTransform(body_transform());
}

void PlayerActor::collide(vec3 &velocity, const vec3 &up0, float friction, float tolerance,
                          int &stopped) {
    for (int pass = 0; pass < ACTOR_PASSES; pass++) {
        // The search uses the body's transform, so the body must follow each change of position
        // before contacts are looked for.
        body_dummy->setTransform(body_transform());
        if (!find_contacts(contacts))
            return;
        // Contacts share the correction, or several on one floor would each push the full depth.
        // Four contacts 0.05 deep with a tolerance of 0.01 push 0.01 each, 0.04 together. The
        // tolerance is left as overlap, so a resting actor keeps finding its floor.
        float share = 1.0f / float(contacts.size());
        vec3 low = shape->getEnd0(), high = shape->getEnd1();
        for (const ShapeContact &contact : contacts) {
            const vec3 &normal = contact.normal;
            float push = std::max(contact.depth - tolerance, 0.0f) * share;
            // A body that has stopped is only lifted, and only out of a shallow touch.
            if (stopped && contact.depth < 2.0f * tolerance) {
                // Only the vertical part of the push is used; the sideways part would move a
                // standing actor down a slope bit by bit.
                position += up0 * (push * dot(up0, normal));
            } else {
                // One deep contact ends the standing treatment for the remaining contacts of this
                // sub-step as well.
                stopped = 0;
                position += normal * push;
            }
            // Negative when moving into the surface. It is kept after the velocity has been
            // flattened onto the contact plane, because the friction below is in proportion to it.
            float vn = dot(velocity, normal);
            velocity -= normal * vn;
            if (friction > ACTOR_EPSILON) {
                vec3 t1, t2;
                playerBasis(normal, t1, t2);
                float s1 = dot(velocity, t1), s2 = dot(velocity, t2);
                if (std::fabs(s1) > ACTOR_EPSILON || std::fabs(s2) > ACTOR_EPSILON) {
                    // The sliding speed lost is friction times the speed into the surface, and at
                    // most all of it, so friction stops a slide but does not reverse it. With vn =
                    // -2 and friction 0.5, a slide of 4 gives k = 0.25 and leaves 3; a slide of
                    // 0.5 would give k = 2, which is clamped to 1 and leaves 0.
                    float k = std::clamp(std::max(-vn, 0.0f) * friction /
                                             std::sqrt(s1 * s1 + s2 * s2),
                                         -1.0f, 1.0f);
                    velocity -= (t1 * s1 + t2 * s2) * k;
                }
            }
            touch(contact.point, normal, low, high);
        }
    }
}

int PlayerActor::find_contacts(Vector<ShapeContact> &found) {
    return shape->getCollision(found, 0.0f);
}

// Ground: a contact below the lower cap's centre whose normal leans up; ceiling: one above the
// upper cap's centre whose normal leans down.
void PlayerActor::touch(const vec3 &point, const vec3 &normal, const vec3 &low,
                        const vec3 &high) {
    const vec3 &up = getUp();
    // The cosine of the angle between the normal and up. A limit of 0.5 counts surfaces tilted by
    // less than 60 degrees as ground. The flags are only set here, so the callers clear them
    // first.
    float lean = dot(up, normal);
    if (lean > 0.5f && dot(point - low, up) < 0.0f)
        ground = 1;
    if (lean < -0.5f && dot(point - high, up) > 0.0f)
        ceiling = 1;
}

void PlayerActor::update_physical(const vec3 &impulse, const vec3 &up0, float target,
                                  float ifps) {
    setVelocity(body_rigid->getLinearVelocity());
    float old = length(actorAcross(getVelocity(), up0));
    // Multiplied by the mass because an impulse changes velocity by its size over the mass; the
    // actor thus accelerates alike at any mass.
    body_rigid->addImpulse(vec3_zero, impulse * (ifps * acceleration * shape->getMass()));
    vec3 velocity = body_rigid->getLinearVelocity();
    vec3 across = actorAcross(velocity, up0);
    float h = length(across);
    velocity -= across;
    // The vertical part was taken out above, so damping does not slow falls or jumps.
    if (target < ACTOR_EPSILON || target < h)
        across *= std::exp(-damping * ifps);
    h = length(across);
    // As in the kinematic update, the cap applies only to speed gained in this call, so a faster
    // actor is slowed by damping and not cut at once.
    if (old < h && target < h) {
        across *= target / h;
        h = target;
    }
    if (h < ACTOR_EPSILON)
        across = vec3_zero;
    velocity += across;
    body_rigid->setLinearVelocity(velocity);
    setVelocity(body_rigid->getLinearVelocity());
    // Friction is left to the physics here: high to hold a standing actor, low to let a moving one
    // glide over its contacts.
    shape->setFriction(target < ACTOR_EPSILON ? max_friction : min_friction);
    ground = 0;
    ceiling = 0;
    vec3 low = shape->getEnd0(), high = shape->getEnd1();
    for (int i = 0; i < body_rigid->getNumContacts(); i++) {
        // The normal points towards the contact's first body.
        vec3 normal = body_rigid->getContactNormal(i);
        if (body_rigid->getContactBody0(i) != body_rigid)
            normal = -normal;
        touch(body_rigid->getContactPoint(i), normal, low, high);
    }
    vec3 center = object->getWorldTransform().getColumn3(3);
    // The reverse of body_transform: in this mode the simulation moves the body, and the feet are
    // read back from its centre. A centre at height 2.0 with the default sizes puts them at 1.2.
    position = center - getUp() * (half_height() + shape->getRadius());
}

/* Copies, element and state.
 */

void PlayerActor::get_settings(float *settings) const {
    // The order must match ACTOR_SETTINGS and the indices in set_settings. saveState writes the
    // values in this order without names, so a change here also changes the meaning of saved
    // states.
    const float values[NUM_SETTINGS] = {min_friction,    max_friction, min_velocity,
                                        max_velocity,    min_theta_angle, max_theta_angle,
                                        acceleration,    damping,      turning,
                                        jumping};
    std::copy(values, values + NUM_SETTINGS, settings);
}

void PlayerActor::set_settings(const float *settings) {
    setMinFriction(settings[0]);
    setMaxFriction(settings[1]);
    setMinVelocity(settings[2]);
    setMaxVelocity(settings[3]);
    setMinThetaAngle(settings[4]);
    setMaxThetaAngle(settings[5]);
    setAcceleration(settings[6]);
    setDamping(settings[7]);
    setTurning(settings[8]);
    setJumping(settings[9]);
}

Node *PlayerActor::clone() const {
    PlayerActor *player = new PlayerActor();
    player->setPhysical(physical);
    player->setPhysicalMass(getPhysicalMass());
    player->setPhysicalMask(getPhysicalMask());
    player->setIntersectionMask(getIntersectionMask());
    player->setCollision(collision);
    player->setCollisionMask(getCollisionMask());
    player->setCollisionRadius(getCollisionRadius());
    player->setCollisionHeight(getCollisionHeight());
    float settings[NUM_SETTINGS];
    get_settings(settings);
    player->set_settings(settings);
    // With flushing set, a transform set during the copy is not read back into the feet and
    // angles. These are copied exactly below, which also keeps the pitch that a transform does not
    // carry.
    player->flushing = 1;
    copy_player(player);
    player->flushing = 0;
    player->position = position;
    player->direction = direction;
    player->phi = phi;
    player->theta = theta;
    // Placed explicitly, because transform_changed leaves the object alone while flushing is set.
    player->object->setWorldTransform(player->body_transform());
    return player;
}

// Every key is read and checked before any applies: a bad one fails the load with the actor as
// it was.
int PlayerActor::loadWorld(const Xml *xml) {
    // Starts from the present values, so a key that is absent applies the value the actor already
    // has.
    float sizes[3] = {getPhysicalMass(), getCollisionRadius(), getCollisionHeight()};
    const char *const size_names[3] = {"physical_mass", "collision_radius", "collision_height"};
    for (int i = 0; i < 3; i++) {
        if (!xml->isChild(size_names[i]))
            continue;
        sizes[i] = xml->getChild(size_names[i])->getFloatData();
        if (!std::isfinite(sizes[i])) {
            Log::error("PlayerActor::loadWorld(): bad %s\n", size_names[i]);
            return 0;
        }
    }
    float settings[NUM_SETTINGS];
    get_settings(settings);
    for (int i = 0; i < NUM_SETTINGS; i++) {
        if (!xml->isChild(ACTOR_SETTINGS[i]))
            continue;
        settings[i] = xml->getChild(ACTOR_SETTINGS[i])->getFloatData();
        if (!std::isfinite(settings[i])) {
            Log::error("PlayerActor::loadWorld(): bad %s\n", ACTOR_SETTINGS[i]);
            return 0;
        }
    }
    if (xml->isChild("physical"))
        setPhysical(xml->getChild("physical")->getBoolData());
    setPhysicalMass(sizes[0]);
    if (xml->isChild("physical_mask"))
        setPhysicalMask(xml->getChild("physical_mask")->getIntData());
    if (xml->isChild("intersection_mask"))
        setIntersectionMask(xml->getChild("intersection_mask")->getIntData());
    if (xml->isChild("collision"))
        collision = xml->getChild("collision")->getBoolData();
    if (xml->isChild("collision_mask"))
        setCollisionMask(xml->getChild("collision_mask")->getIntData());
    setCollisionRadius(sizes[1]);
    setCollisionHeight(sizes[2]);
    set_settings(settings);
    return Player::loadWorld(xml);
}

int PlayerActor::saveWorld(Xml *xml) const {
    xml->addChild("physical")->setBoolData(physical != 0);
    xml->addChild("physical_mass")->setFloatData(getPhysicalMass());
    xml->addChild("physical_mask")->setIntData(getPhysicalMask());
    xml->addChild("intersection_mask")->setIntData(getIntersectionMask());
    xml->addChild("collision")->setBoolData(collision != 0);
    xml->addChild("collision_mask")->setIntData(getCollisionMask());
    xml->addChild("collision_radius")->setFloatData(getCollisionRadius());
    xml->addChild("collision_height")->setFloatData(getCollisionHeight());
    float settings[NUM_SETTINGS];
    get_settings(settings);
    // Uses the same table of names as loadWorld, so the two stay in step when a setting is added.
    for (int i = 0; i < NUM_SETTINGS; i++)
        xml->addChild(ACTOR_SETTINGS[i])->setFloatData(settings[i]);
    return Player::saveWorld(xml);
}

int PlayerActor::saveState(Stream &stream) const {
    // The order is the format: the object, the actor's settings, the player's record, then the
    // motion fields. restoreState reads them back in exactly this order, without names or lengths.
    if (!object->saveState(stream))
        return 0;
    StateWriter out(stream);
    out.byte(physical != 0);
    out.f32(getPhysicalMass());
    out.byte(collision != 0);
    out.i32(getPhysicalMask());
    out.i32(getIntersectionMask());
    out.i32(getCollisionMask());
    out.f32(getCollisionRadius());
    out.f32(getCollisionHeight());
    float settings[NUM_SETTINGS];
    get_settings(settings);
    for (float value : settings)
        out.f32(value);
    if (!out.ok || !Player::saveState(stream))
        return 0;
    out.v3(position);
    out.v3(direction);
    out.f32(phi);
    out.f32(theta);
    for (int state : states)
        out.i32(state);
    for (float time : state_times)
        out.f32(time);
    out.byte(ground != 0);
    out.byte(ceiling != 0);
    return out.ok;
}

void PlayerActor::keep_body(Body *active, int body_id, int shape_id, int idle_id) {
    // Undoes a failed restore. The body made from the state has to go before the identifiers are
    // given back, since it may hold the very same ones.
    Body *made = object->getBody();
    if (made != nullptr) {
        object->setBody(nullptr, 1);
        delete made;
    }
    active->setID(body_id);
    shape->setID(shape_id);
    object->setBody(active, 1);
    object->setWorldTransform(body_transform());
    Body *idle = active == body_rigid ? static_cast<Body *>(body_dummy)
                                      : static_cast<Body *>(body_rigid);
    idle->setID(idle_id);
}

/* The state's body takes the place of the actor's active one, which is set aside under spare
 * identifiers (the state names the same ones) and comes back when anything fails: the actor
 * never stands without its bodies. The player's part is restored last among what can fail, and
 * undone from a copy when the fields after it are cut or bad.
 */
int PlayerActor::restoreState(Stream &stream) {
    Body *active = getBody();
    int body_id = active->getID(), shape_id = shape->getID();
    Body *idle = physical ? static_cast<Body *>(body_dummy) : static_cast<Body *>(body_rigid);
    int idle_id = idle->getID();
    // Taken off first, so that the object can receive the state's body while the actor still owns
    // the old one.
    object->setBody(nullptr, 1);
    active->setID(actorSpareID<Body>());
    idle->setID(actorSpareID<Body>());
    shape->setID(actorSpareID<Shape>());
    if (!object->restoreState(stream)) {
        keep_body(active, body_id, shape_id, idle_id);
        return 0;
    }
    StateReader in(stream);
    // Read into locals and checked first; nothing reaches the actor's fields until the last check
    // has passed.
    int read_physical = 0, read_collision = 0;
    float mass = 0.0f;
    int masks[3] = {};
    float sizes[2] = {};
    float settings[NUM_SETTINGS] = {};
    in.byte(read_physical);
    in.f32(mass);
    in.byte(read_collision);
    for (int &mask : masks)
        in.i32(mask);
    for (float &size : sizes)
        in.f32(size);
    for (float &value : settings)
        in.f32(value);
    if (!in.ok) {
        Log::error("PlayerActor::restoreState(): unexpected end of stream\n");
        keep_body(active, body_id, shape_id, idle_id);
        return 0;
    }
    Body *made = object->getBody();
    // The body's type must agree with the physical flag and its first shape must be a capsule,
    // because the pointers are later cast to those types without another check.
    int kind = read_physical ? Body::BODY_RIGID : Body::BODY_DUMMY;
    int finite = std::isfinite(mass) && isFinite(sizes, 2) && isFinite(settings, NUM_SETTINGS);
    if (made == nullptr || made->getType() != kind || made->getNumShapes() < 1 ||
        made->getShape(0)->getType() != Shape::SHAPE_CAPSULE || !finite) {
        Log::error("PlayerActor::restoreState(): bad actor state\n");
        keep_body(active, body_id, shape_id, idle_id);
        return 0;
    }
    // Holds the player's part as it is now. Its restore may succeed and the fields after it may
    // still prove bad, and then this copy is played back.
    Buffer backup;
    Player::saveState(backup);
    // Keeps a transform set by the player's restore from changing the feet, the angles or the
    // object, which would not be undone if a later check fails.
    flushing = 1;
    int restored = Player::restoreState(stream);
    flushing = 0;
    vec3 read_position, read_direction;
    float angles[2] = {};
    int read_states[NUM_STATES] = {};
    float times[NUM_STATES] = {};
    int touches[2] = {};
    if (restored) {
        in.v3(read_position);
        in.v3(read_direction);
        for (float &angle : angles)
            in.f32(angle);
        for (int &state : read_states)
            in.i32(state);
        for (float &time : times)
            in.f32(time);
        for (int &touch_flag : touches)
            in.byte(touch_flag);
        // The direction must be of unit length, within 0.001 on its square, and must not lie along
        // up, where it has no heading. The up used here is the one the player's record has just
        // restored.
        if (!in.ok) {
            Log::error("PlayerActor::restoreState(): unexpected end of stream\n");
        } else if (!playerFinite(read_position) || !playerFinite(read_direction) ||
                   std::fabs(dot(read_direction, read_direction) - 1.0f) > 1e-3f ||
                   dot(cross(getUp(), read_direction), cross(getUp(), read_direction)) <= 1e-12f ||
                   !isFinite(angles, 2) || !isFinite(times, NUM_STATES) ||
                   std::any_of(read_states, read_states + NUM_STATES,
                               [](int state) { return state < 0 || state > STATE_END; })) {
            Log::error("PlayerActor::restoreState(): bad actor state\n");
            in.ok = false;
        }
        if (!in.ok) {
            // Writing left the buffer at its end, so it is rewound before it is read.
            backup.seekSet(0);
            flushing = 1;
            Player::restoreState(backup);
            flushing = 0;
            restored = 0;
        }
    }
    if (!restored) {
        keep_body(active, body_id, shape_id, idle_id);
        return 0;
    }
    // The old bodies go (the capsule with the active one); the state's body and capsule stay.
    body_rigid->setObject(nullptr, 0);
    body_dummy->setObject(nullptr, 0);
    delete body_rigid;
    delete body_dummy;
    // Assigned directly and not through setPhysical: the state's body is already attached to the
    // object with its own capsule.
    physical = read_physical != 0;
    if (physical) {
        body_rigid = static_cast<BodyRigid *>(made);
        body_dummy = new BodyDummy();
    } else {
        body_dummy = static_cast<BodyDummy *>(made);
        body_rigid = new BodyRigid();
        // As the constructor's: a body that froze while standing would ignore the velocity the
        // actor writes into it.
        body_rigid->setFreezable(0);
    }
    // The old capsule went with its body, so the pointer is replaced before the setters below,
    // which go through it.
    shape = static_cast<ShapeCapsule *>(made->getShape(0));
    setPhysicalMass(mass);
    collision = read_collision != 0;
    setPhysicalMask(masks[0]);
    setIntersectionMask(masks[1]);
    setCollisionMask(masks[2]);
    // The body came back in its place and the view with the player's record: the sizes only.
    shape->setRadius(sizes[0]);
    shape->setHeight(sizes[1]);
    set_settings(settings);
    position = read_position;
    direction = read_direction;
    phi = angles[0];
    theta = angles[1];
    std::copy(read_states, read_states + NUM_STATES, states);
    std::copy(times, times + NUM_STATES, state_times);
    // Restored so that the next update decides about a jump as it would have when the state was
    // saved.
    ground = touches[0];
    ceiling = touches[1];
    update_bounds();
    // The object stands where the actor is, upright: a transform of the state's own (scaled or
    // singular) would give the rigid body no orientation.
    object->setWorldTransform(body_transform());
    return 1;
}

