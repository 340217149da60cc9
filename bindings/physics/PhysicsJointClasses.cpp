// The joint classes of the physics script module with their type constants, and the physical
// node classes, in their registration order.

#include "bindings/physics/PhysicsCallbacks.h"
#include "bindings/physics/PhysicsClassTable.h"
#include "bindings/physics/PhysicsClasses.h"
#include "bindings/world/NodeClassTable.h"
#include "math/MathLib.h"
#include "physics/Body.h"
#include "physics/Physical.h"
#include "physics/PhysicalTrigger.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/JointCylindrical.h"
#include "physics/collision/JointFixed.h"
#include "physics/collision/JointHinge.h"
#include "physics/collision/JointParticles.h"
#include "physics/collision/JointPrismatic.h"
#include "physics/collision/JointRail.h"
#include "physics/collision/JointSuspension.h"
#include "physics/collision/JointWheel.h"
#include "physics/collision/Shape.h"
#include "script/ExternVariable.h"
#include "script/ScriptError.h"

namespace {

const ExternConstantRow jointConstants[] = {
    {"JOINT_FIXED", Joint::JOINT_FIXED},
    {"JOINT_BALL", Joint::JOINT_BALL},
    {"JOINT_HINGE", Joint::JOINT_HINGE},
    {"JOINT_PRISMATIC", Joint::JOINT_PRISMATIC},
    {"JOINT_CYLINDRICAL", Joint::JOINT_CYLINDRICAL},
    {"JOINT_SUSPENSION", Joint::JOINT_SUSPENSION},
    {"JOINT_WHEEL", Joint::JOINT_WHEEL},
    {"JOINT_PARTICLES", Joint::JOINT_PARTICLES},
    {"JOINT_RAIL", Joint::JOINT_RAIL},
};

// A joint named in a saved state: its id only while it and both its bodies live.
void jointSaveReference(Stream *stream, Joint *joint) {
    Joint::save_joint_reference(*stream, joint);
}

Joint *jointRestoreReference(Stream *stream) {
    return Joint::restore_joint_reference(*stream);
}

template <class T>
T *jointCloneAs(T *joint) {
    return static_cast<T *>(joint->clone());
}

void jointRows(ExternClass<Joint> *table) {
    table->addFunction("setBrokenCallback", &joint_set_broken_callback, ",0,0");
    table->addFunction("renderVisualizer", &Joint::renderVisualizer);
    table->addFunction("clone", &Joint::clone);
}

/* A joint kind's constructors: bare, between two bodies (anchor and axes from the bodies'
 * positions), then with the world anchor and the kind's vectors given (Extra), all finite.
 * Bodies given as 0 leave their ends unattached.
 */
template <class T, class... Extra>
void jointConstructors(ExternClass<T> *table) {
    table->template addConstructor<>();
    table->template addConstructor<Body *, Body *>();
    (table->template addConstructor<Body *, Body *, Extra...>(nullptr, ExternCheck::finite()));
}

template <class T>
void jointClone(ExternClass<T> *table) {
    table->addFunction("clone", &jointCloneAs<T>);
}

using Vec = const vec3 &;

void jointFixedRows(ExternClass<JointFixed> *table) {
    jointConstructors<JointFixed, Vec>(table);
    jointClone(table);
}

void jointBallRows(ExternClass<JointBall> *table) {
    jointConstructors<JointBall, Vec>(table);
    table->addConstructor<Body *, Body *, Vec, Vec>(nullptr, ExternCheck::finite());
    jointClone(table);
}

// Hinge, prismatic and cylindrical joints: the world anchor and axis.
template <class T>
void jointAxisRows(ExternClass<T> *table) {
    jointConstructors<T, Vec, Vec>(table);
    jointClone(table);
}

// Suspensions and wheels: the world anchor and both axes.
template <class T>
void jointTwoAxesRows(ExternClass<T> *table) {
    jointConstructors<T, Vec, Vec, Vec>(table);
    jointClone(table);
}

// The world anchor and the size of the particles' box.
void jointParticlesRows(ExternClass<JointParticles> *table) {
    jointConstructors<JointParticles, Vec, Vec>(table);
    jointClone(table);
}

void jointRailRows(ExternClass<JointRail> *table) {
    jointConstructors<JointRail, Vec>(table);
    jointClone(table);
}

template <class T>
void addJointKind(Interpreter *interpreter, const char *name, void (*rows)(ExternClass<T> *)) {
    addPhysicsClass(interpreter, name, "Joint", physicsStateTable<T>(), rows);
}

void physicalRows(ExternClass<Physical> *) {}

// Sizes and radii are finite.
template <class T>
void physicalSizeRows(ExternClass<T> *table) {
    table->template addConstructor<const vec3 &>(nullptr, ExternCheck::finite());
    table->addFunction("clone", &nodeCloneAs<T>);
}

void physicalForceRows(ExternClass<PhysicalForce> *table) {
    table->addConstructor<float>(nullptr, ExternCheck::finite());
    table->addFunction("clone", &nodeCloneAs<PhysicalForce>);
}

// A trigger keeps a shape of one of its four types: another type is refused before the node
// is made.
PhysicalTrigger *physicalTriggerMake(int type, const vec3 &size) {
    if (type < Shape::SHAPE_SPHERE || type > Shape::SHAPE_BOX)
        script_error("PhysicalTrigger::setShapeType(): bad shape type %d\n", type);
    if (!isFinite(&size.x, 3))
        script_error("PhysicalTrigger::PhysicalTrigger(): argument 2 is not finite\n");
    return new PhysicalTrigger(type, size);
}

void physicalTriggerRows(ExternClass<PhysicalTrigger> *table) {
    table->addConstructor(&physicalTriggerMake);
    table->addFunction("setEnterCallback", &physical_trigger_set_enter_callback, ",0,0");
    table->addFunction("setLeaveCallback", &physical_trigger_set_leave_callback, ",0,0");
    table->addFunction("clone", &nodeCloneAs<PhysicalTrigger>);
}

template <class T>
void addPhysicalKind(Interpreter *interpreter, const char *name, void (*rows)(ExternClass<T> *)) {
    addPhysicsClass(interpreter, name, "Physical", physicsStateTable<T>(), rows);
}

} // namespace

void addJointClasses(Interpreter *interpreter) {
    addExternConstants(interpreter, jointConstants);
    addPhysicsClass(interpreter, "Joint", nullptr,
                    new ExternClass<Joint>(nullptr, nullptr, &jointSaveReference,
                                           &jointRestoreReference),
                    &jointRows);
    addJointKind(interpreter, "JointFixed", &jointFixedRows);
    addJointKind(interpreter, "JointBall", &jointBallRows);
    addJointKind(interpreter, "JointHinge", &jointAxisRows<JointHinge>);
    addJointKind(interpreter, "JointPrismatic", &jointAxisRows<JointPrismatic>);
    addJointKind(interpreter, "JointCylindrical", &jointAxisRows<JointCylindrical>);
    addJointKind(interpreter, "JointSuspension", &jointTwoAxesRows<JointSuspension>);
    addJointKind(interpreter, "JointWheel", &jointTwoAxesRows<JointWheel>);
    addJointKind(interpreter, "JointParticles", &jointParticlesRows);
    addJointKind(interpreter, "JointRail", &jointRailRows);
}

void addPhysicalClasses(Interpreter *interpreter) {
    addPhysicsClass(interpreter, "Physical", "Node", new ExternClass<Physical>(), &physicalRows);
    addPhysicalKind(interpreter, "PhysicalWind", &physicalSizeRows<PhysicalWind>);
    addPhysicalKind(interpreter, "PhysicalForce", &physicalForceRows);
    addPhysicalKind(interpreter, "PhysicalWater", &physicalSizeRows<PhysicalWater>);
    addPhysicalKind(interpreter, "PhysicalTrigger", &physicalTriggerRows);
}
