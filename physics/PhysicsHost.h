/* PhysicsHost: what the physics object and the bodies ask of the engine around them.
 *
 * Physics stands below the engine core, so it cannot include what it calls there: the camera of
 * the player the simulation follows (the editor's player when it has one, else the game's), the
 * game's frame time and time, the clock that times the steps, the processor count, whether a
 * world is loaded and how far it reaches, the hooks each step runs (the plugins' and the world's
 * flush), and the queues of script calls that engine objects fill. The engine implements this
 * interface over its singletons and installs it before it creates the physics object; a test
 * installs its own, with a clock and a frame time of its choosing.
 *
 * The base answers as a bare scene with no engine around it: a world is loaded (bodies take the
 * transforms they are given), there is no player (so an update steps nothing), the frame time
 * and the game's time are 0, the clock is the timer's, there is one processor, nothing is hooked
 * and no editor or visualizer draws. It is what PhysicsHost::get gives while none is installed.
 *
 * Rules of use:
 * - Install with set before the physics object exists and remove (set null) after it is gone;
 *   main thread only.
 * - getClock, getCameraPosition, getFrameTime, getGameTime, getWorldDistance and flushPlugins are
 *   called by the update, which may run on a worker while the main thread waits for it: they
 *   only read, or (flushPlugins) run what the plugins allow on that thread. flushWorld runs
 *   script code and moves the spatial trees, so it is called only on the main thread.
 * - addWorldScriptCallback may be called from any thread, removeScriptCallbacks from any thread
 *   that deletes an engine object.
 */

#pragma once

#include "math/Vec3.h"

class PhysicsHost {
public:
    PhysicsHost() = default;
    virtual ~PhysicsHost() = default;
    PhysicsHost(const PhysicsHost &) = delete;
    PhysicsHost &operator=(const PhysicsHost &) = delete;

    // The camera position of the player the simulation follows; 0 without a player (the
    // position is left as it was).
    virtual int getCameraPosition(vec3 &) const { return 0; }
    // The game's frame time in seconds, as the game's time scale leaves it.
    virtual float getFrameTime() const { return 0.0f; }
    // The game's time in seconds, which drives the analytic water waves.
    virtual float getGameTime() const { return 0.0f; }
    // A monotonic clock in microseconds.
    virtual long long getClock() const;
    virtual int getNumCPUs() const { return 1; }

    virtual int isWorldLoaded() const { return 1; }
    // How far the loaded world reaches from the camera.
    virtual float getWorldDistance() const { return 1e9f; }
    // 1 while an editor is loaded: the debug drawing of bodies shows only then.
    virtual int isEditorLoaded() const { return 0; }

    // Once per step: the plugins' physics hook (on the thread of the step) and the world's
    // flush (the world script's "flush" and the spatial trees; main thread only).
    virtual void flushPlugins() {}
    virtual void flushWorld() {}

    // Queues a call of the world script's function, offering the two objects named by the
    // bound classes in types ("Body,PhysicalTrigger"), with owner as the one that queued it; any
    // thread. Nothing without a world script.
    virtual void addWorldScriptCallback(const void *, const char *, const char *, void *, void *) {}
    // Drops the script calls that the interpreters hold queued for an object or offering it.
    virtual void removeScriptCallbacks(const void *) {}

    // Null removes the installed host.
    static void set(PhysicsHost *host);
    static PhysicsHost *get();
};
