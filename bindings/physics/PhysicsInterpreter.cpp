// The physics script module: engine.physics over the engine's Physics, the type constants and
// the physics classes in their registration order, and the callback lists' state.

#include "bindings/physics/PhysicsInterpreter.h"

#include "bindings/physics/PhysicsCallbacks.h"
#include "bindings/physics/PhysicsClasses.h"
#include "bindings/physics/PhysicsWrappers.h"
#include "bindings/world/LibraryRows.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "physics/Body.h"
#include "physics/PhysicalTrigger.h"
#include "physics/Physics.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"

namespace {

// The six kinds of callback lists, in the order of the module's state.
const char *const CALLBACK_KIND_NAMES[PhysicsInterpreter::NUM_KINDS] = {
    "body frozen", "body position",          "body contact",
    "joint broken", "physical trigger enter", "physical trigger leave",
};

// The fixed step and the rest of the settings are floats and a gravity that a script must not
// make NaN, as are the ends of a segment query; the int settings clamp themselves.
void physicsRows(LibraryRows<Physics> &rows) {
    const auto finite = ExternCheck::finite();
    rows.wrapper("isBody", &physics_is_body, nullptr);
    rows.wrapper("getBody", &Body::getBody, nullptr);
    rows.wrapper("isShape", &physics_is_shape, nullptr);
    rows.wrapper("getShape", &Shape::getShape, nullptr);
    rows.wrapper("isJoint", &physics_is_joint, nullptr);
    rows.wrapper("getJoint", &Joint::getJoint, nullptr);
    rows.member("setEnabled", &Physics::setEnabled);
    rows.member("isEnabled", &Physics::isEnabled);
    rows.member("setIFps", &Physics::setIFps, finite);
    rows.member("getIFps", &Physics::getIFps);
    rows.member("setScale", &Physics::setScale, finite);
    rows.member("getScale", &Physics::getScale);
    rows.member("setTime", &Physics::setTime, finite);
    rows.member("getTime", &Physics::getTime);
    rows.member("getFrame", &Physics::getFrame);
    rows.member("setDistance", &Physics::setDistance, finite);
    rows.member("getDistance", &Physics::getDistance);
    rows.member("setNumIterations", &Physics::setNumIterations);
    rows.member("getNumIterations", &Physics::getNumIterations);
    rows.member("setLinearDamping", &Physics::setLinearDamping, finite);
    rows.member("getLinearDamping", &Physics::getLinearDamping);
    rows.member("setAngularDamping", &Physics::setAngularDamping, finite);
    rows.member("getAngularDamping", &Physics::getAngularDamping);
    rows.member("setMaxLinearVelocity", &Physics::setMaxLinearVelocity, finite);
    rows.member("getMaxLinearVelocity", &Physics::getMaxLinearVelocity);
    rows.member("setMaxAngularVelocity", &Physics::setMaxAngularVelocity, finite);
    rows.member("getMaxAngularVelocity", &Physics::getMaxAngularVelocity);
    rows.member("setFrozenLinearVelocity", &Physics::setFrozenLinearVelocity, finite);
    rows.member("getFrozenLinearVelocity", &Physics::getFrozenLinearVelocity);
    rows.member("setFrozenAngularVelocity", &Physics::setFrozenAngularVelocity, finite);
    rows.member("getFrozenAngularVelocity", &Physics::getFrozenAngularVelocity);
    rows.member("setNumFrozenFrames", &Physics::setNumFrozenFrames);
    rows.member("getNumFrozenFrames", &Physics::getNumFrozenFrames);
    rows.member("setPenetrationFactor", &Physics::setPenetrationFactor, finite);
    rows.member("getPenetrationFactor", &Physics::getPenetrationFactor);
    rows.member("setPenetrationTolerance", &Physics::setPenetrationTolerance, finite);
    rows.member("getPenetrationTolerance", &Physics::getPenetrationTolerance);
    rows.member("setGravity", &Physics::setGravity, finite);
    rows.member("getGravity", &Physics::getGravity);
    rows.member("addUpdateNode", &Physics::addUpdateNode);
    rows.wrapper("addUpdateNodes", &physics_add_update_nodes, "[]");
    rows.wrapper("getIntersection", &physics_get_intersection, ",,,[]", finite);
    rows.member("saveScene", &Physics::saveScene);
    rows.member("restoreScene", &Physics::restoreScene);
    rows.member("removeScene", &Physics::removeScene);
    rows.member("loadSettings", &Physics::loadSettings);
    rows.member("saveSettings", &Physics::saveSettings);
}

template <class Callback, class Owner, class... Threshold>
Callback *physicsinterpreter_make(ScriptCallbackKind &kind, Owner *owner, const char *name,
                                  const Variable &data0, const Variable &data1,
                                  Threshold... threshold) {
    return name != nullptr ? new Callback(&kind, owner, name, threshold..., data0, data1)
                           : nullptr;
}

} // namespace

PhysicsInterpreter::PhysicsInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterInstance(owner),
      frozen_callbacks(&BodyFrozenCallback::make, &BodyFrozenCallback::attach),
      position_callbacks(&BodyPositionCallback::make, &BodyPositionCallback::attach),
      contact_callbacks(&BodyContactCallback::make, &BodyContactCallback::attach),
      broken_callbacks(&JointBrokenCallback::make, &JointBrokenCallback::attach),
      enter_callbacks(&PhysicalTriggerCallback::make, &PhysicalTriggerCallback::attachEnter),
      leave_callbacks(&PhysicalTriggerCallback::make, &PhysicalTriggerCallback::attachLeave) {
    add_externs();
}

PhysicsInterpreter::~PhysicsInterpreter() {
    PhysicsInterpreter::clear();
}

void PhysicsInterpreter::add_externs() {
    Interpreter *interpreter = owner->getInterpreter();
    interpreter->addExternLibrary("engine.physics");
    LibraryRows<Physics> rows(interpreter, "engine.physics", "Physics", engine_globals.physics);
    physicsRows(rows);
    addBodyClasses(interpreter);
    addShapeClasses(interpreter);
    addJointClasses(interpreter);
    addPhysicalClasses(interpreter);
}

// The callbacks stay with their owners; only the module's lists of them go.
void PhysicsInterpreter::clear() {
    for (ScriptCallbackKind *kind : kinds)
        kind->clear();
}

// The calls run as entries nested in one: the interpreter collects released objects once, when
// its next outermost entry ends, not after every call.
int PhysicsInterpreter::run_callbacks() {
    Interpreter *interpreter = owner->getInterpreter();
    Interpreter::Entry entry(interpreter);
    for (ScriptCallbackKind *kind : kinds)
        kind->run(interpreter);
    return 1;
}

void PhysicsInterpreter::set_frozen_callback(Body *body, const char *name,
                                             const Variable &data0, const Variable &data1) {
    body->setFrozenCallback(
        physicsinterpreter_make<BodyFrozenCallback>(frozen_callbacks, body, name, data0, data1));
}

void PhysicsInterpreter::set_position_callback(Body *body, const char *name, float threshold,
                                               const Variable &data0, const Variable &data1) {
    body->setPositionCallback(physicsinterpreter_make<BodyPositionCallback>(
        position_callbacks, body, name, data0, data1, threshold));
}

void PhysicsInterpreter::set_contact_callback(Body *body, const char *name,
                                              const Variable &data0, const Variable &data1) {
    body->setContactCallback(physicsinterpreter_make<BodyContactCallback>(contact_callbacks, body,
                                                                          name, data0, data1));
}

void PhysicsInterpreter::set_broken_callback(Joint *joint, const char *name,
                                             const Variable &data0, const Variable &data1) {
    joint->setBrokenCallback(physicsinterpreter_make<JointBrokenCallback>(broken_callbacks, joint,
                                                                          name, data0, data1));
}

void PhysicsInterpreter::set_enter_callback(PhysicalTrigger *trigger, const char *name,
                                            const Variable &data0, const Variable &data1) {
    trigger->setEnterCallback(physicsinterpreter_make<PhysicalTriggerCallback>(
        enter_callbacks, trigger, name, data0, data1));
}

void PhysicsInterpreter::set_leave_callback(PhysicalTrigger *trigger, const char *name,
                                            const Variable &data0, const Variable &data1) {
    trigger->setLeaveCallback(physicsinterpreter_make<PhysicalTriggerCallback>(
        leave_callbacks, trigger, name, data0, data1));
}

int PhysicsInterpreter::saveState(Stream *stream) {
    for (int i = 0; i < NUM_KINDS; i++) {
        if (!kinds[i]->saveState(stream)) {
            Log::error("PhysicsInterpreter::saveState(): can't save %s callback state\n",
                       CALLBACK_KIND_NAMES[i]);
            return 0;
        }
    }
    return 1;
}

// The restored values take their object references in the owner's interpreter.
int PhysicsInterpreter::restoreState(Stream *stream) {
    Interpreter::Entry entry(owner->getInterpreter());
    for (int i = 0; i < NUM_KINDS; i++) {
        if (!kinds[i]->restoreState(stream)) {
            Log::error("PhysicsInterpreter::restoreState(): can't restore %s callback state\n",
                       CALLBACK_KIND_NAMES[i]);
            return 0;
        }
    }
    return 1;
}
