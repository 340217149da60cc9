/* NodeLayer: a node whose children live in a node file of their own (type 2).
 *
 * Its element names the file in a "layer" child instead of nesting the children: reading the
 * element reads the file's nodes and adopts them, keeping the world transforms they were read
 * with, before the layer's own transform moves them all; writing the element writes the current
 * children back to the file (a world save rewrites every layer's file). The saved state holds
 * the file name; the children's records are the world's, like any other node's.
 *
 * Rules of use:
 * - The file name must lie under the data path (NodeFileChain); a layer read inside its own
 *   file is refused. Both are logged errors that fail the read or the write.
 * - setNodeName only names the file: nothing is read until the element is, nothing written
 *   until the layer is saved.
 */

#pragma once

#include "corelib/String.h"
#include "world/Node.h"

class NodeLayer : public Node {
public:
    NodeLayer() : Node(NODE_LAYER) {}
    explicit NodeLayer(const char *name) : Node(NODE_LAYER), node_name(name) {}

    void setNodeName(const char *name) { node_name = name; }
    const char *getNodeName() const { return node_name.get(); }

    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    String node_name;
};
