// Fuzz target of the world's part of a saved state (World::restoreState) with the engine parts
// it reaches. A restore that fails is logged and leaves no world loaded and no node of the
// state alive; one that succeeds saves again and clears.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "engine/seams/GameSeams.h"
#include "engine/seams/RenderSeams.h"
#include "engine/seams/SoundSeams.h"
#include "fuzz/FuzzInput.h"
#include "world/Node.h"
#include "world/PropertyManager.h"

namespace {

// The subsystems that a world state reaches, published for one input.
struct WorldStateEngine {
    WorldStateEngine() {
        saved = engine_globals;
        engine_globals.game = &game;
        engine_globals.editor = &editor;
        engine_globals.sound = &sound;
        engine_globals.physics = &physics;
        engine_globals.pathfind = &pathfind;
        engine_globals.controls = &controls;
        engine_globals.material_manager = &materials;
        engine_globals.property_manager = &properties;
        engine_globals.world = &world;
    }
    ~WorldStateEngine() {
        world.clear();
        engine_globals = saved;
    }

    EngineGlobals saved;
    Game game;
    Editor editor;
    Sound sound;
    Physics physics;
    PathFind pathfind;
    ControlsApp controls;
    MaterialManager materials;
    PropertyManager properties;
    World world;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int before = Node::getNumNodes();
    {
        WorldStateEngine engine;
        Buffer input;
        input.write(data, 1, size);
        input.seekSet(0);
        if (engine.world.restoreState(&input, "fuzz")) {
            Buffer output;
            engine.world.saveState(&output, "fuzz");
        } else {
            FUZZ_CHECK(!engine.world.isLoaded());
            FUZZ_CHECK(engine.editor.getNumNodes() == 0);
        }
    }
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
