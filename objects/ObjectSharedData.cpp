/*
 * Sorts the holders of shared render data into the first, which writes the data, and the later
 * ones, which write only its node id. The XML and the state writers share one lookup keyed by the
 * data's address, so both follow the same rule.
 */
#include "objects/ObjectSharedData.h"

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "render/resources/StateStream.h"
#include "world/Node.h"

int ObjectSharedData::isWritten(const void *data, const Node *node, int &writer) {
    if (Editor::isBuffer(data)) {
        writer = Editor::getBufferID(data);
        return 1;
    }
    // Entered before the caller has written anything: from here on every holder of the same
    // address gets a reference.
    Editor::addBuffer(data);
    Editor::setBufferID(data, node->getID());
    writer = node->getID();
    return 0;
}

int ObjectSharedData::writeElement(Xml *xml, const void *data, const Node *node) {
    int writer = -1;
    if (isWritten(data, node, writer)) {
        xml->addChild("reference")->setIntData(writer);
        return 0;
    }
    xml->setIntArg("id", writer);
    return 1;
}

int ObjectSharedData::writeState(StateWriter &out, const void *data, const Node *node) {
    int writer = -1;
    if (isWritten(data, node, writer)) {
        out.byte(1);
        out.i32(writer);
        return 0;
    }
    out.byte(0);
    return 1;
}

int ObjectSharedData::readState(StateReader &in, int &writer) {
    unsigned char shared = 0;
    in.byte(shared);
    if (!shared)
        return 1;
    in.i32(writer);
    return 0;
}

Node *ObjectSharedData::find(int id, int type) {
    Node *node = Node::getNode(id);
    // The type is compared because callers cast the node to the kind that holds the data.
    return node != nullptr && node->getType() == type ? node : nullptr;
}
