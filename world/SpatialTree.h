/* SpatialTree: one node of a bound tree of the world's spatial index; a tree is held as a
 * pointer to its root, null when empty.
 *
 * A tree node has two children or none, a split plane (meaningful with children: a point whose
 * side is negative belongs left, zero, positive or NaN right), a list of items, and a bound box
 * that unites its items' boxes and its children's, with the sphere of that box. Items sit at the
 * deepest node their descent reaches: an item whose radius is greater than half the node's
 * stays at that node, so large items are held high. Leaves hold up to 8 items before an insert
 * rebuilds them, and a rebuild splits a list at the mean of its centres along the box's longest
 * axis only when both sides receive items. Removing the last item of a leaf frees it and
 * collapses its sibling into the parent.
 *
 * Bounds are refreshed lazily: a change marks its tree node and the ancestors dirty, and flush
 * refreshes the dirty nodes, children before parents. The enlarged box (the box at build time,
 * scaled by 1.5 about its centre) lets an insert keep an item that lands near a node without a
 * rebuild.
 *
 * The queries walk the tree with an explicit stack of 128 entries inline (it grows beyond) and
 * append the node of every accepted item to their output without emptying it. A subtree that
 * the query volume holds whole is added without testing its items; the frustum forms judge each
 * item's maximum visible distance against the distance from the camera to the surface of its
 * tree node's sphere divided by the render distance scale, so an item a little beyond its own
 * maximum distance may still be returned. The typed forms accept only items of exactly that
 * type.
 *
 * Rules of use:
 * - insert, remove, update, flush and destroy change the tree: only on the main thread, never
 *   while a query runs. Queries only read: any number may run at once on any threads.
 * - The radius forms and the visible-distance test use the processor's reciprocal square root
 *   estimate: decisions within about one part in a thousand of a threshold may go either way.
 * - The occluder form changes the occluder's transform: pass a copy of your own.
 * - Tree nodes come from a pool of 128-node chunks, freed when the last node of every tree
 *   goes.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/Vec4.h"

class BoundFrustum;
class Node;
class Occluder;
class SpatialItem;

class SpatialTree : public Allocator<SpatialTree, 128> {
public:
    static constexpr int MAX_LEAF_ITEMS = 8;

    SpatialTree(const SpatialTree &) = delete;
    SpatialTree &operator=(const SpatialTree &) = delete;

    // Changes of a tree given by its root. insert returns the node below which the item's
    // descent from the root now ends: the node it joined, or the subtree built for it.
    static SpatialTree *insert(SpatialTree *&root, SpatialItem *item);
    static void remove(SpatialTree *&root, SpatialItem *item);
    // After the item's bounds moved: it keeps its node when its descent still ends there, else
    // it is inserted again. Nothing for an item in no tree. The descent may start at a node
    // that the descent from the root passes unchanged (what insert returned, the tree unchanged
    // since).
    static void update(SpatialTree *&root, SpatialItem *item) { update(root, root, item); }
    static void update(SpatialTree *&root, SpatialTree *start, SpatialItem *item);
    static void flush(SpatialTree *root);
    // Frees the whole tree; its items are left in no tree.
    static void destroy(SpatialTree *&root);

    // Marks the node and its ancestors for the next flush.
    void mark();

    // Draws the boxes within distance of the camera: inner nodes red, leaves yellow.
    void render(const vec3 &camera, float distance) const;

    const SpatialTree *getParent() const { return parent; }
    const SpatialTree *getLeft() const { return left; }
    const SpatialTree *getRight() const { return right; }
    int getNumItems() const { return num_items; }
    const SpatialItem *getItems() const { return items; }
    const vec4 &getPlane() const { return plane; }
    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }
    int isDirty() const { return dirty; }
    // Whether the links, counts and (for a flushed tree) the boxes hold together.
    static int check(const SpatialTree *root);

    // Box, sphere and frustum queries, each also with a type.
    void getNodes(const BoundBox &bb, Vector<Node *> &nodes) const;
    void getNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) const;
    void getNodes(const BoundSphere &bs, Vector<Node *> &nodes) const;
    void getNodes(const BoundSphere &bs, int type, Vector<Node *> &nodes) const;
    void getNodes(const BoundFrustum &bf, Vector<Node *> &nodes) const;
    void getNodes(const BoundFrustum &bf, int type, Vector<Node *> &nodes) const;
    void getNodes(const BoundFrustum &bf, const BoundBox &bb, Vector<Node *> &nodes) const;
    void getNodes(const BoundFrustum &bf, const BoundBox &bb, int type,
                  Vector<Node *> &nodes) const;
    void getNodes(const BoundFrustum &bf, const BoundSphere &bs, Vector<Node *> &nodes) const;
    void getNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                  Vector<Node *> &nodes) const;
    // Within radius of the point, the visible distance judged from the point.
    void getNodes(const BoundFrustum &bf, const vec3 &point, float radius,
                  Vector<Node *> &nodes) const;
    void getNodes(const BoundFrustum &bf, const vec3 &point, float radius, int type,
                  Vector<Node *> &nodes) const;
    // As above, less what the occluder hides; transform maps the tree's space into the
    // occluder's.
    void getNodes(const BoundFrustum &bf, Occluder &occluder, const mat4 &transform,
                  const vec3 &point, float radius, Vector<Node *> &nodes) const;

    // Segment p0 .. p1, optionally swept by a radius (boxes grown by it on every side).
    void getIntersectionNodes(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;
    void getIntersectionNodes(const vec3 &p0, const vec3 &p1, int type,
                              Vector<Node *> &nodes) const;
    void getIntersectionNodes(const vec3 &p0, const vec3 &p1, float radius,
                              Vector<Node *> &nodes) const;
    void getIntersectionNodes(const vec3 &p0, const vec3 &p1, float radius, int type,
                              Vector<Node *> &nodes) const;

    // Box, sphere and segment without the whole-subtree shortcut.
    void getCollisionNodes(const BoundBox &bb, Vector<Node *> &nodes) const;
    void getCollisionNodes(const BoundSphere &bs, Vector<Node *> &nodes) const;
    void getCollisionNodes(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;

private:
    SpatialTree() = default;
    ~SpatialTree() = default;

    static SpatialTree *build(SpatialTree *parent, SpatialItem **items, int count,
                              Vector<SpatialItem *> &spare);
    static void discard(SpatialTree *n);
    static SpatialTree *find(SpatialTree *p, const SpatialItem *item);
    static SpatialTree *rebuild(SpatialTree *&root, SpatialTree *p, SpatialItem *item);
    static void collapse(SpatialTree *q, SpatialTree *sibling);
    void get_split_plane(SpatialItem *const *items, int count);
    void get_items(Vector<SpatialItem *> &out) const;
    void update_bounds();
    void add_item(SpatialItem *item);
    void remove_item(SpatialItem *item);
    int check_node() const;

    vec4 plane;
    SpatialTree *parent = nullptr;
    SpatialTree *left = nullptr;
    SpatialTree *right = nullptr;
    int num_items = 0;
    SpatialItem *items = nullptr;
    unsigned char dirty = 0;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    BoundBox enlarged_box;
};
