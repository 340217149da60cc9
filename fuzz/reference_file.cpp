// Fuzz target of the node files that layers and references name: two texts become the files
// "a.node" and "b.node" in a folder of their own (the working directory for the call), and
// "a.node" is read as a reference's file, as a layer's and by the world's node-file cache, so
// that files naming each other, themselves or names outside the folder are all met. Every
// failure is logged; nothing loops, and no node is left alive.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRenderManager.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeLayer.h"
#include "world/NodeReference.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A folder of its own that is the working directory while the object lives.
struct ReferenceFileFolder {
    ReferenceFileFolder() {
        const char *dir = getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/velorin-fuzz-reference-" +
               std::to_string(getpid());
        std::filesystem::create_directories(path);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~ReferenceFileFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }

    std::string path;
    std::filesystem::path previous;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int before = Node::getNumNodes();
    {
        ReferenceFileFolder folder;
        fuzzRenderManager();
        WorldEngine engine;
        FuzzInput input(data, size);
        std::ofstream("a.node", std::ios::binary) << input.text('\0');
        std::ofstream("b.node", std::ios::binary) << input.rest();
        {
            NodeReference reference("a.node");
            Xml xml;
            xml.parse("<node type=\"NodeLayer\"><layer>a.node</layer></node>");
            NodeLayer layer;
            layer.loadWorld(&xml);
            for (int i = layer.getNumChilds() - 1; i >= 0; i--)
                Node::deleteHierarchy(layer.getChild(i));
        }
        if (Node *node = engine.world->loadNode("b.node"))
            Node::deleteHierarchy(node);
    }
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
