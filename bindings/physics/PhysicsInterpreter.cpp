// The physics script module: engine.physics over the engine's Physics, the type constants and
// the physics classes in their registration order, and the callback lists' state.

#include "bindings/physics/PhysicsInterpreter.h"

#include "bindings/physics/PhysicsClasses.h"
#include "bindings/physics/PhysicsWrappers.h"
#include "bindings/world/LibraryRows.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/resources/StateStream.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"

namespace {

// The six kinds of callback lists, in the order of the module's state.
constexpr int NUM_CALLBACK_KINDS = 6;

// The index is the position of a kind in the saved state. saveState pairs it with its counts array
// and restoreState walks the names themselves as its list of sections, so the order here, in
// counts and in NUM_CALLBACK_KINDS must change together. The texts appear in the error log and are
// not written to the stream.
const char *const CALLBACK_KIND_NAMES[NUM_CALLBACK_KINDS] = {
    "body frozen", "body position",          "body contact",
    "joint broken", "physical trigger enter", "physical trigger leave",
};

// The fixed step and the rest of the settings are floats and a gravity that a script must not
// make NaN, as are the ends of a segment query; the int settings clamp themselves.
void physicsRows(LibraryRows<Physics> &rows) {
    // One check object is made and handed to the rows whose arguments are floats or vectors. Rows
    // that take an int, a flag, a node or a file stream go without it.
    const auto finite = ExternCheck::finite();
    // Lookups by id are static or free functions with no Physics object to act on, so they are
    // bound as wrappers; the rows made with member act on the object given to the LibraryRows. The
    // nullptr stands where a wrapper row may describe its arguments.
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
    // The argument string has one comma-separated entry per script argument: three empty ones,
    // then the mark [] on the fourth. It has to stay in step with the parameters of
    // physics_get_intersection. The finite check follows it as the last argument.
    rows.wrapper("getIntersection", &physics_get_intersection, ",,,[]", finite);
    rows.member("saveScene", &Physics::saveScene);
    rows.member("restoreScene", &Physics::restoreScene);
    rows.member("removeScene", &Physics::removeScene);
    rows.member("loadSettings", &Physics::loadSettings);
    rows.member("saveSettings", &Physics::saveSettings);
}

} // namespace

PhysicsInterpreter::PhysicsInterpreter(EngineInterpreterOwner *owner)
    : EngineInterpreterInstance(owner) {
    // Registration waits for the constructor's body because add_externs reads owner, which the
    // base class has to have received first.
    add_externs();
}

PhysicsInterpreter::~PhysicsInterpreter() {
    // The qualified name fixes which clear runs. A virtual call made from a destructor would not
    // reach a derived class's override anyway, and the qualification makes that plain.
    PhysicsInterpreter::clear();
}

void PhysicsInterpreter::add_externs() {
    Interpreter *interpreter = owner->getInterpreter();
    interpreter->addExternLibrary("engine.physics");
    // The Physics pointer is read from the globals once, here, and the rows keep working on that
    // object. The engine's Physics therefore has to exist before an interpreter creates this
    // module.
    LibraryRows<Physics> rows(interpreter, "engine.physics", "Physics", engine_globals.physics);
    physicsRows(rows);
    // Bases are looked up by name at the moment a class is added, and a base not yet known is
    // passed over without an error. That makes the order of these calls, and the order inside
    // them, matter.
    addBodyClasses(interpreter);
    addShapeClasses(interpreter);
    addJointClasses(interpreter);
    addPhysicalClasses(interpreter);
}

void PhysicsInterpreter::clear() {
    frozen_queue.clear();
    position_queue.clear();
    contact_queue.clear();
    broken_queue.clear();
    enter_queue.clear();
    leave_queue.clear();
    frozen_callbacks.clear();
    position_callbacks.clear();
    contact_callbacks.clear();
    broken_callbacks.clear();
    enter_callbacks.clear();
    leave_callbacks.clear();
}

int PhysicsInterpreter::run_callbacks() {
    return 1;
}

int PhysicsInterpreter::saveState(Stream *stream) {
    // The sizes stand in the order of CALLBACK_KIND_NAMES, since the loop uses one index for both.
    // A swap of two entries would store a count in another kind's section and still succeed.
    const int counts[NUM_CALLBACK_KINDS] = {
        frozen_callbacks.size(), position_callbacks.size(), contact_callbacks.size(),
        broken_callbacks.size(), enter_callbacks.size(),    leave_callbacks.size(),
    };
    for (int i = 0; i < NUM_CALLBACK_KINDS; i++) {
        // A fresh writer per section makes ok speak for this count alone, so the log names the
        // kind at which the stream failed. Sections before it have already been written when 0 is
        // returned.
        StateWriter out(*stream);
        out.i32(counts[i]);
        if (!out.ok) {
            Log::error("PhysicsInterpreter::saveState(): can't save %s callback state\n",
                       CALLBACK_KIND_NAMES[i]);
            return 0;
        }
    }
    return 1;
}

// A section is its count and that many records; no kind has records to read yet, so a count
// above 0 is a state this module cannot take.
int PhysicsInterpreter::restoreState(Stream *stream) {
    // Going over the names gives exactly six reads in the order saveState writes. A failure at the
    // third section leaves the first two consumed, as the stream is not wound back.
    for (const char *kind : CALLBACK_KIND_NAMES) {
        StateReader in(*stream);
        int count = 0;
        in.count(count);
        // The test of ok comes with that of the count because count starts at 0: a stream that
        // ends early could otherwise pass for an empty section.
        if (!in.ok || count != 0) {
            Log::error("PhysicsInterpreter::restoreState(): can't restore %s callback state\n",
                       kind);
            return 0;
        }
    }
    return 1;
}
