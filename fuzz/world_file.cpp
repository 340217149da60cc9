// Fuzz target of world and node files: XML text read as a world file (with a script that only
// loads), saved back when it loads, and read as a single-node file (twice: once from the file,
// once from the cache) and as a node list. Every failure is logged; when the world is cleared,
// no node that the files made is left alive.

#include "engine/Game.h"
#include "engine/seams/GameSeams.h"
#include "engine/seams/RenderSeams.h"
#include "engine/seams/SoundSeams.h"
#include "engine/World.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "world/Node.h"
#include "world/PropertyManager.h"

#include <cstdio>
#include <string>

namespace {

const char WORLD_SCRIPT[] = "int init() { return 1; }\n";

void deleteTree(Node *root) {
    Vector<Node *> nodes;
    root->getHierarchy(nodes);
    for (Node *node : nodes)
        delete node;
}

// The subsystems that a world file reaches, published for one input.
struct WorldFileEngine {
    WorldFileEngine() {
        saved = engine_globals;
        engine_globals.game = &game;
        engine_globals.editor = &editor;
        engine_globals.sound = &sound;
        engine_globals.physics = &physics;
        engine_globals.material_manager = &materials;
        engine_globals.property_manager = &properties;
        engine_globals.world = &world;
    }
    ~WorldFileEngine() {
        world.clear();
        engine_globals = saved;
    }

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int before = Node::getNumNodes();
    {
        WorldFileEngine engine;
        World &world = engine.world;
        TempFile script(WORLD_SCRIPT, sizeof(WORLD_SCRIPT) - 1, "cpp");
        TempFile file(data, size, "world");
        std::string name(script.get(), std::string(script.get()).size() - 4);
        if (world.loadWorld(name.c_str(), nullptr))
            world.saveWorld();
        remove((name + ".world_").c_str());

        for (int i = 0; i < 2; i++) {
            if (Node *node = world.loadNode(file.get()))
                deleteTree(node);
        }
        Vector<Node *> nodes;
        world.loadNodes(file.get(), nodes);
        for (Node *node : nodes)
            deleteTree(node);
    }
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
