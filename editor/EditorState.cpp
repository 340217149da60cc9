// The editor's part of a saved state: the listed nodes, each made again from its type before it
// reads its own state. Their links to each other come back later, with every node's hierarchy.

#include "editor/Editor.h"

#include "corelib/Log.h"
#include "render/resources/StateStream.h"
#include "world/Node.h"

int Editor::saveState(Stream &stream) {
    prune();
    StateWriter out(stream);
    out.i32(nodes.size());
    for (const Listed &entry : nodes) {
        out.byte(entry.node->getType());
        if (!out.ok || !entry.node->saveState(stream))
            return 0;
    }
    return out.ok ? 1 : 0;
}

int Editor::restoreState(Stream &stream) {
    StateReader in(stream);
    int num = 0;
    in.count(num);
    if (!in.ok) {
        Log::error("Editor::restoreState(): unexpected end of stream\n");
        return 0;
    }
    Vector<Node *> restored;
    for (int i = 0; i < num; i++) {
        Node *node = restore_node(stream);
        if (node == nullptr) {
            for (Node *done : restored)
                delete done;
            return 0;
        }
        restored.append(node);
    }
    for (Node *node : restored)
        nodes.append({node, node->getID()});
    return 1;
}

Node *Editor::restore_node(Stream &stream) {
    StateReader in(stream);
    unsigned char type = 0;
    in.byte(type);
    if (!in.ok) {
        Log::error("Editor::restoreState(): unexpected end of stream\n");
        return nullptr;
    }
    Node *node = type < Node::NUM_TYPES ? Node::createNode(type) : nullptr;
    if (node == nullptr) {
        Log::error("Editor::restoreState(): bad node type %d\n", type);
        return nullptr;
    }
    if (!node->restoreState(stream)) {
        delete node;
        return nullptr;
    }
    return node;
}
