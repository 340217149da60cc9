// Node membership: the world sector and the world triggers a node lies in, looked up again when
// its bounds move.

#include "world/Node.h"

#include "world/NodeWorld.h"
#include "world/WorldSectorBase.h"
#include "world/WorldTriggerBase.h"

namespace {

// The candidates of one kind: the nodes of the type whose bounds meet the node's cached world
// box, then those the node is in already that the query did not find.
template <class Base>
Vector<Base *> findCandidates(const Node *node, int type, const Base *const *current,
                              int num_current) {
    Vector<Node *> found;
    if (NodeWorld *node_world = NodeWorld::get())
        node_world->getIntersectionNodes(node->getWorldBoundBox(), type, found);
    Vector<Base *> candidates;
    for (Node *candidate : found) {
        if (Base *base = Base::cast(candidate))
            candidates.append(base);
    }
    for (int i = 0; i < num_current; i++) {
        Base *base = const_cast<Base *>(current[i]);
        if (candidates.find(base) == candidates.end())
            candidates.append(base);
    }
    return candidates;
}

// The inside test of a sector or trigger against the node's bounds (box or sphere) in the
// node's world frame. The bounds are copied first: they live in storage that the next call
// overwrites.
template <class Bound>
auto insideBy(const Node *node, const Bound &(Node::*bounds)() const) {
    return [node, bounds](const auto *base) {
        Bound copy = (node->*bounds)();
        return base->inside(copy, node->getWorldTransform());
    };
}

} // namespace

WorldTriggerBase *Node::getWorldTrigger(int num) const {
    return num >= 0 && num < world_triggers.size() ? world_triggers[num] : nullptr;
}

void Node::update_transform() {
    update_sector();
    update_triggers();
}

void Node::leave_sector() {
    if (world_sector == nullptr)
        return;
    world_sector->removeNode(this);
    world_sector = nullptr;
}

// A node joins a sector that holds it when it has none, and moves to it from its current sector
// unless the current one holds that sector's bounds; a sector that no longer holds it is left.
template <class Inside>
void Node::update_sector(Inside inside) {
    if (!isSpatial()) {
        leave_sector();
        return;
    }
    const WorldSectorBase *current = world_sector;
    Vector<WorldSectorBase *> candidates =
        findCandidates<WorldSectorBase>(this, WORLD_SECTOR, &current, current != nullptr);
    for (WorldSectorBase *sector : candidates) {
        if (!sector->isEnabled())
            continue;
        if (!inside(sector)) {
            if (sector == world_sector)
                leave_sector();
            continue;
        }
        if (world_sector == sector)
            continue;
        if (world_sector != nullptr) {
            BoundBox bb = sector->getBoundBox();
            if (world_sector->inside(bb, sector->getWorldTransform()))
                continue;
            leave_sector();
        }
        world_sector = sector;
        sector->addNode(this);
    }
}

template <class Inside>
void Node::update_triggers(Inside inside) {
    Vector<WorldTriggerBase *> candidates = findCandidates<WorldTriggerBase>(
        this, WORLD_TRIGGER, world_triggers.get(), world_triggers.size());
    for (WorldTriggerBase *trigger : candidates) {
        if (trigger == this || trigger->isExcludeNode(this) || !trigger->isTargetNode(this))
            continue;
        WorldTriggerBase **listed = world_triggers.find(trigger);
        if (inside(trigger)) {
            if (listed == world_triggers.end()) {
                world_triggers.append(trigger);
                trigger->enterNode(this);
            }
        } else if (listed != world_triggers.end()) {
            world_triggers.remove(int(listed - world_triggers.begin()), 1);
            trigger->leaveNode(this);
        }
    }
}

void Node::update_sector() {
    update_sector(insideBy(this, &Node::getBoundBox));
}

void Node::update_sector_sphere() {
    update_sector(insideBy(this, &Node::getBoundSphere));
}

void Node::update_triggers() {
    update_triggers(insideBy(this, &Node::getBoundBox));
}

void Node::update_triggers_sphere() {
    update_triggers(insideBy(this, &Node::getBoundSphere));
}
