// Node hierarchy and transforms: moving nodes between parents with their local or their world
// transform kept, and the propagation of world transforms down the hierarchy.

#include "world/Node.h"

#include "corelib/Log.h"
#include "world/NodeWorld.h"
#include "world/ObjectBase.h"
#include "world/SpatialItem.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <xmmintrin.h>

/******************************************************************************\
*
* Hierarchy
*
\******************************************************************************/

Node *Node::getChild(int num) const {
    return num >= 0 && num < childs.size() ? childs[num] : nullptr;
}

int Node::findChild(const char *name) const {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < childs.size(); i++) {
        if (strcmp(childs[i]->getName(), name) == 0)
            return i;
    }
    return -1;
}

int Node::isChild(const Node *node) const {
    for (const Node *p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent) {
        if (p == this)
            return 1;
    }
    return 0;
}

int Node::depth() const {
    int depth = 0;
    for (const Node *p = parent; p != nullptr; p = p->parent)
        depth++;
    return depth;
}

int Node::height() const {
    int height = 0;
    for (const Node *child : childs)
        height = std::max(height, child->height() + 1);
    return height;
}

// Whether child may go under this node: never under itself or one of its own descendants,
// where the transform and enabled passes would never end, and never deeper than the passes'
// recursion allows.
int Node::can_adopt(const Node *child, const char *function) const {
    if (child == nullptr) {
        Log::error("Node::%s(): node is NULL\n", function);
        return 0;
    }
    if (child == this || child->isChild(this)) {
        Log::error("Node::%s(): a node can't be its own ancestor\n", function);
        return 0;
    }
    if (depth() + 1 + child->height() >= MAX_DEPTH) {
        Log::error("Node::%s(): hierarchy is deeper than %d nodes\n", function, MAX_DEPTH);
        return 0;
    }
    return 1;
}

void Node::unlink_child(Node *node) {
    Node **it = childs.find(node);
    if (it != childs.end())
        childs.remove(int(it - childs.begin()), 1);
    node->parent = nullptr;
}

// The moved node keeps its local transform (placed below its new parent) or its world
// transform (its local one recomputed).
void Node::place(int keep_world) {
    if (keep_world)
        setWorldTransform(world);
    else
        setTransform(local);
}

void Node::detach(Node *node, int keep_world) {
    if (node == nullptr || node->parent != this)
        return;
    unlink_child(node);
    node->place(keep_world);
}

void Node::attach(Node *node, int keep_world, const char *function) {
    if (node != nullptr && node->parent == this)
        return;
    if (!can_adopt(node, function))
        return;
    if (node->parent != nullptr)
        node->parent->detach(node, keep_world);
    node->parent = this;
    childs.append(node);
    node->place(keep_world);
}

void Node::removeChild(Node *node) {
    detach(node, 0);
}

void Node::removeWorldChild(Node *node) {
    detach(node, 1);
}

void Node::addChild(Node *node) {
    attach(node, 0, "addChild");
}

void Node::addWorldChild(Node *node) {
    attach(node, 1, "addWorldChild");
}

void Node::setParent(Node *node) {
    if (node != nullptr)
        node->attach(this, 0, "setParent");
    else if (parent != nullptr)
        parent->detach(this, 0);
}

void Node::setWorldParent(Node *node) {
    if (node != nullptr)
        node->attach(this, 1, "setWorldParent");
    else if (parent != nullptr)
        parent->detach(this, 1);
}

void Node::getHierarchy(Vector<Node *> &nodes) {
    nodes.append(this);
    for (Node *child : childs)
        child->getHierarchy(nodes);
}

// The list is taken first: each deletion changes the links below it.
void Node::deleteHierarchy(Node *root) {
    Vector<Node *> nodes;
    root->getHierarchy(nodes);
    for (Node *node : nodes)
        delete node;
}

/******************************************************************************\
*
* Transforms
*
\******************************************************************************/

namespace {

// Pass numbers are unique across threads: hierarchies may move on several at once.
std::atomic<unsigned long long> node_passes{0};

} // namespace

// place sets the node's transforms; the hooks, the children and the spatial item follow. The
// children are placed, and their spatial items refreshed, before the node's own refresh, which
// therefore finds the bounds of every child's subtree united in this pass already. A move that
// its parent does not place (a root's, or one that a hook makes) may change a subtree whose
// bounds an ancestor keeps for a pass still running: the ancestors let them go.
template <class Place>
void Node::move(Place place) {
    unsigned long long outer = move_pass;
    if (outer == 0) {
        if (parent != nullptr && parent->placing) {
            move_pass = parent->move_pass;
        } else {
            for (Node *p = parent; p != nullptr; p = p->parent)
                p->bounds_pass = 0;
            move_pass = node_passes.fetch_add(1, std::memory_order_relaxed) + 1;
        }
    }
    place();
    transform_changed();
    unsigned char was_placing = placing;
    placing = 1;
    update_childs();
    placing = was_placing;
    unsigned char was_refreshing = refreshing;
    refreshing = 1;
    spatial->update_transform();
    refreshing = was_refreshing;
    move_pass = outer;
}

void Node::setTransform(const mat4 &transform) {
    move([&] {
        local = transform;
        if (parent != nullptr)
            mul4(world, parent->getChildTransform(), local);
        else
            world = local;
        inverse(iworld, world);
    });
}

void Node::setWorldTransform(const mat4 &transform) {
    move([&] {
        world = transform;
        inverse(iworld, world);
        if (parent != nullptr)
            mul4(local, parent->getIChildTransform(), world);
        else
            local = world;
    });
}

namespace {

// The next child's lines are asked for while this one is placed: a node is several cache lines,
// and its siblings need not lie one after another.
void askForNode(const Node *node) {
    const char *bytes = reinterpret_cast<const char *>(node);
    for (size_t line = 0; line < sizeof(Node); line += 64)
        _mm_prefetch(bytes + line, _MM_HINT_T0);
}

} // namespace

// While physics writes simulated transforms back, objects with a body stay where the
// simulation put them. Children are visited by index: a hook may rearrange the hierarchy.
void Node::update_childs() {
    if (childs.size() == 0)
        return;
    NodeWorld *node_world = NodeWorld::get();
    int flushing = node_world != nullptr && node_world->isPhysicsFlushing();
    for (int i = 0; i < childs.size(); i++) {
        if (i + 1 < childs.size())
            askForNode(childs[i + 1]);
        Node *child = childs[i];
        child->place(flushing && ObjectBase::bodyOf(child) != nullptr);
    }
}
