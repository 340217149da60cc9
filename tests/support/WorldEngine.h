/* WorldEngine: a world with the subsystems it reaches (game, editor, sound, physics, path
 * finding, controls, the material and property managers), published in the engine's globals for
 * the object's life; the globals it found are restored when it goes, after the world (which
 * clears itself) is deleted while everything it reaches still exists.
 *
 * Rules of use: one at a time, main thread only. A console that must see the world's commands
 * is made before it.
 */

#pragma once

#include "editor/Editor.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "pathfind/PathFind.h"
#include "physics/Physics.h"
#include "players/ControlsApp.h"
#include "engine/seams/RenderSeams.h"
#include "sound/Sound.h"
#include "platform/EngineGlobals.h"
#include "world/MaterialManager.h"
#include "world/PropertyManager.h"

#include <memory>

struct WorldEngine {
    WorldEngine() : saved(engine_globals) {
        engine_globals.game = &game;
        engine_globals.editor = &editor;
        engine_globals.sound = &sound;
        engine_globals.physics = &physics;
        engine_globals.pathfind = &pathfind;
        engine_globals.controls = &controls;
        engine_globals.material_manager = &materials;
        engine_globals.property_manager = &properties;
        world = std::make_unique<World>();
        engine_globals.world = world.get();
    }
    ~WorldEngine() {
        world.reset();
        engine_globals = saved;
    }
    WorldEngine(const WorldEngine &) = delete;
    WorldEngine &operator=(const WorldEngine &) = delete;

    EngineGlobals saved;
    Game game;
    Editor editor;
    Sound sound;
    Physics physics;
    PathFind pathfind;
    ControlsApp controls;
    MaterialManager materials;
    PropertyManager properties;
    std::unique_ptr<World> world;
};
