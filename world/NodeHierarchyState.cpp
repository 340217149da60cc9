// The hierarchy part of a saved state: each node's links to its children and its possessor,
// and the block that holds the link records of every live node.
//
// A node's record: a byte 1, the child count (int32) and per child its id (int32) and type
// (byte), or a byte 0 without children; then a byte 1, the possessor's id and type, or a byte 0.
// The block: the number of live nodes (int32), then per node in the order of the ids its id
// (int32), type (byte), the size of its record (int32), the record and the node's index in the
// block (int32).
//
// Nodes are restored first and linked afterwards, so a record names its nodes by id; a node
// that no longer exists has its record skipped by its size. Every count and size is checked
// against the bytes that actually arrive: a record is read out of its own copy, so no reader
// can run past it.

#include "world/Node.h"

#include "corelib/Buffer.h"
#include "corelib/Log.h"
#include "render/resources/StateStream.h"
#include "world/BodyBase.h"
#include "world/ObjectBase.h"

#include <algorithm>

namespace {

// Copies size bytes of the stream into the buffer as they arrive, so a damaged size cannot
// make an allocation larger than the stream holds. 1 when all of them arrived.
int readRecord(Stream &stream, int size, Buffer &record) {
    unsigned char chunk[4096];
    while (size > 0) {
        int part = size < int(sizeof(chunk)) ? size : int(sizeof(chunk));
        if (stream.read(chunk, 1, part) != size_t(part))
            return 0;
        record.write(chunk, 1, part);
        size -= part;
    }
    record.seekSet(0);
    return 1;
}

} // namespace

int Node::saveHierarchy(Stream &stream) const {
    StateWriter out(stream);
    out.byte(childs.size() > 0);
    if (childs.size() > 0) {
        out.i32(childs.size());
        for (const Node *child : childs) {
            out.i32(child->id);
            out.byte(static_cast<unsigned char>(child->type));
        }
    }
    out.byte(possessor != nullptr);
    if (possessor != nullptr) {
        out.i32(possessor->id);
        out.byte(static_cast<unsigned char>(possessor->type));
    }
    return out.ok ? 1 : 0;
}

int Node::restoreHierarchy(Stream &stream) {
    StateReader in(stream);
    if (!restore_childs(in) || !restore_possessor(in))
        return 0;
    if (BodyBase *body = ObjectBase::bodyOf(this))
        body->update_enabled();
    return 1;
}

// The live node of that id when its type is the saved one; else logged, null.
Node *Node::find_linked(int id, int type) {
    Node *node = isNodeID(id) ? getNode(id) : nullptr;
    if (node == nullptr || static_cast<unsigned char>(node->type) != type) {
        Log::error("Node::restoreHierarchy(): can't find 0x%08x node id\n", id);
        return nullptr;
    }
    return node;
}

int Node::restore_childs(StateReader &in) {
    unsigned char present = 0;
    int num = 0;
    in.byte(present);
    if (present)
        in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        int child_id = 0;
        unsigned char child_type = 0;
        in.i32(child_id);
        in.byte(child_type);
        if (!in.ok)
            break;
        Node *child = find_linked(child_id, child_type);
        if (child == nullptr || !can_adopt(child, "restoreHierarchy"))
            return 0;
        adopt_restored(child);
    }
    if (!in.ok) {
        Log::error("Node::restoreHierarchy(): unexpected end of stream\n");
        return 0;
    }
    if (present)
        update_enabled();
    return 1;
}

// The child keeps the transforms its own state restored; a parent it had before lets it go.
void Node::adopt_restored(Node *child) {
    if (child->parent == this)
        return;
    if (child->parent != nullptr)
        child->parent->unlink_child(child);
    child->parent = this;
    childs.append(child);
}

int Node::restore_possessor(StateReader &in) {
    unsigned char present = 0;
    unsigned char possessor_type = 0;
    int possessor_id = 0;
    in.byte(present);
    if (present) {
        in.i32(possessor_id);
        in.byte(possessor_type);
    }
    if (!in.ok) {
        Log::error("Node::restoreHierarchy(): unexpected end of stream\n");
        return 0;
    }
    if (!present)
        return 1;
    Node *node = find_linked(possessor_id, possessor_type);
    if (node == nullptr)
        return 0;
    possessor = node;
    return 1;
}

/******************************************************************************\
*
* The block of all nodes
*
\******************************************************************************/

// Each record is written to a buffer first, so that its size goes before it on any stream.
// The records go in the order of the node ids: the registry lists nodes by address, which
// would make the same world save different bytes under another allocator.
int Node::saveNodesHierarchy(Stream &stream) {
    Vector<Node *> nodes;
    getNodes(nodes);
    std::sort(nodes.begin(), nodes.end(),
              [](const Node *a, const Node *b) { return a->getID() < b->getID(); });
    StateWriter out(stream);
    out.i32(nodes.size());
    for (int i = 0; i < nodes.size() && out.ok; i++) {
        Buffer record;
        if (!nodes[i]->saveHierarchy(record))
            return 0;
        out.i32(nodes[i]->id);
        out.byte(static_cast<unsigned char>(nodes[i]->type));
        out.i32(record.getSize());
        out.ok = out.ok &&
                 stream.write(record.getData(), 1, record.getSize()) == size_t(record.getSize());
        out.i32(i);
    }
    return out.ok ? 1 : 0;
}

int Node::restoreNodesHierarchy(Stream &stream) {
    StateReader in(stream);
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        int node_id = 0, size = 0, index = -1;
        unsigned char node_type = 0;
        Buffer record;
        in.i32(node_id);
        in.byte(node_type);
        in.count(size);
        in.ok = in.ok && readRecord(stream, size, record);
        if (!in.ok)
            break;
        Node *node = isNodeID(node_id) ? getNode(node_id) : nullptr;
        if (node != nullptr && static_cast<unsigned char>(node->type) == node_type &&
            (!node->restoreHierarchy(record) || record.tell() != size)) {
            Log::error("Node::restoreNodesHierarchy(): can't restore \"%s\" node\n",
                       node->getTypeName());
            return 0;
        }
        in.i32(index);
        if (in.ok && index != i) {
            Log::error("Node::restoreNodesHierarchy(): bad node index %d\n", index);
            return 0;
        }
    }
    if (!in.ok) {
        Log::error("Node::restoreNodesHierarchy(): unexpected end of stream\n");
        return 0;
    }
    return 1;
}
