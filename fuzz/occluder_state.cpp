// Fuzz target of the occluders' saved states, as a saved game brings them back: the first byte
// picks the box, mesh or terrain occluder, the rest is its record. A record that restores is
// saved and restored again, twice, and the second and third records must be the same bytes.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "world/WorldOccluderMesh.h"

#include <memory>
#include <string>

namespace {

const int OCCLUDER_STATE_TYPES[3] = {Node::WORLD_OCCLUDER, Node::WORLD_OCCLUDER_MESH,
                                     Node::WORLD_OCCLUDER_TERRAIN};

bool occluder_state_round(Node &node, const std::string &data, std::string &saved) {
    Buffer input;
    input.write(data.data(), 1, data.size());
    input.seekSet(0);
    if (!node.restoreState(input))
        return false;
    if (auto *mesh = dynamic_cast<WorldOccluderMesh *>(&node)) {
        for (int i = 0; i < mesh->getNumIndices(); i++)
            FUZZ_CHECK(mesh->getIndices()[i] < mesh->getNumVertices());
    }
    Buffer output;
    FUZZ_CHECK(node.saveState(output));
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    FuzzInput input(data, size);
    std::unique_ptr<Node> node(Node::createNode(OCCLUDER_STATE_TYPES[input.byte() % 3]));
    FUZZ_CHECK(node != nullptr);
    std::string first, second, third;
    if (!occluder_state_round(*node, input.rest(), first))
        return 0;
    FUZZ_CHECK(occluder_state_round(*node, first, second));
    FUZZ_CHECK(occluder_state_round(*node, second, third));
    FUZZ_CHECK(second == third);
    return 0;
}
