/* Stand-ins of the world and the editor, until they are built.
 *
 * A world here is its script alone: "world_load name [cache]" loads name + ".cpp" into the
 * world's engine interpreter (with the compiled-script cache cache + ".cache" in the cache
 * path), runs its "init" and then "update", the queued callbacks and the waiting threads;
 * "world_quit" and clear run its "shutdown" and drop it, reset the game and free the world
 * manager's entries that no handle names. Each frame the world runs the script's "update",
 * callbacks, waits and "render". A world's saved state is the game's state followed by the
 * world interpreter's. No editor script runs.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/MathConstants.h"
#include "math/Mat4.h"

class EngineInterpreter;
class Stream;

// A node: its id, type, parent and children. No node is registered by id, so getNode finds
// none. A deleted node leaves its parent, and its children lose their parent.
class Node {
public:
    explicit Node(int id = 0, int type = 0);
    virtual ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    int getID() const { return id; }
    int getType() const { return type; }
    static Node *getNode(int id);

    // Moves the node to the end of the parent's children (null: no parent).
    void setParent(Node *node);
    Node *getParent() const { return parent; }
    int getNumChilds() const { return childs.size(); }
    Node *getChild(int num) const { return childs[num]; }

private:
    void remove_child(Node *node);

    int id;
    int type;
    Node *parent = nullptr;
    Vector<Node *> childs;
};

// A camera: its view matrices, and the update and transform flush that the game drives.
class Player : public Node {
public:
    using Node::Node;
    virtual void update(float ifps);
    virtual void flushTransform();
    void setModelview(const mat4 &m) { modelview = m; }
    const mat4 &getModelview() const { return modelview; }
    void setOldModelview(const mat4 &m) { old_modelview = m; }
    const mat4 &getOldModelview() const { return old_modelview; }

private:
    mat4 modelview = mat4_identity;
    mat4 old_modelview = mat4_identity;
};

class World {
public:
    World();
    ~World();
    void update();
    // Runs the world script's "shutdown" and unloads the world.
    void clear();
    int isLoaded() const { return interpreter != nullptr; }
    const char *getName() const { return name.get(); }
    EngineInterpreter *getInterpreter() const { return interpreter; }
    int loadWorld(const char *name, const char *cache);
    int saveState(Stream *stream) const;
    int restoreState(Stream *stream);

private:
    void world_load(int argc, char **argv);
    void world_quit();
    void run_update(const char *caller);

    EngineInterpreter *interpreter = nullptr;
    String name;
    ConsoleCommands commands;
};

class Editor {
public:
    Editor();
    ~Editor();
    void update();
    void render();
    void shutdown();
    int isLoaded() const { return 0; }
    EngineInterpreter *getInterpreter() const { return nullptr; }
    Player *getPlayer() const { return nullptr; }
};
