/*
 * Reads and writes a layer's children through a separate node file, while the element carries the
 * file name and the base attributes. loadWorld holds its chain entry until it returns, so a layer
 * nested in the file finds that name already taken. Saved states hold the name ahead of the base
 * record.
 */
#include "world/NodeLayer.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "world/NodeFileChain.h"
#include "world/NodeWorld.h"

namespace {

FactoryCreator<Node, NodeLayer> layer_creator(Node::NODE_LAYER);

} // namespace

// The clone names the same file, but its children are cloned by copy, not read from it.
Node *NodeLayer::clone() const {
    NodeLayer *node = new NodeLayer(node_name.get());
    copy(node);
    return node;
}

// The children are adopted while the layer's transform is still the identity: the base reader
// then moves them with the layer.
int NodeLayer::loadWorld(const Xml *xml) {
    if (!xml->isChild("layer")) {
        Log::error("NodeLayer::loadWorld(): can't find layer node\n");
        return 0;
    }
    String name = xml->getChild("layer")->getData();
    NodeFileChain chain(name.get(), "NodeLayer::loadWorld");
    NodeWorld *node_world = NodeWorld::get();
    Vector<Node *> nodes;
    if (!chain.isEntered() || node_world == nullptr || !node_world->loadNodes(name.get(), nodes)) {
        Log::error("NodeLayer::loadWorld(): can't load \"%s\" node\n", name.get());
        // A list that failed part way holds the trees read before the failure.
        for (Node *node : nodes)
            deleteHierarchy(node);
        return 0;
    }
    // Set after the load succeeds, so a failed read keeps the previous name.
    node_name = name;
    // A child read at x = 5 gets local x = 5 here; a layer transform of x = 10 then puts it at
    // world x = 15.
    for (Node *node : nodes)
        addWorldChild(node);
    return Node::loadWorld(xml);
}

int NodeLayer::saveWorld(Xml *xml) const {
    xml->addChild("layer")->setData(node_name.get());
    Vector<Node *> nodes;
    for (int i = 0; i < getNumChilds(); i++)
        nodes.append(getChild(i));
    NodeWorld *node_world = NodeWorld::get();
    // setNodeName takes names unchecked, so the test comes before the write.
    if (!NodeFileChain::isDataName(node_name.get(), "NodeLayer::saveWorld") ||
        node_world == nullptr || !node_world->saveNodes(node_name.get(), nodes)) {
        Log::error("NodeLayer::saveWorld(): can't save \"%s\" node\n", node_name.get());
        return 0;
    }
    return Node::saveWorld(xml);
}

int NodeLayer::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(node_name.get());
    return out.ok && Node::saveState(stream);
}

int NodeLayer::restoreState(Stream &stream) {
    StateReader in(stream);
    String name;
    in.text(name);
    if (!in.ok) {
        Log::error("NodeLayer::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // A truncated name returns above, leaving the old one in place.
    node_name = name;
    return Node::restoreState(stream);
}
