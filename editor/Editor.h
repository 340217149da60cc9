/* Editor: the engine's editing side. It runs the optional editor script beside the system and
 * world scripts, with an interpreter of its own, drives its own camera (the editor player), and
 * keeps the world's editable nodes: the readers and writers of "node" elements, which build and
 * write whole node trees for world and node files, the registry of the world's nodes, and the
 * save buffers, which let data shared by several nodes (a mesh, an image) be written once per
 * saved file.
 *
 * The script is loaded and unloaded by console commands (editor_load, editor_quit,
 * editor_reload, and the reports editor_analyze, editor_disassemble, editor_memory_usage); the
 * editor counts as loaded exactly while its interpreter exists. A load whose "init" or first
 * "update" (with the callbacks and waiting threads) answers 0 leaves nothing loaded and shows the
 * "Can't load editor" dialog; a missing function counts as success. Each frame the engine calls
 * update (the script's "update", then the editor player's update) and render (the script's
 * "render").
 *
 * While an editor player is set it replaces the game's camera for the render, the sound
 * listener, physics and the switchers, and the game leaves its own player alone. The sound
 * thread reads the player while the main thread may set it: the pointer is atomic, and a player
 * deleted elsewhere is forgotten on its way out, under the lock the sound thread holds while it
 * reads it.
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
 * - The registry's indices (getNode, getNodeName) lie in 0 .. getNumNodes() - 1; others give
 *   null.
 * - The editor player is a pointer the editor holds, not owns; clearWorld forgets it.
 * - The script runs through the EditorHost the engine installs (editor/EditorHost.h), on the
 *   main thread only.
 * - Picking, light-map and light-probe baking and mesh loading and export are stand-ins kept by
 *   the engine (engine/seams) until the editor tools are built: they answer null or 0 and
 *   change nothing.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/Map.h"
#include "corelib/Vector.h"

#include <atomic>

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
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;

    // Once a frame: the script's "update" with its callbacks and waiting threads, then the editor
    // player's update with the frame's time.
    void update();
    // Once a frame, after the world's update: the script's "render".
    void render();
    // Unloads the script at the engine's shutdown, running its "shutdown" first.
    void shutdown();
    int isLoaded() const { return interpreter != nullptr; }
    EngineInterpreter *getInterpreter() const { return interpreter; }
    void reload() { reload_flag = 1; }
    int needReload();
    // A new player takes over its current view as its previous one (no motion blur between the
    // two cameras); null gives the camera back to the game.
    void setPlayer(Player *player);
    Player *getPlayer() const { return player.load(std::memory_order_acquire); }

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

    // The console commands.
    void editor_load();
    void editor_quit();
    void editor_reload();
    void editor_analyze(int argc, char **argv);
    void editor_disassemble(int argc, char **argv);
    void editor_memory_usage(int argc, char **argv);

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
    // that wrote each one (-1 when none did). Loading and copying keep the reverse too: the
    // object that took an id read from a file (a saved body id, a copied joint's id), null for
    // an id none took.
    static void clearBuffers();
    static int isBuffer(const void *data);
    static void addBuffer(const void *data);
    static void setBufferID(const void *data, int id);
    static int getBufferID(const void *data);
    static void setBufferID(int id, void *object);
    static void *getBufferID(int id);

private:
    // A listed node with its id: a node deleted elsewhere no longer answers to its id.
    struct Listed {
        Node *node;
        int id;
    };

    // Runs the script function (with the script modules' hooks when hooks is 1): its result.
    int run(const char *function, int hooks);
    // The script's "update", then its callbacks and waiting threads, up to the first failure.
    int run_update();
    void delete_interpreter();
    // The player pointer replaced under the lock that its readers on other threads hold.
    void store_player(Player *value);
    static void player_deleted(const void *object);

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
    EngineInterpreter *interpreter = nullptr;
    std::atomic<Player *> player = nullptr;
    ConsoleCommands commands;
};
