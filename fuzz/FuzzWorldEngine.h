/* The subsystems that world and node files reach, published in the engine's globals for the
 * life of the object (one input), with the world that reads the files.
 */

#pragma once

#include "editor/Editor.h"
#include "engine/Game.h"
#include "engine/seams/GameSeams.h"
#include "engine/seams/RenderSeams.h"
#include "engine/seams/SoundSeams.h"
#include "engine/World.h"
#include "fuzz/FuzzWorld.h"
#include "world/Node.h"
#include "world/PropertyManager.h"

struct FuzzWorldEngine {
    FuzzWorldEngine() {
        saved = engine_globals;
        engine_globals.game = &game;
        engine_globals.editor = &editor;
        engine_globals.sound = &sound;
        engine_globals.physics = &physics;
        engine_globals.material_manager = &materials;
        engine_globals.property_manager = &properties;
        engine_globals.world = &world;
    }
    ~FuzzWorldEngine() {
        world.clear();
        engine_globals = saved;
    }
    FuzzWorldEngine(const FuzzWorldEngine &) = delete;
    FuzzWorldEngine &operator=(const FuzzWorldEngine &) = delete;

    EngineGlobals saved;
    FuzzWorld node_world;
    Game game;
    Editor editor;
    Sound sound;
    Physics physics;
    MaterialManager materials;
    PropertyManager properties;
    World world;
};
