// Editor: the readers and writers of node trees, the world section, the registry and the save
// buffers.

#include "editor/Editor.h"

#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/VectorStack.h"
#include "corelib/Xml.h"
#include "editor/EditorHost.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/RenderConsoleVariables.h"
#include "world/MaterialManager.h"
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

// The "node" children of the element with all their nested "node" elements.
int64_t countNodeElements(const Xml *xml) {
    int64_t count = 0;
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (isNodeElement(child))
            count += 1 + countNodeElements(child);
    }
    return count;
}

// Adds the child the reader made; a child the hierarchy refuses (logged: too deep) would be
// left without an owner.
void attachChild(Node *node, Node *child) {
    node->addChild(child);
    if (child->getParent() != node)
        deleteTree(child);
}

// The shader passes run over every pass and the object types but the sky.
constexpr int EDITOR_SHADER_PASSES = Material::NUM_PASSES;
constexpr int EDITOR_LAST_SHADER_TYPE = Node::OBJECT_SKY - 1;

// The materials of the world libraries that the material manager has loaded.
template <class Visit>
void forWorldMaterials(Visit visit) {
    const MaterialManager *manager = engine_globals.material_manager;
    if (manager == nullptr)
        return;
    for (int i = 0; i < manager->getNumWorldLibraries(); i++) {
        int library = manager->findLibrary(manager->getWorldLibraryName(i));
        if (library == -1)
            continue;
        for (int j = 0; j < manager->getNumMaterials(library); j++) {
            if (!visit(manager->getMaterial(library, j)))
                return;
        }
    }
}

} // namespace

/******************************************************************************\
*
* Node trees
*
\******************************************************************************/

// The node of one element without its nested nodes; the messages name the reader.
Node *Editor::read_node(const Xml *xml, const char *reader) {
    if (!isNodeElement(xml)) {
        Log::error("Editor::%s(): bad node name \"%s\"\n", reader, xml->getName().get());
        return nullptr;
    }
    if (!xml->isArg("type")) {
        Log::error("Editor::%s(): can't find node type\n", reader);
        return nullptr;
    }
    const char *type = xml->getArg("type").get();
    Node *node = Node::createNode(type);
    if (node == nullptr) {
        Log::error("Editor::%s(): unknown node type \"%s\"\n", reader, type);
        return nullptr;
    }
    if (!node->loadWorld(xml)) {
        Log::error("Editor::%s(): can't load \"%s\" node\n", reader, type);
        delete node;
        return nullptr;
    }
    return node;
}

Node *Editor::load_node(const Xml *xml) {
    Node *node = read_node(xml, "load_node");
    if (node == nullptr)
        return nullptr;
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child_xml = xml->getChild(i);
        Node *child = isNodeElement(child_xml) ? load_node(child_xml) : nullptr;
        if (child != nullptr)
            attachChild(node, child);
    }
    node->setEnabled(node->isEnabled());
    return node;
}

int Editor::save_node(Xml *xml, Node *node) {
    if (!node->saveWorld(xml)) {
        Log::error("Editor::save_node(): can't save \"%s\" node\n", node->getTypeName());
        return 0;
    }
    if (node->getType() == Node::NODE_LAYER)
        return 1;
    int ret = 1;
    for (int i = 0; i < node->getNumChilds(); i++) {
        Xml *child = xml->addChild("node");
        if (!save_node(child, node->getChild(i))) {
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
    clearBuffers();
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

void Editor::Progress::step() {
    done++;
    if (total > 0)
        EditorHost::get()->renderSplash(int(done * 100 / total));
}

int Editor::loadWorld(const Xml *xml) {
    reload_flag = 1;
    clearBuffers();
    Progress progress{0, countNodeElements(xml)};
    int shaders = *render_manager_create_shaders.get();
    if (shaders) {
        forWorldMaterials([&](Material *) {
            progress.total += EDITOR_SHADER_PASSES;
            return 1;
        });
    }
    EditorHost *host = EditorHost::get();
    host->setSplashEnabled(1);
    host->renderSplash(0);
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (isNodeElement(child))
            load_world_node(child, progress);
    }
    int ret = !shaders || create_shaders(progress);
    host->setSplashEnabled(0);
    return ret;
}

// Each node is listed as soon as it is read, before its children, so the list holds a tree in
// the order of the file.
Node *Editor::load_world_node(const Xml *xml, Progress &progress) {
    Node *node = read_node(xml, "load_world");
    if (node == nullptr)
        return nullptr;
    int first = nodes.size();
    nodes.append({node, node->getID()});
    progress.step();
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child_xml = xml->getChild(i);
        if (!isNodeElement(child_xml))
            continue;
        if (Node *child = load_world_node(child_xml, progress))
            attachChild(node, child);
    }
    if (node->getType() == Node::NODE_LAYER)
        list_layer(node, first);
    node->setEnabled(node->isEnabled());
    return node;
}

// The nodes the layer read from its own file join the list after those of the section. Of the
// layer's hierarchy only what was read from first on can be listed already: the rest is new.
void Editor::list_layer(Node *layer, int first) {
    prune();
    Map<const Node *> listed;
    for (int i = first; i < nodes.size(); i++)
        listed.append(nodes[i].node);
    VectorStack<Node *, 128> hierarchy;
    layer->getHierarchy(hierarchy);
    for (Node *node : hierarchy) {
        if (!listed.contains(node))
            nodes.append({node, node->getID()});
    }
}

int Editor::create_shaders(Progress &progress) {
    EditorHost *host = EditorHost::get();
    int ret = 1;
    forWorldMaterials([&](Material *material) {
        for (int pass = 0; pass < EDITOR_SHADER_PASSES && ret; pass++) {
            for (int type = Node::OBJECT_DUMMY; type <= EDITOR_LAST_SHADER_TYPE; type++)
                material->getShader(pass, type);
            progress.step();
            ret = !host->isDone();
        }
        return ret;
    });
    return ret;
}

// A node that cannot be written loses its element; the others are still written, but the
// result says the section is not whole, so the world keeps the file it has.
int Editor::saveWorld(Xml *xml) {
    clearBuffers();
    prune();
    Map<const Node *> listed;
    for (const Listed &entry : nodes)
        listed.append(entry.node);
    int ret = 1;
    for (const Listed &entry : nodes) {
        if (entry.node->getParent() == nullptr && !save_world_node(xml, entry.node, listed))
            ret = 0;
    }
    if (xml->getNumChilds() == 0 && xml->getParent() != nullptr)
        delete xml->getParent()->removeChild(xml);
    return ret;
}

int Editor::save_world_node(Xml *parent, Node *node, const Map<const Node *> &listed) {
    if (!listed.contains(node)) {
        Log::error("Editor::save_world(): can't find %p node\n", static_cast<void *>(node));
        return 0;
    }
    Xml *xml = parent->addChild("node");
    if (!node->saveWorld(xml)) {
        Log::error("Editor::save_world(): can't save \"%s\" node\n", node->getTypeName());
        delete parent->removeChild(xml);
        return 0;
    }
    if (node->getType() == Node::NODE_LAYER)
        return 1;
    for (int i = 0; i < node->getNumChilds(); i++) {
        Node *child = node->getChild(i);
        if (listed.contains(child) && !save_world_node(xml, child, listed))
            return 0;
    }
    return 1;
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
