// Fuzz target of the saved states of the basic node types that carry a record of their own: the
// first byte picks the pivot, the layer, the trigger, the sector or the reference (whose record
// carries the referenced nodes themselves), the rest is its record, which must survive the
// saved-state round trip. A node that restored is moved, switched off and on (a trigger queues
// its callbacks with the world, which drops them) and cloned.

#include "fuzz/FuzzStateRoundTrip.h"
#include "fuzz/FuzzWorld.h"
#include "world/Node.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static const int basic_node_types[] = {Node::NODE_PIVOT, Node::NODE_LAYER, Node::NODE_TRIGGER,
                                           Node::NODE_SECTOR, Node::NODE_REFERENCE};
    FuzzWorld world;
    std::unique_ptr<Node> node(Node::createNode(basic_node_types[data[0] % 5]));
    FUZZ_CHECK(node != nullptr);
    std::string record(reinterpret_cast<const char *>(data + 1), size - 1);
    if (!fuzzStateRoundTrip(*node, record, [] {}))
        return 0;
    node->setTransform(node->getTransform());
    node->setEnabled(!node->isEnabled());
    std::unique_ptr<Node> clone(node->clone());
    FUZZ_CHECK(clone != nullptr);
    return 0;
}
