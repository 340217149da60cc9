#include "players/PlayerPersecutor.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Intersection.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "render/resources/StateStream.h"
#include "world/BodyBase.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, PlayerPersecutor> persecutor_creator(Node::PLAYER_PERSECUTOR);

constexpr float PERSECUTOR_RAD2DEG = 57.295776f;
constexpr float PERSECUTOR_PITCH = 89.9f;
constexpr int PERSECUTOR_PASSES = 4;
// A turn takes at most this many steps, the last one taking what remains.
constexpr int PERSECUTOR_TURN_STEPS = 256;
constexpr float PERSECUTOR_EPSILON = 1e-6f;

// The second tangent that orthoBasis gives for up: the view when the target is straight along
// up.
vec3 persecutorSide(const vec3 &up, int column) {
    mat4 basis = mat4_identity;
    orthoBasis(up, basis);
    return basis.getColumn3(column);
}

float persecutorClamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

int persecutorFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The pitch turn about the side of the view; a view along up has no side and keeps its pitch.
quat persecutorPitch(const vec3 &up, const vec3 &direction, float angle) {
    vec3 side = cross(up, direction);
    return dot(side, side) > 1e-12f ? quat(side, angle) : quat_identity;
}

// The float settings after the anchor in the element and the state, in their order.
const char *const PERSECUTOR_SETTINGS[] = {"min_distance", "max_distance", "min_theta_angle",
                                           "max_theta_angle", "turning"};

} // namespace

PlayerPersecutor::PlayerPersecutor() : Player(PLAYER_PERSECUTOR), shape(new ShapeSphere()) {
    setCollisionRadius(0.5f);
    setMaxThetaAngle(90.0f);
    shape->setPosition(position);
}

PlayerPersecutor::~PlayerPersecutor() {
    delete shape;
}

void PlayerPersecutor::setCollisionRadius(float radius) {
    shape->setRadius(radius);
    bound_sphere = BoundSphere(vec3_zero, shape->getRadius());
    bound_box = BoundBox(bound_sphere);
    update_spatial();
}

float PlayerPersecutor::pitch(float angle) {
    return angle > -PERSECUTOR_PITCH ? (angle < PERSECUTOR_PITCH ? angle : PERSECUTOR_PITCH)
                                     : -PERSECUTOR_PITCH;
}

float PlayerPersecutor::clamp_theta(float angle) const {
    return angle < min_theta_angle ? min_theta_angle
                                   : (angle > max_theta_angle ? max_theta_angle : angle);
}

// The lower bound is tested first: with the distances crossed, a near camera goes to the
// minimum.
float PlayerPersecutor::clamp_distance(float value) const {
    return value < min_distance ? min_distance : (value > max_distance ? max_distance : value);
}

int PlayerPersecutor::has_target() const {
    return target != nullptr && Node::isNode(target);
}

quat PlayerPersecutor::target_rotation() const {
    return normalize(quat(orthonormalize(target->getWorldTransform())));
}

void PlayerPersecutor::setFixed(int value) {
    fixed = value;
    transform_changed();
}

void PlayerPersecutor::setTarget(Node *node) {
    target = node;
    transform_changed();
}

void PlayerPersecutor::setAnchor(const vec3 &value) {
    anchor = value;
    transform_changed();
}

/* Following and turning.
 */

// The offset is tested by its part across up: a target straight along up leaves no heading,
// and the view takes the basis's second tangent.
void PlayerPersecutor::update_direction() {
    const vec3 &up = getUp();
    vec3 offset = target_point - position;
    float length_now = length(offset);
    if (!std::isfinite(length_now))
        return;
    vec3 across = offset - up * dot(offset, up);
    vec3 view = length(across) > PERSECUTOR_EPSILON ? offset * (1.0f / length_now)
                                                    : persecutorSide(up, 1);
    place(view, clamp_distance(length_now));
}

// A place beyond the float range (a target or distances near it) is refused: the camera stays
// where it was, so its transform and saved state stay finite.
int PlayerPersecutor::place(const vec3 &view, float at) {
    vec3 to = target_point - view * at;
    if (!persecutorFinite(to) || !persecutorFinite(view))
        return 0;
    direction = view;
    distance = at;
    position = to;
    return 1;
}

void PlayerPersecutor::rotate(float dphi, float dtheta) {
    const vec3 &up = getUp();
    float theta = getThetaAngle();
    if (theta + dtheta < min_theta_angle)
        dtheta = min_theta_angle - theta;
    else if (theta + dtheta > max_theta_angle)
        dtheta = max_theta_angle - theta;
    if (fixed && has_target()) {
        quat qt = target_rotation();
        target_direction = normalize((inverse(qt) * quat(up, -dphi) * qt) * target_direction);
        dphi = getPhiAngle();
    }
    place((quat(up, -dphi) * persecutorPitch(up, direction, dtheta)) * direction, distance);
}

float PlayerPersecutor::getPhiAngle() const {
    if (!has_target())
        return 0.0f;
    const vec3 &up = getUp();
    if (!fixed) {
        return std::atan2(dot(direction, persecutorSide(up, 0)),
                          dot(direction, persecutorSide(up, 1))) *
               PERSECUTOR_RAD2DEG;
    }
    vec3 relative = target_rotation() * target_direction;
    relative = normalize(relative - up * dot(relative, up));
    vec3 view = normalize(direction - up * dot(direction, up));
    float angle = std::acos(persecutorClamp(dot(relative, view), -1.0f, 1.0f)) *
                  PERSECUTOR_RAD2DEG;
    return dot(up, cross(relative, view)) < 0.0f ? -angle : angle;
}

float PlayerPersecutor::getThetaAngle() const {
    return std::acos(persecutorClamp(dot(direction, getUp()), -1.0f, 1.0f)) *
               PERSECUTOR_RAD2DEG -
           90.0f;
}

void PlayerPersecutor::setDistance(float value) {
    if (!std::isfinite(value))
        return;
    place(direction, clamp_distance(value));
    flushTransform();
}

void PlayerPersecutor::setPhiAngle(float angle) {
    if (!has_target() || !std::isfinite(angle))
        return;
    const vec3 &up = getUp();
    float delta = angle - getPhiAngle();
    // The heading kept relative to the target turns with the view, as a turn by the controls
    // does, so the next update in fixed mode keeps the view that this call gives.
    quat turn(up, -delta);
    quat qt = target_rotation();
    target_direction = normalize((inverse(qt) * turn * qt) * target_direction);
    place(turn * direction, distance);
    flushTransform();
}

void PlayerPersecutor::setThetaAngle(float angle) {
    if (!std::isfinite(angle))
        return;
    float clamped = clamp_theta(angle);
    fixed_theta = clamped;
    place(persecutorPitch(getUp(), direction, clamped - getThetaAngle()) * direction, distance);
    flushTransform();
}

void PlayerPersecutor::setViewDirection(const vec3 &value) {
    if (!persecutorFinite(value))
        return;
    vec3 side = cross(getUp(), value);
    if (dot(side, side) < 1e-12f * dot(value, value) || dot(value, value) < 1e-18f)
        return;
    direction = normalize(value);
    fixed_theta = getThetaAngle();
    flushTransform();
}

void PlayerPersecutor::updateControls(float ifps) {
    if (!has_target()) {
        target = nullptr;
        return;
    }
    float time = std::isfinite(ifps) && ifps > 0.0f ? ifps : 0.0f;
    target_point = target->getWorldTransform() * anchor;
    BodyRigidBase *body = target->getObjectBodyRigid();
    setVelocity(body != nullptr ? body->getLinearVelocity() : vec3_zero);
    float dphi = 0.0f, dtheta = 0.0f;
    if (Controls *controls = active_controls()) {
        dphi = controls->getMouseDX();
        dtheta = controls->getMouseDY();
        dphi = std::isfinite(dphi) ? dphi : 0.0f;
        dtheta = std::isfinite(dtheta) ? dtheta : 0.0f;
        float turn = turning * time;
        if (controls->getState(Controls::CONTROLS_STATE_TURN_UP))
            dtheta -= turn;
        if (controls->getState(Controls::CONTROLS_STATE_TURN_DOWN))
            dtheta += turn;
        if (controls->getState(Controls::CONTROLS_STATE_TURN_LEFT))
            dphi -= turn;
        if (controls->getState(Controls::CONTROLS_STATE_TURN_RIGHT))
            dphi += turn;
    }
    if (fixed) {
        fixed_theta = clamp_theta(fixed_theta + dtheta);
        dtheta += fixed_theta - getThetaAngle();
    }
    for (int step = 1;; step++) {
        // Half the angle the sphere covers at this distance (a limit that is NaN, as with a
        // radius and a distance of 0, takes the floor).
        float limit = 0.5f * std::atan(getCollisionRadius() / distance) * PERSECUTOR_RAD2DEG;
        if (!(limit > PERSECUTOR_EPSILON))
            limit = PERSECUTOR_EPSILON;
        int last = step == PERSECUTOR_TURN_STEPS;
        float step_phi = last ? dphi : persecutorClamp(dphi, -limit, limit);
        float step_theta = last ? dtheta : persecutorClamp(dtheta, -limit, limit);
        update_direction();
        rotate(step_phi, step_theta);
        contacts.clear();
        if (collision)
            collide();
        shape->setPosition(position);
        dphi -= step_phi;
        dtheta -= step_theta;
        int turning_on = std::fabs(dphi) > PERSECUTOR_EPSILON ||
                         std::fabs(dtheta) > PERSECUTOR_EPSILON;
        if (last || !turning_on)
            break;
    }
}

// Each pass pushes the sphere out by depth / n along its n contacts' normals, then follows
// the target again; in fixed mode the pushed heading becomes the one kept.
void PlayerPersecutor::collide() {
    for (int pass = 0; pass < PERSECUTOR_PASSES; pass++) {
        shape->setPosition(position);
        if (!find_contacts(contacts))
            return;
        float share = 1.0f / float(contacts.size());
        for (const ShapeContact &contact : contacts)
            position += contact.normal * (contact.depth * share);
        update_direction();
        rotate(fixed ? -getPhiAngle() : 0.0f, 0.0f);
    }
}

int PlayerPersecutor::find_contacts(Vector<ShapeContact> &found) {
    return shape->getCollision(found, 0.0f);
}

/* Transform.
 */

// setTo (position, position + direction, up), with the basis taken at the origin: far from
// it, position + direction would round back to position and leave no view direction.
void PlayerPersecutor::flushTransform() {
    mat4 transform = setTo(vec3_zero, direction, getUp());
    transform.setColumn3(3, position);
    flushing = 1;
    setWorldTransform(transform);
    flushing = 0;
}

void PlayerPersecutor::transform_changed() {
    if (!flushing && has_target()) {
        target_point = target->getWorldTransform() * anchor;
        position = getWorldTransform().getColumn3(3);
        update_direction();
        target_direction = normalize(inverse(target_rotation()) * direction);
        rotate(0.0f, 0.0f);
        fixed_theta = getThetaAngle();
    }
    Player::transform_changed();
}

/* Copies, element, state and hierarchy.
 */

void PlayerPersecutor::get_settings(float *settings) const {
    const float values[NUM_SETTINGS] = {min_distance, max_distance, min_theta_angle,
                                        max_theta_angle, turning};
    std::copy(values, values + NUM_SETTINGS, settings);
}

void PlayerPersecutor::set_settings(const float *settings) {
    setMinDistance(settings[0]);
    setMaxDistance(settings[1]);
    setMinThetaAngle(settings[2]);
    setMaxThetaAngle(settings[3]);
    setTurning(settings[4]);
}

Node *PlayerPersecutor::clone() const {
    PlayerPersecutor *player = new PlayerPersecutor();
    player->setFixed(fixed);
    player->setCollision(collision);
    player->setCollisionMask(getCollisionMask());
    player->setCollisionRadius(getCollisionRadius());
    player->setTarget(has_target() ? target : nullptr);
    player->setAnchor(anchor);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    player->set_settings(settings);
    copy_player(player);
    return player;
}

// Every key is read and checked before any applies: a bad one fails the load with the
// persecutor as it was.
int PlayerPersecutor::loadWorld(const Xml *xml) {
    float radius = getCollisionRadius();
    vec3 point = anchor;
    float settings[NUM_SETTINGS];
    get_settings(settings);
    if (xml->isChild("collision_radius")) {
        radius = xml->getChild("collision_radius")->getFloatData();
        if (!std::isfinite(radius)) {
            Log::error("PlayerPersecutor::loadWorld(): bad collision_radius\n");
            return 0;
        }
    }
    if (xml->isChild("anchor") &&
        (!xml->getChild("anchor")->getFloatArrayData(&point.x, 3) || !persecutorFinite(point))) {
        Log::error("PlayerPersecutor::loadWorld(): bad anchor\n");
        return 0;
    }
    for (int i = 0; i < NUM_SETTINGS; i++) {
        if (!xml->isChild(PERSECUTOR_SETTINGS[i]))
            continue;
        settings[i] = xml->getChild(PERSECUTOR_SETTINGS[i])->getFloatData();
        if (!std::isfinite(settings[i])) {
            Log::error("PlayerPersecutor::loadWorld(): bad %s\n", PERSECUTOR_SETTINGS[i]);
            return 0;
        }
    }
    if (xml->isChild("fixed"))
        setFixed(xml->getChild("fixed")->getBoolData());
    if (xml->isChild("collision"))
        collision = xml->getChild("collision")->getBoolData();
    if (xml->isChild("collision_mask"))
        setCollisionMask(xml->getChild("collision_mask")->getIntData());
    setCollisionRadius(radius);
    anchor = point;
    set_settings(settings);
    return Player::loadWorld(xml);
}

int PlayerPersecutor::saveWorld(Xml *xml) const {
    xml->addChild("fixed")->setBoolData(fixed != 0);
    xml->addChild("collision")->setBoolData(collision != 0);
    xml->addChild("collision_mask")->setIntData(getCollisionMask());
    xml->addChild("collision_radius")->setFloatData(getCollisionRadius());
    xml->addChild("anchor")->setFloatArrayData(&anchor.x, 3);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    for (int i = 0; i < NUM_SETTINGS; i++)
        xml->addChild(PERSECUTOR_SETTINGS[i])->setFloatData(settings[i]);
    return Player::saveWorld(xml);
}

int PlayerPersecutor::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(fixed != 0);
    out.byte(collision != 0);
    out.i32(getCollisionMask());
    out.f32(getCollisionRadius());
    out.v3(anchor);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    for (float value : settings)
        out.f32(value);
    return out.ok && Player::saveState(stream);
}

// Everything is read and checked before anything applies; the settings apply once the
// player's record is back, so a failed restore leaves the persecutor as it was.
int PlayerPersecutor::restoreState(Stream &stream) {
    StateReader in(stream);
    int read_fixed = 0, read_collision = 0, mask = 0;
    float radius = 0.0f;
    vec3 point;
    float values[NUM_SETTINGS] = {};
    in.byte(read_fixed);
    in.byte(read_collision);
    in.i32(mask);
    in.f32(radius);
    in.v3(point);
    for (float &value : values)
        in.f32(value);
    if (!in.ok) {
        Log::error("PlayerPersecutor::restoreState(): unexpected end of stream\n");
        return 0;
    }
    int finite = std::isfinite(radius) && persecutorFinite(point);
    for (float value : values)
        finite = finite && std::isfinite(value);
    if (!finite) {
        Log::error("PlayerPersecutor::restoreState(): bad persecutor state\n");
        return 0;
    }
    if (!Player::restoreState(stream))
        return 0;
    // Stored, not set: the views came back with the player's record, and the node's restored
    // transform (whatever it holds) is not read again into them.
    fixed = read_fixed;
    collision = read_collision;
    setCollisionMask(mask);
    setCollisionRadius(radius);
    anchor = point;
    set_settings(values);
    return 1;
}

// The target (when it still lives) by its id and type, then the node's own record.
int PlayerPersecutor::saveHierarchy(Stream &stream) const {
    StateWriter out(stream);
    int live = has_target();
    out.byte(live);
    if (live) {
        out.i32(target->getID());
        out.byte(static_cast<unsigned char>(target->getType()));
    }
    return out.ok && Node::saveHierarchy(stream);
}

int PlayerPersecutor::restoreHierarchy(Stream &stream) {
    StateReader in(stream);
    int flag = 0;
    in.byte(flag);
    if (!in.ok) {
        Log::error("PlayerPersecutor::restoreHierarchy(): unexpected end of stream\n");
        return 0;
    }
    if (flag == 0) {
        target = nullptr;
        transform_changed();
        return Node::restoreHierarchy(stream);
    }
    int id = 0;
    in.i32(id);
    if (!in.ok) {
        Log::error("PlayerPersecutor::restoreHierarchy(): unexpected end of stream\n");
        return 0;
    }
    // The type byte follows only for a node that exists.
    Node *node = isNodeID(id) ? Node::getNode(id) : nullptr;
    unsigned char type = 0;
    if (node != nullptr) {
        in.byte(type);
        if (!in.ok) {
            Log::error("PlayerPersecutor::restoreHierarchy(): unexpected end of stream\n");
            return 0;
        }
    }
    if (node == nullptr || type != static_cast<unsigned char>(node->getType())) {
        Log::error("PlayerPersecutor::restoreHierarchy(): can't find 0x%08x node id\n", id);
        return 0;
    }
    setTarget(node);
    return Node::restoreHierarchy(stream);
}
