/* Stand-ins of physics and path finding, until they are built.
 *
 * Physics and path finding have no worker jobs, so the engine runs them in its render step;
 * physics takes one fixed step per update and calls the plugins' physics hook for it, as the
 * real simulation does for each of its steps.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "engine/seams/KeptSection.h"
#include "engine/seams/SeamState.h"

class Stream;
class Xml;

class Physics {
public:
    Physics();
    ~Physics();
    int hasWorker() const { return 0; }
    void runAsync();
    void wait();
    void update();
    void render_visualizer();
    float getTime() const { return 0.0f; }

    // The world file's "physics" section, kept as read (KeptSection); clearWorld resets it.
    int loadWorld(const Xml *xml) { return settings.load(xml); }
    int saveWorld(Xml *xml) const { return settings.save(xml); }
    void clearWorld() { settings.clear(); }
    int saveState(Stream &stream) const { return SeamState::save(stream); }
    int restoreState(Stream &stream) { return SeamState::restore(stream); }

private:
    KeptSection settings;
};

class PathFind {
public:
    PathFind();
    ~PathFind();
    int hasWorker() const { return 0; }
    void runAsync();
    void wait();
    void update();
    float getTime() const { return 0.0f; }
    int saveState(Stream &stream) const { return SeamState::save(stream); }
    int restoreState(Stream &stream) { return SeamState::restore(stream); }
};
