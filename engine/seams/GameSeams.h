/* Stand-ins of physics, path finding and the controls, until they are built.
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

class ControlsApp {
public:
    ControlsApp();
    ~ControlsApp();
    void update();
    void buttonPress(int button);
    void buttonRelease(int button);
    void keyPress(unsigned int key);
    void keyRelease(unsigned int key);
    void setMouseEnabled(int enabled) { mouse_enabled = enabled; }
    int isMouseEnabled() const { return mouse_enabled; }
    // The states of the controls: none are kept yet.
    void clearStates() {}
    int saveState(Stream &stream) const { return SeamState::save(stream); }
    int restoreState(Stream &stream) { return SeamState::restore(stream); }

private:
    int mouse_enabled = 1;
};
