/* Stand-ins of the world, its manager and the editor, until they are built.
 *
 * No world is ever loaded and no editor script runs: the frame's world and editor steps are
 * counted and do nothing.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

class WorldManager {
public:
    WorldManager();
    ~WorldManager();
    void update();
};

class World {
public:
    World();
    ~World();
    void update();
    // Runs the world script's "shutdown" and unloads the world.
    void clear();
    int isLoaded() const { return 0; }
};

class Editor {
public:
    Editor();
    ~Editor();
    void update();
    void render();
    void shutdown();
    int isLoaded() const { return 0; }
};
