#include "world/SpatialItem.h"

#include "world/BodyBase.h"
#include "world/ObjectBase.h"

SpatialItem::SpatialItem(Node *node) : node(node) {}

void SpatialItem::update() {
    enabled = node->isEnabled();
    update_transform();
}

void SpatialItem::update_transform() {
    BoundBox bb;
    get_bound_box(bb);
    if (enabled && !bb.isValid()) {
        clear_bounds();
        return;
    }
    if (bb.isValid() && !bb.compare(bound_box)) {
        bound_box = bb;
        get_bound_sphere(bound_sphere);
    }
}

void SpatialItem::clear_bounds() {
    bound_box.clear();
    bound_sphere.clear();
}

void SpatialItem::get_bound_box(BoundBox &bb) const {
    bb = node->calcWorldBoundBox();
    if (BodyBase *body = ObjectBase::bodyOf(node))
        bb.expand(body->getWorldBoundBox());
}

void SpatialItem::get_bound_sphere(BoundSphere &bs) const {
    bs = node->calcWorldBoundSphere();
}
