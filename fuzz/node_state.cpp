// Fuzz target of a node's saved state, as a saved game brings it back. The node sits between a
// parent and a child, and the sample property library can be found by name. A record that
// restores is saved and restored again, twice: the second and third records must be the same
// bytes (the first pass may drop what a record carries beyond the layout, such as the high bits
// of a flag byte).

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "world/Node.h"

#include <string>

namespace {

// Restores the bytes onto the node; on success gives what it saves back.
bool restoreAndSave(Node &node, const std::string &data, std::string &saved) {
    Buffer input;
    input.write(data.data(), 1, data.size());
    input.seekSet(0);
    if (!node.restoreState(input)) {
        return false;
    }
    node.getBoundBox();
    node.calcWorldBoundSphere();
    Buffer output;
    FUZZ_CHECK(node.saveState(output));
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Node parent(Node::NODE_DUMMY), node(Node::NODE_DUMMY), child(Node::NODE_DUMMY);
    parent.addChild(&node);
    node.addChild(&child);
    std::string first, second, third;
    if (!restoreAndSave(node, std::string(reinterpret_cast<const char *>(data), size), first)) {
        return 0;
    }
    FUZZ_CHECK(restoreAndSave(node, first, second));
    FUZZ_CHECK(restoreAndSave(node, second, third));
    FUZZ_CHECK(second == third);
    node.setTransform(node.getTransform());
    return 0;
}
