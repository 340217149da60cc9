// The shape's own collision query: its contacts with the shapes of the bodies and the surfaces
// of the objects around it, outside the physics step.

#include "physics/collision/Shape.h"

#include "corelib/VectorStack.h"
#include "math/QuickSort.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/collision/Joint.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/SurfaceTriangles.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

namespace {

Body *queryBodyOf(const Node *node) {
    BodyBase *body = ObjectBase::bodyOf(node);
    return body != nullptr ? body->getPhysicsBody() : nullptr;
}

// A joint of other that keeps it from colliding with body: enabled, collision off, not broken,
// between exactly these two bodies.
int queryJoinedApart(const Body *body, const Body *other) {
    if (body->getNumJoints() == 0)
        return 0;
    for (int i = 0; i < other->getNumJoints(); i++) {
        const Joint *joint = other->getJoint(i);
        if (!joint->isEnabled() || joint->getCollision() || joint->isBroken())
            continue;
        const Body *b0 = joint->getBody0(), *b1 = joint->getBody1();
        if ((b0 == body && b1 == other) || (b0 == other && b1 == body))
            return 1;
    }
    return 0;
}

// The shape against a body's shapes and, recursively, its child bodies'.
void queryCollideBody(Shape *shape, Body *body, Vector<ShapeContact> &contacts, float ifps) {
    Body *own = shape->getBody();
    if (body == own || !body->isEnabled())
        return;
    if (own != nullptr && queryJoinedApart(own, body))
        return;
    const BoundBox &box = shape->getBoundBox();
    for (int i = 0; i < body->getNumShapes(); i++) {
        Shape *other = body->getShape(i);
        if (!other->isEnabled() || (other->getCollisionMask() & shape->getCollisionMask()) == 0 ||
            (other->getExclusionMask() & shape->getExclusionMask()) != 0 ||
            !box.inside(other->getBoundBox()))
            continue;
        collide_shapes(shape, body->getObject(), other, contacts, ifps);
    }
    for (int i = 0; i < body->getNumChilds(); i++) {
        Body *child = body->getChild(i);
        if (child != nullptr && box.inside(child->getWorldBoundBox()))
            queryCollideBody(shape, child, contacts, ifps);
    }
}

} // namespace

/* The objects come in the order they were made in, so the contacts of one call depend neither on
 * the spatial index nor on the objects' random ids (a rope pushing two bodies pushes them in the
 * same order in a scene made again); those of equal time keep no particular order among equal
 * depths.
 */
int Shape::getCollision(Object *exclude, Vector<ShapeContact> &contacts, float ifps) {
    contacts.clear();
    if (!isEnabled())
        return 0;
    VectorStack<Node *, 1024> objects;
    if (!WorldQueries(WorldSpatial::get()).getCollisionObjects(bound_box, objects))
        return 0;
    quickSort(objects.get(), objects.size(), [](const Node *a, const Node *b) {
        const uint64_t ka = a->getCreationOrder(), kb = b->getCreationOrder();
        return ka < kb ? 1 : (ka > kb ? -1 : 0);
    });
    for (Node *node : objects) {
        if (node == exclude)
            continue;
        if (Body *body = queryBodyOf(node)) {
            queryCollideBody(this, body, contacts, ifps);
        } else if (Object *object = dynamic_cast<Object *>(node)) {
            collide_shape_surfaces(this, object, contacts, ifps);
        }
    }
    quickSort(contacts.get(), contacts.size(), [](const ShapeContact &a, const ShapeContact &b) {
        if (a.time != b.time)
            return a.time < b.time ? 1 : -1;
        return a.depth > b.depth ? 1 : (a.depth < b.depth ? -1 : 0);
    });
    return contacts.size() > 0;
}

int Shape::getCollision(Vector<ShapeContact> &contacts, float ifps) {
    return getCollision(nullptr, contacts, ifps);
}
