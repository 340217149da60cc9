/* SpatialItem: a node's entry in the world's spatial index. Every node creates one with itself
 * and deletes it with itself; the item caches the node's world bounds as the index last saw
 * them.
 *
 * The bounds are those of the node (Node::calcWorldBoundBox) grown, for an object with a body,
 * by the body's world box. update refreshes the whole item (the node's enabled state and its
 * bounds), update_transform the bounds only. An enabled node whose box is invalid clears the
 * cached bounds; a disabled one keeps the last valid bounds.
 *
 * Rules of use:
 * - A new item holds cleared bounds until its first refresh.
 * - Refresh on the thread that owns the node's hierarchy; reads of the cached bounds follow.
 * - Items come from a pool of 128-object chunks.
 */

#pragma once

#include "corelib/Allocator.h"
#include "math/BoundBox.h"

class Node;

class SpatialItem : public Allocator<SpatialItem, 128> {
public:
    explicit SpatialItem(Node *node);
    SpatialItem(const SpatialItem &) = delete;
    SpatialItem &operator=(const SpatialItem &) = delete;

    Node *getNode() const { return node; }

    void update();
    void update_transform();
    void clear_bounds();

    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }

    void get_bound_box(BoundBox &bb) const;
    void get_bound_sphere(BoundSphere &bs) const;

private:
    Node *node;
    int enabled = 0;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
