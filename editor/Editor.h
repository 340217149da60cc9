/* Editor: the engine's editing side. So far it holds what the world needs of it: the readers and
 * writers of "node" elements, which build and write whole node trees for world and node files,
 * and the save buffers, which let data shared by several nodes (a mesh, an image) be written
 * once per saved file.
 *
 * A "node" element is read by creating the node of its "type" attribute through the node
 * factory, letting the node read the element (Node::loadWorld) and then every nested "node"
 * element the same way, attached as a child; a nested element that fails is skipped. Writing
 * is the reverse: the node writes the element and each child a nested one, except below a
 * NodeLayer, whose children live in a node file of their own.
 *
 * The editor's node list (the registry) holds the nodes of the loaded world: the world file's
 * "editor" section is read into it (loadWorld) and written from it (saveWorld), scripts add,
 * remove, release and reorder nodes (addNode registers a node with its children), and clearWorld
 * deletes them. A node deleted elsewhere simply leaves the list. Every change of the list, and
 * reload, raise the reload flag, which needReload answers once and lowers; a fresh editor has it
 * raised.
 *
 * Rules of use:
 * - The node readers and the buffers are process-wide (static), like the registry of live
 *   nodes; main thread only.
 * - A reader gives the caller a new root that it owns (with its children); on failure it
 *   leaves no node behind.
 * - loadNode, saveNode and loadNodes empty the buffers first: one file is one save.
 * - The registry's index arguments (getNode, getNodeName) lie in 0 .. getNumNodes() - 1; the
 *   caller checks them.
 * - The editor player is a pointer the editor holds, not owns; clearWorld forgets it.
 * - The editor object's frame, its script, picking, light-map and light-probe baking and mesh
 *   loading and export are stand-ins kept by the engine (engine/seams) until the editor tools
 *   are built: they answer null or 0 and change nothing.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Vector.h"

class EngineInterpreter;
class Image;
class LightProb;
class Node;
class Object;
class Player;
class Stream;
class Xml;
struct vec3;

class Editor {
public:
    Editor();
    ~Editor();
    void update();
    void render();
    void shutdown();
    int isLoaded() const { return 0; }
    EngineInterpreter *getInterpreter() const { return nullptr; }
    void reload() { reload_flag = 1; }
    int needReload();
    void setPlayer(Player *player) { this->player = player; }
    Player *getPlayer() const { return player; }

    // The first node the segment hits, skipping the excluded ones, with the hit point, normal
    // and surface; the light maps of an object's surfaces, direct and indirect, baked into the
    // image; a light probe's coefficients; a mesh file as a node, and the surfaces of mesh and
    // decal nodes merged into a mesh file. 1 or a node on success.
    Node *getIntersection(const vec3 &p0, const vec3 &p1, const Vector<Node *> &exclude,
                          vec3 *point, vec3 *normal, int *surface);
    int renderLightMapDirect(Object *object, const Vector<int> &surfaces, int blur, int width,
                             int height, Image &image);
    int renderLightMapIndirect(Object *object, const Vector<int> &surfaces, int samples,
                               float distance, int width, int height, Image &image);
    int renderLightProb(LightProb *probe, float znear, float zfar, int size);
    Node *loadMesh(const char *name);
    int saveMesh(const char *name, const Vector<Node *> &nodes);

    // The "editor" section of a world file: every top-level "node" element with its nested
    // nodes, each node entered in the list; 0 at the first that fails.
    int loadWorld(const Xml *xml);
    // One "node" element per listed node without a parent, nesting the listed children; an
    // element left empty is removed from its document.
    int saveWorld(Xml *xml);
    // Deletes every listed node, empties the list and the save buffers.
    void clearWorld();
    // The listed nodes' saved state: their count, then per node its type (a byte) and its state.
    // Restoring adds the nodes to the list; 0 after a logged error leaves none of them behind.
    int saveState(Stream &stream);
    int restoreState(Stream &stream);
    // The registry: the listed nodes that are still alive, in the order they were entered.
    int getNumNodes() const;
    Node *getNode(int num) const;
    const char *getNodeName(int num) const;
    // The index of the first node of that exact name, -1 when none.
    int findNode(const char *name) const;
    // Null when none has the name (logged).
    Node *getNodeByName(const char *name) const;
    int isNode(const Node *node) const;
    // Registers the node and then its children (each child already listed is logged and
    // skipped): 1, or 0 when the node is listed already or is a root another node keeps
    // (logged).
    int addNode(Node *node);
    // Unregister a listed node, keeping the order of the others, and delete it (its children
    // stay listed) or leave it to the caller: 1, or 0 when it is not listed (logged).
    int removeNode(Node *node);
    int releaseNode(Node *node);
    // Exchanges the places of two listed nodes: 1, or 0 when either is not listed (logged).
    int swapNodes(Node *node0, Node *node1);

    // One "node" element with its nested nodes: a new root, or null after a logged error.
    static Node *load_node(const Xml *xml);
    // Writes the node into the element and its children into nested ones: 1, or 0 after a
    // logged error (a child that failed has no element).
    static int save_node(Xml *xml, Node *node);
    static Node *loadNode(const Xml *xml);
    static int saveNode(Xml *xml, Node *node);
    // Every top-level "node" child, appended to the vector; 0 at the first that fails.
    static int loadNodes(const Xml *xml, Vector<Node *> &nodes);
    // One "node" child per node; 0 at the first that fails.
    static int saveNodes(Xml *xml, const Vector<Node *> &nodes);

    // Save buffers: the shared objects already written in this save, and the id of the node
    // that wrote each one (-1 when none did).
    static void clearBuffers();
    static int isBuffer(const void *data);
    static void addBuffer(const void *data);
    static void setBufferID(const void *data, int id);
    static int getBufferID(const void *data);

private:
    // A listed node with its id: a node deleted elsewhere no longer answers to its id.
    struct Listed {
        Node *node;
        int id;
    };

    void prune() const;
    // The index of a listed node, -1 when it is not listed.
    int find(const Node *node) const;
    int unlist(Node *node, const char *function);
    static Node *restore_node(Stream &stream);
    // save_node, nesting only the children in listed when it is given.
    static int save_tree(Xml *xml, Node *node, const Map<const Node *> *listed);

    // Pruned by the const readers too: a node deleted elsewhere was never theirs to see.
    mutable Vector<Listed> nodes;
    int reload_flag = 1;
    Player *player = nullptr;
};
