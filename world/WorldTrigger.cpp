// WorldTrigger: the inside tests, the nodes it holds, its sets and the dispatch of callbacks.

#include "world/WorldTrigger.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Factory.h"
#include "corelib/SpinLock.h"
#include "world/NodeWorld.h"

#include <algorithm>

namespace {

FactoryCreator<Node, WorldTrigger> world_trigger_creator(Node::WORLD_TRIGGER);

int trigger_contains(const Vector<Node *> &set, const Node *node) {
    return std::binary_search(set.begin(), set.end(), node);
}

} // namespace

/* The live triggers, so that a deleted node leaves every set that names it: each node of a set
 * is watched, and the listener hears of it before its memory goes. The listener may hear of
 * addresses on any thread (they share watch buckets), so the set changes and its walk hold the
 * lock; it changes a set only for a node it names, which is deleted on the main thread.
 */
class WorldTriggerRegistry {
public:
    static void add(WorldTrigger *trigger) {
        SpinLockGuard guard(lock);
        if (!listening)
            listening = DestroyListeners::add(&node_deleted);
        triggers().append(trigger);
    }
    static void remove(WorldTrigger *trigger) {
        SpinLockGuard guard(lock);
        Vector<WorldTrigger *> &list = triggers();
        WorldTrigger **it = list.find(trigger);
        if (it != list.end())
            list.remove(int(it - list.begin()), 1);
        unwatch(trigger->targets);
        unwatch(trigger->excludes);
    }
    // Replaces the set with the sorted nodes, watching the new ones.
    static void replace(Vector<Node *> &set, const Vector<Node *> &nodes) {
        SpinLockGuard guard(lock);
        unwatch(set);
        set = nodes;
        for (Node *node : set)
            DestroyListeners::watch(node);
    }

private:
    static void unwatch(const Vector<Node *> &set) {
        for (Node *node : set)
            DestroyListeners::unwatch(node);
    }
    static void node_deleted(const void *object) noexcept {
        SpinLockGuard guard(lock);
        for (WorldTrigger *trigger : triggers()) {
            Node *node = static_cast<Node *>(const_cast<void *>(object));
            if (drop(trigger->targets, node))
                trigger->lost_targets = 1;
            drop(trigger->excludes, node);
        }
    }
    static int drop(Vector<Node *> &set, Node *node) {
        Node **it = std::lower_bound(set.begin(), set.end(), node);
        if (it == set.end() || *it != node)
            return 0;
        set.remove(int(it - set.begin()), 1);
        DestroyListeners::unwatch(node);
        return 1;
    }
    static Vector<WorldTrigger *> &triggers() {
        static Vector<WorldTrigger *> *list = new Vector<WorldTrigger *>();
        return *list;
    }

    static inline SpinLock lock;
    static inline int listening = 0;
};

WorldTrigger::WorldTrigger() : WorldTrigger(vec3(1.0f)) {}

WorldTrigger::WorldTrigger(const vec3 &size) : WorldTriggerBase(WORLD_TRIGGER) {
    WorldTriggerRegistry::add(this);
    setSize(size);
}

// The world's queues hold the callback objects by pointer: they are emptied of this trigger
// before the objects go.
WorldTrigger::~WorldTrigger() {
    if (NodeWorld *node_world = NodeWorld::get())
        node_world->removeWorldTriggerCallbacks(this);
    for (Node *node : nodes)
        release(node);
    nodes.clear();
    WorldTriggerRegistry::remove(this);
}

void WorldTrigger::setSize(const vec3 &size) {
    box.setSize(size);
    update_spatial();
}

/******************************************************************************\
*
* Callbacks
*
\******************************************************************************/

void WorldTrigger::setEnterCallback(WorldCallback *callback) {
    replace_callback(enter_callback, callback);
}

void WorldTrigger::setLeaveCallback(WorldCallback *callback) {
    replace_callback(leave_callback, callback);
}

// A queued record would outlive the object it names: the records of that object alone are
// dropped with it; the other event's records still run.
void WorldTrigger::replace_callback(std::unique_ptr<WorldCallback> &held,
                                    WorldCallback *callback) {
    if (held.get() == callback)
        return;
    if (held != nullptr) {
        if (NodeWorld *node_world = NodeWorld::get())
            node_world->removeCallback(held.get());
    }
    held.reset(callback);
}

// The object wins over the name.
void WorldTrigger::dispatch(Node *node, int enter) {
    NodeWorld *node_world = NodeWorld::get();
    if (node_world == nullptr)
        return;
    WorldCallback *callback = enter ? enter_callback.get() : leave_callback.get();
    const String &name = enter ? enter_name : leave_name;
    if (callback != nullptr) {
        if (enter)
            node_world->addEnterCallback(callback, this, node);
        else
            node_world->addLeaveCallback(callback, this, node);
    } else if (!name.empty()) {
        node_world->addScriptCallback(this, name.get(), node);
    }
}

/******************************************************************************\
*
* Nodes inside
*
\******************************************************************************/

void WorldTrigger::enterNode(Node *node) {
    dispatch(node, 1);
    nodes.append(node);
}

void WorldTrigger::leaveNode(Node *node) {
    Node **it = nodes.find(node);
    if (it == nodes.end())
        return;
    dispatch(node, 0);
    nodes.remove(int(it - nodes.begin()), 1);
}

void WorldTrigger::removeNode(Node *node) {
    forget(node);
}

void WorldTrigger::forget(Node *node) {
    Node **it = nodes.find(node);
    if (it != nodes.end())
        nodes.remove(int(it - nodes.begin()), 1);
}

void WorldTrigger::update_transform() {
    Vector<Node *> held = nodes;
    for (Node *node : held)
        node->update_transform();
    NodeWorld *node_world = NodeWorld::get();
    if (node_world == nullptr)
        return;
    Vector<Node *> found;
    node_world->addUpdateNodesInBox(calcWorldBoundBox(), found);
    std::sort(held.begin(), held.end());
    for (Node *node : found) {
        int type = node->getType();
        if (type != WORLD_SECTOR && type != WORLD_TRIGGER &&
            !std::binary_search(held.begin(), held.end(), node))
            node->update_transform();
    }
}

/******************************************************************************\
*
* Target and exclude sets
*
\******************************************************************************/

int WorldTrigger::isTarget(const Node *node) const {
    return targets.size() == 0 ? !lost_targets : trigger_contains(targets, node);
}

int WorldTrigger::isExclude(const Node *node) const {
    return trigger_contains(excludes, node);
}

void WorldTrigger::setTargetNodes(const Vector<Node *> &list) {
    set_nodes(targets, list);
    lost_targets = 0;
    evict();
}

void WorldTrigger::setExcludeNodes(const Vector<Node *> &list) {
    set_nodes(excludes, list);
    evict();
}

void WorldTrigger::set_nodes(Vector<Node *> &set, const Vector<Node *> &list) {
    Vector<Node *> sorted;
    for (Node *node : list) {
        if (node != nullptr)
            sorted.append(node);
    }
    std::sort(sorted.begin(), sorted.end());
    Node **end = std::unique(sorted.begin(), sorted.end());
    sorted.resize(int(end - sorted.begin()));
    WorldTriggerRegistry::replace(set, sorted);
}

// Held nodes the sets no longer accept leave, each with its leave callback.
void WorldTrigger::evict() {
    Vector<Node *> held = nodes;
    for (Node *node : held) {
        if (isTarget(node) && !isExclude(node))
            continue;
        release(node);
        leaveNode(node);
    }
}

/******************************************************************************\
*
* Inside tests
*
\******************************************************************************/

int WorldTrigger::inside(const vec3 &point, const mat4 &transform) const {
    return box.inside(getIWorldTransform(), point, transform);
}

int WorldTrigger::insidePoints(const vec3 *points, int num, const mat4 &transform) const {
    for (int i = 0; i < num; i++) {
        if (inside(points[i], transform) == touch)
            return touch;
    }
    return !touch;
}

int WorldTrigger::insideBoundBox(const BoundBox &bb, const mat4 &transform) const {
    vec3 points[8];
    bb.getPoints(points);
    return insidePoints(points, 8, transform);
}

int WorldTrigger::inside(const BoundBox &bb, const mat4 &transform) const {
    return insideBoundBox(bb, transform);
}

int WorldTrigger::inside(const BoundSphere &bs, const mat4 &transform) const {
    return inside(bs.getCenter(), transform);
}
