/* The world: its nodes' files, its script, its per-frame life and its saved state.
 *
 * "world_load name [cache]" loads the world (see World); "world_quit" and clear run the script's
 * "shutdown" and end the world in a fixed order: the interpreter's modules, the world's lists,
 * the node-file cache, then the owners of the world's state (controls, sound, world manager,
 * physics, game, the editor's nodes, render settings, visualizer, material and property
 * libraries), and last the interpreter and the expression.
 *
 * Each frame update filters the update list (destroyed nodes, duplicates and nodes already
 * updated in this frame, such as the game's player, out), runs the script's "update", filters
 * again, sorts the list (latest nodes last), updates its nodes, on the CPU workers when
 * world_threaded is set and there is more than one processor, flushes them, runs the per-view
 * work of the clusters and clutters the views saw (WorldViewUpdates), the queued trigger
 * callbacks and the script's "render", and updates the spatial index. flush runs after each
 * physics update. A world's saved state holds its name and distance, the states of the
 * managers, the interpreter, the game, every node's links, the update list, physics, path
 * finding, render, sound, the script's own part and the controls.
 *
 * The world lives beside the engine: it owns the engine interpreter and expression that run its
 * script, and the spatial index, and calls the game, sound, physics and materials through the
 * engine's globals.
 */

#pragma once

#include "corelib/CPUShader.h"
#include "corelib/ConsoleCommand.h"
#include "corelib/Map.h"
#include "corelib/String.h"
#include "world/Node.h"
#include "world/NodeWorld.h"
#include "engine/WorldViewUpdates.h"
#include "world/WorldVisibility.h"

class BoundFrustum;
class EngineExpression;
class EngineInterpreter;
class Occluder;
class ObjectBase;
class ObstacleBase;
class Stream;
class WorldSpatial;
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
 * - While it exists the world is what nodes ask for library properties (the property manager's)
 *   and what they tell of their destruction; it finds no materials and no nodes by type and
 *   bounds, and says whether physics is writing transforms back.
 * - The update list, the trigger callback queues and the destroyed-node set are main-thread
 *   only; a node's update on a worker touches only its own hierarchy and adds, removes or
 *   re-parents no node.
 * - A state restore that fails anywhere leaves the world as it was before; when the world
 *   cannot be kept as a state, or its kept state does not come back, it is loaded again from
 *   its file (none stays only when there was none, or its file no longer loads).
 */
class World : public NodeWorld {
public:
    World();
    ~World() override;
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    void update();
    // After each physics update: the script's "flush" and the spatial trees' bounds.
    void flush();
    void updateSpatial();
    // Runs the world script's "shutdown" and unloads the world with everything it read.
    void clear();

    // Nodes to update in this frame; duplicates and destroyed nodes are dropped by update.
    void addUpdateNode(Node *node);
    void addUpdateNodes(const Vector<Node *> &nodes);
    int getNumUpdateNodes() const { return update_list.size(); }
    // Null for a listed node that has been deleted since.
    Node *getUpdateNode(int num) const;
    // Fill the vector with the indexed nodes that meet the volume and add them to the list:
    // 1 when there was any.
    int addUpdateNodesInBox(const BoundBox &bb, Vector<Node *> &nodes) override;
    int addUpdateNodesInSphere(const BoundSphere &bs, Vector<Node *> &nodes);

    void addEnabledCallback(WorldCallback *callback, Node *trigger) override;
    void addPositionCallback(WorldCallback *callback, Node *trigger) override;
    void addEnterCallback(WorldCallback *callback, WorldTriggerBase *trigger, Node *node) override;
    void addLeaveCallback(WorldCallback *callback, WorldTriggerBase *trigger, Node *node) override;
    void removeNodeTriggerCallbacks(Node *trigger) override;
    void removeCallback(WorldCallback *callback) override;
    // Queued on the world script's interpreter; without a loaded script it is dropped.
    void addScriptCallback(Node *trigger, const char *function) override;
    using NodeWorld::addScriptCallback;
    // Queued on the world script's interpreter with (node, trigger); without a loaded script it
    // is dropped.
    void addScriptCallback(WorldTriggerBase *trigger, const char *function, Node *node) override;
    void removeWorldTriggerCallbacks(WorldTriggerBase *trigger) override;
    // A destroyed node also leaves the enter and leave queues and the script's queued calls.
    void node_destroyed(Node *node) override;
    int getCameraPosition(vec3 &position) override;
    int getCameraPlayer(mat4 &imodelview, mat4 &projection) override;
    int getMouse(NodeMouse &mouse) override;
    Node *getFirstIntersection(const vec3 &p0, const vec3 &p1, vec4 &texcoord) override;

    int loadWorld(const char *name, const char *cache);
    int addWorld(const char *path);
    int saveWorld();

    int loadNodes(const char *path, Vector<Node *> &nodes) override;
    int saveNodes(const char *path, const Vector<Node *> &nodes) override;
    Node *loadNode(const char *path) override;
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

    // The world's part of a saved state, with the name of the state file for the messages; a
    // failed restore keeps the world that was loaded (see the rules of use). A restore that
    // succeeds gives the nodes of the restored update list the update and flush they were saved
    // waiting for; the list stays, and the update of the same frame does not take them again.
    int saveState(Stream *stream, const char *file);
    int restoreState(Stream *stream, const char *file);

    // What the renderer finds for a frame (what a view sees, what casts a shadow into it) is
    // updated in the next frame. While no world is loaded no update takes the list, which would
    // only grow until the next load empties it: then nothing is listed, and 0 is returned.
    template <class Found>
    int addRenderedNodes(const Vector<Found *> &found) {
        if (!loaded)
            return 0;
        for (Node *node : found)
            addUpdateNode(node);
        return 1;
    }

    // Visibility (engine/WorldVisibility.cpp): the nodes the renderer draws for a view, the
    // frustum moved into the world by transform, each visible sector followed by its nodes and
    // the objects of its surfaces; all of them are rendered nodes (addRenderedNodes).
    // The debug drawing follows while the visualizer is on and an editor is loaded. The
    // occluder form also drops what the occluder hides. 1 when any.
    int getVisibleNodes(const BoundFrustum &frustum, const mat4 &transform, Vector<Node *> &nodes);
    int getVisibleNodes(const BoundFrustum &frustum, const Occluder &occluder,
                        const mat4 &transform, Vector<Node *> &nodes);

    Property *findProperty(const char *name) override;
    Material *findMaterial(const char *name) override;
    // The loaded world's expressions, null while none is loaded.
    NodeExpressions *getExpressions() override;
    // While physics writes simulated transforms back (Physics::isBusy).
    int isPhysicsFlushing() const override;
    // The game's generator (the nodes' own without a game).
    int getRandomInt(int from, int to) override;
    float getRandomFloat(float from, float to) override;

    // A queued trigger callback: the trigger, and the node for enter and leave; a trigger that
    // goes away blanks the callback.
    struct QueuedCallback {
        WorldCallback *callback;
        Node *trigger;
        Node *node;
    };
    /* Queries over the world's spatial index (WorldQueries): nodes by kind and volume, the
     * first or nearest surface a segment hits, and obstacles. Each node query empties its
     * vector and returns 1 when it found a node; the typed box query is also what nodes ask
     * for the sectors and triggers they lie in. The hit outputs may be null.
     */
    int getCollisionObjects(const BoundBox &bb, Vector<Node *> &nodes) const;
    int getCollisionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getCollisionObjects(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;
    int getIntersectionObjects(const BoundBox &bb, Vector<Node *> &nodes) const;
    int getIntersectionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionObjects(const BoundFrustum &bf, Vector<Node *> &nodes) const;
    int getIntersectionObjects(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;
    int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) override;
    int getIntersectionNodes(const BoundSphere &bs, int type, Vector<Node *> &nodes) const;
    int getIntersectionNodes(const BoundFrustum &bf, int type, Vector<Node *> &nodes) const;
    int getIntersectionNodes(const BoundFrustum &bf, const vec3 &camera, int type,
                             Vector<Node *> &nodes) const;
    int getIntersectionNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                             Vector<Node *> &nodes) const;
    int getIntersectionLights(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionLightProbs(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionLightProbs(const BoundFrustum &bf, Vector<Node *> &nodes) const;
    int getIntersectionLightWorlds(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionPhysicals(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionNavigations(const BoundBox &bb, Vector<Node *> &nodes) const;
    int getIntersectionNavigations(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionObstacles(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;
    int getVisibleObjects(const BoundFrustum &bf, const vec3 &point, float distance,
                          Vector<Node *> &nodes) const;
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask, int *surface) const;
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                const Vector<Node *> &exclude, int *surface) const;
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                                vec3 *normal, int *surface) const;
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                const Vector<Node *> &exclude, vec3 *point, vec3 *normal,
                                int *surface) const;
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                                vec3 *normal, vec4 *texcoord, int *surface) const;
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                const Vector<Node *> &exclude, vec3 *point, vec3 *normal,
                                vec4 *texcoord, int *surface) const;
    ObstacleBase *getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                          int mask) const;
    ObstacleBase *getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius, int mask,
                                          const Vector<Node *> &exclude) const;
    ObstacleBase *getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius, int mask,
                                          vec3 *point) const;
    ObstacleBase *getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius, int mask,
                                          const Vector<Node *> &exclude, vec3 *point) const;

private:
    // A node file's tree as read, kept disabled, and the enabled state its root had.
    struct CachedNode {
        Node *root = nullptr;
        int enabled = 0;
    };

    using UpdateJob = CPUShaderObject1<World, void (World::*)(int, int, float), float>;
    static constexpr int NUM_PARTS = 8;

    void add_commands();
    void world_quit();
    void world_load(int argc, char **argv);
    void world_save(int argc, char **argv);
    void world_reload();
    void world_analyze(int argc, char **argv);
    void world_disassemble(int argc, char **argv);
    void world_memory_usage(int argc, char **argv);
    // Loads a world with the mouse free; a failure gives the mouse settings back.
    void load_with_mouse(const char *name, const char *cache);
    int run_update();
    void run_shutdown();

    void drop_updated(int first);
    void filter_dead(int mark);
    void filter_duplicates(int taken, int mark);
    void sort_update_list();
    void update_nodes(float ifps);
    void fill_part(Vector<Node *> &part, Node *node, int frame);
    void update_part(int part, int num, float ifps);
    void flush_update_list(float ifps);
    void update_restored_list();
    void run_callbacks();
    void render_spatial();
    void clear_lists();
    void clear_owners();
    int save_state(Stream &stream);
    int restore_state(Stream &stream, const char *file);
    int save_world_sections(Stream &stream);
    int save_update_list(Stream &stream);
    int save_subsystems(Stream &stream);
    const char *restore_sections(Stream &stream);
    const char *restore_world_sections(Stream &stream);
    int restore_update_list(Stream &stream);
    const char *restore_subsystems(Stream &stream);

    int load_sections(Xml &xml, const char *file);
    int load_section(int id, Xml *xml);
    int add_sections(Xml &xml, const char *path);
    int save_section(int id, Xml *xml);
    int write_file(const Xml &xml, const char *file);
    int run_init(const char *script);
    Map<String, CachedNode>::Node *cache_node_file(const char *path);
    Node *read_node_file(Xml &xml);
    Node *clone_cached(const CachedNode &cached);
    void clear_nodes();

    int loaded = 0;
    int editable = 0;
    String name;
    float distance = 1e9f;
    EngineExpression *expression = nullptr;
    EngineInterpreter *interpreter = nullptr;
    WorldSpatial *spatial;
    Map<Node *> dead_nodes;
    Vector<Node *> update_list;
    UpdateJob *update_job = nullptr;
    Vector<Node *> *part_lists = nullptr;
    Map<String, CachedNode> node_files;
    Vector<QueuedCallback> enabled_callbacks;
    Vector<QueuedCallback> position_callbacks;
    Vector<QueuedCallback> enter_callbacks;
    Vector<QueuedCallback> leave_callbacks;
    ConsoleCommands commands;

    // Visibility.
    int schedule_visible(const BoundFrustum &frustum, const mat4 &transform,
                         Vector<Node *> &nodes);
    void add_sector_nodes(Vector<Node *> &nodes) const;
    WorldVisibility visibility;
    // The clusters and clutters seen by the views since the last update.
    WorldViewUpdates view_updates;
};
