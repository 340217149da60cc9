// Fuzz target of a node's saved state, as a saved game brings it back. The node sits between a
// parent and a child, and the sample property library can be found by name. A record that
// restores is saved and restored again, twice: the second and third records must be the same
// bytes (the first pass may drop what a record carries beyond the layout, such as the high bits
// of a flag byte).

#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "world/Node.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Node parent(Node::NODE_DUMMY), node(Node::NODE_DUMMY), child(Node::NODE_DUMMY);
    parent.addChild(&node);
    node.addChild(&child);
    std::string record(reinterpret_cast<const char *>(data), size);
    if (!fuzzStateRoundTrip(node, record, [&] {
            node.getBoundBox();
            node.calcWorldBoundSphere();
        }))
        return 0;
    node.setTransform(node.getTransform());
    return 0;
}
