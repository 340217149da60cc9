// WorldSpatial: the categories, the pending and moved items, the frame update and the queries
// over several trees.

#include "world/WorldSpatial.h"

#include "corelib/ConsoleVariable.h"
#include "math/BoundFrustum.h"
#include "math/QuickSort.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "world/Node.h"
#include "world/SpatialItem.h"
#include "world/SpatialTree.h"

#include <algorithm>
#include <cassert>

#include <xmmintrin.h>

namespace {

ConsoleVariableBool world_show_spatial("world_show_spatial",
                                       "show spatial tree\n"
                                       "0 is not to show spatial tree\n"
                                       "1 is to show spatial tree\n",
                                       1, 0);

constexpr int OBJECT_TREES[] = {6, 7, 8};

// The walks over items in the order of their radii ask this many items ahead for the memory
// they will read: items and nodes lie in the order they were made, not in this one.
constexpr int ITEMS_AHEAD = 8;

void askForMemory(const void *p) {
    _mm_prefetch(static_cast<const char *>(p), _MM_HINT_T0);
}

// The render's view distances, each times the distance scale; unlimited without a render.
struct Distances {
    float scale = 1.0f;
    float light = 1e9f;
    float decal = 1e9f;
    float object = 1e9f;
    float clutter = 1e9f;

    Distances() {
        if (const Render *render = engine_globals.render) {
            scale = render->getDistanceScale();
            light = render->getLightDistance();
            decal = render->getDecalDistance();
            object = render->getObjectDistance();
            clutter = render->getClutterDistance();
        }
    }
};

} // namespace

WorldSpatial::WorldSpatial() {
    assert(current == nullptr);
    current = this;
    pending_list.reserve(1024);
    moved.reserve(1024);
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    for (Node *node : nodes)
        queue_item(node->getSpatialItem());
}

WorldSpatial::~WorldSpatial() {
    for (SpatialTree *&root : roots)
        SpatialTree::destroy(root);
    for (SpatialItem *item : bounds_list)
        item->bounds_queued = 0;
    for (SpatialItem *item : pending)
        item->pending_index = -1;
    for (SpatialItem *item : moved) {
        if (item != nullptr)
            item->moved_last = -1;
    }
    current = nullptr;
}

/******************************************************************************\
*
* Categories
*
\******************************************************************************/

int WorldSpatial::getTree(int type, int collider, int clutter) {
    if (type >= Node::OBJECT_DUMMY && type <= Node::OBJECT_SKY)
        return collider ? 7 : (clutter ? 8 : 6);
    int trees[NUM_TREES];
    return type >= 0 && getTrees(type, trees) == 1 ? trees[0] : -1;
}

int WorldSpatial::getTrees(int type, int *trees) {
    struct Range {
        int first, last, tree;
    };
    static constexpr Range ranges[] = {
        {Node::WORLD_SPACER, Node::WORLD_SPACER, 1},
        {Node::WORLD_SECTOR, Node::WORLD_EXPRESSION, 0},
        {Node::LIGHT_PROB, Node::LIGHT_PROB, 3},
        {Node::LIGHT_WORLD, Node::LIGHT_WORLD, 4},
        {Node::LIGHT_SPOT, Node::LIGHT_PROJ, 2},
        {Node::DECAL_OMNI, Node::DECAL_ORTHO, 5},
        {Node::PLAYER_DUMMY, Node::PLAYER_ACTOR, 9},
        {Node::PHYSICAL_WIND, Node::PHYSICAL_TRIGGER, 10},
        {Node::NAVIGATION_SECTOR, Node::NAVIGATION_MESH, 11},
        {Node::OBSTACLE_BOX, Node::OBSTACLE_CAPSULE, 12},
        {Node::SOUND_SOURCE, Node::SOUND_REVERB, 13},
    };
    if (type == -1) {
        for (int i = 0; i < NUM_TREES; i++)
            trees[i] = i;
        return NUM_TREES;
    }
    if (type >= Node::OBJECT_DUMMY && type <= Node::OBJECT_SKY) {
        std::copy(std::begin(OBJECT_TREES), std::end(OBJECT_TREES), trees);
        return 3;
    }
    for (const Range &range : ranges) {
        if (type >= range.first && type <= range.last) {
            trees[0] = range.tree;
            return 1;
        }
    }
    return 0;
}

/******************************************************************************\
*
* Items
*
\******************************************************************************/

void WorldSpatial::queue_item(SpatialItem *item) {
    num_items++;
    item->pending_index = pending.size();
    pending.append(item);
}

// The last pending item takes the place of the one that leaves: the update orders them anyway.
void WorldSpatial::unqueue_item(SpatialItem *item) {
    int index = item->pending_index;
    if (index < 0)
        return;
    SpatialItem *last = pending[pending.size() - 1];
    pending[index] = last;
    last->pending_index = index;
    pending.remove(pending.size() - 1, 1);
    item->pending_index = -1;
}

void WorldSpatial::take_out_item(SpatialItem *item) {
    if (item->tree != nullptr)
        SpatialTree::remove(roots[item->getCategory()], item);
    unqueue_item(item);
}

void WorldSpatial::forget_moved(SpatialItem *item) {
    for (int i = item->moved_last; i >= 0; i = moved_previous[i])
        moved[i] = nullptr;
    item->moved_last = -1;
}

void WorldSpatial::remove_item(SpatialItem *item) {
    take_out_item(item);
    forget_moved(item);
    num_items--;
    SpinLockGuard guard(bounds_lock);
    if (item->bounds_queued) {
        item->bounds_queued = 0;
        bounds_list.remove(int(bounds_list.find(item) - bounds_list.begin()), 1);
    }
}

// The item stays alive: its moves since the last update and its recorded bounds still count.
void WorldSpatial::requeue_item(SpatialItem *item) {
    take_out_item(item);
    item->pending_index = pending.size();
    pending.append(item);
}

void WorldSpatial::move_item(SpatialItem *item, SpatialTree *start) {
    if (item->tree == nullptr)
        return;
    SpatialTree *&root = roots[item->getCategory()];
    SpatialTree::update(root, start != nullptr ? start : root, item);
    moved_previous.append(item->moved_last);
    item->moved_last = moved.size();
    moved.append(item);
}

void WorldSpatial::record_bounds(SpatialItem *item) {
    SpinLockGuard guard(bounds_lock);
    if (!item->bounds_queued) {
        item->bounds_queued = 1;
        bounds_list.append(item);
    }
}

// The recorded items keep their tree nodes; the boxes grow with them at the flush.
void WorldSpatial::apply_bounds() {
    bounds_work.clear();
    {
        SpinLockGuard guard(bounds_lock);
        for (SpatialItem *item : bounds_list)
            item->bounds_queued = 0;
        bounds_work.append(bounds_list);
        bounds_list.clear();
    }
    for (SpatialItem *item : bounds_work) {
        if (item->enabled && item->refresh_bounds() && item->tree != nullptr)
            item->tree->mark();
    }
}

// Items whose enabled state or flags change while they are refreshed here are queued again for
// the next frame.
void WorldSpatial::update_items() {
    pending_list.clear();
    pending_list.append(pending);
    for (SpatialItem *item : pending_list)
        item->pending_index = -1;
    pending.clear();
    // In the order of their addresses, which decides among equal radii below.
    std::sort(pending_list.begin(), pending_list.end());
    pending_keys.resize(pending_list.size());
    for (int i = 0; i < pending_list.size(); i++) {
        SpatialItem *item = pending_list[i];
        int fresh = item->update();
        pending_keys[i] = {item->bound_sphere.getRadius(), item, fresh};
    }
    // Smallest radius first. The radii sort beside their items: the same comparisons, so the
    // same exchanges, as sorting the items by their radii.
    quickSort(pending_keys.get(), pending_keys.size(), [](const PendingKey &a, const PendingKey &b) {
        return a.radius < b.radius ? 1 : (a.radius > b.radius ? -1 : 0);
    });
    // A second refresh, from cleared bounds, lists every inserted item as moved. Nothing of
    // the node changes in between: an item whose first refresh took the node's bounds as they
    // are takes the same again, so it is only listed, its descent starting where the insert
    // left it.
    for (int i = 0; i < pending_keys.size(); i++) {
        if (i + ITEMS_AHEAD < pending_keys.size())
            askForMemory(pending_keys[i + ITEMS_AHEAD].item);
        const PendingKey &key = pending_keys[i];
        SpatialItem *item = key.item;
        if (!item->enabled || item->tree != nullptr)
            continue;
        int tree = item->getCategory();
        SpatialTree *placed = tree >= 0 ? SpatialTree::insert(roots[tree], item) : nullptr;
        if (key.fresh) {
            move_item(item, placed);
            continue;
        }
        item->clear_bounds();
        item->update();
    }
}

void WorldSpatial::update() {
    apply_bounds();
    update_items();
    for (SpatialTree *root : roots) {
        if (root != nullptr)
            SpatialTree::flush(root);
    }
    // Hooks may move items again: those wait for the next update. A hook that deletes a node
    // takes its entries out of the list first.
    // An entry ahead is either null or a live item: a deletion clears its entries first.
    int num = moved.size();
    for (int i = 0; i < num; i++) {
        if (i + 2 * ITEMS_AHEAD < num && moved[i + 2 * ITEMS_AHEAD] != nullptr)
            askForMemory(moved[i + 2 * ITEMS_AHEAD]);
        if (SpatialItem *ahead = i + ITEMS_AHEAD < num ? moved[i + ITEMS_AHEAD] : nullptr)
            askForMemory(ahead->node);
        SpatialItem *item = moved[i];
        if (item != nullptr && item->enabled)
            item->node->update_transform();
    }
    for (int i = 0; i < num; i++) {
        if (i + ITEMS_AHEAD < num && moved[i + ITEMS_AHEAD] != nullptr)
            askForMemory(moved[i + ITEMS_AHEAD]);
        if (SpatialItem *item = moved[i]; item != nullptr && item->moved_last < num)
            item->moved_last = -1;
    }
    // The entries the hooks added move to the front, their links with them.
    moved.remove(0, num);
    moved_previous.remove(0, num);
    for (int i = 0; i < moved.size(); i++) {
        if (moved_previous[i] >= 0)
            moved_previous[i] = moved_previous[i] >= num ? moved_previous[i] - num : -1;
        if (SpatialItem *item = moved[i]; item != nullptr && item->moved_last == i + num)
            item->moved_last = i;
    }
}

void WorldSpatial::flush() {
    apply_bounds();
    for (SpatialTree *root : roots) {
        if (root != nullptr)
            SpatialTree::flush(root);
    }
}

void WorldSpatial::getViewDistances(float world_distance, float *limits) {
    Distances d;
    float world = world_distance * d.scale;
    float light = std::min(world, d.light * d.scale);
    float object = std::min(world, d.object * d.scale);
    const float view[NUM_TREES] = {
        world,  world,  light,
        light,  light,  std::min(world, d.decal * d.scale),
        object, object, std::min(object, d.clutter * d.scale),
        world,  world,  world,
        world,  world,
    };
    std::copy(view, view + NUM_TREES, limits);
}

void WorldSpatial::render(const vec3 &camera, float world_distance) const {
    if (!*world_show_spatial.get())
        return;
    float limits[NUM_TREES];
    getViewDistances(world_distance, limits);
    for (int i = 0; i < NUM_TREES; i++) {
        if (roots[i] != nullptr)
            roots[i]->render(camera, limits[i]);
    }
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

template <class Query>
int WorldSpatial::collect(Vector<Node *> &nodes, const int *trees, int num, Query query) const {
    nodes.clear();
    for (int i = 0; i < num; i++) {
        if (const SpatialTree *root = roots[trees[i]])
            query(root);
    }
    return nodes.size() != 0;
}

namespace {

constexpr int allTrees[WorldSpatial::NUM_TREES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr int OBSTACLE_TREE[] = {12};

} // namespace

int WorldSpatial::getNodes(const BoundBox &bb, Vector<Node *> &nodes) const {
    return collect(nodes, allTrees, NUM_TREES,
                   [&](const SpatialTree *root) { root->getNodes(bb, nodes); });
}

int WorldSpatial::getNodes(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(nodes, allTrees, NUM_TREES,
                   [&](const SpatialTree *root) { root->getNodes(bs, nodes); });
}

int WorldSpatial::getNodes(const BoundSphere &bs, int type, Vector<Node *> &nodes) const {
    if (type == -1)
        return getNodes(bs, nodes);
    int trees[NUM_TREES];
    return collect(nodes, trees, getTrees(type, trees),
                   [&](const SpatialTree *root) { root->getNodes(bs, type, nodes); });
}

int WorldSpatial::getNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                           Vector<Node *> &nodes) const {
    int trees[NUM_TREES];
    if (type == -1)
        return collect(nodes, allTrees, NUM_TREES,
                       [&](const SpatialTree *root) { root->getNodes(bf, bs, nodes); });
    return collect(nodes, trees, getTrees(type, trees),
                   [&](const SpatialTree *root) { root->getNodes(bf, bs, type, nodes); });
}

int WorldSpatial::getVisibleObjects(const BoundFrustum &bf, const vec3 &point, float world_distance,
                                    float distance, Vector<Node *> &nodes) const {
    Distances d;
    float radius = d.scale * std::min(std::min(d.object, world_distance), distance);
    float clutter = std::min(radius, d.scale * d.clutter);
    return collect(nodes, OBJECT_TREES, 3, [&](const SpatialTree *root) {
        root->getNodes(bf, point, root == roots[8] ? clutter : radius, nodes);
    });
}

int WorldSpatial::getIntersectionNodes(const vec3 &p0, const vec3 &p1,
                                       Vector<Node *> &nodes) const {
    return segment(OBJECT_TREES, 3, p0, p1, 0.0f, nodes);
}

int WorldSpatial::getIntersectionNodes(const vec3 &p0, const vec3 &p1, float radius,
                                       Vector<Node *> &nodes) const {
    return segment(OBJECT_TREES, 3, p0, p1, radius, nodes);
}

int WorldSpatial::getObstacleNodes(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const {
    return segment(OBSTACLE_TREE, 1, p0, p1, 0.0f, nodes);
}

int WorldSpatial::getObstacleNodes(const vec3 &p0, const vec3 &p1, float radius,
                                   Vector<Node *> &nodes) const {
    return segment(OBSTACLE_TREE, 1, p0, p1, radius, nodes);
}

// A radius of 0 is the plain segment query.
int WorldSpatial::segment(const int *trees, int num, const vec3 &p0, const vec3 &p1, float radius,
                          Vector<Node *> &nodes) const {
    return collect(nodes, trees, num, [&](const SpatialTree *root) {
        root->getIntersectionNodes(p0, p1, radius, nodes);
    });
}
