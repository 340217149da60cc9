/* WorldSectorBase: what a node asks of a box sector of the world (node type 6).
 *
 * A node lies in at most one sector. When its bounds move it looks for the sectors that hold it
 * (Node::update_sector) and joins or leaves them through these calls; the sector keeps the list
 * of its nodes. The world sector derives from it.
 *
 * Rules of use:
 * - The inside tests take bounds in the frame of the transform that is given with them: the box
 *   form holds when all eight corners of the box lie within the sector's box, the sphere form
 *   when the sphere's centre does.
 * - addNode and removeNode are called on the main thread, once each per membership; removeNode
 *   is also called from the node's destructor. A sector that goes away first releases each of
 *   its nodes, so that none keeps naming it.
 * - cast gives the sector behind a node, or null for a node of another type or class.
 */

#pragma once

#include "world/Node.h"

class WorldSectorBase : public Node {
public:
    explicit WorldSectorBase(int type = WORLD_SECTOR) : Node(type) {}

    static WorldSectorBase *cast(Node *node) {
        return node != nullptr && node->getType() == WORLD_SECTOR
                   ? dynamic_cast<WorldSectorBase *>(node)
                   : nullptr;
    }

    virtual int inside(const BoundBox &bb, const mat4 &transform) const = 0;
    virtual int inside(const BoundSphere &bs, const mat4 &transform) const = 0;
    virtual void addNode(Node *node) = 0;
    virtual void removeNode(Node *node) = 0;
    // A surface of an object that the sector holds on its own (the object as a whole lies in
    // no sector) joins or leaves it; sectors that hold no surfaces have nothing to do.
    virtual void addObjectSurface(Node *, int) {}
    virtual void removeObjectSurface(Node *, int) {}

protected:
    // Forgets a member without a call back: a sector that is disabled or destroyed empties its
    // own list and releases every node of it.
    void release(Node *node) const {
        if (node->world_sector == this)
            node->world_sector = nullptr;
    }
};
