/* NodeWorld: what nodes ask of the engine around them that the world subsystem does not hold
 * yet: the library properties and materials by name (the property and material managers), the
 * nodes of a type whose bounds meet a box (the world's query, which finds the sectors and
 * triggers a node may lie in), the nodes a sector that rebuilds its membership asks again,
 * whether physics is writing simulated transforms back into objects, the news of a node's
 * destruction, the queues of trigger callbacks, by object or by world-script function name, the
 * camera of the player that views the world, the window's mouse and the first object along a
 * ray, the world's script expressions and the game's random draws.
 *
 * The engine plugs one in while it runs; without one no property or material is found, a node
 * finds no sector or trigger but those it is in already, physics never writes back, there is no
 * camera, and the random draws come from a generator of the nodes' own, seeded 0.
 *
 * Rules of use:
 * - Main thread only, like the node calls that use it; the random draws may come from any
 *   thread.
 * - The plugged-in world must outlive every node call made while it is plugged in.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"
#include "math/Random.h"
#include "world/WorldSpatial.h"

class Material;
class Node;
class NodeExpressions;
class Property;
class WorldTriggerBase;

// A trigger's script callback, queued by the world and run once when it empties its queues; the
// argument is the trigger (enabled and position callbacks) or the node (enter and leave). The
// trigger owns it and takes its entries out of the queues before it deletes it.
class WorldCallback {
public:
    virtual ~WorldCallback() = default;
    virtual void run(Node *argument) = 0;
};

// The window's mouse as the world's mouse ray reads it.
struct NodeMouse {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int captured = 0;
};

class NodeWorld {
public:
    virtual ~NodeWorld() = default;

    // The library property of that name, or null (also for a null name).
    virtual Property *findProperty(const char *name) = 0;
    // The library material of that name, or null (also for a null name); a world that loads
    // no materials finds none.
    virtual Material *findMaterial(const char *) { return nullptr; }
    // Fills the vector with the nodes of every type whose bounds meet the box, which a sector
    // asks when it rebuilds its membership; the world also queues them for this frame's update.
    // Without that, the index's box query alone.
    virtual int addUpdateNodesInBox(const BoundBox &bb, Vector<Node *> &nodes) {
        nodes.clear();
        return WorldSpatial::get() != nullptr && WorldSpatial::get()->getNodes(bb, nodes);
    }

    // Node files, as the world reads and writes them for layers and references: a list of
    // trees, and the tree of a file read once and handed out as independent copies. The caller
    // owns the nodes it is given. Without a world no file is read or written.
    virtual int loadNodes(const char *, Vector<Node *> &) { return 0; }
    virtual int saveNodes(const char *, const Vector<Node *> &) { return 0; }
    virtual Node *loadNode(const char *) { return nullptr; }
    // Fills the vector with the nodes of exactly that type whose bounds meet the box: 1 when
    // there is any.
    virtual int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) = 0;
    // 1 while physics writes simulated body transforms back into their objects.
    virtual int isPhysicsFlushing() const = 0;
    // The node's destructor: the world drops the node from its lists before touching them again.
    virtual void node_destroyed(Node *) {}

    // The trigger callback queues: a node trigger's enabled and position callbacks, a world
    // trigger's enter and leave callbacks with the node; the remove forms are the triggers'
    // destructors. Without a world nothing is queued.
    virtual void addEnabledCallback(WorldCallback *, Node *) {}
    virtual void addPositionCallback(WorldCallback *, Node *) {}
    virtual void addEnterCallback(WorldCallback *, WorldTriggerBase *, Node *) {}
    virtual void addLeaveCallback(WorldCallback *, WorldTriggerBase *, Node *) {}
    virtual void removeNodeTriggerCallbacks(Node *) {}
    // A trigger about to delete one callback object it replaces: the entries queued with that
    // object go, those of the trigger's other object and its queued calls by name stay.
    virtual void removeCallback(WorldCallback *) {}
    // A node trigger's callback by name: a call of the world script's function with the trigger
    // as its argument, run with the script's queued callbacks after its update (queued once).
    // removeNodeTriggerCallbacks takes these out too.
    virtual void addScriptCallback(Node *, const char *) {}
    // A world trigger's enter or leave callback by name: a call of the world script's function
    // with the node and the trigger as its arguments (queued once per node and trigger). The
    // node's destruction (node_destroyed) takes out the calls that offer it, the trigger's those
    // it owns.
    virtual void addScriptCallback(WorldTriggerBase *, const char *, Node *) {}
    // Blanks the queued enter and leave records of the trigger.
    virtual void removeWorldTriggerCallbacks(WorldTriggerBase *) {}

    // The script expressions that the world's expression nodes compile and run; without them
    // the nodes compile and run nothing.
    virtual NodeExpressions *getExpressions() { return nullptr; }

    // The position of the camera of the player that views the world: the editor's player when
    // it has one, else the game's. 0 without either (the position is left as it was).
    virtual int getCameraPosition(vec3 &) { return 0; }
    // The view of that same player: camera to world and the projection; 0 without a player.
    virtual int getCameraPlayer(mat4 &, mat4 &) { return 0; }
    // The window's mouse position and size, and whether the controls hold the mouse captured;
    // 0 without a window.
    virtual int getMouse(NodeMouse &) { return 0; }
    // The first object along p0 .. p1 over every mask bit, with the texture coordinates of the
    // hit; null when nothing is hit (and without a world).
    virtual Node *getFirstIntersection(const vec3 &, const vec3 &, vec4 &) { return nullptr; }
    // The game's random numbers in [from, to), so that a saved game replays them.
    virtual int getRandomInt(int from, int to) { return ownInt(from, to); }
    virtual float getRandomFloat(float from, float to) { return ownFloat(from, to); }
    // The plugged-in world's draws, else the nodes' own. Any thread: simulations updated on
    // workers draw their emitters' points here.
    static int randomInt(int from, int to) {
        return current != nullptr ? current->getRandomInt(from, to) : ownInt(from, to);
    }
    static float randomFloat(float from, float to) {
        return current != nullptr ? current->getRandomFloat(from, to) : ownFloat(from, to);
    }

    static NodeWorld *get() { return current; }
    // Null unplugs the world.
    static void set(NodeWorld *world) { current = world; }

private:
    // The nodes' own generator, seeded 0, drawn from under its lock.
    static int ownInt(int from, int to) {
        SpinLockGuard guard(random_lock);
        return ownRandom().getInt(from, to);
    }
    static float ownFloat(float from, float to) {
        SpinLockGuard guard(random_lock);
        return ownRandom().getFloat(from, to);
    }

    static Random &ownRandom() {
        static Random random(0);
        return random;
    }

    static inline SpinLock random_lock;

    static inline NodeWorld *current = nullptr;
};
