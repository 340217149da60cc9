// Fuzz target of world files: XML text read as a world file (with a script that only loads),
// saved back when it loads. Every failure is logged; when the world is cleared, no node that the
// file made is left alive. Node files have a target of their own (node_file): a world load makes
// the world's interpreter, which costs far more than reading a node file.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "tests/support/WorldEngine.h"

#include <cstdio>
#include <string>

namespace {

const char WORLD_SCRIPT[] = "int init() { return 1; }\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int before = Node::getNumNodes();
    {
        fuzzRenderManager();
        WorldEngine engine;
        World &world = *engine.world;
        TempFile script(WORLD_SCRIPT, sizeof(WORLD_SCRIPT) - 1, "cpp");
        TempFile file(data, size, "world");
        std::string name(script.get(), std::string(script.get()).size() - 4);
        if (world.loadWorld(name.c_str(), nullptr))
            world.saveWorld();
        remove((name + ".world_").c_str());
    }
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
