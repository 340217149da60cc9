/* WorldTrigger: an oriented box that reports the nodes entering and leaving it (node type 9).
 *
 * The box spans -size/2 .. +size/2 about the node's origin. The test is driven by the nodes:
 * a node whose bounds move asks the triggers that meet them (Node::update_triggers), and enters
 * (enterNode) or leaves (leaveNode) each one. With touch 0 a node is inside when all corners of
 * its bound box are (lights and volumes: the centre of their bound sphere), with touch 1 when
 * any one is; a point on a face is inside. A trigger that moves asks the nodes it holds and
 * those that meet its box to test again.
 *
 * Each enter and leave dispatches a callback: with a callback object the world queues the
 * record (object, trigger, node) once per object and node until its update runs the enter queue
 * and then the leave queue; otherwise a non-empty callback name queues the world script's
 * function with (node, trigger) on the world's interpreter. Target and exclude sets restrict
 * which nodes count: an empty target set accepts every node, an excluded node never counts.
 * Changing a set evicts the held nodes it no longer accepts, each with its leave callback.
 *
 * The element adds "touch" (written when set), "size" (when not 1), "enter_callback" and
 * "leave_callback" (when not empty); the saved state adds touch, size and both names before the
 * base record; the hierarchy record adds the target and exclude sets (id and type of each node).
 * Clones copy size, touch and names, never callback objects, sets or held nodes.
 *
 * Rules of use:
 * - Main thread only.
 * - The trigger owns its callback objects; setting one deletes the one held before and takes
 *   the records queued with that object out of the world first (the other event's stay).
 * - A node that is deleted leaves everything that names it first: the trigger's node list and
 *   sets, the world's queued records and the script's queued calls; no callback is dispatched
 *   for it (it is gone before any could run). A trigger that is deleted takes its queued records
 *   and calls with it and releases its nodes without a leave callback.
 * - getNode outside 0 .. getNumNodes() - 1 is a caller's error.
 * - Sizes are clamped to at least 0; files and saved states are checked.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "world/NodeBoxSize.h"
#include "world/WorldTriggerBase.h"

#include <memory>

class WorldCallback;

class WorldTrigger : public WorldTriggerBase {
public:
    WorldTrigger();
    explicit WorldTrigger(const vec3 &size);
    ~WorldTrigger() override;

    // The trigger behind a node, or null for a node of another type or class.
    static WorldTrigger *cast(Node *node) {
        return dynamic_cast<WorldTrigger *>(WorldTriggerBase::cast(node));
    }

    void setTouch(int touch) { this->touch = touch != 0; }
    int isTouch() const { return touch; }
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return box.size; }

    void setEnterCallbackName(const char *name) { enter_name = name; }
    const char *getEnterCallbackName() const { return enter_name.get(); }
    void setLeaveCallbackName(const char *name) { leave_name = name; }
    const char *getLeaveCallbackName() const { return leave_name.get(); }
    // The trigger takes the object (null drops the one held).
    void setEnterCallback(WorldCallback *callback);
    WorldCallback *getEnterCallback() const { return enter_callback.get(); }
    void setLeaveCallback(WorldCallback *callback);
    WorldCallback *getLeaveCallback() const { return leave_callback.get(); }

    // The nodes inside, in the order they entered.
    int getNumNodes() const { return nodes.size(); }
    Node *getNode(int num) const { return nodes[num]; }

    // The sets, each in a stable order; null entries and repeats are dropped.
    const Vector<Node *> &getTargetNodes() const { return targets; }
    void setTargetNodes(const Vector<Node *> &nodes);
    const Vector<Node *> &getExcludeNodes() const { return excludes; }
    void setExcludeNodes(const Vector<Node *> &nodes);
    int isTarget(const Node *node) const;
    int isExclude(const Node *node) const;

    // Inside tests, points given in the frame of transform: one point (the touch flag aside),
    // a list of points and the corners of a box under the touch rule (none: inside with touch
    // 0, outside with touch 1).
    int inside(const vec3 &point, const mat4 &transform) const;
    int insidePoints(const vec3 *points, int num, const mat4 &transform) const;
    int insideBoundBox(const BoundBox &bb, const mat4 &transform) const;
    int inside(const BoundBox &bb, const mat4 &transform) const override;
    int inside(const BoundSphere &bs, const mat4 &transform) const override;
    int isExcludeNode(const Node *node) const override { return isExclude(node); }
    int isTargetNode(const Node *node) const override { return isTarget(node); }

    // Dispatch the enter callback and append the node; find the node, dispatch the leave
    // callback and remove it. removeNode is the deleted node's: it goes without a callback.
    void enterNode(Node *node) override;
    void leaveNode(Node *node) override;
    void removeNode(Node *node) override;

    // The held nodes and those that meet the box test again.
    void update_transform() override;

    const BoundBox &getBoundBox() const override { return box.bound_box; }
    const BoundSphere &getBoundSphere() const override { return box.bound_sphere; }

    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    int saveHierarchy(Stream &stream) const override;
    int restoreHierarchy(Stream &stream) override;

private:
    friend class WorldTriggerRegistry;

    void replace_callback(std::unique_ptr<WorldCallback> &held, WorldCallback *callback);
    void dispatch(Node *node, int enter);
    void set_nodes(Vector<Node *> &set, const Vector<Node *> &nodes);
    void evict();
    void forget(Node *node);
    int restore_set(StateReader &in, Vector<Node *> &set);

    int touch = 0;
    NodeBoxBounds box;
    // Ordered by address.
    Vector<Node *> targets;
    Vector<Node *> excludes;
    // A target set that lost all its nodes to deletion still accepts none.
    int lost_targets = 0;
    Vector<Node *> nodes;
    String enter_name;
    String leave_name;
    std::unique_ptr<WorldCallback> enter_callback;
    std::unique_ptr<WorldCallback> leave_callback;
};
