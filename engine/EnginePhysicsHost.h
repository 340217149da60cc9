/* EnginePhysicsHost: the physics object's view of the engine, over the engine's singletons.
 *
 * It answers physics's questions (the camera of the editor's player, else the game's; the
 * game's frame time and time; the processor count; the world's state and distance; whether an
 * editor is loaded), runs the hooks of each step (the plugins' physics hook, the world's flush),
 * queues calls on the world script's interpreter and drops the script calls the engine
 * interpreters hold for a deleted object. Each singleton may be missing during start-up and
 * shutdown: the answer is then that of an engine without it.
 *
 * Rules of use: the engine installs one (PhysicsHost::set) before it creates the physics object
 * and removes it after the physics object is gone.
 */

#pragma once

#include "physics/PhysicsHost.h"

class EnginePhysicsHost : public PhysicsHost {
public:
    int getCameraPosition(vec3 &position) const override;
    float getFrameTime() const override;
    float getGameTime() const override;
    int getNumCPUs() const override;
    int isWorldLoaded() const override;
    float getWorldDistance() const override;
    int isEditorLoaded() const override;
    void flushPlugins() override;
    void flushWorld() override;
    void addWorldScriptCallback(const void *owner, const char *function, const char *types,
                                void *first, void *second) override;
    void removeScriptCallbacks(const void *object) override;
};
