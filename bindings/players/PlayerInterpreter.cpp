// The player script module: Player and its kinds in their registration order (the actor after
// its state constants), and the contact rows of the colliding kinds.

#include "bindings/players/PlayerInterpreter.h"

#include "bindings/world/NodeClassTable.h"
#include "physics/collision/ShapeContact.h"
#include "physics/Body.h"
#include "physics/collision/ShapeCapsule.h"
#include "players/Controls.h"
#include "players/PlayerActor.h"
#include "players/PlayerDummy.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"
#include "script/ExternVariable.h"

namespace {

// Two numberings share one prefix. The thirteen actions run from 0 to 12 and are the numbers
// getState and getStateTime accept. The last four start again at 0, so DISABLED equals FORWARD and
// END equals MOVE_RIGHT: the value alone does not tell which group a constant is from, and the two
// must not be mixed in a comparison.
const ExternConstantRow actorConstants[] = {
    {"PLAYER_ACTOR_STATE_FORWARD", 0},   {"PLAYER_ACTOR_STATE_BACKWARD", 1},
    {"PLAYER_ACTOR_STATE_MOVE_LEFT", 2}, {"PLAYER_ACTOR_STATE_MOVE_RIGHT", 3},
    {"PLAYER_ACTOR_STATE_TURN_UP", 4},   {"PLAYER_ACTOR_STATE_TURN_DOWN", 5},
    {"PLAYER_ACTOR_STATE_TURN_LEFT", 6}, {"PLAYER_ACTOR_STATE_TURN_RIGHT", 7},
    {"PLAYER_ACTOR_STATE_CROUCH", 8},    {"PLAYER_ACTOR_STATE_JUMP", 9},
    {"PLAYER_ACTOR_STATE_RUN", 10},      {"PLAYER_ACTOR_STATE_USE", 11},
    {"PLAYER_ACTOR_STATE_FIRE", 12},     {"PLAYER_ACTOR_STATE_DISABLED", 0},
    {"PLAYER_ACTOR_STATE_ENABLED", 1},   {"PLAYER_ACTOR_STATE_BEGIN", 2},
    {"PLAYER_ACTOR_STATE_END", 3},
};

// Fills the table that all four kinds take as their base, so a row added here reaches each of
// them. There is no constructor row, so a script makes one of the kinds and not a bare Player.
void playerRows(ExternClass<Player> *table) {
    // One check object is shared by the rows that take matrices and vectors. A check belongs to a
    // single row, so a new setter that needs it has to name it; rows without one pass the script's
    // value straight to the method.
    const auto finite = ExternCheck::finite();
    table->addFunction("setViewportMask", &Player::setViewportMask);
    table->addFunction("getViewportMask", &Player::getViewportMask);
    table->addFunction("setReflectionMask", &Player::setReflectionMask);
    table->addFunction("getReflectionMask", &Player::getReflectionMask);
    table->addFunction("setSourceMask", &Player::setSourceMask);
    table->addFunction("getSourceMask", &Player::getSourceMask);
    table->addFunction("setReverbMask", &Player::setReverbMask);
    table->addFunction("getReverbMask", &Player::getReverbMask);
    table->addFunction("setFov", &Player::setFov);
    table->addFunction("getFov", &Player::getFov);
    table->addFunction("setZNear", &Player::setZNear);
    table->addFunction("getZNear", &Player::getZNear);
    table->addFunction("setZFar", &Player::setZFar);
    table->addFunction("getZFar", &Player::getZFar);
    // The check is the fourth argument, so the third, which these rows do not use, has to be given
    // as null.
    table->addFunction("setProjection", &Player::setProjection, nullptr, finite);
    table->addFunction("getProjection", &Player::getProjection);
    table->addFunction("setModelview", &Player::setModelview, nullptr, finite);
    table->addFunction("getModelview", &Player::getModelview);
    table->addFunction("getIModelview", &Player::getIModelview);
    table->addFunction("setOldModelview", &Player::setOldModelview, nullptr, finite);
    table->addFunction("getOldModelview", &Player::getOldModelview);
    table->addFunction("setUp", &Player::setUp);
    table->addFunction("getUp", &Player::getUp);
    table->addFunction("setOffset", &Player::setOffset, nullptr, finite);
    table->addFunction("getOffset", &Player::getOffset);
    table->addFunction("setVelocity", &Player::setVelocity, nullptr, finite);
    table->addFunction("getVelocity", &Player::getVelocity);
    table->addFunction("setPostMaterials", &Player::setPostMaterials);
    table->addFunction("getPostMaterials", &Player::getPostMaterials);
    table->addFunction("setControlled", &Player::setControlled);
    table->addFunction("isControlled", &Player::isControlled);
    table->addFunction("setControls", &Player::setControls);
    table->addFunction("getControls", &Player::getControls);
    table->addFunction("updateControls", &Player::updateControls);
    table->addFunction("flushTransform", &Player::flushTransform);
    // The template argument names the class of this table. Each derived table adds a clone of its
    // own with its own class, and a new kind needs the same row.
    table->addFunction("clone", &nodeCloneAs<Player>);
}

// The contact rows of a colliding kind: the contact's point, normal and depth, the other shape
// (null against a surface), the object hit and its surface (-1 against a shape).
template <class T>
const ShapeContact &contact(T *player, int num) {
    // Hands back a reference to the player's own contact record, without testing num. The rows in
    // contactRows carry the range check, so these helpers are meant to be reached through them. A
    // template serves here because it asks only that T has getContact, with no common base for the
    // colliding kinds.
    return player->getContact(num);
}

template <class T>
vec3 contact_point(T *player, int num) {
    // Each accessor looks the contact up again and returns one field by value, so a script holds
    // no reference into the player's contacts. Two rows called with the same number describe the
    // same contact only as long as the contacts have not changed between the calls.
    return contact(player, num).point;
}

template <class T>
vec3 contact_normal(T *player, int num) {
    return contact(player, num).normal;
}

template <class T>
float contact_depth(T *player, int num) {
    return contact(player, num).depth;
}

template <class T>
Shape *contact_shape(T *player, int num) {
    // The pointer comes straight from the contact record and may be null, so a script has to test
    // it before use.
    return contact(player, num).shape1;
}

template <class T>
Object *contact_object(T *player, int num) {
    return contact(player, num).object;
}

template <class T>
int contact_surface(T *player, int num) {
    // A surface of -1 goes with a contact that has a shape, so a script can use this row to tell
    // the two kinds of contact apart.
    return contact(player, num).surface;
}

template <class T>
void contactRows(ExternClass<T> *table) {
    // The limit is given as a method, not a number, because it differs from player to player and
    // changes as contacts come and go. With two contacts the numbers 0 and 1 pass and 2 is
    // refused; with none, every number is refused.
    const auto index = ExternCheck::index(1, "contact number", &T::getNumContacts);
    table->addFunction("getNumContacts", &T::getNumContacts);
    // These rows bind free functions because the contact is a C++ struct: its fields are handed
    // out one by one, and the player arrives as the first parameter.
    table->addFunction("getContactPoint", &contact_point<T>, nullptr, index);
    table->addFunction("getContactNormal", &contact_normal<T>, nullptr, index);
    table->addFunction("getContactDepth", &contact_depth<T>, nullptr, index);
    table->addFunction("getContactShape", &contact_shape<T>, nullptr, index);
    table->addFunction("getContactObject", &contact_object<T>, nullptr, index);
    table->addFunction("getContactSurface", &contact_surface<T>, nullptr, index);
}

// The constructor is what this kind adds to Player: unlike the others it has no collision, motion
// or contact rows.
void playerDummyRows(ExternClass<PlayerDummy> *table) {
    table->addConstructor<>();
    table->addFunction("clone", &nodeCloneAs<PlayerDummy>);
}

// Rows for a player with collision, speed limits and view angles of its own. It shares many row
// names with the persecutor and the actor, but each table binds the methods of its own class, so a
// change to one kind's row does not carry over to the others.
void playerSpectatorRows(ExternClass<PlayerSpectator> *table) {
    using S = PlayerSpectator;
    table->addConstructor<>();
    table->addFunction("setCollision", &S::setCollision);
    table->addFunction("getCollision", &S::getCollision);
    table->addFunction("setCollisionMask", &S::setCollisionMask);
    table->addFunction("getCollisionMask", &S::getCollisionMask);
    table->addFunction("setCollisionRadius", &S::setCollisionRadius);
    table->addFunction("getCollisionRadius", &S::getCollisionRadius);
    table->addFunction("setMinVelocity", &S::setMinVelocity);
    table->addFunction("getMinVelocity", &S::getMinVelocity);
    table->addFunction("setMaxVelocity", &S::setMaxVelocity);
    table->addFunction("getMaxVelocity", &S::getMaxVelocity);
    table->addFunction("setMinThetaAngle", &S::setMinThetaAngle);
    table->addFunction("getMinThetaAngle", &S::getMinThetaAngle);
    table->addFunction("setMaxThetaAngle", &S::setMaxThetaAngle);
    table->addFunction("getMaxThetaAngle", &S::getMaxThetaAngle);
    table->addFunction("setAcceleration", &S::setAcceleration);
    table->addFunction("getAcceleration", &S::getAcceleration);
    table->addFunction("setDamping", &S::setDamping);
    table->addFunction("getDamping", &S::getDamping);
    table->addFunction("setTurning", &S::setTurning);
    table->addFunction("getTurning", &S::getTurning);
    table->addFunction("setPhiAngle", &S::setPhiAngle);
    table->addFunction("getPhiAngle", &S::getPhiAngle);
    table->addFunction("setThetaAngle", &S::setThetaAngle);
    table->addFunction("getThetaAngle", &S::getThetaAngle);
    // The view direction is a vector and takes the finite check, while the angle rows around it go
    // unchecked by the binding.
    table->addFunction("setViewDirection", &S::setViewDirection, nullptr, ExternCheck::finite());
    table->addFunction("getViewDirection", &S::getViewDirection);
    contactRows(table);
    table->addFunction("clone", &nodeCloneAs<PlayerSpectator>);
}

// Beside the collision and angle rows it shares by name with the spectator, this kind has a
// target, an anchor on it and a distance with its limits. It has no velocity, acceleration or
// damping rows of its own.
void playerPersecutorRows(ExternClass<PlayerPersecutor> *table) {
    using P = PlayerPersecutor;
    // Held in a variable because two rows use it, the anchor and the view direction.
    const auto finite = ExternCheck::finite();
    table->addConstructor<>();
    table->addFunction("setFixed", &P::setFixed);
    table->addFunction("isFixed", &P::isFixed);
    table->addFunction("setCollision", &P::setCollision);
    table->addFunction("getCollision", &P::getCollision);
    table->addFunction("setCollisionMask", &P::setCollisionMask);
    table->addFunction("getCollisionMask", &P::getCollisionMask);
    table->addFunction("setCollisionRadius", &P::setCollisionRadius);
    table->addFunction("getCollisionRadius", &P::getCollisionRadius);
    table->addFunction("setTarget", &P::setTarget);
    table->addFunction("getTarget", &P::getTarget);
    table->addFunction("setAnchor", &P::setAnchor, nullptr, finite);
    table->addFunction("getAnchor", &P::getAnchor);
    table->addFunction("setMinDistance", &P::setMinDistance);
    table->addFunction("getMinDistance", &P::getMinDistance);
    table->addFunction("setMaxDistance", &P::setMaxDistance);
    table->addFunction("getMaxDistance", &P::getMaxDistance);
    table->addFunction("setMinThetaAngle", &P::setMinThetaAngle);
    table->addFunction("getMinThetaAngle", &P::getMinThetaAngle);
    table->addFunction("setMaxThetaAngle", &P::setMaxThetaAngle);
    table->addFunction("getMaxThetaAngle", &P::getMaxThetaAngle);
    table->addFunction("setTurning", &P::setTurning);
    table->addFunction("getTurning", &P::getTurning);
    table->addFunction("setDistance", &P::setDistance);
    table->addFunction("getDistance", &P::getDistance);
    table->addFunction("setPhiAngle", &P::setPhiAngle);
    table->addFunction("getPhiAngle", &P::getPhiAngle);
    table->addFunction("setThetaAngle", &P::setThetaAngle);
    table->addFunction("getThetaAngle", &P::getThetaAngle);
    table->addFunction("setViewDirection", &P::setViewDirection, nullptr, finite);
    table->addFunction("getViewDirection", &P::getViewDirection);
    contactRows(table);
    table->addFunction("clone", &nodeCloneAs<PlayerPersecutor>);
}

// The action rows take the thirteen actions only.
void playerActorRows(ExternClass<PlayerActor> *table) {
    using A = PlayerActor;
    // Here the limit is a constant of the class, unlike the contact rows, whose limit is asked of
    // the player. The number 12 (FIRE) passes and 13 is refused before the actor's method runs, so
    // AUX and other states of the controls module cannot be asked for here.
    const auto action = ExternCheck::index(1, "action number", A::NUM_STATES);
    table->addConstructor<>();
    // The body and shape can be read but not replaced: there are no matching setters. Scripts
    // change the actor's capsule through the collision radius and height rows.
    table->addFunction("getBody", &A::getBody);
    table->addFunction("getShape", &A::getShape);
    table->addFunction("setPhysical", &A::setPhysical);
    table->addFunction("isPhysical", &A::isPhysical);
    table->addFunction("setPhysicalMass", &A::setPhysicalMass);
    table->addFunction("getPhysicalMass", &A::getPhysicalMass);
    table->addFunction("setPhysicalMask", &A::setPhysicalMask);
    table->addFunction("getPhysicalMask", &A::getPhysicalMask);
    table->addFunction("setIntersectionMask", &A::setIntersectionMask);
    table->addFunction("getIntersectionMask", &A::getIntersectionMask);
    table->addFunction("setCollision", &A::setCollision);
    table->addFunction("getCollision", &A::getCollision);
    table->addFunction("setCollisionMask", &A::setCollisionMask);
    table->addFunction("getCollisionMask", &A::getCollisionMask);
    table->addFunction("setCollisionRadius", &A::setCollisionRadius);
    table->addFunction("getCollisionRadius", &A::getCollisionRadius);
    table->addFunction("setCollisionHeight", &A::setCollisionHeight);
    table->addFunction("getCollisionHeight", &A::getCollisionHeight);
    table->addFunction("setMinFriction", &A::setMinFriction);
    table->addFunction("getMinFriction", &A::getMinFriction);
    table->addFunction("setMaxFriction", &A::setMaxFriction);
    table->addFunction("getMaxFriction", &A::getMaxFriction);
    table->addFunction("setMinVelocity", &A::setMinVelocity);
    table->addFunction("getMinVelocity", &A::getMinVelocity);
    table->addFunction("setMaxVelocity", &A::setMaxVelocity);
    table->addFunction("getMaxVelocity", &A::getMaxVelocity);
    table->addFunction("setMinThetaAngle", &A::setMinThetaAngle);
    table->addFunction("getMinThetaAngle", &A::getMinThetaAngle);
    table->addFunction("setMaxThetaAngle", &A::setMaxThetaAngle);
    table->addFunction("getMaxThetaAngle", &A::getMaxThetaAngle);
    table->addFunction("setAcceleration", &A::setAcceleration);
    table->addFunction("getAcceleration", &A::getAcceleration);
    table->addFunction("setDamping", &A::setDamping);
    table->addFunction("getDamping", &A::getDamping);
    table->addFunction("setTurning", &A::setTurning);
    table->addFunction("getTurning", &A::getTurning);
    table->addFunction("setJumping", &A::setJumping);
    table->addFunction("getJumping", &A::getJumping);
    table->addFunction("setPhiAngle", &A::setPhiAngle);
    table->addFunction("getPhiAngle", &A::getPhiAngle);
    table->addFunction("setThetaAngle", &A::setThetaAngle);
    table->addFunction("getThetaAngle", &A::getThetaAngle);
    table->addFunction("setViewDirection", &A::setViewDirection, nullptr, ExternCheck::finite());
    table->addFunction("getViewDirection", &A::getViewDirection);
    // Both rows share the one check, so the state and the time of an action accept exactly the
    // same numbers.
    table->addFunction("getState", &A::getState, nullptr, action);
    table->addFunction("getStateTime", &A::getStateTime, nullptr, action);
    // Adds the same seven contact rows as for the spectator and persecutor, bound to the actor's
    // own methods.
    contactRows(table);
    table->addFunction("setGround", &A::setGround);
    table->addFunction("getGround", &A::getGround);
    table->addFunction("setCeiling", &A::setCeiling);
    table->addFunction("getCeiling", &A::getCeiling);
    table->addFunction("clone", &nodeCloneAs<PlayerActor>);
}

} // namespace

PlayerInterpreter::PlayerInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    // Looks up a class that another module registers, so the node classes have to be in the
    // interpreter before this module is constructed.
    ExternClassBase *node = interpreter->getExternClass("Node");
    auto *player = new ExternClass<Player>();
    // The table gets its rows and its base before it is registered under its name. The same
    // pointer then serves as the base of the kinds below, so it has to stay valid after
    // addExternClass.
    playerRows(player);
    player->addBaseClass(node);
    interpreter->addExternClass("Player", player);
    // addNodeClass is given the base table, the script name and the function that fills the new
    // table. A further kind needs one such line and a rows function whose parameter names its
    // class.
    addNodeClass(interpreter, player, "PlayerDummy", &playerDummyRows);
    addNodeClass(interpreter, player, "PlayerSpectator", &playerSpectatorRows);
    addNodeClass(interpreter, player, "PlayerPersecutor", &playerPersecutorRows);
    addExternConstants(interpreter, actorConstants);
    addNodeClass(interpreter, player, "PlayerActor", &playerActorRows);
}
