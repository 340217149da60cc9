// Fuzz target of world and node files: XML text read as a world file (with a script that only
// loads), saved back when it loads, and read as a single-node file (twice: once from the file,
// once from the cache) and as a node list. Every failure is logged; when the world is cleared,
// no node that the files made is left alive.

#include "fuzz/FuzzInput.h"
#include "tests/support/WorldEngine.h"

#include <cstdio>
#include <string>

namespace {

const char WORLD_SCRIPT[] = "int init() { return 1; }\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int before = Node::getNumNodes();
    {
        WorldEngine engine;
        World &world = *engine.world;
        TempFile script(WORLD_SCRIPT, sizeof(WORLD_SCRIPT) - 1, "cpp");
        TempFile file(data, size, "world");
        std::string name(script.get(), std::string(script.get()).size() - 4);
        if (world.loadWorld(name.c_str(), nullptr))
            world.saveWorld();
        remove((name + ".world_").c_str());

        for (int i = 0; i < 2; i++) {
            if (Node *node = world.loadNode(file.get()))
                Node::deleteHierarchy(node);
        }
        Vector<Node *> nodes;
        world.loadNodes(file.get(), nodes);
        for (Node *node : nodes)
            Node::deleteHierarchy(node);
    }
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
