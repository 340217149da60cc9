// The joint classes of the physics script module with their type constants, and the physical
// node classes, in their registration order.

#include "bindings/physics/PhysicsCallbacks.h"
#include "bindings/physics/PhysicsClassTable.h"
#include "bindings/physics/PhysicsClasses.h"
#include "bindings/world/NodeClassTable.h"
#include "math/MathLib.h"
#include "objects/Object.h"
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

// The values are the engine's own enumerators, so what a script gets from getType compares
// directly with these names. addJointClasses registers the table before any joint class.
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
    // The class table passes a stream pointer while the engine takes a reference, so this adapter
    // bridges the two. The stream must not be null, as it is dereferenced unchecked.
    Joint::save_joint_reference(*stream, joint);
}

// Reads what jointSaveReference wrote. The two are registered as a pair on the Joint table and
// must agree on the bytes, or the rest of the stream would be read out of place.
Joint *jointRestoreReference(Stream *stream) {
    return Joint::restore_joint_reference(*stream);
}

// Gives a script the clone as its own kind and not as a plain Joint. The static_cast makes no
// check at run time, so it relies on clone() returning an object of the same kind as the joint it
// was called on.
template <class T>
T *jointCloneAs(T *joint) {
    return static_cast<T *>(joint->clone());
}

// Forces, restitutions, softnesses, anchors and the rest of the settings are finite; the engine
// clamps them. A null body detaches that side; the other side's body is refused there.
void jointRows(ExternClass<Joint> *table) {
    // In the rows below the third argument describes the script arguments and the fourth is the
    // check. A setter with a check but nothing to describe therefore passes nullptr in between.
    const auto finite = ExternCheck::finite();
    table->addFunction("getID", &Joint::getID);
    table->addFunction("getType", &Joint::getType);
    // The cast picks one overload: the const member that takes no argument and answers for this
    // joint. Without it the name would be ambiguous and the row would not compile.
    table->addFunction("getTypeName",
                       static_cast<const char *(Joint::*)() const>(&Joint::getTypeName));
    table->addFunction("setBody0", &Joint::setBody0);
    table->addFunction("getBody0", &Joint::getBody0);
    table->addFunction("getBodyRigid0", &Joint::getBodyRigid0);
    table->addFunction("setBody1", &Joint::setBody1);
    table->addFunction("getBody1", &Joint::getBody1);
    table->addFunction("getBodyRigid1", &Joint::getBodyRigid1);
    table->addFunction("setEnabled", &Joint::setEnabled);
    table->addFunction("isEnabled", &Joint::isEnabled);
    table->addFunction("setCollision", &Joint::setCollision);
    table->addFunction("getCollision", &Joint::getCollision);
    table->addFunction("setBroken", &Joint::setBroken);
    table->addFunction("isBroken", &Joint::isBroken);
    table->addFunction("setFrozen", &Joint::setFrozen);
    table->addFunction("isFrozen", &Joint::isFrozen);
    table->addFunction("setName", &Joint::setName);
    table->addFunction("getName", &Joint::getName);
    table->addFunction("setNumIterations", &Joint::setNumIterations);
    table->addFunction("getNumIterations", &Joint::getNumIterations);
    // From here on the setters take floats or vectors and carry the finite check, which stops a
    // NaN or an infinity from a script before the solver's settings can take it up. The setters
    // above take bodies, flags, a name or an iteration count.
    table->addFunction("setMaxForce", &Joint::setMaxForce, nullptr, finite);
    table->addFunction("getMaxForce", &Joint::getMaxForce);
    table->addFunction("setMaxTorque", &Joint::setMaxTorque, nullptr, finite);
    table->addFunction("getMaxTorque", &Joint::getMaxTorque);
    table->addFunction("setLinearRestitution", &Joint::setLinearRestitution, nullptr, finite);
    table->addFunction("getLinearRestitution", &Joint::getLinearRestitution);
    table->addFunction("setAngularRestitution", &Joint::setAngularRestitution, nullptr, finite);
    table->addFunction("getAngularRestitution", &Joint::getAngularRestitution);
    table->addFunction("setLinearSoftness", &Joint::setLinearSoftness, nullptr, finite);
    table->addFunction("getLinearSoftness", &Joint::getLinearSoftness);
    table->addFunction("setAngularSoftness", &Joint::setAngularSoftness, nullptr, finite);
    table->addFunction("getAngularSoftness", &Joint::getAngularSoftness);
    table->addFunction("setAnchor0", &Joint::setAnchor0, nullptr, finite);
    table->addFunction("getAnchor0", &Joint::getAnchor0);
    table->addFunction("setAnchor1", &Joint::setAnchor1, nullptr, finite);
    table->addFunction("getAnchor1", &Joint::getAnchor1);
    table->addFunction("setWorldAnchor", &Joint::setWorldAnchor, nullptr, finite);
    table->addFunction("getWorldAnchor", &Joint::getWorldAnchor);
    // The string leaves the first argument, the function's name, without a default and gives 0 to
    // both data values. A script may thus call setBrokenCallback("name") and the wrapper still
    // receives all its arguments.
    table->addFunction("setBrokenCallback", &joint_set_broken_callback, ",0,0");
    table->addFunction("renderVisualizer", &Joint::renderVisualizer);
    // This row returns a plain Joint. Each kind adds a clone row of its own through jointClone,
    // and since addPhysicsClass runs a class's own rows before attaching its base, that more exact
    // row comes first.
    table->addFunction("clone", &Joint::clone);
}

/* A joint kind's constructors: bare, between two bodies (anchor and axes from the bodies'
 * positions), then with the world anchor and the kind's vectors given (Extra), all finite.
 * Bodies given as 0 leave their ends unattached.
 */
template <class T, class... Extra>
void jointConstructors(ExternClass<T> *table) {
    // The constructors differ in their number of arguments: none, two, and two plus the size of
    // Extra. For JointHinge, with two vectors in Extra, that makes 0, 2 and 4; for JointFixed,
    // with one, 0, 2 and 3. The word template is needed because the table's type depends on T.
    table->template addConstructor<>();
    // Two body handles hold no numbers, so this form has no finite check, unlike the next one.
    table->template addConstructor<Body *, Body *>();
    (table->template addConstructor<Body *, Body *, Extra...>(nullptr, ExternCheck::finite()));
}

// Kinds call this as the last of their rows. T selects the jointCloneAs instance, so the type a
// script gets back follows from the table passed in.
template <class T>
void jointClone(ExternClass<T> *table) {
    table->addFunction("clone", &jointCloneAs<T>);
}

using Vec = const vec3 &;

// The groups of rows that several kinds share, in their order there; every vector, rotation
// and number given is finite.

// The axis in each body's frame and in the world (ball, hinge, cylindrical).
template <class T>
void jointAxesRows(ExternClass<T> *table) {
    // Nothing ties T to a common base for these names: the compiler looks them up in T, so a kind
    // lacking one of the six members fails to build. This is why JointPrismatic, which offers no
    // second body axis, writes its axis rows by hand.
    const auto finite = ExternCheck::finite();
    table->addFunction("setAxis0", &T::setAxis0, nullptr, finite);
    table->addFunction("getAxis0", &T::getAxis0);
    table->addFunction("setAxis1", &T::setAxis1, nullptr, finite);
    table->addFunction("getAxis1", &T::getAxis1);
    table->addFunction("setWorldAxis", &T::setWorldAxis, nullptr, finite);
    table->addFunction("getWorldAxis", &T::getWorldAxis);
}

// The frames on each body and in the world (fixed, prismatic), as mat4 rotations.
template <class T>
void jointRotationRows(ExternClass<T> *table) {
    // Fixed and prismatic joints have a frame on both bodies. JointRail has rows for the frame on
    // body 0 and the world one, so it cannot use this group.
    const auto finite = ExternCheck::finite();
    table->addFunction("setRotation0", &T::setRotation0, nullptr, finite);
    table->addFunction("getRotation0", &T::getRotation0);
    table->addFunction("setRotation1", &T::setRotation1, nullptr, finite);
    table->addFunction("getRotation1", &T::getRotation1);
    table->addFunction("setWorldRotation", &T::setWorldRotation, nullptr, finite);
    table->addFunction("getWorldRotation", &T::getWorldRotation);
}

// The slide's damping and limits (prismatic, cylindrical, suspension, wheel).
template <class T>
void jointSlideLimitRows(ExternClass<T> *table) {
    // Reached through jointLinearRows and jointAxleSpringRows and not called by a kind itself. A
    // row added here shows up in four classes at once and needs the member in all four.
    const auto finite = ExternCheck::finite();
    table->addFunction("setLinearDamping", &T::setLinearDamping, nullptr, finite);
    table->addFunction("getLinearDamping", &T::getLinearDamping);
    table->addFunction("setLinearLimitFrom", &T::setLinearLimitFrom, nullptr, finite);
    table->addFunction("getLinearLimitFrom", &T::getLinearLimitFrom);
    table->addFunction("setLinearLimitTo", &T::setLinearLimitTo, nullptr, finite);
    table->addFunction("getLinearLimitTo", &T::getLinearLimitTo);
}

// The slide along the axis: limits, motor and spring (prismatic, cylindrical).
template <class T>
void jointLinearRows(ExternClass<T> *table) {
    const auto finite = ExternCheck::finite();
    // The shared rows go first, so damping and limits precede the motor and the spring in both
    // groups that build on them.
    jointSlideLimitRows(table);
    table->addFunction("setLinearVelocity", &T::setLinearVelocity, nullptr, finite);
    table->addFunction("getLinearVelocity", &T::getLinearVelocity);
    table->addFunction("setLinearForce", &T::setLinearForce, nullptr, finite);
    table->addFunction("getLinearForce", &T::getLinearForce);
    // The current velocity is a result of the simulation and has no setter here, while
    // setLinearVelocity above gives the speed the motor aims for. The current distance at the end
    // of the group is likewise a reading, and setLinearDistance the spring's target.
    table->addFunction("getCurrentLinearVelocity", &T::getCurrentLinearVelocity);
    table->addFunction("setLinearDistance", &T::setLinearDistance, nullptr, finite);
    table->addFunction("getLinearDistance", &T::getLinearDistance);
    table->addFunction("setLinearSpring", &T::setLinearSpring, nullptr, finite);
    table->addFunction("getLinearSpring", &T::getLinearSpring);
    table->addFunction("getCurrentLinearDistance", &T::getCurrentLinearDistance);
}

// The turn about the axis: limits, motor and spring (hinge, cylindrical).
template <class T>
void jointAngularRows(ExternClass<T> *table) {
    // Holds a full turning axis, with both limits, the motor and the spring. Ball joints,
    // suspensions and wheels turn too but lack some of these members, so they use other rows.
    const auto finite = ExternCheck::finite();
    table->addFunction("setAngularDamping", &T::setAngularDamping, nullptr, finite);
    table->addFunction("getAngularDamping", &T::getAngularDamping);
    table->addFunction("setAngularLimitFrom", &T::setAngularLimitFrom, nullptr, finite);
    table->addFunction("getAngularLimitFrom", &T::getAngularLimitFrom);
    table->addFunction("setAngularLimitTo", &T::setAngularLimitTo, nullptr, finite);
    table->addFunction("getAngularLimitTo", &T::getAngularLimitTo);
    table->addFunction("setAngularVelocity", &T::setAngularVelocity, nullptr, finite);
    table->addFunction("getAngularVelocity", &T::getAngularVelocity);
    table->addFunction("setAngularTorque", &T::setAngularTorque, nullptr, finite);
    table->addFunction("getAngularTorque", &T::getAngularTorque);
    // A measured value next to the wanted one: setAngularVelocity sets what the motor aims for,
    // this reads what the joint does. getCurrentAngularAngle stands in the same relation to
    // setAngularAngle.
    table->addFunction("getCurrentAngularVelocity", &T::getCurrentAngularVelocity);
    table->addFunction("setAngularAngle", &T::setAngularAngle, nullptr, finite);
    table->addFunction("getAngularAngle", &T::getAngularAngle);
    table->addFunction("setAngularSpring", &T::setAngularSpring, nullptr, finite);
    table->addFunction("getAngularSpring", &T::getAngularSpring);
    table->addFunction("getCurrentAngularAngle", &T::getCurrentAngularAngle);
}

// The suspension's and the wheel's axes: the spring's in body 0, the wheel's in both bodies.
template <class T>
void jointAxleRows(ExternClass<T> *table) {
    // The first digit names the axis and the second the body: Axis00 is the spring's axis in body
    // 0, Axis10 and Axis11 are the wheel's axis in body 0 and body 1. There is no row for an
    // Axis01, as the spring's axis is kept in body 0 alone. The world setters carry just the axis
    // digit.
    const auto finite = ExternCheck::finite();
    table->addFunction("setAxis00", &T::setAxis00, nullptr, finite);
    table->addFunction("getAxis00", &T::getAxis00);
    table->addFunction("setWorldAxis0", &T::setWorldAxis0, nullptr, finite);
    table->addFunction("getWorldAxis0", &T::getWorldAxis0);
    table->addFunction("setAxis10", &T::setAxis10, nullptr, finite);
    table->addFunction("getAxis10", &T::getAxis10);
    table->addFunction("setAxis11", &T::setAxis11, nullptr, finite);
    table->addFunction("getAxis11", &T::getAxis11);
    table->addFunction("setWorldAxis1", &T::setWorldAxis1, nullptr, finite);
    table->addFunction("getWorldAxis1", &T::getWorldAxis1);
}

// Their spring: damping, limits, rest distance and stiffness.
template <class T>
void jointAxleSpringRows(ExternClass<T> *table) {
    // Close to jointLinearRows but without the motor's velocity and force. The current distance is
    // left to the callers, because a wheel has a setter to register in front of that getter and a
    // suspension has none.
    const auto finite = ExternCheck::finite();
    jointSlideLimitRows(table);
    table->addFunction("setLinearDistance", &T::setLinearDistance, nullptr, finite);
    table->addFunction("getLinearDistance", &T::getLinearDistance);
    table->addFunction("setLinearSpring", &T::setLinearSpring, nullptr, finite);
    table->addFunction("getLinearSpring", &T::getLinearSpring);
}

// Their wheel's motor: damping, target velocity and torque.
template <class T>
void jointAxleMotorRows(ExternClass<T> *table) {
    // Without limits and spring, since the axle turns freely. As with the spring group, the
    // reading of the current velocity stays with the kinds: JointWheel can set it, JointSuspension
    // can only read it.
    const auto finite = ExternCheck::finite();
    table->addFunction("setAngularDamping", &T::setAngularDamping, nullptr, finite);
    table->addFunction("getAngularDamping", &T::getAngularDamping);
    table->addFunction("setAngularVelocity", &T::setAngularVelocity, nullptr, finite);
    table->addFunction("getAngularVelocity", &T::getAngularVelocity);
    table->addFunction("setAngularTorque", &T::setAngularTorque, nullptr, finite);
    table->addFunction("getAngularTorque", &T::getAngularTorque);
}

void jointFixedRows(ExternClass<JointFixed> *table) {
    // One vector in Extra: the long constructor takes two bodies and the world anchor. The joint's
    // orientation is given afterwards through the rotation rows.
    jointConstructors<JointFixed, Vec>(table);
    jointRotationRows(table);
    jointClone(table);
}

void jointBallRows(ExternClass<JointBall> *table) {
    const auto finite = ExternCheck::finite();
    // With the extra constructor below, a ball joint can be made from 0, 2, 3 or 4 arguments:
    // bare, two bodies, an anchor added, then an axis added.
    jointConstructors<JointBall, Vec>(table);
    table->addConstructor<Body *, Body *, Vec, Vec>(nullptr, finite);
    jointAxesRows(table);
    // Written out instead of taken from jointAngularRows, because the ball has a limit angle among
    // its limits and no motor or spring rows.
    table->addFunction("setAngularDamping", &JointBall::setAngularDamping, nullptr, finite);
    table->addFunction("getAngularDamping", &JointBall::getAngularDamping);
    table->addFunction("setAngularLimitAngle", &JointBall::setAngularLimitAngle, nullptr, finite);
    table->addFunction("getAngularLimitAngle", &JointBall::getAngularLimitAngle);
    table->addFunction("setAngularLimitFrom", &JointBall::setAngularLimitFrom, nullptr, finite);
    table->addFunction("getAngularLimitFrom", &JointBall::getAngularLimitFrom);
    table->addFunction("setAngularLimitTo", &JointBall::setAngularLimitTo, nullptr, finite);
    table->addFunction("getAngularLimitTo", &JointBall::getAngularLimitTo);
    jointClone(table);
}

// Hinge, prismatic and cylindrical joints: made with the world anchor and axis.
void jointHingeRows(ExternClass<JointHinge> *table) {
    // A hinge turns about its axis and does not slide, hence the axis and angular groups and none
    // of the linear ones. The long constructor takes both bodies, the anchor and the axis.
    jointConstructors<JointHinge, Vec, Vec>(table);
    jointAxesRows(table);
    jointAngularRows(table);
    jointClone(table);
}

void jointPrismaticRows(ExternClass<JointPrismatic> *table) {
    const auto finite = ExternCheck::finite();
    jointConstructors<JointPrismatic, Vec, Vec>(table);
    // The slide's axis can be given in body 0 or in the world, with no row for body 1.
    // jointRotationRows still covers both bodies, since a prismatic joint also holds their
    // relative rotation.
    table->addFunction("setAxis0", &JointPrismatic::setAxis0, nullptr, finite);
    table->addFunction("getAxis0", &JointPrismatic::getAxis0);
    table->addFunction("setWorldAxis", &JointPrismatic::setWorldAxis, nullptr, finite);
    table->addFunction("getWorldAxis", &JointPrismatic::getWorldAxis);
    jointRotationRows(table);
    jointLinearRows(table);
    jointClone(table);
}

void jointCylindricalRows(ExternClass<JointCylindrical> *table) {
    // A cylindrical joint both slides along its axis and turns about it, so it is the one kind
    // that takes the linear and the angular group together. The linear rows come first.
    jointConstructors<JointCylindrical, Vec, Vec>(table);
    jointAxesRows(table);
    jointLinearRows(table);
    jointAngularRows(table);
    jointClone(table);
}

// Suspensions and wheels: made with the world anchor and both axes.
void jointSuspensionRows(ExternClass<JointSuspension> *table) {
    // Three vectors in Extra give a long constructor of five arguments: two bodies, the anchor,
    // the spring's axis, then the wheel's axis.
    jointConstructors<JointSuspension, Vec, Vec, Vec>(table);
    jointAxleRows(table);
    jointAxleSpringRows(table);
    // Placed between the spring and motor groups, where the wheel has its counterpart too. Both
    // current values are readings for a suspension, with no setter.
    table->addFunction("getCurrentLinearDistance", &JointSuspension::getCurrentLinearDistance);
    jointAxleMotorRows(table);
    table->addFunction("getCurrentAngularVelocity", &JointSuspension::getCurrentAngularVelocity);
    jointClone(table);
}

// What a wheel touched in its last step, while it lives: a shape or an object deleted since
// reads as none. Scene objects are the script's Object class.
Shape *jointWheelContactShape(JointWheel *wheel) {
    // The pointer comes from the wheel's last step and may outlive the shape, so it is put to
    // Shape::isShape before it goes to the script.
    Shape *shape = wheel->getContactShape();
    return Shape::isShape(shape) ? shape : nullptr;
}

// Two cases give null: the object is gone, or it lives but is not of the Object class that scripts
// know.
Object *jointWheelContactObject(JointWheel *wheel) {
    ObjectBase *object = wheel->getContactObject();
    // The order matters: dynamic_cast reads the object's type information from its memory, so it
    // may run only after isNode has confirmed that the node still exists.
    return Node::isNode(object) ? dynamic_cast<Object *>(object) : nullptr;
}

void jointWheelRows(ExternClass<JointWheel> *table) {
    const auto finite = ExternCheck::finite();
    jointConstructors<JointWheel, Vec, Vec, Vec>(table);
    // The mask is a set of bits in which any int is valid, so it has no check.
    table->addFunction("setIntersectionMask", &JointWheel::setIntersectionMask);
    table->addFunction("getIntersectionMask", &JointWheel::getIntersectionMask);
    jointAxleRows(table);
    jointAxleSpringRows(table);
    // Unlike a suspension, a wheel lets scripts write its current distance, and below also its
    // current angular velocity. Both setters are checked like the settings, for a NaN here would
    // go straight into the simulated state.
    table->addFunction("setCurrentLinearDistance", &JointWheel::setCurrentLinearDistance, nullptr,
                       finite);
    table->addFunction("getCurrentLinearDistance", &JointWheel::getCurrentLinearDistance);
    jointAxleMotorRows(table);
    table->addFunction("setCurrentAngularVelocity", &JointWheel::setCurrentAngularVelocity, nullptr,
                       finite);
    table->addFunction("getCurrentAngularVelocity", &JointWheel::getCurrentAngularVelocity);
    table->addFunction("setTangentAngle", &JointWheel::setTangentAngle, nullptr, finite);
    table->addFunction("getTangentAngle", &JointWheel::getTangentAngle);
    table->addFunction("setTangentFriction", &JointWheel::setTangentFriction, nullptr, finite);
    table->addFunction("getTangentFriction", &JointWheel::getTangentFriction);
    table->addFunction("setBinormalAngle", &JointWheel::setBinormalAngle, nullptr, finite);
    table->addFunction("getBinormalAngle", &JointWheel::getBinormalAngle);
    table->addFunction("setBinormalFriction", &JointWheel::setBinormalFriction, nullptr, finite);
    table->addFunction("getBinormalFriction", &JointWheel::getBinormalFriction);
    table->addFunction("setWheelThreshold", &JointWheel::setWheelThreshold, nullptr, finite);
    table->addFunction("getWheelThreshold", &JointWheel::getWheelThreshold);
    table->addFunction("setWheelMass", &JointWheel::setWheelMass, nullptr, finite);
    table->addFunction("getWheelMass", &JointWheel::getWheelMass);
    table->addFunction("setWheelRadius", &JointWheel::setWheelRadius, nullptr, finite);
    table->addFunction("getWheelRadius", &JointWheel::getWheelRadius);
    table->addFunction("setWheelWidth", &JointWheel::setWheelWidth, nullptr, finite);
    table->addFunction("getWheelWidth", &JointWheel::getWheelWidth);
    // The slip values and the contact below are results of the simulation, so these rows are
    // getters without partners.
    table->addFunction("getCurrentSlipRatio", &JointWheel::getCurrentSlipRatio);
    table->addFunction("getCurrentSlipAngle", &JointWheel::getCurrentSlipAngle);
    table->addFunction("getContactPoint", &JointWheel::getContactPoint);
    table->addFunction("getContactNormal", &JointWheel::getContactNormal);
    // Shape and object go through the functions above because they are pointers that can go stale.
    // Point, normal and surface are plain values and are bound directly, so a script can still
    // read them when the shape or object already reads as none.
    table->addFunction("getContactShape", &jointWheelContactShape);
    table->addFunction("getContactObject", &jointWheelContactObject);
    table->addFunction("getContactSurface", &JointWheel::getContactSurface);
    jointClone(table);
}

// Made with the world anchor and the size of the particles' box; particle numbers are checked.
void jointParticlesRows(ExternClass<JointParticles> *table) {
    const auto finite = ExternCheck::finite();
    // The 1 is the place of the checked script argument, and the text names it in the error. The
    // limit is a member function rather than a number, so it is asked of the joint itself: with 8
    // particles, 7 is the last number accepted and 8 is refused.
    const auto particle =
        ExternCheck::index(1, "particle number", &JointParticles::getNumParticles);
    // The same template arguments as for a hinge, but the second vector is a size here and not an
    // axis. The compiler cannot tell the two apart, so the meaning rests on the constructor of
    // JointParticles.
    jointConstructors<JointParticles, Vec, Vec>(table);
    table->addFunction("setSize", &JointParticles::setSize, nullptr, finite);
    table->addFunction("getSize", &JointParticles::getSize);
    table->addFunction("setThreshold", &JointParticles::setThreshold, nullptr, finite);
    table->addFunction("getThreshold", &JointParticles::getThreshold);
    table->addFunction("clearParticles", &JointParticles::clearParticles);
    table->addFunction("getNumParticles", &JointParticles::getNumParticles);
    // The getters take the index check in the place where setters take finite. Neither reads a
    // particle before its number has been compared with the present count, which clearParticles
    // can change between two calls.
    table->addFunction("getParticlePosition", &JointParticles::getParticlePosition, nullptr,
                       particle);
    table->addFunction("getParticleMass", &JointParticles::getParticleMass, nullptr, particle);
    jointClone(table);
}

void jointRailRows(ExternClass<JointRail> *table) {
    const auto finite = ExternCheck::finite();
    // The long constructor takes the two bodies and the anchor. The frame is set on body 0 or in
    // the world; the rotation rows have none for body 1.
    jointConstructors<JointRail, Vec>(table);
    table->addFunction("setRotation0", &JointRail::setRotation0, nullptr, finite);
    table->addFunction("getRotation0", &JointRail::getRotation0);
    table->addFunction("setWorldRotation", &JointRail::setWorldRotation, nullptr, finite);
    table->addFunction("getWorldRotation", &JointRail::getWorldRotation);
    // A rail joint has damping and a motor along the rail but no limits, distance or spring, so
    // neither jointSlideLimitRows nor jointLinearRows fits and its rows are listed singly.
    table->addFunction("setLinearDamping", &JointRail::setLinearDamping, nullptr, finite);
    table->addFunction("getLinearDamping", &JointRail::getLinearDamping);
    table->addFunction("setLinearVelocity", &JointRail::setLinearVelocity, nullptr, finite);
    table->addFunction("getLinearVelocity", &JointRail::getLinearVelocity);
    table->addFunction("setLinearForce", &JointRail::setLinearForce, nullptr, finite);
    table->addFunction("getLinearForce", &JointRail::getLinearForce);
    table->addFunction("getCurrentLinearVelocity", &JointRail::getCurrentLinearVelocity);
    jointClone(table);
}

// T is deduced from the rows function: passing &jointHingeRows makes a table for JointHinge. The
// name is a separate string that the compiler cannot compare with T, so a new kind has to get both
// right.
template <class T>
void addJointKind(Interpreter *interpreter, const char *name, void (*rows)(ExternClass<T> *)) {
    // The new table is handed over: addPhysicsClass either registers it or deletes it, and this
    // function must not touch it afterwards. "Joint" has to be registered by then for the kind to
    // inherit its rows.
    addPhysicsClass(interpreter, name, "Joint", physicsObjectTable<T>(), rows);
}

// No constructor is added, so scripts meet Physical as the base of the nodes below and do not make
// one. The masks are bit sets and need no check.
void physicalRows(ExternClass<Physical> *table) {
    table->addFunction("setPhysicalMask", &Physical::setPhysicalMask);
    table->addFunction("getPhysicalMask", &Physical::getPhysicalMask);
}

// Sizes, radii, velocities, densities and dampings are finite; the engine clamps them.
void physicalWindRows(ExternClass<PhysicalWind> *table) {
    const auto finite = ExternCheck::finite();
    // The size is the one argument and has no default, so a script must give it. It is checked
    // before the node is made.
    table->addConstructor<const vec3 &>(nullptr, finite);
    table->addFunction("setSize", &PhysicalWind::setSize, nullptr, finite);
    table->addFunction("getSize", &PhysicalWind::getSize);
    table->addFunction("setThreshold", &PhysicalWind::setThreshold, nullptr, finite);
    table->addFunction("getThreshold", &PhysicalWind::getThreshold);
    table->addFunction("setVelocity", &PhysicalWind::setVelocity, nullptr, finite);
    table->addFunction("getVelocity", &PhysicalWind::getVelocity);
    table->addFunction("setLinearDamping", &PhysicalWind::setLinearDamping, nullptr, finite);
    table->addFunction("getLinearDamping", &PhysicalWind::getLinearDamping);
    table->addFunction("setAngularDamping", &PhysicalWind::setAngularDamping, nullptr, finite);
    table->addFunction("getAngularDamping", &PhysicalWind::getAngularDamping);
    // nodeCloneAs does for nodes what jointCloneAs does for joints: the script gets the clone as a
    // PhysicalWind. The three other nodes use it in the same way.
    table->addFunction("clone", &nodeCloneAs<PhysicalWind>);
}

void physicalForceRows(ExternClass<PhysicalForce> *table) {
    const auto finite = ExternCheck::finite();
    // A force is made from its radius, a single float, where the wind and water nodes take a size
    // vector.
    table->addConstructor<float>(nullptr, finite);
    table->addFunction("setRadius", &PhysicalForce::setRadius, nullptr, finite);
    table->addFunction("getRadius", &PhysicalForce::getRadius);
    table->addFunction("setAttenuation", &PhysicalForce::setAttenuation, nullptr, finite);
    table->addFunction("getAttenuation", &PhysicalForce::getAttenuation);
    table->addFunction("setAttractor", &PhysicalForce::setAttractor, nullptr, finite);
    table->addFunction("getAttractor", &PhysicalForce::getAttractor);
    table->addFunction("setRotator", &PhysicalForce::setRotator, nullptr, finite);
    table->addFunction("getRotator", &PhysicalForce::getRotator);
    table->addFunction("clone", &nodeCloneAs<PhysicalForce>);
}

// Contact numbers are checked against the water's contacts.
void physicalWaterRows(ExternClass<PhysicalWater> *table) {
    const auto finite = ExternCheck::finite();
    // Shared by the five contact getters, with the limit asked of the water node being called.
    // With 3 contacts the numbers 0 to 2 pass and 3 is refused; with none, every number is
    // refused.
    const auto contact = ExternCheck::index(1, "contact number", &PhysicalWater::getNumContacts);
    table->addConstructor<const vec3 &>(nullptr, finite);
    table->addFunction("setSize", &PhysicalWater::setSize, nullptr, finite);
    table->addFunction("getSize", &PhysicalWater::getSize);
    table->addFunction("setVelocity", &PhysicalWater::setVelocity, nullptr, finite);
    table->addFunction("getVelocity", &PhysicalWater::getVelocity);
    table->addFunction("setDensity", &PhysicalWater::setDensity, nullptr, finite);
    table->addFunction("getDensity", &PhysicalWater::getDensity);
    table->addFunction("setLinearDamping", &PhysicalWater::setLinearDamping, nullptr, finite);
    table->addFunction("getLinearDamping", &PhysicalWater::getLinearDamping);
    table->addFunction("setAngularDamping", &PhysicalWater::setAngularDamping, nullptr, finite);
    table->addFunction("getAngularDamping", &PhysicalWater::getAngularDamping);
    table->addFunction("getNumContacts", &PhysicalWater::getNumContacts);
    table->addFunction("getContactPoint", &PhysicalWater::getContactPoint, nullptr, contact);
    table->addFunction("getContactVelocity", &PhysicalWater::getContactVelocity, nullptr, contact);
    table->addFunction("getContactForce", &PhysicalWater::getContactForce, nullptr, contact);
    table->addFunction("getContactDepth", &PhysicalWater::getContactDepth, nullptr, contact);
    table->addFunction("getContactBody", &PhysicalWater::getContactBody, nullptr, contact);
    table->addFunction("clone", &nodeCloneAs<PhysicalWater>);
}

// A trigger keeps a shape of one of its four types: another type is refused before the node
// is made.
PhysicalTrigger *physicalTriggerMake(int type, const vec3 &size) {
    // The range test takes the four types to be consecutive, from SHAPE_SPHERE to SHAPE_BOX with
    // both ends allowed. Both tests count on script_error not returning, for nothing else keeps a
    // bad argument from the constructor below.
    if (type < Shape::SHAPE_SPHERE || type > Shape::SHAPE_BOX)
        script_error("PhysicalTrigger::setShapeType(): bad shape type %d\n", type);
    // Reads three floats starting at x, so it relies on x, y and z lying next to each other in
    // vec3. The check is made by hand because this function is registered as a constructor without
    // a check of its own, and the message counts the size as argument 2.
    if (!isFinite(&size.x, 3))
        script_error("PhysicalTrigger::PhysicalTrigger(): argument 2 is not finite\n");
    return new PhysicalTrigger(type, size);
}

// The row checks the type first, so the engine's answer tells the script nothing.
void triggerSetShapeType(PhysicalTrigger *trigger, int type) {
    trigger->setShapeType(type);
}

// The fields of the trigger's contact records of its last update: the point, the normal, the
// depth, the shape that touches the trigger, the object and its surface. The records name the
// shape and the object as they were: one deleted since reads as none.
vec3 triggerContactPoint(PhysicalTrigger *trigger, int num) {
    // The number is used as it comes: the check on the row has already compared it with
    // getNumContacts. Any other caller of these small functions would have to make that comparison
    // itself.
    return trigger->getContact(num).point;
}

// These functions exist because a contact is a record and a script row returns a single value. A
// script that wants a whole contact makes one call per field with the same number.
vec3 triggerContactNormal(PhysicalTrigger *trigger, int num) {
    return trigger->getContact(num).normal;
}

float triggerContactDepth(PhysicalTrigger *trigger, int num) {
    return trigger->getContact(num).depth;
}

Shape *triggerContactShape(PhysicalTrigger *trigger, int num) {
    // A contact record has more than one shape; shape1 is the one that does not belong to the
    // trigger. It passes the same test as a wheel's contact shape before a script sees it.
    Shape *shape = trigger->getContact(num).shape1;
    return Shape::isShape(shape) ? shape : nullptr;
}

Object *triggerContactObject(PhysicalTrigger *trigger, int num) {
    Object *object = trigger->getContact(num).object;
    // The record already holds an Object pointer, so the test for a living node is enough and no
    // dynamic_cast is needed, unlike in jointWheelContactObject.
    return Node::isNode(object) ? object : nullptr;
}

int triggerContactSurface(PhysicalTrigger *trigger, int num) {
    // A plain number that does not depend on the object still being there. When the object has
    // been deleted, triggerContactObject answers null while this still gives the recorded surface.
    return trigger->getContact(num).surface;
}

// Shape types, body and contact numbers are checked: a type outside the four keeps the shape.
void physicalTriggerRows(ExternClass<PhysicalTrigger> *table) {
    // The limit is the trigger's present number of contacts, read through the member function. The
    // check guards the six contact getters, which do no checking of their own.
    const auto contact = ExternCheck::index(1, "contact number", &PhysicalTrigger::getNumContacts);
    // The constructor is given as a function instead of a list of argument types, so that
    // physicalTriggerMake can test the type against its range and the size for finite values
    // before anything is allocated.
    table->addConstructor(&physicalTriggerMake);
    // The limit is exclusive, so SHAPE_BOX + 1 lets SHAPE_BOX itself through and refuses the next
    // value. With the type tested here, the setter never has to report a failure.
    table->addFunction("setShapeType", &triggerSetShapeType, nullptr,
                       ExternCheck::index(1, "shape type", Shape::SHAPE_BOX + 1));
    table->addFunction("getShapeType", &PhysicalTrigger::getShapeType);
    table->addFunction("setSize", &PhysicalTrigger::setSize, nullptr, ExternCheck::finite());
    table->addFunction("getSize", &PhysicalTrigger::getSize);
    table->addFunction("setCollisionMask", &PhysicalTrigger::setCollisionMask);
    table->addFunction("getCollisionMask", &PhysicalTrigger::getCollisionMask);
    table->addFunction("setExclusionMask", &PhysicalTrigger::setExclusionMask);
    table->addFunction("getExclusionMask", &PhysicalTrigger::getExclusionMask);
    table->addFunction("getNumBodies", &PhysicalTrigger::getNumBodies);
    // Bodies and contacts are counted separately, so this row has its own check against
    // getNumBodies. A number valid for a contact may be out of range for a body and the other way
    // round.
    table->addFunction("getBody", &PhysicalTrigger::getBody, nullptr,
                       ExternCheck::index(1, "body number", &PhysicalTrigger::getNumBodies));
    table->addFunction("getNumContacts", &PhysicalTrigger::getNumContacts);
    table->addFunction("getContactPoint", &triggerContactPoint, nullptr, contact);
    table->addFunction("getContactNormal", &triggerContactNormal, nullptr, contact);
    table->addFunction("getContactDepth", &triggerContactDepth, nullptr, contact);
    table->addFunction("getContactShape", &triggerContactShape, nullptr, contact);
    table->addFunction("getContactObject", &triggerContactObject, nullptr, contact);
    table->addFunction("getContactSurface", &triggerContactSurface, nullptr, contact);
    table->addFunction("setEnterCallbackName", &PhysicalTrigger::setEnterCallbackName);
    table->addFunction("getEnterCallbackName", &PhysicalTrigger::getEnterCallbackName);
    table->addFunction("setLeaveCallbackName", &PhysicalTrigger::setLeaveCallbackName);
    table->addFunction("getLeaveCallbackName", &PhysicalTrigger::getLeaveCallbackName);
    // As with the joint's callback, the name must be given and the two data values default to 0.
    // Enter and leave have separate functions because a trigger holds one callback for each.
    table->addFunction("setEnterCallback", &physical_trigger_set_enter_callback, ",0,0");
    table->addFunction("setLeaveCallback", &physical_trigger_set_leave_callback, ",0,0");
    // Renews the records that the contact getters read. A script that calls it should ask
    // getNumContacts again, since numbers from before may now mean another contact or be out of
    // range.
    table->addFunction("updateContacts", &PhysicalTrigger::updateContacts);
    table->addFunction("clone", &nodeCloneAs<PhysicalTrigger>);
}

template <class T>
void addPhysicalKind(Interpreter *interpreter, const char *name, void (*rows)(ExternClass<T> *)) {
    // Differs from addJointKind in the table: a physical node is saved by its own state alone,
    // with no identifier and links as bodies, shapes and joints have. Ownership of the table
    // passes on in the same way.
    addPhysicsClass(interpreter, name, "Physical", physicsStateTable<T>(), rows);
}

} // namespace

void addJointClasses(Interpreter *interpreter) {
    // The constants are separate from the classes and go in ahead of them, which fixes their place
    // in the registration order.
    addExternConstants(interpreter, jointConstants);
    // The first two places, for saving and restoring a whole object, are empty, and the last two
    // hold the reference pair. A value known to the script just as Joint is thus saved by id,
    // while the kinds below use physicsObjectTable and are saved whole.
    addPhysicsClass(
        interpreter, "Joint", nullptr,
        new ExternClass<Joint>(nullptr, nullptr, &jointSaveReference, &jointRestoreReference),
        &jointRows);
    // The kinds follow the order of jointConstants. They come after Joint because each looks up
    // that base by name as it is added; a kind registered earlier would get no base rows such as
    // getBody0 or setMaxForce.
    addJointKind(interpreter, "JointFixed", &jointFixedRows);
    addJointKind(interpreter, "JointBall", &jointBallRows);
    addJointKind(interpreter, "JointHinge", &jointHingeRows);
    addJointKind(interpreter, "JointPrismatic", &jointPrismaticRows);
    addJointKind(interpreter, "JointCylindrical", &jointCylindricalRows);
    addJointKind(interpreter, "JointSuspension", &jointSuspensionRows);
    addJointKind(interpreter, "JointWheel", &jointWheelRows);
    addJointKind(interpreter, "JointParticles", &jointParticlesRows);
    addJointKind(interpreter, "JointRail", &jointRailRows);
}

void addPhysicalClasses(Interpreter *interpreter) {
    // Node comes from another module and must already be registered in this interpreter. If it is
    // not found, Physical is still added, but without Node's rows, and no error is reported. The
    // table is made without save and restore functions, as scripts construct the four kinds and
    // not Physical.
    addPhysicsClass(interpreter, "Physical", "Node", new ExternClass<Physical>(), &physicalRows);
    // These have to follow Physical, their base by name. Through it they also get the rows of
    // Node, two levels up.
    addPhysicalKind(interpreter, "PhysicalWind", &physicalWindRows);
    addPhysicalKind(interpreter, "PhysicalForce", &physicalForceRows);
    addPhysicalKind(interpreter, "PhysicalWater", &physicalWaterRows);
    addPhysicalKind(interpreter, "PhysicalTrigger", &physicalTriggerRows);
}
