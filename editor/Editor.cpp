// Editor: the readers and writers of node trees, the registry and the save buffers.

#include "editor/Editor.h"

#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/Xml.h"
#include "world/Node.h"

#include <cstring>
#include <utility>

namespace {

struct Buffers {
    Map<const void *> written;
    Map<const void *, int> ids;
    Map<int, void *> objects;
};

// Made once and never torn down, like the registry of the nodes whose data it names.
Buffers &buffers() {
    static Buffers *instance = new Buffers();
    return *instance;
}

// Deletes a node with every descendant: deleting a node leaves its children behind.
void deleteTree(Node *root) {
    Vector<Node *> nodes;
    root->getHierarchy(nodes);
    for (Node *node : nodes)
        delete node;
}

int isNodeElement(const Xml *xml) {
    return strcmp(xml->getName().get(), "node") == 0;
}

} // namespace

/******************************************************************************\
*
* Node trees
*
\******************************************************************************/

Node *Editor::load_node(const Xml *xml) {
    if (!isNodeElement(xml)) {
        Log::error("Editor::load_node(): bad node name \"%s\"\n", xml->getName().get());
        return nullptr;
    }
    if (!xml->isArg("type")) {
        Log::error("Editor::load_node(): can't find node type\n");
        return nullptr;
    }
    const char *type = xml->getArg("type").get();
    Node *node = Node::createNode(type);
    if (node == nullptr) {
        Log::error("Editor::load_node(): unknown node type \"%s\"\n", type);
        return nullptr;
    }
    if (!node->loadWorld(xml)) {
        Log::error("Editor::load_node(): can't load \"%s\" node\n", type);
        delete node;
        return nullptr;
    }
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child_xml = xml->getChild(i);
        Node *child = isNodeElement(child_xml) ? load_node(child_xml) : nullptr;
        if (child == nullptr)
            continue;
        // A child the hierarchy refuses (logged: too deep) would be left without an owner.
        node->addChild(child);
        if (child->getParent() != node)
            deleteTree(child);
    }
    node->setEnabled(node->isEnabled());
    return node;
}

int Editor::save_node(Xml *xml, Node *node) {
    return save_tree(xml, node, nullptr);
}

int Editor::save_tree(Xml *xml, Node *node, const Map<const Node *> *listed) {
    if (!node->saveWorld(xml)) {
        Log::error("Editor::save_node(): can't save \"%s\" node\n", node->getTypeName());
        return 0;
    }
    if (node->getType() == Node::NODE_LAYER)
        return 1;
    int ret = 1;
    for (int i = 0; i < node->getNumChilds(); i++) {
        if (listed != nullptr && !listed->contains(node->getChild(i)))
            continue;
        Xml *child = xml->addChild("node");
        if (!save_tree(child, node->getChild(i), listed)) {
            delete xml->removeChild(child);
            ret = 0;
        }
    }
    return ret;
}

Node *Editor::loadNode(const Xml *xml) {
    clearBuffers();
    return load_node(xml);
}

int Editor::saveNode(Xml *xml, Node *node) {
    clearBuffers();
    return save_node(xml, node);
}

int Editor::loadNodes(const Xml *xml, Vector<Node *> &nodes) {
    clearBuffers();
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (!isNodeElement(child))
            continue;
        Node *node = load_node(child);
        if (node == nullptr)
            return 0;
        nodes.append(node);
    }
    return 1;
}

// The node that cannot be written loses its element, so the document holds only whole nodes.
int Editor::saveNodes(Xml *xml, const Vector<Node *> &nodes) {
    for (Node *node : nodes) {
        Xml *child = xml->addChild("node");
        if (!save_node(child, node)) {
            delete xml->removeChild(child);
            return 0;
        }
    }
    return 1;
}

/******************************************************************************\
*
* The world's nodes
*
\******************************************************************************/

int Editor::loadWorld(const Xml *xml) {
    clearBuffers();
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (!isNodeElement(child))
            continue;
        Node *root = load_node(child);
        if (root == nullptr)
            return 0;
        Vector<Node *> hierarchy;
        root->getHierarchy(hierarchy);
        for (Node *node : hierarchy)
            nodes.append({node, node->getID()});
    }
    return 1;
}

int Editor::saveWorld(Xml *xml) {
    clearBuffers();
    prune();
    Map<const Node *> listed;
    for (const Listed &entry : nodes)
        listed.append(entry.node);
    int ret = 1;
    for (const Listed &entry : nodes) {
        if (entry.node->getParent() != nullptr)
            continue;
        if (!save_tree(xml->addChild("node"), entry.node, &listed)) {
            ret = 0;
            break;
        }
    }
    if (xml->getNumChilds() == 0 && xml->getParent() != nullptr)
        delete xml->getParent()->removeChild(xml);
    return ret;
}

void Editor::clearWorld() {
    prune();
    setPlayer(nullptr);
    reload_flag = 1;
    for (const Listed &entry : nodes)
        delete entry.node;
    nodes.clear();
    clearBuffers();
}

int Editor::needReload() {
    int flag = reload_flag;
    reload_flag = 0;
    return flag;
}

/******************************************************************************\
*
* The registry
*
\******************************************************************************/

int Editor::getNumNodes() const {
    prune();
    return nodes.size();
}

Node *Editor::getNode(int num) const {
    prune();
    return num >= 0 && num < nodes.size() ? nodes[num].node : nullptr;
}

const char *Editor::getNodeName(int num) const {
    Node *node = getNode(num);
    return node != nullptr ? node->getName() : nullptr;
}

int Editor::findNode(const char *name) const {
    prune();
    for (int i = 0; name != nullptr && i < nodes.size(); i++) {
        if (strcmp(nodes[i].node->getName(), name) == 0)
            return i;
    }
    return -1;
}

Node *Editor::getNodeByName(const char *name) const {
    int num = findNode(name);
    if (num == -1) {
        Log::error("Editor::getNodeByName(): can't find \"%s\" node\n", name ? name : "");
        return nullptr;
    }
    return nodes[num].node;
}

int Editor::isNode(const Node *node) const {
    return find(node) != -1;
}

int Editor::addNode(Node *node) {
    reload_flag = 1;
    if (node == nullptr)
        return 0;
    if (isNode(node)) {
        Log::error("Editor::addNode(): %p node is already defined\n", static_cast<void *>(node));
        return 0;
    }
    // The roots that references, clusters and clutters keep are theirs to delete.
    if (node->getPossessor() != nullptr) {
        Log::error("Editor::addNode(): %p node is owned by another node\n",
                   static_cast<void *>(node));
        return 0;
    }
    nodes.append({node, node->getID()});
    for (int i = 0; i < node->getNumChilds(); i++)
        addNode(node->getChild(i));
    return 1;
}

int Editor::removeNode(Node *node) {
    if (!unlist(node, "removeNode"))
        return 0;
    delete node;
    return 1;
}

int Editor::releaseNode(Node *node) {
    return unlist(node, "releaseNode");
}

int Editor::swapNodes(Node *node0, Node *node1) {
    reload_flag = 1;
    int num0 = find(node0);
    int num1 = find(node1);
    if (num0 == -1 || num1 == -1) {
        Log::error("Editor::swapNodes(): can't find %p and %p nodes\n", static_cast<void *>(node0),
                   static_cast<void *>(node1));
        return 0;
    }
    std::swap(nodes[num0], nodes[num1]);
    return 1;
}

int Editor::find(const Node *node) const {
    prune();
    for (int i = 0; node != nullptr && i < nodes.size(); i++) {
        if (nodes[i].node == node)
            return i;
    }
    return -1;
}

int Editor::unlist(Node *node, const char *function) {
    reload_flag = 1;
    int num = find(node);
    if (num == -1) {
        Log::error("Editor::%s(): can't find %p node\n", function, static_cast<void *>(node));
        return 0;
    }
    nodes.remove(num, 1);
    return 1;
}

// A node deleted elsewhere (by a script that owned it, or with its parent) is no error.
void Editor::prune() const {
    int kept = 0;
    for (const Listed &entry : nodes) {
        if (Node::getInstance(entry.id) == entry.node)
            nodes[kept++] = entry;
    }
    nodes.resize(kept);
}

/******************************************************************************\
*
* Save buffers
*
\******************************************************************************/

void Editor::clearBuffers() {
    buffers().written.clear();
    buffers().ids.clear();
    buffers().objects.clear();
}

int Editor::isBuffer(const void *data) {
    return buffers().written.contains(data);
}

void Editor::addBuffer(const void *data) {
    buffers().written.append(data);
}

void Editor::setBufferID(const void *data, int id) {
    buffers().ids.append(data)->data = id;
}

int Editor::getBufferID(const void *data) {
    Map<const void *, int>::Node *entry = buffers().ids.find(data);
    return entry != nullptr ? entry->data : -1;
}

void Editor::setBufferID(int id, void *object) {
    buffers().objects.append(id)->data = object;
}

void *Editor::getBufferID(int id) {
    Map<int, void *>::Node *entry = buffers().objects.find(id);
    return entry != nullptr ? entry->data : nullptr;
}
