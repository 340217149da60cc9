// The body and shape classes of the physics script module and their type constants, in their
// registration order.

#include "bindings/physics/PhysicsCallbacks.h"
#include "bindings/physics/PhysicsClassTable.h"
#include "bindings/physics/PhysicsClasses.h"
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

const ExternConstantRow bodyConstants[] = {
    {"BODY_DUMMY", Body::BODY_DUMMY},       {"BODY_RIGID", Body::BODY_RIGID},
    {"BODY_RAGDOLL", Body::BODY_RAG_DOLL},  {"BODY_FRACTURE", Body::BODY_FRACTURE},
    {"BODY_ROPE", Body::BODY_ROPE},         {"BODY_CLOTH", Body::BODY_CLOTH},
    {"BODY_WATER", Body::BODY_WATER},       {"BODY_RAIL", Body::BODY_RAIL},
};

const ExternConstantRow shapeConstants[] = {
    {"SHAPE_SPHERE", Shape::SHAPE_SPHERE},     {"SHAPE_CAPSULE", Shape::SHAPE_CAPSULE},
    {"SHAPE_CYLINDER", Shape::SHAPE_CYLINDER}, {"SHAPE_BOX", Shape::SHAPE_BOX},
    {"SHAPE_CONVEX", Shape::SHAPE_CONVEX},
};

// A body named in a saved state: a byte 1 and its id while it lives, else a byte 0. A
// particles table finds only particle bodies again.
template <class T>
void bodySaveReference(Stream *stream, T *body) {
    Body::saveBodyPointer(*stream, body);
}

template <class T>
T *bodyRestoreReference(Stream *stream) {
    return dynamic_cast<T *>(Body::restoreBodyPointer(*stream));
}

void shapeSaveReference(Stream *stream, Shape *shape) {
    Shape::saveReference(*stream, shape);
}

Shape *shapeRestoreReference(Stream *stream) {
    return Shape::restoreReference(*stream);
}

// The clone rows: the object's own virtual clone, typed as the class of the table. A body's
// clone for an object becomes that object's body (the object owns it, as it owns a body made
// for it), not only a body that names the object.
template <class T>
T *bodyCloneAs(T *body, Object *object) {
    T *copy = static_cast<T *>(body->clone(object));
    if (copy != nullptr && object != nullptr)
        object->setBody(copy, 1);
    return copy;
}

template <class T>
T *shapeCloneAs(T *shape) {
    return static_cast<T *>(shape->clone());
}

// The rows bound to Body's virtual operations, at their places among Body's rows.
void bodyRows(ExternClass<Body> *table) {
    table->addFunction("isChild", &Body::isChild);
    table->addFunction("getNumChilds", &Body::getNumChilds);
    table->addFunction("findChild", &Body::findChild);
    table->addFunction("getChild", &Body::getChild);
    table->addFunction("getNumContacts", &Body::getNumContacts);
    table->addFunction("getContactID", &Body::getContactID);
    table->addFunction("getContactPoint", &Body::getContactPoint);
    table->addFunction("getContactNormal", &Body::getContactNormal);
    table->addFunction("getContactVelocity", &Body::getContactVelocity);
    table->addFunction("getContactImpulse", &Body::getContactImpulse);
    table->addFunction("getContactTime", &Body::getContactTime);
    table->addFunction("getContactDepth", &Body::getContactDepth);
    table->addFunction("getContactFriction", &Body::getContactFriction);
    table->addFunction("getContactRestitution", &Body::getContactRestitution);
    table->addFunction("getContactBody0", &Body::getContactBody0);
    table->addFunction("getContactBody1", &Body::getContactBody1);
    table->addFunction("getContactShape0", &Body::getContactShape0);
    table->addFunction("getContactShape1", &Body::getContactShape1);
    table->addFunction("getContactObject", &Body::getContactObject);
    table->addFunction("getContactSurface", &Body::getContactSurface);
    table->addFunction("setFrozenCallback", &body_set_frozen_callback, ",0,0");
    table->addFunction("setPositionCallback", &body_set_position_callback, ",0,0,0");
    table->addFunction("setContactCallback", &body_set_contact_callback, ",0,0");
    table->addFunction("renderShapes", &Body::renderShapes);
    table->addFunction("renderJoints", &Body::renderJoints);
    table->addFunction("renderContacts", &Body::renderContacts);
    table->addFunction("renderVisualizer", &Body::renderVisualizer);
    table->addFunction("clone", &bodyCloneAs<Body>, "0");
}

void bodyParticlesRows(ExternClass<BodyParticles> *) {}

// A body kind: made bare or for an object (a null one leaves it unattached), cloned as itself.
template <class T>
void bodyKindRows(ExternClass<T> *table) {
    table->template addConstructor<>();
    table->template addConstructor<Object *>();
    table->addFunction("clone", &bodyCloneAs<T>, "0");
}

template <class T>
void addBodyKind(Interpreter *interpreter, const char *name, const char *base = "Body") {
    addPhysicsClass(interpreter, name, base, physicsStateTable<T>(), &bodyKindRows<T>);
}

void shapeRows(ExternClass<Shape> *table) {
    table->addFunction("getArea", &Shape::getArea);
    table->addFunction("getVolume", &Shape::getVolume);
    table->addFunction("getInertia", &Shape::getInertia);
    table->addFunction("getCenterOfMass", &Shape::getCenterOfMass);
    table->addFunction("renderVisualizer", &Shape::renderVisualizer);
    table->addFunction("clone", &Shape::clone);
}

// Sizes, radii and heights are finite; a body given as 0 leaves the shape unattached.
void shapeSphereRows(ExternClass<ShapeSphere> *table) {
    table->addConstructor<>();
    table->addConstructor<float>(nullptr, ExternCheck::finite());
    table->addConstructor<Body *, float>(nullptr, ExternCheck::finite());
    table->addFunction("clone", &shapeCloneAs<ShapeSphere>);
}

template <class T>
void shapeAxialRows(ExternClass<T> *table) {
    table->template addConstructor<>();
    table->template addConstructor<float, float>(nullptr, ExternCheck::finite());
    table->template addConstructor<Body *, float, float>(nullptr, ExternCheck::finite());
    table->addFunction("clone", &shapeCloneAs<T>);
}

void shapeBoxRows(ExternClass<ShapeBox> *table) {
    table->addConstructor<>();
    table->addConstructor<const vec3 &>(nullptr, ExternCheck::finite());
    table->addConstructor<Body *, const vec3 &>(nullptr, ExternCheck::finite());
    table->addFunction("clone", &shapeCloneAs<ShapeBox>);
}

// A null object has no surfaces: the hull stays empty.
void shapeConvexRows(ExternClass<ShapeConvex> *table) {
    table->addConstructor<>();
    table->addConstructor<Object *, int>();
    table->addConstructor<Body *, Object *, int>();
    table->addFunction("clone", &shapeCloneAs<ShapeConvex>);
}

} // namespace

void addBodyClasses(Interpreter *interpreter) {
    addExternConstants(interpreter, bodyConstants);
    addPhysicsClass(interpreter, "Body", nullptr,
                    new ExternClass<Body>(nullptr, nullptr, &bodySaveReference<Body>,
                                          &bodyRestoreReference<Body>),
                    &bodyRows);
    addBodyKind<BodyDummy>(interpreter, "BodyDummy");
    addBodyKind<BodyRigid>(interpreter, "BodyRigid");
    addBodyKind<BodyRagDoll>(interpreter, "BodyRagDoll");
    addBodyKind<BodyFracture>(interpreter, "BodyFracture");
    addPhysicsClass(interpreter, "BodyParticles", "Body",
                    new ExternClass<BodyParticles>(nullptr, nullptr,
                                                   &bodySaveReference<BodyParticles>,
                                                   &bodyRestoreReference<BodyParticles>),
                    &bodyParticlesRows);
    addBodyKind<BodyRope>(interpreter, "BodyRope", "BodyParticles");
    addBodyKind<BodyCloth>(interpreter, "BodyCloth", "BodyParticles");
    addBodyKind<BodyWater>(interpreter, "BodyWater");
    addBodyKind<BodyRail>(interpreter, "BodyRail");
}

void addShapeClasses(Interpreter *interpreter) {
    addExternConstants(interpreter, shapeConstants);
    addPhysicsClass(interpreter, "Shape", nullptr,
                    new ExternClass<Shape>(nullptr, nullptr, &shapeSaveReference,
                                           &shapeRestoreReference),
                    &shapeRows);
    addPhysicsClass(interpreter, "ShapeSphere", "Shape", physicsStateTable<ShapeSphere>(),
                    &shapeSphereRows);
    addPhysicsClass(interpreter, "ShapeCapsule", "Shape", physicsStateTable<ShapeCapsule>(),
                    &shapeAxialRows<ShapeCapsule>);
    addPhysicsClass(interpreter, "ShapeCylinder", "Shape", physicsStateTable<ShapeCylinder>(),
                    &shapeAxialRows<ShapeCylinder>);
    addPhysicsClass(interpreter, "ShapeBox", "Shape", physicsStateTable<ShapeBox>(),
                    &shapeBoxRows);
    addPhysicsClass(interpreter, "ShapeConvex", "Shape", physicsStateTable<ShapeConvex>(),
                    &shapeConvexRows);
}
