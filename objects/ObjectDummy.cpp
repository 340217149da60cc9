/*
 * Answers the bounds queries of an object without surfaces. The local ones, with or without a
 * surface number, return references to two constants shared by all dummies; the world ones ask the
 * body anew on each call and otherwise carry a tiny volume around the origin through the world
 * transform.
 */
#include "objects/ObjectDummy.h"

#include "corelib/Factory.h"
#include "physics/Body.h"

namespace {

FactoryCreator<Node, ObjectDummy> creator(Node::OBJECT_DUMMY);

const BoundBox dummy_bound_box;
const BoundSphere dummy_bound_sphere;

} // namespace

Node *ObjectDummy::clone() const {
    return copy(new ObjectDummy());
}

const BoundBox &ObjectDummy::getBoundBox() const {
    return dummy_bound_box;
}

const BoundSphere &ObjectDummy::getBoundSphere() const {
    return dummy_bound_sphere;
}

const BoundBox &ObjectDummy::getBoundBox(int) const {
    return dummy_bound_box;
}

const BoundSphere &ObjectDummy::getBoundSphere(int) const {
    return dummy_bound_sphere;
}

BoundBox ObjectDummy::calcWorldBoundBox() const {
    if (const Body *body = getBody())
        return body->getWorldBoundBox();
    return BoundBox(BoundBox(vec3(-1e-6f), vec3(1e-6f)), getWorldTransform());
}

BoundSphere ObjectDummy::calcWorldBoundSphere() const {
    if (const Body *body = getBody())
        return body->getWorldBoundSphere();
    return BoundSphere(BoundSphere(vec3(0.0f), 1e-6f), getWorldTransform());
}
