/*
 * Moves a first-person camera from input and keeps its state in step with the scene node.
 * position, direction, phi and theta are the working copy: updateControls turns and moves them,
 * flushTransform writes them to the node, and transform_changed reads them back when the node is
 * moved by other means. In a frame, impulse turns the view and yields the wanted velocity, then
 * step runs once per sub-step to accelerate, move and collide. Cloning, the element and the state
 * share one array of float settings, filled by get_settings and applied by set_settings.
 */
#include "players/PlayerSpectator.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Intersection.h"
#include "math/MathConstants.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "players/PlayerAngles.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, PlayerSpectator> spectator_creator(Node::PLAYER_SPECTATOR);

// Short steps keep the discrete collision query close to the path: at speed 4 a sub-step moves
// about 0.067, well inside the default radius of 0.5.
constexpr float SUB_STEP = 1.0f / 60.0f;
// One update covers at most a second.
constexpr int MAX_SUB_STEPS = 60;
constexpr int MAX_PASSES = 4;

// The float settings of the element and the state, in their order after "collision" and the
// collision mask (get_settings, set_settings).
const char *const SETTING_NAMES[] = {"collision_radius", "min_velocity",    "max_velocity",
                                     "min_theta_angle",  "max_theta_angle", "acceleration",
                                     "damping",          "turning"};

} // namespace

// Both bounds start from the radius set here, and the pitch setters bring the 90 degrees down to
// their own limit of 89.9.
PlayerSpectator::PlayerSpectator() : Player(PLAYER_SPECTATOR), shape(new ShapeSphere()) {
    setCollisionRadius(0.5f);
    setMinThetaAngle(-90.0f);
    setMaxThetaAngle(90.0f);
    shape->setPosition(position);
}

PlayerSpectator::~PlayerSpectator() {
    delete shape;
}

void PlayerSpectator::setCollisionRadius(float radius) {
    shape->setRadius(radius);
    // The radius is read back from the shape, so the bounds follow the value the shape kept.
    // update_spatial comes last because it has to see the new bounds.
    bound_sphere = BoundSphere(vec3_zero, shape->getRadius());
    bound_box = BoundBox(bound_sphere);
    update_spatial();
}

float PlayerSpectator::clamp_theta(float angle) const {
    // The lower limit is tested first, which decides the result when the limits are crossed: with
    // min 10 and max -10, an angle of 0 gives 10 and an angle of 20 gives -10.
    return angle < min_theta_angle ? min_theta_angle
                                   : (angle > max_theta_angle ? max_theta_angle : angle);
}

/* Angles.
 */

void PlayerSpectator::look(const vec3 &value) {
    playerLook(getUp(), value, min_theta_angle, max_theta_angle, direction, phi, theta);
}

void PlayerSpectator::setPhiAngle(float angle) {
    if (playerTurnYaw(getUp(), angle, direction, phi))
        flushTransform();
}

void PlayerSpectator::setThetaAngle(float angle) {
    if (playerTurnPitch(getUp(), angle, min_theta_angle, max_theta_angle, direction, theta))
        flushTransform();
}

void PlayerSpectator::setViewDirection(const vec3 &value) {
    if (!playerFinite(value))
        return;
    look(playerNormalize(value));
    flushTransform();
}

/* Transform.
 */

// setTo (position, position + direction, up), with the basis taken at the origin: far from
// it, position + direction would round back to position and leave no view direction.
void PlayerSpectator::flushTransform() {
    mat4 transform = setTo(vec3_zero, direction, getUp());
    transform.setColumn3(3, position);
    // While the flag is set, transform_changed skips read_transform, so the angles are not derived
    // again from a rounded matrix.
    flushing = 1;
    setWorldTransform(transform);
    flushing = 0;
}

void PlayerSpectator::read_transform() {
    const mat4 &world = getWorldTransform();
    position = world.getColumn3(3);
    // The column may carry the node's scale, hence the normalizing before the angles are taken.
    look(playerNormalize(-world.getColumn3(2)));
}

void PlayerSpectator::transform_changed() {
    if (!flushing)
        read_transform();
    Player::transform_changed();
}

/* Motion.
 */

// Turns by the controls and gives the impulse of the moving states.
vec3 PlayerSpectator::impulse(Controls *controls, float ifps) {
    const vec3 &up = getUp();
    vec3 t, b;
    playerBasis(up, t, b);
    // Mouse deltas are added as whole degrees for the frame, while the turn states are a rate and
    // need the frame time: turning 90 over 0.02 s gives 1.8 degrees.
    phi += controls->getMouseDX();
    theta += controls->getMouseDY();
    float turn = turning * ifps;
    if (controls->getState(Controls::CONTROLS_STATE_TURN_UP))
        theta -= turn;
    if (controls->getState(Controls::CONTROLS_STATE_TURN_DOWN))
        theta += turn;
    if (controls->getState(Controls::CONTROLS_STATE_TURN_LEFT))
        phi -= turn;
    if (controls->getState(Controls::CONTROLS_STATE_TURN_RIGHT))
        phi += turn;
    // Clamping before the direction is built keeps the view off the up axis, where the cross
    // product below would have no length to normalize.
    theta = clamp_theta(theta);
    direction = (quat(up, -phi) * quat(t, -theta)) * b;
    // x points to the left and y to the camera's up: for up (0, 0, 1) and a view along (1, 0, 0),
    // x is (0, 1, 0) and y is (0, 0, 1).
    vec3 x = normalize(cross(up, direction));
    vec3 y = normalize(cross(direction, x));
    vec3 ret;
    if (controls->getState(Controls::CONTROLS_STATE_FORWARD))
        ret += direction;
    if (controls->getState(Controls::CONTROLS_STATE_BACKWARD))
        ret -= direction;
    if (controls->getState(Controls::CONTROLS_STATE_MOVE_LEFT))
        ret += x;
    if (controls->getState(Controls::CONTROLS_STATE_MOVE_RIGHT))
        ret -= x;
    if (controls->getState(Controls::CONTROLS_STATE_CROUCH))
        ret -= y;
    if (controls->getState(Controls::CONTROLS_STATE_JUMP))
        ret += y;
    int run = controls->getState(Controls::CONTROLS_STATE_RUN);
    // Normalizing the sum makes a diagonal no faster than a single direction.
    return playerNormalize(ret) * (run ? max_velocity : min_velocity);
}

void PlayerSpectator::updateControls(float ifps) {
    float time = std::isfinite(ifps) && ifps > 0.0f ? (ifps < 1.0f ? ifps : 1.0f) : 0.0f;
    Controls *controls = active_controls();
    // Without active controls the push is zero, so the view stays and the remaining velocity
    // decays.
    vec3 push = controls ? impulse(controls, time) : vec3_zero;
    int steps = 0;
    float remaining = time;
    // The body runs at least once, so a frame time of 0 still resolves collisions and refreshes
    // the contacts. A frame of 0.04 s takes two full steps and one of about 0.0067 s; the 1e-6
    // test drops rounding leftovers.
    do {
        float sub_step = remaining < SUB_STEP ? remaining : SUB_STEP;
        step(push, sub_step);
        remaining -= sub_step;
    } while (remaining > 1e-6f && ++steps < MAX_SUB_STEPS);
}

void PlayerSpectator::step(const vec3 &push, float sub_step) {
    vec3 velocity = getVelocity();
    float target_speed = length(push);
    float old_speed = length(velocity);
    // The gain scales with the wanted speed: at speed 2 and acceleration 4, a full sub-step adds
    // about 0.133, so a start from rest takes about a quarter of a second.
    velocity += push * (acceleration * sub_step);
    if (target_speed < 1e-6f || length(velocity) > target_speed)
        velocity *= std::exp(-damping * sub_step);
    float new_speed = length(velocity);
    // The cap applies just when this step gained speed. Speed left over from running, say 4
    // against a target of 2, fades through the damping instead of dropping at once.
    if (new_speed > old_speed && new_speed > target_speed)
        velocity *= target_speed / new_speed;
    // Ends the exponential decay, which would otherwise leave a tiny drift for a long time.
    if (new_speed < 1e-6f)
        velocity = vec3_zero;
    position += velocity * sub_step;
    contacts.clear();
    if (collision)
        collide(velocity);
    // Needed even after collide, whose last response may have moved position away from the shape,
    // and when collision is off.
    shape->setPosition(position);
    setVelocity(velocity);
}

void PlayerSpectator::collide(vec3 &velocity) {
    // Leaving one obstacle can push the sphere into another, as in a corner, so the query is
    // repeated from the new place. Overlap left after the last pass waits for the next sub-step.
    for (int pass = 0; pass < MAX_PASSES; pass++) {
        shape->setPosition(position);
        if (!find_contacts(contacts))
            return;
        respond(contacts, position, velocity);
    }
}

int PlayerSpectator::find_contacts(Vector<ShapeContact> &found) {
    return shape->getCollision(found, 0.0f);
}

void PlayerSpectator::respond(const Vector<ShapeContact> &found, vec3 &at, vec3 &velocity) {
    // Sharing the depth keeps duplicate contacts from pushing too far: two with the same normal
    // and depth 0.1 move the sphere 0.05 each. The velocity needs no share, since the second finds
    // no part left along that normal.
    float share = 1.0f / float(found.size());
    for (const ShapeContact &contact : found) {
        at += contact.normal * (contact.depth * share);
        velocity -= contact.normal * dot(velocity, contact.normal);
    }
}

/* Copies, element and state.
 */

void PlayerSpectator::get_settings(float *settings) const {
    // This order must match SETTING_NAMES and the indices in set_settings; it is also the order in
    // the saved state, so changing it would misread existing ones.
    const float values[NUM_SETTINGS] = {getCollisionRadius(), min_velocity,    max_velocity,
                                        min_theta_angle,      max_theta_angle, acceleration,
                                        damping,              turning};
    std::copy(values, values + NUM_SETTINGS, settings);
}

void PlayerSpectator::set_settings(const float *settings) {
    // Going through the setters applies their limits to values from files and streams too.
    setCollisionRadius(settings[0]);
    setMinVelocity(settings[1]);
    setMaxVelocity(settings[2]);
    setMinThetaAngle(settings[3]);
    setMaxThetaAngle(settings[4]);
    setAcceleration(settings[5]);
    setDamping(settings[6]);
    setTurning(settings[7]);
}

Node *PlayerSpectator::clone() const {
    // The constructor gives the copy a shape of its own, so just its mask and radius are carried
    // over; each player deletes its own shape.
    PlayerSpectator *player = new PlayerSpectator();
    player->setCollision(collision);
    player->setCollisionMask(getCollisionMask());
    float settings[NUM_SETTINGS];
    get_settings(settings);
    player->set_settings(settings);
    copy_player(player);
    return player;
}

int PlayerSpectator::loadWorld(const Xml *xml) {
    float settings[NUM_SETTINGS];
    // Starting from the current values lets an absent child keep its setting. Nothing is applied
    // until all have passed the finite check, so a bad number leaves the player as it was.
    get_settings(settings);
    for (int i = 0; i < NUM_SETTINGS; i++) {
        if (!xml->isChild(SETTING_NAMES[i]))
            continue;
        settings[i] = xml->getChild(SETTING_NAMES[i])->getFloatData();
        if (!std::isfinite(settings[i])) {
            Log::error("PlayerSpectator::loadWorld(): bad %s\n", SETTING_NAMES[i]);
            return 0;
        }
    }
    if (xml->isChild("collision"))
        collision = xml->getChild("collision")->getBoolData();
    if (xml->isChild("collision_mask"))
        setCollisionMask(xml->getChild("collision_mask")->getIntData());
    set_settings(settings);
    return Player::loadWorld(xml);
}

int PlayerSpectator::saveWorld(Xml *xml) const {
    xml->addChild("collision")->setBoolData(collision != 0);
    xml->addChild("collision_mask")->setIntData(getCollisionMask());
    float settings[NUM_SETTINGS];
    get_settings(settings);
    for (int i = 0; i < NUM_SETTINGS; i++)
        xml->addChild(SETTING_NAMES[i])->setFloatData(settings[i]);
    return Player::saveWorld(xml);
}

int PlayerSpectator::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(collision != 0);
    out.i32(getCollisionMask());
    float settings[NUM_SETTINGS];
    get_settings(settings);
    for (float value : settings)
        out.f32(value);
    // The player's record follows the settings, and restoreState reads in the same order.
    return out.ok && Player::saveState(stream);
}

// The settings apply once the player's record is back; the position and the angles follow
// from the restored transform, read again under the restored pitch limits.
int PlayerSpectator::restoreState(Stream &stream) {
    StateReader in(stream);
    int read_collision = 0, mask = 0;
    float values[NUM_SETTINGS] = {};
    in.byte(read_collision);
    in.i32(mask);
    for (float &value : values)
        in.f32(value);
    // One check covers all the reads above, before any member changes.
    if (!in.ok) {
        Log::error("PlayerSpectator::restoreState(): unexpected end of stream\n");
        return 0;
    }
    for (float value : values) {
        if (!std::isfinite(value)) {
            Log::error("PlayerSpectator::restoreState(): bad spectator state\n");
            return 0;
        }
    }
    if (!Player::restoreState(stream))
        return 0;
    collision = read_collision;
    setCollisionMask(mask);
    set_settings(values);
    read_transform();
    return 1;
}
