// The links of the trees that a script-constructed node possesses, after its state.

#include "bindings/world/NodeScriptState.h"

#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "render/resources/StateStream.h"
#include "world/Node.h"

namespace {

// Every node of the trees the owner possesses.
void possessedNodes(const Node *owner, Vector<Node *> &nodes) {
    Vector<Node *> live;
    Node::getNodes(live);
    for (Node *node : live) {
        if (node->getPossessor() == owner)
            node->getHierarchy(nodes);
    }
}

} // namespace

void nodeSaveLinks(Stream *stream, const Node *node) {
    Vector<Node *> nodes;
    possessedNodes(node, nodes);
    StateWriter out(*stream);
    out.i32(nodes.size());
    for (int i = 0; i < nodes.size() && out.ok; i++) {
        out.i32(nodes[i]->getID());
        out.ok = out.ok && nodes[i]->saveHierarchy(*stream);
    }
    if (!out.ok)
        script_error("ExternClassSaveState(): can't save object state\n");
}

// Each record names a node the restored state has just made again.
int nodeRestoreLinks(Stream *stream) {
    StateReader in(*stream);
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        int id = 0;
        in.i32(id);
        Node *node = in.ok ? Node::getInstance(id) : nullptr;
        if (in.ok && node == nullptr) {
            Log::error("ExternClassRestoreState(): can't find 0x%08x node id\n", id);
            return 0;
        }
        if (node != nullptr && !node->restoreHierarchy(*stream))
            return 0;
    }
    if (!in.ok) {
        Log::error("ExternClassRestoreState(): unexpected end of stream\n");
        return 0;
    }
    return 1;
}
