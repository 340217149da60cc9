/*
 * Fills and clears the collider tables and runs the collider registered for a pair of shape types.
 * A pair is looked up in the given order first, then mirrored, and the resulting contacts are
 * labelled in the caller's order.
 */
#include "physics/collision/ShapeCollider.h"

void init_colliders() {
    ShapeShapeCollider::initAll();
    ShapeTriangleCollider::initAll();
}

void clear_colliders() {
    ShapeShapeCollider::clearAll();
    ShapeTriangleCollider::clearAll();
}

// A pair found only in the mirrored slot runs swapped; its normals then point towards other
// and are turned round.
void collide_shapes(Shape *shape, Object *object, Shape *other, Vector<ShapeContact> &contacts,
                    float ifps) {
    // Contacts already in the list belong to earlier calls, so only those from this index on are
    // changed.
    int first = contacts.size();
    bool swapped = false;
    if (ShapeShapeFunction f = ShapeShapeCollider::get(shape->getType(), other->getType())) {
        f(shape, other, contacts, ifps);
    } else if (ShapeShapeFunction g =
                   ShapeShapeCollider::get(other->getType(), shape->getType())) {
        g(other, shape, contacts, ifps);
        swapped = true;
    } else {
        // With no collider in either order the pair adds no contacts.
        return;
    }
    for (int i = first; i < contacts.size(); i++) {
        ShapeContact &c = contacts[i];
        if (swapped)
            c.normal = -c.normal;
        c.surface = -1;
        c.shape0 = shape;
        c.shape1 = other;
        c.object = object;
    }
}
