/* WorldTriggerBase: what a node asks of a box trigger of the world (node type 9).
 *
 * A node keeps the list of the triggers it lies in. When its bounds move it tests the triggers
 * that meet them (Node::update_triggers) and tells each one it entered or left; the trigger
 * queues its script callbacks. The world trigger derives from it.
 *
 * Rules of use:
 * - The inside tests are those of WorldSectorBase, against the trigger's box.
 * - A trigger tests only the nodes it accepts: not excluded, and among its targets when it has
 *   any (an empty target set accepts every node).
 * - removeNode is the destructor's call: the node is going away, and the trigger drops whatever
 *   it keeps or queued that names it. enterNode and leaveNode follow the node's moves. A
 *   trigger that goes away first releases each node it holds.
 * - cast gives the trigger behind a node, or null for a node of another type or class.
 */

#pragma once

#include "world/Node.h"

class WorldTriggerBase : public Node {
public:
    explicit WorldTriggerBase(int type = WORLD_TRIGGER) : Node(type) {}

    static WorldTriggerBase *cast(Node *node) {
        return node != nullptr && node->getType() == WORLD_TRIGGER
                   ? dynamic_cast<WorldTriggerBase *>(node)
                   : nullptr;
    }

    virtual int inside(const BoundBox &bb, const mat4 &transform) const = 0;
    virtual int inside(const BoundSphere &bs, const mat4 &transform) const = 0;
    virtual int isExcludeNode(const Node *node) const = 0;
    virtual int isTargetNode(const Node *node) const = 0;
    virtual void enterNode(Node *node) = 0;
    virtual void leaveNode(Node *node) = 0;
    virtual void removeNode(Node *node) = 0;

protected:
    // Takes the trigger out of the node's list without a call back: a trigger that goes away
    // releases every node it holds.
    void release(Node *node) const {
        WorldTriggerBase **it = node->world_triggers.find(const_cast<WorldTriggerBase *>(this));
        if (it != node->world_triggers.end())
            node->world_triggers.remove(int(it - node->world_triggers.begin()), 1);
    }
};
