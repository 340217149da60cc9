// The editor's part of a saved state: the listed nodes, each made again from its type before it
// reads its own state and checked against its place in the list. Their links to each other
// come back later, with every node's hierarchy.

#include "editor/Editor.h"

#include "corelib/Log.h"
#include "editor/EditorHost.h"
#include "render/resources/StateStream.h"
#include "world/Node.h"

int Editor::saveState(Stream &stream) {
    clearBuffers();
    prune();
    StateWriter out(stream);
    out.i32(nodes.size());
    for (int i = 0; i < nodes.size() && out.ok; i++) {
        Node *node = nodes[i].node;
        out.byte(node->getType());
        if (!out.ok || !node->saveState(stream)) {
            Log::error("Editor::saveState(): can't save \"%s\" node\n", node->getTypeName());
            return 0;
        }
        out.i32(i);
    }
    return out.ok ? 1 : 0;
}

/* A state is outside input: the count, each type byte and each trailing index are checked, and
 * the first failure deletes every listed node, so the list is empty rather than half restored.
 */
int Editor::restoreState(Stream &stream) {
    reload_flag = 1;
    clearBuffers();
    EditorHost *host = EditorHost::get();
    host->setSplashEnabled(1);
    host->renderSplash(0);
    StateReader in(stream);
    int num = 0;
    in.count(num);
    if (!in.ok) {
        Log::error("Editor::restoreState(): bad number of nodes\n");
        fail_restore();
        return 0;
    }
    for (int i = 0; i < num; i++) {
        unsigned char type = 0;
        in.byte(type);
        if (!in.ok) {
            Log::error("Editor::restoreState(): unexpected end of stream\n");
            fail_restore();
            return 0;
        }
        Node *node = type < Node::NUM_TYPES ? Node::createNode(type) : nullptr;
        if (node == nullptr) {
            Log::error("Editor::restoreState(): unknown node type %d\n", type);
            fail_restore();
            return 0;
        }
        int index = -1;
        if (node->restoreState(stream))
            in.i32(index);
        if (!in.ok || index != i) {
            Log::error("Editor::restoreState(): can't restore \"%s\" node\n", node->getTypeName());
            delete node;
            fail_restore();
            return 0;
        }
        nodes.append({node, node->getID()});
        host->renderSplash(int((int64_t(i) + 1) * 100 / num));
    }
    host->setSplashEnabled(0);
    return 1;
}

void Editor::fail_restore() {
    EditorHost::get()->setSplashEnabled(0);
    clearWorld();
}
