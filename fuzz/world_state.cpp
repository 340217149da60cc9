// Fuzz target of the world's part of a saved state (World::restoreState) with the engine parts
// it reaches. A restore that fails is logged and leaves no world loaded and no node of the
// state alive; one that succeeds saves again and clears.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "tests/support/WorldEngine.h"
#include "world/Node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int before = Node::getNumNodes();
    {
        fuzzRenderManager();
        WorldEngine engine;
        Buffer input;
        input.write(data, 1, size);
        input.seekSet(0);
        if (engine.world->restoreState(&input, "fuzz")) {
            Buffer output;
            engine.world->saveState(&output, "fuzz");
        } else {
            FUZZ_CHECK(!engine.world->isLoaded());
            FUZZ_CHECK(engine.editor.getNumNodes() == 0);
        }
    }
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
