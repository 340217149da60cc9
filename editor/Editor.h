/* Editor: the engine's editing side. It runs the optional editor script beside the system and
 * world scripts, with an interpreter of its own, drives its own camera (the editor player), and
 * keeps the world's editable nodes: the readers and writers of "node" elements, which build and
 * write whole node trees for world and node files, the registry of the world's nodes, and the
 * save buffers, which let data shared by several nodes (a mesh, an image) be written once per
 * saved file. Its tools pick nodes along a segment and export nodes as one mesh file.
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
 * "editor" section is read into it (loadWorld: every node read is listed, a layer's whole
 * hierarchy with it, and a node that fails is skipped with its children) and written from it
 * (saveWorld: the listed roots, nesting only their listed children), scripts add, remove,
 * release and reorder nodes (addNode registers a node with its children), and clearWorld
 * deletes them. A node deleted elsewhere simply leaves the list. Every change of the list, and
 * reload, raise the reload flag, which needReload answers once and lowers; a fresh editor has it
 * raised. The world's saved state holds the listed nodes (saveState, restoreState): a state
 * restores whole or leaves the list empty.
 *
 * A section and a state show their progress on the engine's splash screen; with
 * render_manager_create_shaders set a section also creates the shaders of every world material
 * for every object type, and stops with 0 when the user closes the window meanwhile.
 *
 * Picking (getIntersection) finds the nearest surface along a segment that is enabled, visible
 * from the segment's start at its distances, and drawn by a lit pass of its material, then,
 * while the visualizer is on, the nearest handler box it drew in the last frame, whose node
 * answers with the node's own position. saveMesh writes the enabled geometry of mesh, cluster,
 * skinned, dynamic and terrain objects and their decals as one mesh file in world space
 * (editor/EditorMesh.h).
 *
 * Rules of use:
 * - The node readers and the buffers are process-wide (static), like the registry of live
 *   nodes; main thread only.
 * - A reader gives the caller a new root that it owns (with its children); on failure it
 *   leaves no node behind. loadMesh gives a node that is not listed and belongs to the caller.
 * - loadNode, saveNode, loadNodes, the section and the state readers and writers empty the
 *   buffers first: one file is one save.
 * - The registry's indices (getNode, getNodeName) lie in 0 .. getNumNodes() - 1; others give
 *   null.
 * - The editor player is a pointer the editor holds, not owns; clearWorld forgets it.
 * - The script, the splash screen and the window run through the EditorHost the engine
 *   installs (editor/EditorHost.h), on the main thread only; picking reads the world's spatial
 *   index (WorldSpatial::get) and the engine's visualizer.
 * - Light maps bake on the CPU workers (editor/EditorLightMap.h) and light probes capture
 *   through the graphics back end (editor/EditorLightProb.h), both from the main thread; bad
 *   arguments are reported under Editor's name and the call answers 0.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/Map.h"
#include "corelib/Vector.h"

#include <atomic>
#include <cstdint>

class EngineInterpreter;
class Image;
class LightProb;
class Node;
class Object;
class Player;
class Stream;
class Xml;
struct vec3;
struct vec4;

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

    // The nearest object surface or visualizer handler the segment meets, skipping the excluded
    // objects (not their handlers): the node, or null with point p1, normal zero and surface
    // -1. The outputs are always written; a handler gives its node's position and a zero normal.
    Node *getIntersection(const vec3 &p0, const vec3 &p1, const Vector<Node *> &exclude,
                          vec3 &point, vec4 &normal, int &surface);
    Node *getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &normal,
                          int &surface);
    // The light maps of an object's surfaces, direct and indirect, baked into the image; a
    // light probe's coefficients; a mesh file as a new unlisted node (".mesh" or ".smesh", in
    // lower or upper case), and the enabled geometry of the nodes in world space as one mesh
    // file (the mesh's save result). 1 or a node on success.
    int renderLightMapDirect(Object *object, const Vector<int> &surfaces, int blur, int width,
                             int height, Image &image);
    int renderLightMapIndirect(Object *object, const Vector<int> &surfaces, int samples,
                               float distance, int width, int height, Image &image);
    int renderLightProb(LightProb *probe, float znear, float zfar, int size);
    Node *loadMesh(const char *name);
    int saveMesh(const char *name, const Vector<Node *> &nodes);

    // The "editor" section of a world file: every top-level "node" element with its nested
    // nodes, each node entered in the list (a node that fails is logged and skipped with its
    // children); then the shaders, when asked. 0 only when the window was closed meanwhile.
    int loadWorld(const Xml *xml);
    // One "node" element per listed node without a parent, nesting the listed children; an
    // element left empty is removed from its document. A node that cannot be written loses its
    // element and the others are written: the result is then 0.
    int saveWorld(Xml *xml);
    // Deletes every listed node, empties the list and the save buffers.
    void clearWorld();
    // The listed nodes' saved state: their count, then per node its type (a byte), its state and
    // its place in the list. Restoring adds the nodes to the list; 0 after a logged error leaves
    // the list empty.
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
    // The splash screen's progress over the work a section or a state holds.
    struct Progress {
        int64_t done;
        int64_t total;
        void step();
    };
    static Node *read_node(const Xml *xml, const char *reader);
    // A node element of the world section with its nested nodes, each listed as it is read.
    Node *load_world_node(const Xml *xml, Progress &progress);
    void list_layer(Node *layer, int first);
    // Every world material's shaders for the object types: 0 when the window was closed.
    static int create_shaders(Progress &progress);
    static int save_world_node(Xml *parent, Node *node, const Map<const Node *> &listed);
    void fail_restore();

    // Pruned by the const readers too: a node deleted elsewhere was never theirs to see.
    mutable Vector<Listed> nodes;
    int reload_flag = 1;
    EngineInterpreter *interpreter = nullptr;
    std::atomic<Player *> player = nullptr;
    ConsoleCommands commands;
};
