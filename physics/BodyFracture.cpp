/*
 * Presents a breakable body in two forms: an intact rigid body with a convex hull, both held by a
 * private dummy object, and a list of piece objects. set_intact() finds or makes the rigid body
 * and the hull, and the physical settings, forces and velocities are passed straight on to them.
 * Transforms go down to the rigid body in update_transform() and come back through solve_end() and
 * flush_object(). setBroken() switches between the forms, and the enabled and gravity hooks hand
 * the body's flags on to its parts.
 */
#include "physics/BodyFracture.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "math/Convex.h"
#include "math/MathLib.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRigid.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/ShapeConvex.h"

#include <algorithm>
#include <cstring>

namespace {

FactoryCreator<Body, BodyFracture> body_fracture_creator(Body::BODY_FRACTURE);

} // namespace

BodyFracture::BodyFracture() : Body(BODY_FRACTURE) {
    // From here on rigid and shape are set, which the forwarding methods depend on, since they use
    // both without a test.
    set_intact(new ObjectDummy());
}

// The delegated constructor runs first, so that hooks set off by setObject() find the rigid body
// and the hull in place.
BodyFracture::BodyFracture(Object *object) : BodyFracture() {
    setObject(object, 1);
}

BodyFracture::~BodyFracture() {
    delete_pieces();
    // The rigid body and the hull are not deleted separately, because they go with the dummy that
    // owns them.
    delete object_intact;
}

/* The intact body's dummy object owns the rigid body, which owns the hull; a dummy without a
 * rigid body (after a refused state) gets a new one.
 */
void BodyFracture::set_intact(ObjectDummy *intact) {
    object_intact = intact;
    rigid = BodyRigid::cast(intact->getBody());
    if (rigid == nullptr) {
        // The old body is remembered before the new one takes its place on the dummy, since
        // getBody() would afterwards return the new one. It may be null, which delete accepts.
        Body *other = intact->getBody();
        rigid = new BodyRigid(intact);
        delete other;
    }
    // The cast gives null when the first shape is not a convex hull, and a fresh hull is then
    // added just as for a body without shapes.
    shape = rigid->getNumShapes() > 0 ? dynamic_cast<ShapeConvex *>(rigid->getShape(0)) : nullptr;
    if (shape == nullptr) {
        shape = new ShapeConvex(intact, -1);
        rigid->addShape(shape);
    }
    rigid->setParent(this);
}

void BodyFracture::delete_pieces() {
    for (Object *piece : pieces)
        delete piece;
    pieces.clear();
}

Body *BodyFracture::clone(Object *to) const {
    BodyFracture *body = new BodyFracture();
    // The values are assigned directly because they already went through the setters, and
    // setError() would also call update_object().
    body->error = error;
    body->threshold = threshold;
    body->material = material;
    body->property = property;
    // The constructor already made a dummy, which would leak if it were just replaced. Between
    // this line and the next, rigid and shape point to deleted objects, so nothing may use them
    // there.
    delete body->object_intact;
    body->set_intact(static_cast<ObjectDummy *>(object_intact->clone()));
    // The clone has no object yet, so this switches only its dummy and no surfaces. The pieces
    // themselves are not copied.
    body->setBroken(broken);
    copy(body);
    body->setObject(to, 0);
    return body;
}

/******************************************************************************\
 *
 * Children
 *
\******************************************************************************/

int BodyFracture::isChild(const Body *body) const {
    for (const Object *piece : pieces) {
        if (piece->getBody() == body)
            return 1;
    }
    return 0;
}

int BodyFracture::findChild(const char *name) const {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < pieces.size(); i++) {
        // Each piece must have a body, as it is used without a test here and in update_gravity().
        // When several pieces share a name, the lowest index is returned.
        if (strcmp(pieces[i]->getBody()->getName(), name) == 0)
            return i;
    }
    return -1;
}

Body *BodyFracture::getChild(int num) const {
    return num >= 0 && num < pieces.size() ? pieces[num]->getBody() : nullptr;
}

ObjectMeshDynamic *BodyFracture::getPiece(int num) const {
    // The cast is unchecked, so whatever is put in pieces has to be an ObjectMeshDynamic.
    return num >= 0 && num < pieces.size() ? static_cast<ObjectMeshDynamic *>(pieces[num]) : nullptr;
}

/******************************************************************************\
 *
 * Settings
 *
\******************************************************************************/

void BodyFracture::setBroken(int flag) {
    broken = flag != 0;
    if (broken) {
        // Breaking turns the intact dummy off but makes no pieces here. Mending turns it on only
        // if the body is enabled, and deletes the pieces.
        object_intact->setEnabled(0);
    } else {
        object_intact->setEnabled(isEnabled());
        delete_pieces();
    }
    // The body's own object shows the unbroken form, so its surfaces are switched off while broken
    // and on again when mended.
    if (Object *own = getObject()) {
        for (int i = 0; i < own->getNumSurfaces(); i++)
            own->setEnabled(!broken, i);
    }
}

void BodyFracture::setError(float value) {
    // NaN or infinity leaves the old value in place. The test must come before std::max, which
    // would return a NaN given as its first argument; a finite -1 becomes 0.
    if (!isFinite(&value, 1))
        return;
    error = std::max(value, 0.0f);
    // The hull depends on the error, so it is built again from the object. Without an object the
    // value is only stored.
    update_object();
}

void BodyFracture::setThreshold(float value) {
    if (isFinite(&value, 1))
        threshold = std::max(value, 0.0f);
}

void BodyFracture::setMaterial(const char *name) {
    material = name != nullptr ? name : "";
}

void BodyFracture::setProperty(const char *name) {
    property = name != nullptr ? name : "";
}

void BodyFracture::setIntersectionMask(int mask) {
    // This and the settings down to restitution are kept in the hull alone, with no second copy
    // here that could differ.
    shape->setIntersectionMask(mask);
}

int BodyFracture::getIntersectionMask() const {
    return shape->getIntersectionMask();
}

void BodyFracture::setCollisionMask(int mask) {
    shape->setCollisionMask(mask);
}

int BodyFracture::getCollisionMask() const {
    return shape->getCollisionMask();
}

void BodyFracture::setExclusionMask(int mask) {
    shape->setExclusionMask(mask);
}

int BodyFracture::getExclusionMask() const {
    return shape->getExclusionMask();
}

void BodyFracture::setMass(float mass) {
    shape->setMass(mass);
}

float BodyFracture::getMass() const {
    return shape->getMass();
}

void BodyFracture::setDensity(float density) {
    shape->setDensity(density);
}

float BodyFracture::getDensity() const {
    return shape->getDensity();
}

void BodyFracture::setFriction(float friction) {
    shape->setFriction(friction);
}

float BodyFracture::getFriction() const {
    return shape->getFriction();
}

void BodyFracture::setRestitution(float restitution) {
    shape->setRestitution(restitution);
}

float BodyFracture::getRestitution() const {
    return shape->getRestitution();
}

/******************************************************************************\
 *
 * The intact rigid body
 *
\******************************************************************************/

void BodyFracture::setLinearDamping(float damping) {
    // Passed on whether or not the body is broken. The same holds for the limits, forces and
    // impulses below, and none of them reaches the pieces.
    rigid->setLinearDamping(damping);
}

float BodyFracture::getLinearDamping() const {
    return rigid->getLinearDamping();
}

void BodyFracture::setAngularDamping(float damping) {
    rigid->setAngularDamping(damping);
}

float BodyFracture::getAngularDamping() const {
    return rigid->getAngularDamping();
}

void BodyFracture::setMaxLinearVelocity(float velocity) {
    rigid->setMaxLinearVelocity(velocity);
}

float BodyFracture::getMaxLinearVelocity() const {
    return rigid->getMaxLinearVelocity();
}

void BodyFracture::setMaxAngularVelocity(float velocity) {
    rigid->setMaxAngularVelocity(velocity);
}

float BodyFracture::getMaxAngularVelocity() const {
    return rigid->getMaxAngularVelocity();
}

void BodyFracture::setFrozenLinearVelocity(float velocity) {
    rigid->setFrozenLinearVelocity(velocity);
}

float BodyFracture::getFrozenLinearVelocity() const {
    return rigid->getFrozenLinearVelocity();
}

void BodyFracture::setFrozenAngularVelocity(float velocity) {
    rigid->setFrozenAngularVelocity(velocity);
}

float BodyFracture::getFrozenAngularVelocity() const {
    return rigid->getFrozenAngularVelocity();
}

void BodyFracture::addForce(const vec3 &force) {
    rigid->addForce(force);
}

void BodyFracture::addTorque(const vec3 &torque) {
    rigid->addTorque(torque);
}

void BodyFracture::addForce(const vec3 &radius, const vec3 &force) {
    rigid->addForce(radius, force);
}

void BodyFracture::addTorque(const vec3 &radius, const vec3 &torque) {
    rigid->addTorque(radius, torque);
}

void BodyFracture::addImpulse(const vec3 &radius, const vec3 &impulse) {
    rigid->addImpulse(radius, impulse);
}

vec3 BodyFracture::getVelocity(const vec3 &radius) const {
    return rigid->getVelocity(radius);
}

void BodyFracture::addWorldForce(const vec3 &point, const vec3 &force) {
    rigid->addWorldForce(point, force);
}

void BodyFracture::addWorldTorque(const vec3 &point, const vec3 &torque) {
    rigid->addWorldTorque(point, torque);
}

void BodyFracture::addWorldImpulse(const vec3 &point, const vec3 &impulse) {
    rigid->addWorldImpulse(point, impulse);
}

vec3 BodyFracture::getWorldVelocity(const vec3 &point) const {
    return rigid->getWorldVelocity(point);
}

/******************************************************************************\
 *
 * Simulation and hooks
 *
\******************************************************************************/

void BodyFracture::solve_end(float) {
    // The rigid body is what the solver moves, so its transform is copied up for this body to
    // report the same place.
    store_transform(rigid->getTransform());
}

// The object moves as the intact rigid body would move its own.
void BodyFracture::flush_object(float time) {
    Object *own = getObject();
    if (own == nullptr)
        return;
    // For a time of 1e-6 or less the stored transform is used as it is. Otherwise the orientation
    // is predicted first, because the position is worked out from it.
    if (time > 1e-6f) {
        quat q = rigid->predict_orientation(time);
        own->setWorldTransform(mat4(q, rigid->predict_position(q, time)));
    } else {
        own->setWorldTransform(rigid->getTransform());
    }
}

void BodyFracture::update_transform(int mode) {
    // Until the world is loaded the rigid body is left alone, while the base hook runs in either
    // case. Modes 0 and 1 pick the plain and the preserving setter, and any other value the
    // velocity one.
    if (PhysicsHost::get()->isWorldLoaded()) {
        if (mode == 0)
            rigid->setTransform(getTransform());
        else if (mode == 1)
            rigid->setPreserveTransform(getTransform());
        else
            rigid->setVelocityTransform(getTransform());
    }
    Body::update_transform(mode);
}

void BodyFracture::update_object() {
    Object *own = getObject();
    if (own == nullptr)
        return;
    if (own->getType() == Node::OBJECT_MESH_DYNAMIC) {
        // The hull is rebuilt from the object's mesh with the current error.
        shape->setObject(own, -1, error);
        return;
    }
    Log::error("BodyFracture::update_object(): can't set %s to %s\n", getTypeName(),
               own->getTypeName());
    // An object of another type is let go after the message is logged. Should that bring control
    // back here, the null test above ends it.
    setObject(nullptr, 1);
}

// The body's shapes are its intact rigid body's: one given to the body itself goes.
void BodyFracture::update_shapes() {
    while (getNumShapes() > 0) {
        Log::error("BodyFracture::update_shapes(): can't create shape\n");
        // The loop relies on a deleted shape leaving the body's list; otherwise the count would
        // not fall and it would not end.
        delete getShape(getNumShapes() - 1);
    }
}

void BodyFracture::update_enabled() {
    const int enable = isEnabled();
    // While broken the intact dummy must stay off, or it would return beside its pieces when the
    // body is enabled.
    if (!broken)
        object_intact->setEnabled(enable);
    for (Object *piece : pieces)
        piece->setEnabled(enable);
}

void BodyFracture::update_gravity() {
    // Unlike the enabled flag, gravity reaches the rigid body even while broken, so it is up to
    // date when the body is mended.
    rigid->setGravity(isGravity());
    for (Object *piece : pieces)
        piece->getBody()->setGravity(isGravity());
}
