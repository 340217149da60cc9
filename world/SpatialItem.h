/* SpatialItem: a node's entry in the world's spatial index (WorldSpatial). Every node creates
 * one with itself and deletes it with itself; the item caches the node's world bounds as the
 * index last saw them, and copies of what decides its tree: the node's type, its enabled state
 * and its collider and clutter flags.
 *
 * The bounds are those of the node (Node::calcWorldBoundBox) grown, for an object with a body,
 * by the body's world box. update refreshes the whole item: a change of the enabled state or of
 * a flag takes the item out of its tree and queues it for the next WorldSpatial::update, a move
 * of its bounds moves it within its tree. update_transform refreshes the bounds only.
 * update_bounds is the physics step's form: it records the item with the index, and the next
 * WorldSpatial::update or flush refreshes its bounds where it is, without moving it in its tree.
 *
 * Rules of use:
 * - A new item holds cleared bounds until its first refresh; an enabled node whose box is
 *   invalid (inverted or not finite) clears them, a disabled one keeps the last valid bounds.
 * - update and update_transform run on the main thread, like every change of the index;
 *   update_bounds may run on any thread (one spin lock).
 * - An item is queued with the index that exists when it is made; an index made later takes in
 *   every node alive then. Without an index the item only caches bounds.
 * - Items come from a pool of 128-object chunks.
 */

#pragma once

#include "corelib/Allocator.h"
#include "math/BoundBox.h"

class Node;
class SpatialTree;
class WorldSpatial;

class SpatialItem : public Allocator<SpatialItem, 128> {
public:
    explicit SpatialItem(Node *node);
    ~SpatialItem();
    SpatialItem(const SpatialItem &) = delete;
    SpatialItem &operator=(const SpatialItem &) = delete;

    Node *getNode() const { return node; }
    // The tree node that holds the item, null while it is in no tree.
    SpatialTree *getTree() const { return tree; }
    // The next item of the same tree node.
    const SpatialItem *getNext() const { return next; }
    // The index tree of the item's category, -1 for an unindexed type.
    int getCategory() const;

    // 1 when the item is enabled and its cached bounds took the node's bounds as they are now.
    int update();
    void update_transform();
    void update_bounds();
    void clear_bounds();

    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }
    int getType() const { return type; }
    int isEnabled() const { return enabled; }
    float getMaxDistance() const { return max_distance; }

    // The last visibility pass that reached the node.
    int getStamp() const { return stamp; }
    void setStamp(int value) { stamp = value; }

    BoundBox get_bound_box() const;
    BoundSphere get_bound_sphere() const;

private:
    friend class SpatialTree;
    friend class WorldSpatial;

    // Takes the item out of its tree and queues it again with the index.
    void requeue();
    // The cached bounds follow the node's; 1 when they changed, 0 when they did not or were
    // cleared.
    int refresh_bounds();
    int refresh_enabled_bounds();

    SpatialItem *prev = nullptr;
    SpatialItem *next = nullptr;
    Node *node;
    SpatialTree *tree = nullptr;
    int stamp = -1;
    signed char type;
    unsigned char enabled = 1;
    unsigned char collider = 1;
    unsigned char clutter = 0;
    // Recorded by update_bounds and not yet applied; guarded by the index's bounds lock.
    unsigned char bounds_queued = 0;
    float max_distance = 1e9f;
    // The item's place in the index's pending list and its newest entry in the moved list, -1
    // for none.
    int pending_index = -1;
    int moved_last = -1;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
