#include "world/NodeReference.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/NodeFileChain.h"
#include "world/NodeWorld.h"

namespace {

FactoryCreator<Node, NodeReference> reference_creator(Node::NODE_REFERENCE);

// Saved states nest references inside references' records: their restore recurses.
int reference_restore_depth = 0;

} // namespace

NodeReference::NodeReference(const char *name) : Node(NODE_REFERENCE) {
    setNodeName(name);
}

NodeReference::~NodeReference() {
    release();
}

void NodeReference::release() {
    if (node != nullptr)
        deleteHierarchy(node);
    node = nullptr;
    bound_box.clear();
    bound_sphere.clear();
}

int NodeReference::setNodeName(const char *name) {
    node_name = name;
    release();
    NodeFileChain chain(name, "NodeReference::setNodeName");
    NodeWorld *node_world = NodeWorld::get();
    Node *root = chain.isEntered() && node_world != nullptr ? node_world->loadNode(name) : nullptr;
    if (root == nullptr) {
        Log::error("NodeReference::setNodeName(): can't load \"%s\" node\n", name ? name : "");
        update_spatial();
        return 0;
    }
    node = root;
    node->setEnabled(isEnabled());
    possess(node, this);
    transform = node->getTransform();
    transform_changed();
    update_bounds();
    return 1;
}

// The root's bounds are copied before the next call overwrites them.
void NodeReference::update_bounds() {
    if (node != nullptr) {
        BoundBox bb = node->getBoundBox();
        bound_box.set(bb, transform);
        BoundSphere bs = node->getBoundSphere();
        bound_sphere.set(bs, transform);
    }
    update_spatial();
}

void NodeReference::update_enabled() {
    if (node != nullptr)
        node->setEnabled(isEnabled());
    Node::update_enabled();
}

void NodeReference::transform_changed() {
    if (node == nullptr)
        return;
    mat4 placed;
    mul(placed, getWorldTransform(), transform);
    node->setWorldTransform(placed);
}

void NodeReference::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}

Node *NodeReference::clone() const {
    NodeReference *reference = new NodeReference();
    reference->node_name = node_name;
    if (node != nullptr && (reference->node = node->clone()) != nullptr)
        possess(reference->node, reference);
    reference->transform = transform;
    reference->bound_box = bound_box;
    reference->bound_sphere = bound_sphere;
    copy(reference);
    return reference;
}

int NodeReference::loadWorld(const Xml *xml) {
    if (!xml->isChild("reference")) {
        Log::error("NodeReference::loadWorld(): can't find reference node\n");
        return 0;
    }
    setNodeName(xml->getChild("reference")->getData().get());
    return Node::loadWorld(xml);
}

int NodeReference::saveWorld(Xml *xml) const {
    xml->addChild("reference")->setData(node_name.get());
    return Node::saveWorld(xml);
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int NodeReference::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(node_name.get());
    out.byte(node != nullptr);
    if (node != nullptr) {
        if (out.ok && !saveHierarchyNodes(stream, node, "NodeReference::saveState"))
            return 0;
        out.m4(transform);
    }
    return out.ok && Node::saveState(stream);
}

int NodeReference::restoreState(Stream &stream) {
    StateReader in(stream);
    String name;
    unsigned char referenced = 0;
    in.text(name);
    in.byte(referenced);
    if (!in.ok) {
        Log::error("NodeReference::restoreState(): unexpected end of stream\n");
        return 0;
    }
    node_name = name;
    release();
    if (referenced) {
        if (reference_restore_depth >= NodeFileChain::MAX_DEPTH) {
            Log::error("NodeReference::restoreState(): references nested too deep\n");
            return 0;
        }
        reference_restore_depth++;
        int restored = restore_nodes(stream);
        reference_restore_depth--;
        if (!restored)
            return 0;
    }
    return Node::restoreState(stream);
}

// The nodes come back without their links, which the hierarchy block restores; on failure the
// nodes made so far are deleted.
int NodeReference::restore_nodes(Stream &stream) {
    StateReader in(stream);
    Vector<Node *> nodes;
    if (!restoreHierarchyNodes(stream, "NodeReference::restoreState", nodes))
        return 0;
    mat4 read_transform;
    in.m4(read_transform);
    if (!in.ok || !is_finite(read_transform)) {
        Log::error("NodeReference::restoreState(): bad reference transform\n");
        for (Node *made : nodes)
            delete made;
        return 0;
    }
    node = nodes[0];
    possess(node, this);
    transform = read_transform;
    update_bounds();
    return 1;
}
