// Fuzz target of node files: XML text read by the world as a single-node file (twice: once from
// the file, once from the cache) and as a node list. The world and its subsystems are made once
// per process (an input costs only its reading); each input ends with the world cleared, which
// leaves no node that the file made alive.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "tests/support/WorldEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzRenderManager();
    static WorldEngine engine;
    World &world = *engine.world;
    int before = Node::getNumNodes();
    {
        TempFile file(data, size, "node");
        for (int i = 0; i < 2; i++) {
            if (Node *node = world.loadNode(file.get()))
                Node::deleteHierarchy(node);
        }
        Vector<Node *> nodes;
        world.loadNodes(file.get(), nodes);
        for (Node *node : nodes)
            Node::deleteHierarchy(node);
    }
    world.clear();
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
