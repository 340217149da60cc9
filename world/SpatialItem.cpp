#include "world/SpatialItem.h"

#include "world/BodyBase.h"
#include "world/ObjectBase.h"
#include "world/WorldSpatial.h"

#include <xmmintrin.h>

namespace {

// Inverted boxes and boxes with a coordinate that is not finite are no bounds: one NaN in a
// tree node's box would hide its whole subtree from every query.
// A coordinate is finite when it minus itself is 0 (infinities and NaN give NaN).
int isUsable(const BoundBox &bb) {
    const __m128 min = _mm_load_ps(&bb.getMin().x), max = _mm_load_ps(&bb.getMax().x);
    const __m128 zero = _mm_setzero_ps();
    __m128 finite = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(min, min), zero),
                               _mm_cmpeq_ps(_mm_sub_ps(max, max), zero));
    return (_mm_movemask_ps(finite) & 7) == 7 && bb.isValid();
}

} // namespace

SpatialItem::SpatialItem(Node *node) : node(node), type(static_cast<signed char>(node->getType())) {
    if (WorldSpatial *spatial = WorldSpatial::get())
        spatial->queue_item(this);
}

SpatialItem::~SpatialItem() {
    if (WorldSpatial *spatial = WorldSpatial::get())
        spatial->remove_item(this);
}

int SpatialItem::getCategory() const {
    return WorldSpatial::getTree(type, collider, clutter);
}

void SpatialItem::requeue() {
    if (WorldSpatial *spatial = WorldSpatial::get())
        spatial->requeue_item(this);
}

// The copies change only after the item left the tree of its old category.
int SpatialItem::update() {
    unsigned char e = node->isEnabled() != 0;
    if (e != enabled) {
        requeue();
        enabled = e;
    }
    if (!enabled) {
        refresh_bounds();
        return 0;
    }
    unsigned char c = node->isCollider() != 0;
    if (c != collider) {
        requeue();
        collider = c;
    }
    c = node->isClutter() != 0;
    if (c != clutter) {
        requeue();
        clutter = c;
    }
    max_distance = node->getMaxDistance();
    return refresh_enabled_bounds();
}

void SpatialItem::update_transform() {
    if (enabled)
        refresh_enabled_bounds();
    else
        refresh_bounds();
}

void SpatialItem::update_bounds() {
    if (WorldSpatial *spatial = WorldSpatial::get())
        spatial->record_bounds(this);
}

int SpatialItem::refresh_bounds() {
    const BoundBox bb = get_bound_box();
    if (!isUsable(bb)) {
        if (enabled)
            clear_bounds();
        return 0;
    }
    if (bb.compare(bound_box))
        return 0;
    bound_box = bb;
    bound_sphere = get_bound_sphere();
    return 1;
}

int SpatialItem::refresh_enabled_bounds() {
    if (!refresh_bounds())
        return 0;
    if (tree != nullptr) {
        if (WorldSpatial *spatial = WorldSpatial::get())
            spatial->move_item(this);
    }
    return 1;
}

void SpatialItem::clear_bounds() {
    bound_box.clear();
    bound_sphere.clear();
}

BoundBox SpatialItem::get_bound_box() const {
    BoundBox bb = node->calcWorldBoundBox();
    if (BodyBase *body = ObjectBase::bodyOf(node))
        bb.expand(body->getWorldBoundBox());
    return bb;
}

BoundSphere SpatialItem::get_bound_sphere() const {
    return node->calcWorldBoundSphere();
}
