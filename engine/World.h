/* The world: its nodes' files, its script and its frame.
 *
 * "world_load name [cache]" loads the world (see World); "world_quit" and clear run the script's
 * "shutdown" and drop the world with its nodes, its node-file cache and the sections its
 * subsystems read, reset the game and free the world manager's entries that no handle names.
 * Each frame the world runs the script's "update", callbacks, waits and "render". A world's saved
 * state is the game's state followed by the world interpreter's. No editor script runs.
 *
 * The world lives beside the engine: it owns the engine interpreter and expression that run its
 * script and calls the game, sound, physics and materials through the engine's globals.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/Map.h"
#include "corelib/String.h"
#include "world/Node.h"
#include "world/NodeWorld.h"

class EngineExpression;
class EngineInterpreter;
class Stream;
class Xml;

/* World: the loaded world, its world script and its files.
 *
 * A world is a world file (name + ".world") with its script (name + ".cpp"). loadWorld ends the
 * current world, compiles the script (with the compiled-script cache cache + ".cache" in the
 * cache path only when a cache is named), reads the file's sections in file order, each by the
 * subsystem that owns it, and runs the script's "init" and first "update"; any failure leaves
 * no world loaded. addWorld merges the materials, properties and editor nodes of another world
 * file. saveWorld writes the sections back in a fixed order; the previous file stays beside it
 * with "_" appended. Node files (root "nodes") hold node trees: lists for loadNodes/saveNodes,
 * and single trees for loadNode, which reads a file once and hands out independent clones of
 * the tree it keeps (disabled) under the path exactly as given, until clearNode, saveNode of
 * that path or clear.
 *
 * Rules of use:
 * - One World, created at start-up; main thread only.
 * - The caller owns the nodes that loadNodes and loadNode give.
 * - The world's per-frame update, clear and saved state are stand-ins of what the real world
 *   does (see above); the files are the world's own.
 * - While it exists the world is what nodes ask for library properties (the property manager's);
 *   it finds no materials, no nodes by bounds (it has no spatial index yet) and never has
 *   physics writing back.
 */
class World : public NodeWorld {
public:
    World();
    ~World() override;
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    void update();
    // Runs the world script's "shutdown" and unloads the world with everything it read.
    void clear();

    int loadWorld(const char *name, const char *cache);
    int addWorld(const char *path);
    int saveWorld();

    int loadNodes(const char *path, Vector<Node *> &nodes);
    int saveNodes(const char *path, const Vector<Node *> &nodes);
    Node *loadNode(const char *path);
    int saveNode(const char *path, Node *node);
    int clearNode(const char *path);

    int isLoaded() const { return loaded; }
    int isEditable() const { return editable; }
    const char *getName() const { return name.get(); }
    // Only for a loaded, editable world: the name decides the file saveWorld writes.
    void setName(const char *name);
    float getDistance() const { return distance; }
    void setDistance(float distance) { this->distance = distance; }
    EngineInterpreter *getInterpreter() const { return interpreter; }
    EngineExpression *getExpression() const { return expression; }

    int saveState(Stream *stream) const;
    int restoreState(Stream *stream);

    Property *findProperty(const char *name) override;
    void getIntersectionNodes(const BoundBox &, int, Vector<Node *> &) override {}
    int isPhysicsFlushing() const override { return 0; }

private:
    // A node file's tree as read, kept disabled, and the enabled state its root had.
    struct CachedNode {
        Node *root = nullptr;
        int enabled = 0;
    };

    void world_load(int argc, char **argv);
    void world_quit();
    int run_update(const char *caller);
    // Unloads the world without running its script.
    void release();

    int load_sections(Xml &xml, const char *file);
    int load_section(int id, Xml *xml);
    int add_sections(Xml &xml, const char *path);
    int save_section(int id, Xml *xml);
    int write_file(const Xml &xml, const char *file);
    int run_init(const char *script);
    Node *read_node_file(Xml &xml);
    Node *clone_cached(const CachedNode &cached);
    void clear_nodes();

    int loaded = 0;
    int editable = 0;
    String name;
    float distance = 1e9f;
    EngineExpression *expression = nullptr;
    EngineInterpreter *interpreter = nullptr;
    Map<String, CachedNode> node_files;
    ConsoleCommands commands;
};
