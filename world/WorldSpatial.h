/* WorldSpatial: the world's spatial index. It answers which nodes have bounds that meet a box, a
 * sphere, a view frustum or a segment, by category or type, and which lie within their visible
 * distance of a camera.
 *
 * Every indexed node lies in one of 14 bound trees (SpatialTree), one per category, walked in
 * this order: 0 world nodes (types 6 to 18 but 8), 1 spacers (8), 2 spot, omni and projected
 * lights (20 to 22), 3 light probes (19), 4 world lights (23), 5 decals (24 to 26), objects
 * (27 to 46) in 6 without the collider and clutter flags, 7 with the collider flag, 8 with the
 * clutter flag but not the collider flag, 9 players (47 to 50), 10 physicals (51 to 54),
 * 11 navigation (55, 56), 12 obstacles (57 to 59) and 13 sounds (60, 61). Types 0 to 5 and any
 * other value are never put into a tree.
 *
 * A node's item is queued when it is made and goes into its tree at the next update, pending
 * items smallest first. A change of its enabled state or of its collider or clutter flag takes
 * it out and queues it again; a move of its bounds moves it within its tree at once, and the
 * tree boxes follow at the next flush. update then calls Node::update_transform of every item
 * moved since the last update (once per move), unless the node was deleted since.
 *
 * Threads: the trees, the sets and the lists change only on the main thread, in update, flush
 * and the node calls the world makes between frames. A physics step running as a background job
 * only records the items whose bounds it moved (SpatialItem::update_bounds, one spin lock); the
 * next update or flush applies them. Queries may run on any thread at the same time as each
 * other, never at the same time as update or flush: the world joins the physics job before it
 * updates the index.
 *
 * Rules of use:
 * - One index at a time (get); made, it takes in every node alive then. Deleting it leaves
 *   every item in no tree.
 * - The queries here empty their output first and return 1 when they found a node; the tree
 *   queries (getRoot) only append.
 * - The distances of the frustum forms come from the render (engine_globals.render): its
 *   distance scale and object and clutter distances; without a render the scale is 1 and the
 *   distances unlimited.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"

class BoundFrustum;
class Node;
class SpatialItem;
class SpatialTree;

class WorldSpatial {
public:
    static constexpr int NUM_TREES = 14;

    WorldSpatial();
    ~WorldSpatial();
    WorldSpatial(const WorldSpatial &) = delete;
    WorldSpatial &operator=(const WorldSpatial &) = delete;

    static WorldSpatial *get() { return current; }

    // The tree of a node type with its collider and clutter flags, -1 for an unindexed type.
    static int getTree(int type, int collider, int clutter);
    // The trees a typed query searches, in order: all for -1, none for an unindexed type.
    static int getTrees(int type, int *trees);

    void update();
    // Applies the recorded bounds and flushes every tree.
    void flush();

    SpatialTree *getRoot(int tree) const { return roots[tree]; }
    int getNumItems() const { return num_items; }
    int getNumPendingItems() const { return pending.size(); }

    // The distance from a camera within which each tree's nodes are seen: the world distance
    // for most, limited by the render's light, decal, object and clutter distances, all times
    // the render's distance scale.
    static void getViewDistances(float world_distance, float *limits);

    // Draws every non-empty tree from the camera while world_show_spatial is set, each within
    // its category's distance (the world distance, limited by the render's).
    void render(const vec3 &camera, float world_distance) const;

    int getNodes(const BoundBox &bb, Vector<Node *> &nodes) const;
    int getNodes(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getNodes(const BoundSphere &bs, int type, Vector<Node *> &nodes) const;
    int getNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                 Vector<Node *> &nodes) const;
    // Objects within the render's object distance, the world distance and distance of the
    // point, clutter objects also within the clutter distance.
    int getVisibleObjects(const BoundFrustum &bf, const vec3 &point, float world_distance,
                          float distance, Vector<Node *> &nodes) const;
    // Objects (trees 6 to 8) and obstacles (tree 12) along a segment, optionally swept.
    int getIntersectionNodes(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;
    int getIntersectionNodes(const vec3 &p0, const vec3 &p1, float radius,
                             Vector<Node *> &nodes) const;
    int getObstacleNodes(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;
    int getObstacleNodes(const vec3 &p0, const vec3 &p1, float radius,
                         Vector<Node *> &nodes) const;

    // The item's side: a new item waits for the next update, a deleted one leaves everything,
    // a requeued one leaves its tree and waits again.
    void queue_item(SpatialItem *item);
    void remove_item(SpatialItem *item);
    void requeue_item(SpatialItem *item);
    void move_item(SpatialItem *item) { move_item(item, nullptr); }
    // From any thread: the item's bounds are refreshed at the next update or flush.
    void record_bounds(SpatialItem *item);

private:
    void update_items();
    void apply_bounds();
    void unqueue_item(SpatialItem *item);
    void take_out_item(SpatialItem *item);
    // start: where the item's descent may start (SpatialTree::update), null for the root.
    void move_item(SpatialItem *item, SpatialTree *start);
    void forget_moved(SpatialItem *item);
    int segment(const int *trees, int num, const vec3 &p0, const vec3 &p1, float radius,
                Vector<Node *> &nodes) const;
    template <class Query>
    int collect(Vector<Node *> &nodes, const int *trees, int num, Query query) const;

    static inline WorldSpatial *current = nullptr;

    // The items alive while the index is; those waiting for the next update, each knowing its
    // place (pending_index); the items moved since the last update, once per move: each entry
    // links to the item's previous one (moved_previous), the item to its newest (moved_last), so
    // that a deleted item drops its own entries.
    int num_items = 0;
    Vector<SpatialItem *> pending;
    Vector<SpatialItem *> pending_list;
    struct PendingKey {
        float radius;
        SpatialItem *item;
        // Whether its refresh left the cached bounds as the node's are now.
        int fresh;
    };
    Vector<PendingKey> pending_keys;
    Vector<SpatialItem *> moved;
    Vector<int> moved_previous;
    SpatialTree *roots[NUM_TREES] = {};

    SpinLock bounds_lock;
    Vector<SpatialItem *> bounds_list;
    Vector<SpatialItem *> bounds_work;
};
