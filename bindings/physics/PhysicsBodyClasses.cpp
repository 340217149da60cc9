// The body and shape classes of the physics script module and their type constants, in their
// registration order.

#include "bindings/physics/PhysicsCallbacks.h"
#include "bindings/physics/PhysicsClassTable.h"
#include "bindings/physics/PhysicsClasses.h"
#include "bindings/physics/PhysicsWrappers.h"
#include "bindings/world/ScriptArrays.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/BodyCloth.h"
#include "physics/BodyDummy.h"
#include "physics/BodyFracture.h"
#include "physics/BodyParticles.h"
#include "physics/BodyRagDoll.h"
#include "physics/BodyRail.h"
#include "physics/BodyRigid.h"
#include "physics/BodyRope.h"
#include "physics/BodyWater.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"
#include "script/ExternVariable.h"

namespace {

// Registers the body and shape classes with a script interpreter, together with constants for
// their types. Each class has a rows function that lists its script functions as a name, a member
// or wrapper, a string of default arguments and the checks on the arguments. addBodyClasses and
// addShapeClasses hand these functions to addPhysicsClass along with a table and the name of the
// base class, registering a base before the classes that name it. Templates hold the rows that
// several classes share. Some script names differ from the C++ ones, as BODY_RAGDOLL does from
// BODY_RAG_DOLL.
const ExternConstantRow bodyConstants[] = {
    {"BODY_DUMMY", Body::BODY_DUMMY},      {"BODY_RIGID", Body::BODY_RIGID},
    {"BODY_RAGDOLL", Body::BODY_RAG_DOLL}, {"BODY_FRACTURE", Body::BODY_FRACTURE},
    {"BODY_ROPE", Body::BODY_ROPE},        {"BODY_CLOTH", Body::BODY_CLOTH},
    {"BODY_WATER", Body::BODY_WATER},      {"BODY_RAIL", Body::BODY_RAIL},
};

// One row for each concrete shape class registered by addShapeClasses; the base class Shape has no
// constant here. Scripts can compare these values with the result of getType.
const ExternConstantRow shapeConstants[] = {
    {"SHAPE_SPHERE", Shape::SHAPE_SPHERE},     {"SHAPE_CAPSULE", Shape::SHAPE_CAPSULE},
    {"SHAPE_CYLINDER", Shape::SHAPE_CYLINDER}, {"SHAPE_BOX", Shape::SHAPE_BOX},
    {"SHAPE_CONVEX", Shape::SHAPE_CONVEX},
};

// A body named in a saved state: a byte 1 and its id while it lives, else a byte 0. A
// particles table finds only particle bodies again.
template <class T>
void bodySaveReference(Stream *stream, T *body) {
    // The pointer converts from T to Body here, so the saved form is the same whichever table
    // wrote it. The kind of body is tested only on restoring.
    Body::saveBodyPointer(*stream, body);
}

// The dynamic_cast turns a body of another kind into null, so the particles table cannot hand a
// rigid body to code that expects particles. A null from restoreBodyPointer stays null, and for T
// = Body the cast lets any body through.
template <class T>
T *bodyRestoreReference(Stream *stream) {
    return dynamic_cast<T *>(Body::restoreBodyPointer(*stream));
}

// Adapts the stream pointer that the table's function receives to the reference that Shape takes.
// Only the Shape table uses this pair, so no template on the shape class is needed.
void shapeSaveReference(Stream *stream, Shape *shape) {
    Shape::saveReference(*stream, shape);
}

// The counterpart of shapeSaveReference. It returns the base type and needs no cast, since the
// table it serves is the one of Shape itself.
Shape *shapeRestoreReference(Stream *stream) {
    return Shape::restoreReference(*stream);
}

// The clone rows: the object's own virtual clone, typed as the class of the table. A body's
// clone for an object becomes that object's body (the object owns it, as it owns a body made
// for it), not only a body that names the object.
template <class T>
T *bodyCloneAs(T *body, Object *object) {
    // The static_cast relies on the virtual clone making a body of the same class as the original.
    // Called through the Body table on a rigid body, it still makes a rigid body and only returns
    // it as a Body.
    T *copy = static_cast<T *>(body->clone(object));
    // Both have to exist: without a copy there is nothing to attach, and without an object the
    // copy stays unattached. The copy is already complete when the object receives it.
    if (copy != nullptr && object != nullptr)
        object->setBody(copy, 1);
    return copy;
}

// Gives the script a value of the concrete shape class, where Shape's own clone row returns the
// base type. As in bodyCloneAs, the cast is right because clone keeps the class of the shape.
template <class T>
T *shapeCloneAs(T *shape) {
    return static_cast<T *>(shape->clone());
}

// A body kind's constructors: bare, or for an object (0 leaves it unattached).
template <class T>
void bodyConstructors(ExternClass<T> *table) {
    // The word template is needed because the type of table depends on T; without it the compiler
    // would read the angle bracket as a comparison.
    table->template addConstructor<>();
    table->template addConstructor<Object *>();
}

/* The rows of the body classes, in their registration order. A script's floating arguments are
 * finite; numbers of contacts, children, shapes, joints, bones, particles and triangles name
 * existing ones; piece counts are not negative. Null shapes, joints and objects pass on to the
 * members, which take them as none. The rows bound to Body's virtual operations answer for
 * the object's own kind.
 */
void bodyRows(ExternClass<Body> *table) {
    // The checks are made once and passed to the rows that need them. finite carries no argument
    // number, as it concerns the floating arguments of a row, while an index check names the
    // position of its argument, counted from 1.
    const auto finite = ExternCheck::finite();
    const auto child = ExternCheck::index(1, "child", &Body::getNumChilds);
    const auto shape = ExternCheck::index(1, "shape", &Body::getNumShapes);
    const auto joint = ExternCheck::index(1, "joint", &Body::getNumJoints);
    // The limit is given as a member function, not as a number, so it is asked of the body in
    // question. With 3 contacts the numbers 0 to 2 pass; a body without contacts accepts none.
    const auto contact = ExternCheck::index(1, "contact", &Body::getNumContacts);
    table->addFunction("getID", &Body::getID);
    table->addFunction("getType", &Body::getType);
    // The cast picks one overload of getTypeName. The address of an overloaded member has no
    // single type, so addFunction could not deduce its template arguments without it.
    table->addFunction("getTypeName",
                       static_cast<const char *(Body::*)() const>(&Body::getTypeName));
    // Rows that start with body_ are free functions whose first parameter is the body. A script
    // calls them like members and does not pass that parameter itself.
    table->addFunction("setObject", &body_set_object);
    table->addFunction("getObject", &Body::getObject);
    table->addFunction("setEnabled", &Body::setEnabled);
    table->addFunction("isEnabled", &Body::isEnabled);
    table->addFunction("setFrozen", &Body::setFrozen);
    table->addFunction("isFrozen", &Body::isFrozen);
    table->addFunction("setGravity", &Body::setGravity);
    table->addFunction("isGravity", &Body::isGravity);
    table->addFunction("setName", &Body::setName);
    table->addFunction("getName", &Body::getName);
    table->addFunction("setPhysicalMask", &Body::setPhysicalMask);
    table->addFunction("getPhysicalMask", &Body::getPhysicalMask);
    table->addFunction("setTransform", &body_set_transform, nullptr, finite);
    table->addFunction("setPreserveTransform", &body_set_preserve_transform, nullptr, finite);
    table->addFunction("setVelocityTransform", &body_set_velocity_transform, nullptr, finite);
    table->addFunction("getTransform", &Body::getTransform);
    table->addFunction("setPosition", &body_set_position, nullptr, finite);
    table->addFunction("getPosition", &body_get_position);
    table->addFunction("setRotation", &body_set_rotation, nullptr, finite);
    table->addFunction("getRotation", &body_get_rotation);
    table->addFunction("setDirection", &body_set_direction, nullptr, finite);
    table->addFunction("getDirection", &body_get_direction);
    table->addFunction("flushTransform", &Body::flushTransform);
    table->addFunction("getParent", &Body::getParent);
    table->addFunction("isChild", &Body::isChild);
    table->addFunction("getNumChilds", &Body::getNumChilds);
    table->addFunction("findChild", &Body::findChild);
    table->addFunction("getChild", &Body::getChild, nullptr, child);
    // Two rows share this name and differ in their arguments, the second adding a transform. Only
    // that one has floating values, hence the finite check on it alone.
    table->addFunction("addShape", static_cast<void (Body::*)(Shape *)>(&Body::addShape));
    table->addFunction("addShape",
                       static_cast<void (Body::*)(Shape *, const mat4 &)>(&Body::addShape), nullptr,
                       finite);
    table->addFunction("removeShape", &Body::removeShape);
    table->addFunction("isShape", &Body::isShape);
    table->addFunction("getNumShapes", &Body::getNumShapes);
    table->addFunction("findShape", &Body::findShape);
    table->addFunction("getShape", &Body::getShape, nullptr, shape);
    // Needs both checks: the shape number must exist and the matrix must be finite. The getter
    // below takes only the number.
    table->addFunction("setShapeTransform", &Body::setShapeTransform, nullptr, shape, finite);
    table->addFunction("getShapeTransform", &Body::getShapeTransform, nullptr, shape);
    table->addFunction("addJoint", &Body::addJoint);
    table->addFunction("removeJoint", &Body::removeJoint);
    table->addFunction("isJoint", &Body::isJoint);
    table->addFunction("getNumJoints", &Body::getNumJoints);
    table->addFunction("findJoint", &Body::findJoint);
    table->addFunction("getJoint", &Body::getJoint, nullptr, joint);
    // The form with three arguments answers just the shape; the one below takes a fourth that
    // names the array for the details of the hit.
    table->addFunction(
        "getIntersection",
        static_cast<Shape *(*)(Body *, const vec3 &, const vec3 &, int)>(&body_get_intersection),
        nullptr, finite);
    // The defaults string has one place per script argument, separated by commas, and an empty
    // place means no default. Here the fourth place holds [] and marks the argument that is an
    // array; the body itself has no place in the string.
    table->addFunction("getIntersection",
                       static_cast<Shape *(*)(Body *, const vec3 &, const vec3 &, int, int)>(
                           &body_get_intersection),
                       ",,,[]", finite);
    // The count bounds all the contact getters that follow. A script should read it again before
    // each walk over the contacts, as a number that was valid earlier may be refused once the
    // count has dropped.
    table->addFunction("getNumContacts", &Body::getNumContacts);
    table->addFunction("getContactID", &Body::getContactID, nullptr, contact);
    table->addFunction("getContactPoint", &Body::getContactPoint, nullptr, contact);
    table->addFunction("getContactNormal", &Body::getContactNormal, nullptr, contact);
    table->addFunction("getContactVelocity", &Body::getContactVelocity, nullptr, contact);
    table->addFunction("getContactImpulse", &Body::getContactImpulse, nullptr, contact);
    table->addFunction("getContactTime", &Body::getContactTime, nullptr, contact);
    table->addFunction("getContactDepth", &Body::getContactDepth, nullptr, contact);
    table->addFunction("getContactFriction", &Body::getContactFriction, nullptr, contact);
    table->addFunction("getContactRestitution", &Body::getContactRestitution, nullptr, contact);
    table->addFunction("getContactBody0", &Body::getContactBody0, nullptr, contact);
    table->addFunction("getContactBody1", &Body::getContactBody1, nullptr, contact);
    table->addFunction("getContactShape0", &Body::getContactShape0, nullptr, contact);
    table->addFunction("getContactShape1", &Body::getContactShape1, nullptr, contact);
    table->addFunction("getContactObject", &Body::getContactObject, nullptr, contact);
    table->addFunction("getContactSurface", &Body::getContactSurface, nullptr, contact);
    // The first argument has to be given and the two after it default to 0. The position callback
    // has one more optional argument, so its string has one more place.
    table->addFunction("setFrozenCallback", &body_set_frozen_callback, ",0,0");
    table->addFunction("setPositionCallback", &body_set_position_callback, ",0,0,0");
    table->addFunction("setContactCallback", &body_set_contact_callback, ",0,0");
    table->addFunction("renderShapes", &Body::renderShapes);
    table->addFunction("renderJoints", &Body::renderJoints);
    table->addFunction("renderContacts", &Body::renderContacts);
    table->addFunction("renderVisualizer", &Body::renderVisualizer);
    // The single default is for the object, so clone() without arguments makes an unattached copy.
    // The body being cloned is the receiver and does not count as an argument.
    table->addFunction("clone", &bodyCloneAs<Body>, "0");
}

// Adds only what depends on the concrete class, the constructors and a clone typed as BodyDummy.
// The other functions come from the Body class, which is registered as its base.
void bodyDummyRows(ExternClass<BodyDummy> *table) {
    bodyConstructors(table);
    table->addFunction("clone", &bodyCloneAs<BodyDummy>, "0");
}

// The rows of the rigid motion that BodyRigid and BodyFracture share (the fracture body's act
// on its own rigid body): the damping, velocity limit and rest velocity pairs, and the forces,
// torques, impulses and point velocities, with a radius from the centre of mass or a world
// point.
template <class B>
void bodyDampingRows(ExternClass<B> *table) {
    const auto finite = ExternCheck::finite();
    // The rows name members through B, so BodyRigid and BodyFracture must both offer each of these
    // names. A member missing from or renamed in one of them stops the instantiation for that
    // class from compiling.
    table->addFunction("setLinearDamping", &B::setLinearDamping, nullptr, finite);
    table->addFunction("getLinearDamping", &B::getLinearDamping);
    table->addFunction("setAngularDamping", &B::setAngularDamping, nullptr, finite);
    table->addFunction("getAngularDamping", &B::getAngularDamping);
    table->addFunction("setMaxLinearVelocity", &B::setMaxLinearVelocity, nullptr, finite);
    table->addFunction("getMaxLinearVelocity", &B::getMaxLinearVelocity);
    table->addFunction("setMaxAngularVelocity", &B::setMaxAngularVelocity, nullptr, finite);
    table->addFunction("getMaxAngularVelocity", &B::getMaxAngularVelocity);
    table->addFunction("setFrozenLinearVelocity", &B::setFrozenLinearVelocity, nullptr, finite);
    table->addFunction("getFrozenLinearVelocity", &B::getFrozenLinearVelocity);
    table->addFunction("setFrozenAngularVelocity", &B::setFrozenAngularVelocity, nullptr, finite);
    table->addFunction("getFrozenAngularVelocity", &B::getFrozenAngularVelocity);
}

// Registers addForce and addTorque twice each, with one vector and with two. The casts choose the
// overload; the impulse and velocity members are named without a cast, so they must not be
// overloaded in B.
template <class B>
void bodyForceRows(ExternClass<B> *table) {
    const auto finite = ExternCheck::finite();
    table->addFunction("addForce", static_cast<void (B::*)(const vec3 &)>(&B::addForce), nullptr,
                       finite);
    table->addFunction("addTorque", static_cast<void (B::*)(const vec3 &)>(&B::addTorque), nullptr,
                       finite);
    table->addFunction("addForce",
                       static_cast<void (B::*)(const vec3 &, const vec3 &)>(&B::addForce), nullptr,
                       finite);
    table->addFunction("addTorque",
                       static_cast<void (B::*)(const vec3 &, const vec3 &)>(&B::addTorque), nullptr,
                       finite);
    table->addFunction("addImpulse", &B::addImpulse, nullptr, finite);
    // A getter with an argument: the velocity depends on the point asked for, so the vector is
    // checked like the input of a setter. The same holds for getWorldVelocity.
    table->addFunction("getVelocity", &B::getVelocity, nullptr, finite);
    table->addFunction("addWorldForce", &B::addWorldForce, nullptr, finite);
    table->addFunction("addWorldTorque", &B::addWorldTorque, nullptr, finite);
    table->addFunction("addWorldImpulse", &B::addWorldImpulse, nullptr, finite);
    table->addFunction("getWorldVelocity", &B::getWorldVelocity, nullptr, finite);
}

// Lists the functions specific to a rigid body and calls bodyDampingRows and bodyForceRows for
// those it has in common with the fracture body. A function added to one of those templates
// appears in both script classes.
void bodyRigidRows(ExternClass<BodyRigid> *table) {
    using B = BodyRigid;
    const auto finite = ExternCheck::finite();
    bodyConstructors(table);
    table->addFunction("setShapeBased", &B::setShapeBased);
    table->addFunction("isShapeBased", &B::isShapeBased);
    table->addFunction("setFreezable", &B::setFreezable);
    table->addFunction("isFreezable", &B::isFreezable);
    table->addFunction("setMass", &B::setMass, nullptr, finite);
    table->addFunction("getMass", &B::getMass);
    // A value to read only, as are getIWorldInertia and getWorldCenterOfMass: none of the three
    // has a setter row, while mass, inertia and centre of mass do.
    table->addFunction("getIMass", &B::getIMass);
    table->addFunction("setInertia", &B::setInertia, nullptr, finite);
    table->addFunction("getInertia", &B::getInertia);
    table->addFunction("getIWorldInertia", &B::getIWorldInertia);
    table->addFunction("setCenterOfMass", &B::setCenterOfMass, nullptr, finite);
    table->addFunction("getCenterOfMass", &B::getCenterOfMass);
    table->addFunction("getWorldCenterOfMass", &B::getWorldCenterOfMass);
    table->addFunction("setLinearScale", &B::setLinearScale, nullptr, finite);
    table->addFunction("getLinearScale", &B::getLinearScale);
    table->addFunction("setAngularScale", &B::setAngularScale, nullptr, finite);
    table->addFunction("getAngularScale", &B::getAngularScale);
    bodyDampingRows(table);
    table->addFunction("setLinearVelocity", &B::setLinearVelocity, nullptr, finite);
    table->addFunction("getLinearVelocity", &B::getLinearVelocity);
    table->addFunction("setAngularVelocity", &B::setAngularVelocity, nullptr, finite);
    table->addFunction("getAngularVelocity", &B::getAngularVelocity);
    bodyForceRows(table);
    // All three arguments are optional: a call without any passes 4, 0.01 and 0.01, and a call
    // with one replaces only the 4.
    table->addFunction("createShapes", &B::createShapes, "4,0.01,0.01", finite);
    table->addFunction("clone", &bodyCloneAs<B>, "0");
}

void bodyRagDollRows(ExternClass<BodyRagDoll> *table) {
    using B = BodyRagDoll;
    const auto finite = ExternCheck::finite();
    // The limit follows getNumBones, so while that is 0 no bone number passes. The bones have to
    // exist before the rows with a bone number can be used.
    const auto bone = ExternCheck::index(1, "bone", &B::getNumBones);
    bodyConstructors(table);
    table->addFunction("setFrameBased", &B::setFrameBased);
    table->addFunction("isFrameBased", &B::isFrameBased);
    table->addFunction("setMass", &B::setMass, nullptr, finite);
    table->addFunction("getMass", &B::getMass);
    table->addFunction("setRigidity", &B::setRigidity, nullptr, finite);
    table->addFunction("getRigidity", &B::getRigidity);
    // All three arguments have defaults, 0.2, 0.01 and 0. They are part of the script interface:
    // changing one changes what existing scripts get from a bare call.
    table->addFunction("createBones", &B::createBones, "0.2,0.01,0", finite);
    table->addFunction("setBones", &B::setBones);
    table->addFunction("getBones", &B::getBones);
    table->addFunction("getNumBones", &B::getNumBones);
    table->addFunction("findBone", &B::findBone);
    table->addFunction("getBoneName", &B::getBoneName, nullptr, bone);
    table->addFunction("getBoneNumber", &B::getBoneNumber, nullptr, bone);
    table->addFunction("getBoneTransform", &B::getBoneTransform, nullptr, bone);
    // Carries only the bone check, which concerns its first argument. The body has a flag of the
    // same kind for the whole ragdoll, set by setFrameBased.
    table->addFunction("setBoneFrameBased", &B::setBoneFrameBased, nullptr, bone);
    table->addFunction("isBoneFrameBased", &B::isBoneFrameBased, nullptr, bone);
    table->addFunction("clone", &bodyCloneAs<B>, "0");
}

void bodyFractureRows(ExternClass<BodyFracture> *table) {
    using B = BodyFracture;
    const auto finite = ExternCheck::finite();
    bodyConstructors(table);
    table->addFunction("setBroken", &B::setBroken);
    table->addFunction("isBroken", &B::isBroken);
    table->addFunction("setIntersectionMask", &B::setIntersectionMask);
    table->addFunction("getIntersectionMask", &B::getIntersectionMask);
    table->addFunction("setCollisionMask", &B::setCollisionMask);
    table->addFunction("getCollisionMask", &B::getCollisionMask);
    table->addFunction("setExclusionMask", &B::setExclusionMask);
    table->addFunction("getExclusionMask", &B::getExclusionMask);
    table->addFunction("setError", &B::setError, nullptr, finite);
    table->addFunction("getError", &B::getError);
    table->addFunction("setThreshold", &B::setThreshold, nullptr, finite);
    table->addFunction("getThreshold", &B::getThreshold);
    table->addFunction("setMaterial", &B::setMaterial);
    table->addFunction("getMaterialName", &B::getMaterialName);
    table->addFunction("setProperty", &B::setProperty);
    table->addFunction("getPropertyName", &B::getPropertyName);
    table->addFunction("setMass", &B::setMass, nullptr, finite);
    table->addFunction("getMass", &B::getMass);
    table->addFunction("setDensity", &B::setDensity, nullptr, finite);
    table->addFunction("getDensity", &B::getDensity);
    table->addFunction("setFriction", &B::setFriction, nullptr, finite);
    table->addFunction("getFriction", &B::getFriction);
    table->addFunction("setRestitution", &B::setRestitution, nullptr, finite);
    table->addFunction("getRestitution", &B::getRestitution);
    // Instantiated here for BodyFracture, so these are that class's own members and not rows
    // inherited from BodyRigid: the fracture body is registered with Body as its base.
    bodyDampingRows(table);
    bodyForceRows(table);
    table->addFunction("createSlicePieces", &B::createSlicePieces, nullptr, finite);
    // Three checks on one row: finite for the floating arguments, then the third and fourth
    // argument must be at least 0. A cut or ring count of 0 passes and -1 is refused.
    table->addFunction("createCrackPieces", &B::createCrackPieces, nullptr, finite,
                       ExternCheck::count(3, "cut", 0), ExternCheck::count(4, "ring", 0));
    // Only the count is checked, at least 0, and there is no finite check on this row.
    table->addFunction("createShatterPieces", &B::createShatterPieces, nullptr,
                       ExternCheck::count(1, "piece", 0));
    // The cast selects the overload for a non-const body, which returns a pointer that the script
    // may use to change the rigid body.
    table->addFunction("getBodyRigid", static_cast<BodyRigid *(B::*)()>(&B::getBodyRigid));
    table->addFunction("clone", &bodyCloneAs<B>, "0");
}

// The rows that rope and cloth share. There is no constructor and no clone here, so a script makes
// and copies particle bodies through the concrete classes, which name BodyParticles as their base.
void bodyParticlesRows(ExternClass<BodyParticles> *table) {
    using B = BodyParticles;
    const auto finite = ExternCheck::finite();
    // Bounded by the body's present number of particles. The rows for a single particle use it,
    // alone for reading and together with finite where a value is passed.
    const auto particle = ExternCheck::index(1, "particle", &B::getNumParticles);
    table->addFunction("setCollision", &B::setCollision);
    table->addFunction("getCollision", &B::getCollision);
    table->addFunction("setCollisionMask", &B::setCollisionMask);
    table->addFunction("getCollisionMask", &B::getCollisionMask);
    table->addFunction("setNumIterations", &B::setNumIterations);
    table->addFunction("getNumIterations", &B::getNumIterations);
    table->addFunction("setDistance", &B::setDistance, nullptr, finite);
    table->addFunction("getDistance", &B::getDistance);
    table->addFunction("setMass", &B::setMass, nullptr, finite);
    table->addFunction("getMass", &B::getMass);
    table->addFunction("setRadius", &B::setRadius, nullptr, finite);
    table->addFunction("getRadius", &B::getRadius);
    table->addFunction("setRigidity", &B::setRigidity, nullptr, finite);
    table->addFunction("getRigidity", &B::getRigidity);
    table->addFunction("setFriction", &B::setFriction, nullptr, finite);
    table->addFunction("getFriction", &B::getFriction);
    table->addFunction("setRestitution", &B::setRestitution, nullptr, finite);
    table->addFunction("getRestitution", &B::getRestitution);
    table->addFunction("setLinearDamping", &B::setLinearDamping, nullptr, finite);
    table->addFunction("getLinearDamping", &B::getLinearDamping);
    table->addFunction("setLinearStretch", &B::setLinearStretch, nullptr, finite);
    table->addFunction("getLinearStretch", &B::getLinearStretch);
    table->addFunction("setLinearThreshold", &B::setLinearThreshold, nullptr, finite);
    table->addFunction("getLinearThreshold", &B::getLinearThreshold);
    table->addFunction("setAngularThreshold", &B::setAngularThreshold, nullptr, finite);
    table->addFunction("getAngularThreshold", &B::getAngularThreshold);
    table->addFunction("setLinearRestitution", &B::setLinearRestitution, nullptr, finite);
    table->addFunction("getLinearRestitution", &B::getLinearRestitution);
    table->addFunction("setAngularRestitution", &B::setAngularRestitution, nullptr, finite);
    table->addFunction("getAngularRestitution", &B::getAngularRestitution);
    table->addFunction("getNumParticles", &B::getNumParticles);
    table->addFunction("setParticlePosition", &B::setParticlePosition, nullptr, particle, finite);
    table->addFunction("getParticlePosition", &B::getParticlePosition, nullptr, particle);
    table->addFunction("setParticleVelocity", &B::setParticleVelocity, nullptr, particle, finite);
    table->addFunction("getParticleVelocity", &B::getParticleVelocity, nullptr, particle);
    // Sets the mass of one particle, while setMass above concerns the body. The two differ in
    // their checks as well, since only this one has a number to test.
    table->addFunction("setParticleMass", &B::setParticleMass, nullptr, particle, finite);
    table->addFunction("getParticleMass", &B::getParticleMass, nullptr, particle);
    table->addFunction("addParticleForce", &B::addParticleForce, nullptr, particle, finite);
    table->addFunction("addParticleImpulse", &B::addParticleImpulse, nullptr, particle, finite);
}

// Constructors and a typed clone are all that rope adds; its particle functions come from the base
// class BodyParticles.
void bodyRopeRows(ExternClass<BodyRope> *table) {
    bodyConstructors(table);
    table->addFunction("clone", &bodyCloneAs<BodyRope>, "0");
}

void bodyClothRows(ExternClass<BodyCloth> *table) {
    using B = BodyCloth;
    bodyConstructors(table);
    table->addFunction("setTwoSided", &B::setTwoSided);
    table->addFunction("getTwoSided", &B::getTwoSided);
    table->addFunction("getNumTriangles", &B::getNumTriangles);
    // The two checks concern different arguments: the triangle is bounded by the body's own count,
    // the corner by the fixed number 3. With 10 triangles the pair 9, 2 passes, while 10, 0 and 9,
    // 3 are refused.
    table->addFunction("getTriangleParticle", &B::getTriangleParticle, nullptr,
                       ExternCheck::index(1, "triangle", &B::getNumTriangles),
                       ExternCheck::index(2, "triangle corner", 3));
    table->addFunction("clone", &bodyCloneAs<B>, "0");
}

// Registered directly under Body, not under BodyParticles. The particle functions below are
// therefore water's own: they take no particle number and have only the finite check.
void bodyWaterRows(ExternClass<BodyWater> *table) {
    using B = BodyWater;
    const auto finite = ExternCheck::finite();
    bodyConstructors(table);
    table->addFunction("setAbsorption", &B::setAbsorption);
    table->addFunction("getAbsorption", &B::getAbsorption);
    table->addFunction("setIntersection", &B::setIntersection);
    // The cast takes the overload without arguments, the partner of setIntersection. The Body rows
    // of the same name test a segment, so on a water body the name covers two unrelated questions
    // that differ in their arguments.
    table->addFunction("getIntersection", static_cast<int (B::*)() const>(&B::getIntersection));
    table->addFunction("setDistance", &B::setDistance, nullptr, finite);
    table->addFunction("getDistance", &B::getDistance);
    table->addFunction("setDepth", &B::setDepth, nullptr, finite);
    table->addFunction("getDepth", &B::getDepth);
    table->addFunction("setDensity", &B::setDensity, nullptr, finite);
    table->addFunction("getDensity", &B::getDensity);
    table->addFunction("setLiquidity", &B::setLiquidity, nullptr, finite);
    table->addFunction("getLiquidity", &B::getLiquidity);
    table->addFunction("setLinearDamping", &B::setLinearDamping, nullptr, finite);
    table->addFunction("getLinearDamping", &B::getLinearDamping);
    table->addFunction("setAngularDamping", &B::setAngularDamping, nullptr, finite);
    table->addFunction("getAngularDamping", &B::getAngularDamping);
    table->addFunction("setInteractionForce", &B::setInteractionForce, nullptr, finite);
    table->addFunction("getInteractionForce", &B::getInteractionForce);
    table->addFunction("addParticleHeight", &B::addParticleHeight, nullptr, finite);
    // A query that takes floating input, so it is checked like the function that adds a height.
    // getParticleVelocity below follows the same rule.
    table->addFunction("getParticleHeight", &B::getParticleHeight, nullptr, finite);
    table->addFunction("addParticleVelocity", &B::addParticleVelocity, nullptr, finite);
    table->addFunction("getParticleVelocity", &B::getParticleVelocity, nullptr, finite);
    table->addFunction("clone", &bodyCloneAs<B>, "0");
}

void bodyRailRows(ExternClass<BodyRail> *table) {
    using B = BodyRail;
    const auto finite = ExternCheck::finite();
    bodyConstructors(table);
    table->addFunction("setSplineName", &B::setSplineName);
    table->addFunction("getSplineName", &B::getSplineName);
    // Both closest queries pass finite because they take a position from the script; the spline
    // name rows have no floating argument to check.
    table->addFunction("getClosestPosition", &B::getClosestPosition, nullptr, finite);
    table->addFunction("getClosestOrientation", &B::getClosestOrientation, nullptr, finite);
    table->addFunction("clone", &bodyCloneAs<B>, "0");
}

// T is deduced from the rows function: passing bodyRopeRows selects BodyRope and with it the
// matching physicsObjectTable. A class thus cannot be registered with the rows of another by
// mistake, though the name string still has to be kept in step by hand.
template <class T>
void addBodyKind(Interpreter *interpreter, const char *name, void (*rows)(ExternClass<T> *),
                 const char *base = "Body") {
    // Serves the concrete kinds only. Body and BodyParticles call addPhysicsClass directly because
    // they bring tables with their own save and restore functions.
    addPhysicsClass(interpreter, name, base, physicsObjectTable<T>(), rows);
}

// The segment tests: whether the segment meets the shape, and the same filling the array with
// the hit point and normal (emptied first; left empty on a miss).
int shapeIntersection(Shape *shape, const vec3 &p0, const vec3 &p1) {
    // A wrapper of its own because Shape's getIntersection is overloaded, and because it leaves
    // the script with three arguments where shapeIntersectionInto has four.
    return shape->getIntersection(p0, p1);
}

int shapeIntersectionInto(Shape *shape, const vec3 &p0, const vec3 &p1, int ret) {
    // Emptied before the test so that the early return below leaves no values of a former hit in
    // the array.
    Vector<Variable> &array = emptyArray(ret, 2);
    vec3 point, normal;
    int hit = shape->getIntersection(p0, p1, point, normal);
    // Point and normal are declared without values and count only after a hit, so nothing may be
    // stored before this test.
    if (hit == 0)
        return 0;
    // The order in the braces is the order in the script's array: element 0 is the point and
    // element 1 the normal. Each element is appended empty and then given its value in place.
    for (const vec3 &value : {point, normal}) {
        array.append(Variable());
        array.last()->setVec3(value);
    }
    return hit;
}

// Masses, densities, frictions and restitutions are finite; the engine clamps them.
void shapeRows(ExternClass<Shape> *table) {
    const auto finite = ExternCheck::finite();
    // The common part of the shapes. Like Body, it has no constructor row, so a script makes a
    // shape through one of the concrete classes and uses these functions through the base.
    table->addFunction("getID", &Shape::getID);
    table->addFunction("getType", &Shape::getType);
    table->addFunction("getTypeName",
                       static_cast<const char *(Shape::*)() const>(&Shape::getTypeName));
    table->addFunction("setBody", &Shape::setBody);
    table->addFunction("getBody", &Shape::getBody);
    table->addFunction("setEnabled", &Shape::setEnabled);
    table->addFunction("isEnabled", &Shape::isEnabled);
    table->addFunction("setContinuous", &Shape::setContinuous);
    table->addFunction("isContinuous", &Shape::isContinuous);
    table->addFunction("setName", &Shape::setName);
    table->addFunction("getName", &Shape::getName);
    table->addFunction("setIntersectionMask", &Shape::setIntersectionMask);
    table->addFunction("getIntersectionMask", &Shape::getIntersectionMask);
    table->addFunction("setCollisionMask", &Shape::setCollisionMask);
    table->addFunction("getCollisionMask", &Shape::getCollisionMask);
    table->addFunction("setExclusionMask", &Shape::setExclusionMask);
    table->addFunction("getExclusionMask", &Shape::getExclusionMask);
    table->addFunction("setMass", &Shape::setMass, nullptr, finite);
    table->addFunction("getMass", &Shape::getMass);
    table->addFunction("setDensity", &Shape::setDensity, nullptr, finite);
    table->addFunction("getDensity", &Shape::getDensity);
    table->addFunction("setFriction", &Shape::setFriction, nullptr, finite);
    table->addFunction("getFriction", &Shape::getFriction);
    table->addFunction("setRestitution", &Shape::setRestitution, nullptr, finite);
    table->addFunction("getRestitution", &Shape::getRestitution);
    // Area, volume, inertia and centre of mass can only be read. A script influences them through
    // the setters it does have, those of size in the concrete classes and of mass and density
    // above.
    table->addFunction("getArea", &Shape::getArea);
    table->addFunction("getVolume", &Shape::getVolume);
    table->addFunction("getInertia", &Shape::getInertia);
    table->addFunction("getCenterOfMass", &Shape::getCenterOfMass);
    table->addFunction("getIntersection", &shapeIntersection, nullptr, finite);
    // Shares its name with the row above and adds the array as the third argument, marked by [] in
    // the third place. The two points before it have no default.
    table->addFunction("getIntersection", &shapeIntersectionInto, ",,[]", finite);
    table->addFunction("renderVisualizer", &Shape::renderVisualizer);
    // Bound straight to the virtual member, so the copy is typed as a Shape. The concrete classes
    // have a clone row of their own through shapeCloneAs, which gives the exact class.
    table->addFunction("clone", &Shape::clone);
}

// Sizes, radii and heights are finite; a body given as 0 leaves the shape unattached.
void shapeSphereRows(ExternClass<ShapeSphere> *table) {
    table->addConstructor<>();
    // The shape can be made bare, with its radius, or with a body and a radius. Only the forms
    // with a floating argument carry the finite check.
    table->addConstructor<float>(nullptr, ExternCheck::finite());
    table->addConstructor<Body *, float>(nullptr, ExternCheck::finite());
    table->addFunction("setRadius", &ShapeSphere::setRadius, nullptr, ExternCheck::finite());
    table->addFunction("getRadius", &ShapeSphere::getRadius);
    table->addFunction("clone", &shapeCloneAs<ShapeSphere>);
}

template <class T>
void shapeAxialRows(ExternClass<T> *table) {
    // Written with the word template, unlike the sphere and box rows, because the table's type
    // depends on T in this function.
    table->template addConstructor<>();
    table->template addConstructor<float, float>(nullptr, ExternCheck::finite());
    table->template addConstructor<Body *, float, float>(nullptr, ExternCheck::finite());
    // One function covers capsule and cylinder, which both need a radius, a height and
    // constructors taking two floats. A function that only one of them has cannot be added here.
    table->addFunction("setRadius", &T::setRadius, nullptr, ExternCheck::finite());
    table->addFunction("getRadius", &T::getRadius);
    table->addFunction("setHeight", &T::setHeight, nullptr, ExternCheck::finite());
    table->addFunction("getHeight", &T::getHeight);
    table->addFunction("clone", &shapeCloneAs<T>);
}

void shapeBoxRows(ExternClass<ShapeBox> *table) {
    table->addConstructor<>();
    // The size is one vector, passed by reference, and the finite check applies to it as it does
    // to single floats.
    table->addConstructor<const vec3 &>(nullptr, ExternCheck::finite());
    table->addConstructor<Body *, const vec3 &>(nullptr, ExternCheck::finite());
    table->addFunction("setSize", &ShapeBox::setSize, nullptr, ExternCheck::finite());
    table->addFunction("getSize", &ShapeBox::getSize);
    table->addFunction("clone", &shapeCloneAs<ShapeBox>);
}

// A null object has no surfaces: the hull stays empty. The hull's error is finite.
void shapeConvexRows(ExternClass<ShapeConvex> *table) {
    table->addConstructor<>();
    // Takes an object and an int but no floating value, so there is nothing for a finite check.
    // The hull's error cannot be given here; a script that wants to choose it uses setObject.
    table->addConstructor<Object *, int>();
    table->addConstructor<Body *, Object *, int>();
    // The third argument is the hull's error and falls back to 0.01. The two before it have empty
    // places in the string and must be given.
    table->addFunction("setObject", &ShapeConvex::setObject, ",,0.01", ExternCheck::finite());
    table->addFunction("clone", &shapeCloneAs<ShapeConvex>);
}

} // namespace

void addBodyClasses(Interpreter *interpreter) {
    // The constants are registered before the classes, and the same order is kept for the shapes.
    addExternConstants(interpreter, bodyConstants);
    // The base of the others, so it comes first and has no base name itself. Its table is built
    // here with the Body versions of the save and restore templates, which accept a body of any
    // kind.
    addPhysicsClass(interpreter, "Body", nullptr,
                    new ExternClass<Body>(nullptr, nullptr, &bodySaveReference<Body>,
                                          &bodyRestoreReference<Body>),
                    &bodyRows);
    addBodyKind(interpreter, "BodyDummy", &bodyDummyRows);
    addBodyKind(interpreter, "BodyRigid", &bodyRigidRows);
    addBodyKind(interpreter, "BodyRagDoll", &bodyRagDollRows);
    addBodyKind(interpreter, "BodyFracture", &bodyFractureRows);
    // Has to precede rope and cloth, which name it as their base. Its restore function yields null
    // for a saved body that is not made of particles.
    addPhysicsClass(interpreter, "BodyParticles", "Body",
                    new ExternClass<BodyParticles>(nullptr, nullptr,
                                                   &bodySaveReference<BodyParticles>,
                                                   &bodyRestoreReference<BodyParticles>),
                    &bodyParticlesRows);
    // Rope and cloth replace the default base Body with BodyParticles. Through it they get the
    // particle rows, and through that class's own base the rows of Body.
    addBodyKind(interpreter, "BodyRope", &bodyRopeRows, "BodyParticles");
    addBodyKind(interpreter, "BodyCloth", &bodyClothRows, "BodyParticles");
    addBodyKind(interpreter, "BodyWater", &bodyWaterRows);
    addBodyKind(interpreter, "BodyRail", &bodyRailRows);
}

// Works like addBodyClasses: constants, the base class with its own save and restore functions,
// then the concrete shapes. All five name Shape as their base directly.
void addShapeClasses(Interpreter *interpreter) {
    addExternConstants(interpreter, shapeConstants);
    addPhysicsClass(
        interpreter, "Shape", nullptr,
        new ExternClass<Shape>(nullptr, nullptr, &shapeSaveReference, &shapeRestoreReference),
        &shapeRows);
    addPhysicsClass(interpreter, "ShapeSphere", "Shape", physicsObjectTable<ShapeSphere>(),
                    &shapeSphereRows);
    // Capsule and cylinder use the same rows template, so the class is written out twice, once for
    // the table and once for the rows, and both have to agree.
    addPhysicsClass(interpreter, "ShapeCapsule", "Shape", physicsObjectTable<ShapeCapsule>(),
                    &shapeAxialRows<ShapeCapsule>);
    addPhysicsClass(interpreter, "ShapeCylinder", "Shape", physicsObjectTable<ShapeCylinder>(),
                    &shapeAxialRows<ShapeCylinder>);
    addPhysicsClass(interpreter, "ShapeBox", "Shape", physicsObjectTable<ShapeBox>(),
                    &shapeBoxRows);
    addPhysicsClass(interpreter, "ShapeConvex", "Shape", physicsObjectTable<ShapeConvex>(),
                    &shapeConvexRows);
}
