#include "objects/ObjectSharedData.h"

#include "editor/Editor.h"
#include "world/Node.h"

int ObjectSharedData::isWritten(const void *data, const Node *node, int &writer) {
    if (Editor::isBuffer(data)) {
        writer = Editor::getBufferID(data);
        return 1;
    }
    Editor::addBuffer(data);
    Editor::setBufferID(data, node->getID());
    writer = node->getID();
    return 0;
}

Node *ObjectSharedData::find(int id, int type) {
    Node *node = Node::getNode(id);
    return node != nullptr && node->getType() == type ? node : nullptr;
}
