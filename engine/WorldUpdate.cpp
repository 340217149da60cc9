/* The world's frame: the update list, the node updates (on the CPU workers or in list order),
 * the flush, the trigger callback queues and the spatial index.
 *
 * A node's frame stamp marks where it is in the frame F: the filters mark the list's nodes F + 1
 * (to update), a node the threaded pass has taken is marked F, and Node::update and flush stamp
 * F again when they run, so each runs once. A listed node that already carries F when the world
 * takes it has had its passes in this frame before the world's update (the game's player, the
 * editor's camera, the nodes of a world loaded or of a state restored in this frame) and leaves
 * the list instead: marking it again would run it twice.
 */

#include "engine/World.h"

#include "corelib/Log.h"
#include "corelib/SystemInfo.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "engine/seams/SeamCalls.h"
#include "math/MathConstants.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "world/WorldConsoleVariables.h"
#include "world/WorldSpatial.h"
#include "world/WorldTriggerBase.h"

#include <utility>

namespace {

float worldupdate_ifps() {
    return engine_globals.game ? engine_globals.game->getIFps() : 0.0f;
}

// Latest nodes sort after every type.
int worldupdate_key(const Node *node) {
    return node->isLatest() ? 62 : node->getType();
}

// Blanks every enter or leave record of the node.
void worldupdate_remove_node(Vector<World::QueuedCallback> &queue, const Node *node) {
    for (World::QueuedCallback &entry : queue) {
        if (entry.node == node)
            entry.callback = nullptr;
    }
}

void worldupdate_remove(Vector<Node *> &list, int &i) {
    list[i] = list[list.size() - 1];
    list.resize(list.size() - 1);
    i--;
}

// Non-recursive quicksort with an explicit stack of ranges; the smaller side is pushed last so
// the stack stays within log2 of the list's size.
void worldupdate_sort(Vector<Node *> &list) {
    struct Range {
        int begin, end;
    };
    Range stack[1024];
    int depth = 0;
    stack[depth++] = {0, list.size() - 1};
    while (depth > 0) {
        Range range = stack[--depth];
        if (range.begin >= range.end)
            continue;
        int pivot = worldupdate_key(list[(range.begin + range.end) / 2]);
        int i = range.begin;
        int j = range.end;
        while (i <= j) {
            while (worldupdate_key(list[i]) < pivot)
                i++;
            while (worldupdate_key(list[j]) > pivot)
                j--;
            if (i <= j)
                std::swap(list[i++], list[j--]);
        }
        Range left = {range.begin, j};
        Range right = {i, range.end};
        if (left.end - left.begin > right.end - right.begin)
            std::swap(left, right);
        stack[depth++] = right;
        stack[depth++] = left;
    }
}

/* Runs each queued callback once and empties the queue. A callback may delete a trigger, which
 * blanks the trigger's entries in place, and may queue new entries, which wait for the next
 * frame.
 */
void worldupdate_run_queue(Vector<World::QueuedCallback> &queue, int node_argument) {
    int count = queue.size();
    for (int i = 0; i < count; i++) {
        World::QueuedCallback entry = queue[i];
        if (entry.callback != nullptr)
            entry.callback->run(node_argument ? entry.node : entry.trigger);
    }
    queue.remove(0, count);
}

/* Marks the nodes to be taken, then runs the pass on each: a node listed twice runs once, as
 * the base operations stamp the frame.
 */
void worldupdate_pass(const Vector<Node *> &nodes, void (Node::*pass)(float), float ifps) {
    int mark = engine_globals.frame + 1;
    for (Node *node : nodes)
        node->setFrame(mark);
    for (Node *node : nodes)
        (node->*pass)(ifps);
}

} // namespace

/******************************************************************************\
*
* Update list
*
\******************************************************************************/

// A node being added is alive: a node destroyed earlier at the same address is no reason to drop
// it, and any entry left from that node now names this one.
void World::addUpdateNode(Node *node) {
    if (node == nullptr)
        return;
    delete dead_nodes.remove(node);
    update_list.append(node);
}

void World::addUpdateNodes(const Vector<Node *> &nodes) {
    for (Node *node : nodes)
        addUpdateNode(node);
}

Node *World::getUpdateNode(int num) const {
    if (num < 0 || num >= update_list.size()) {
        Log::error("World::getUpdateNode(): bad node number %d\n", num);
        return nullptr;
    }
    // A node deleted since it was added stays listed until the next update filters it.
    Node *node = update_list[num];
    return dead_nodes.find(node) == nullptr ? node : nullptr;
}

int World::addUpdateNodesInBox(const BoundBox &bb, Vector<Node *> &nodes) {
    int found = spatial->getNodes(bb, nodes);
    addUpdateNodes(nodes);
    return found;
}

int World::addUpdateNodesInSphere(const BoundSphere &bs, Vector<Node *> &nodes) {
    int found = spatial->getNodes(bs, nodes);
    addUpdateNodes(nodes);
    return found;
}

// No queued callback may be handed the node once it is gone, nor be run by it.
void World::node_destroyed(Node *node) {
    dead_nodes.append(node);
    view_updates.removeNode(node);
    worldupdate_remove_node(enter_callbacks, node);
    worldupdate_remove_node(leave_callbacks, node);
    EngineInterpreter::removeCallbacks(node);
}

// The entries from first on whose node has had its passes in this frame leave the list; a
// destroyed node is not looked at here (filter_dead drops it).
void World::drop_updated(int first) {
    int frame = engine_globals.frame;
    for (int i = first; i < update_list.size(); i++) {
        Node *node = update_list[i];
        if (dead_nodes.find(node) == nullptr && node->getFrame() == frame)
            worldupdate_remove(update_list, i);
    }
}

// Destroyed nodes leave the list; the others are marked.
void World::filter_dead(int mark) {
    for (int i = 0; i < update_list.size(); i++) {
        if (dead_nodes.find(update_list[i]))
            worldupdate_remove(update_list, i);
        else
            update_list[i]->setFrame(mark);
    }
    dead_nodes.clear();
}

// An entry already marked taken is a duplicate; the first of each node is marked.
void World::filter_duplicates(int taken, int mark) {
    for (int i = 0; i < update_list.size(); i++) {
        if (update_list[i]->getFrame() == taken)
            worldupdate_remove(update_list, i);
        else
            update_list[i]->setFrame(mark);
    }
}

void World::sort_update_list() {
    if (update_list.size() > 1)
        worldupdate_sort(update_list);
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

void World::update() {
    SeamCalls::record("World::update");
    if (!loaded)
        return;
    expression->update();
    int frame = engine_globals.frame;
    drop_updated(0);
    filter_dead(frame + 1);
    filter_duplicates(frame, frame);
    int taken = update_list.size();
    if (!run_update())
        Log::error("World::update(): world update function return 0\n");
    // The script may have added and deleted nodes; those taken above now carry F, and an entry
    // added by the script that carries F repeats one of them or has been updated already.
    drop_updated(taken);
    filter_dead(frame);
    filter_duplicates(frame + 1, frame + 1);
    sort_update_list();
    float ifps = worldupdate_ifps();
    if (System::getCPUCount() > 1 && isWorldThreaded())
        update_nodes(ifps);
    else
        for (Node *node : update_list)
            node->update(ifps);
    flush_update_list(ifps);
    view_updates.run(distance);
    run_callbacks();
    if (interpreter->runFunction("render", 0) == 0)
        Log::error("World::update(): world render function return 0\n");
    updateSpatial();
    render_spatial();
}

int World::run_update() {
    int updated = interpreter->runFunction("update", 1) != 0;
    updated = interpreter->runCallbacks() != 0 && updated;
    updated = interpreter->runWaits() != 0 && updated;
    return updated;
}

void World::flush_update_list(float ifps) {
    int mark = engine_globals.frame + 1;
    for (Node *node : update_list) {
        node->setFrame(mark);
        node->flush(ifps);
    }
    update_list.clear();
}

/* The pass a restored update list was saved waiting for: each live listed node is updated and
 * then flushed once with the game's frame time, in the order of the frame's update (latest nodes
 * last), on this thread. The list itself stays as restored, so that a state saved now holds it
 * again; its nodes carry this frame's stamp, which keeps the frame's own update from taking
 * them again. A listed node that the restore did not make anew and that has had its passes in
 * this frame already is left out, as the frame's update leaves it out. The nodes run from a
 * copy: an update may list more.
 */
void World::update_restored_list() {
    int frame = engine_globals.frame;
    Vector<Node *> nodes;
    for (Node *node : update_list) {
        if (dead_nodes.find(node) == nullptr && node->getFrame() != frame)
            nodes.append(node);
    }
    worldupdate_sort(nodes);
    float ifps = worldupdate_ifps();
    worldupdate_pass(nodes, &Node::update, ifps);
    worldupdate_pass(nodes, &Node::flush, ifps);
}

void World::run_callbacks() {
    worldupdate_run_queue(enabled_callbacks, 0);
    worldupdate_run_queue(position_callbacks, 0);
    worldupdate_run_queue(enter_callbacks, 1);
    worldupdate_run_queue(leave_callbacks, 1);
}

void World::flush() {
    if (loaded && interpreter->runFunction("flush", 0) == 0)
        Log::error("World::flush(): world flush function return 0\n");
    spatial->flush();
}

void World::updateSpatial() {
    spatial->update();
}

// The spatial trees as seen from the camera of the last frame the visualizer was given.
void World::render_spatial() {
    spatial->render(engine_globals.visualizer ? engine_globals.visualizer->getPosition()
                                              : vec3_zero,
                    distance);
}

/******************************************************************************\
*
* Threaded update
*
\******************************************************************************/

/* Whole hierarchies go into one part, parents before children, so no two workers share a parent
 * chain. A root already marked F has had its hierarchy taken.
 */
void World::update_nodes(float ifps) {
    if (update_job == nullptr) {
        update_job = new UpdateJob(this, &World::update_part);
        part_lists = new Vector<Node *>[NUM_PARTS];
    }
    for (int i = 0; i < NUM_PARTS; i++)
        part_lists[i].clear();
    int frame = engine_globals.frame;
    for (Node *node : update_list) {
        if (node->getFrame() != frame + 1)
            continue;
        Vector<Node *> *smallest = &part_lists[0];
        for (int i = 1; i < NUM_PARTS; i++) {
            if (part_lists[i].size() < smallest->size())
                smallest = &part_lists[i];
        }
        fill_part(*smallest, node, frame);
    }
    int num = 0;
    while (num < NUM_PARTS && part_lists[num].size() > 0)
        num++;
    if (num == 0)
        return;
    update_job->setArgument(0, ifps);
    update_job->runSync(num, 0);
}

void World::fill_part(Vector<Node *> &part, Node *node, int frame) {
    Node *root = node;
    while (root->getParent() != nullptr)
        root = root->getParent();
    if (root->getFrame() == frame)
        return;
    Vector<Node *> hierarchy;
    root->getHierarchy(hierarchy);
    for (Node *member : hierarchy) {
        if (member->getFrame() == frame + 1) {
            member->setFrame(frame);
            part.append(member);
        }
    }
}

void World::update_part(int part, int, float ifps) {
    int mark = engine_globals.frame + 1;
    for (Node *node : part_lists[part]) {
        node->setFrame(mark);
        node->update(ifps);
    }
}

/******************************************************************************\
*
* Trigger callbacks
*
\******************************************************************************/

namespace {

// An entry with the same callback and node (and trigger, when the trigger counts) is queued once.
void worldupdate_queue(Vector<World::QueuedCallback> &queue, const World::QueuedCallback &added,
                       int same_trigger) {
    for (const World::QueuedCallback &entry : queue) {
        if (entry.callback == added.callback && entry.node == added.node &&
            (!same_trigger || entry.trigger == added.trigger))
            return;
    }
    queue.append(added);
}

// Blanks every entry of the trigger: its callbacks go with it.
void worldupdate_remove_trigger(Vector<World::QueuedCallback> &queue, const Node *trigger) {
    for (World::QueuedCallback &entry : queue) {
        if (entry.trigger == trigger)
            entry.callback = nullptr;
    }
}

// Blanks every entry of the callback object, which its trigger is about to delete.
void worldupdate_remove_callback(Vector<World::QueuedCallback> &queue,
                                 const WorldCallback *callback) {
    for (World::QueuedCallback &entry : queue) {
        if (entry.callback == callback)
            entry.callback = nullptr;
    }
}

} // namespace

void World::addEnabledCallback(WorldCallback *callback, Node *trigger) {
    worldupdate_queue(enabled_callbacks, {callback, trigger, nullptr}, 1);
}

void World::addPositionCallback(WorldCallback *callback, Node *trigger) {
    worldupdate_queue(position_callbacks, {callback, trigger, nullptr}, 1);
}

void World::addEnterCallback(WorldCallback *callback, WorldTriggerBase *trigger, Node *node) {
    worldupdate_queue(enter_callbacks, {callback, trigger, node}, 0);
}

void World::addLeaveCallback(WorldCallback *callback, WorldTriggerBase *trigger, Node *node) {
    worldupdate_queue(leave_callbacks, {callback, trigger, node}, 0);
}

// The script's queue may also hold the trigger's calls by name.
void World::removeNodeTriggerCallbacks(Node *trigger) {
    worldupdate_remove_trigger(enabled_callbacks, trigger);
    worldupdate_remove_trigger(position_callbacks, trigger);
    EngineInterpreter::removeCallbacks(trigger);
}

void World::removeCallback(WorldCallback *callback) {
    for (Vector<QueuedCallback> *queue :
         {&enabled_callbacks, &position_callbacks, &enter_callbacks, &leave_callbacks})
        worldupdate_remove_callback(*queue, callback);
}

void World::addScriptCallback(Node *trigger, const char *function) {
    if (interpreter != nullptr)
        interpreter->addCallback(trigger, function, "NodeTrigger", trigger);
}

void World::addScriptCallback(WorldTriggerBase *trigger, const char *function, Node *node) {
    if (interpreter != nullptr)
        interpreter->addCallback(trigger, function, "Node,WorldTrigger", node, trigger);
}

void World::removeWorldTriggerCallbacks(WorldTriggerBase *trigger) {
    worldupdate_remove_trigger(enter_callbacks, trigger);
    worldupdate_remove_trigger(leave_callbacks, trigger);
}
