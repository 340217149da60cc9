// Fuzz target of the hierarchy block of a saved state: the bytes relink a few live nodes with
// the ids 1 to 5 (four NodeDummy and one WorldSector, id 5), the first byte choosing between
// the whole block and one node's record. Whatever the bytes, afterwards every child names its
// parent, every parent lists its children once, and no chain of parents comes back to itself.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "world/NodeDummy.h"

#include <memory>
#include <vector>

namespace {

void checkHierarchy(const std::vector<std::unique_ptr<Node>> &nodes) {
    for (const std::unique_ptr<Node> &node : nodes) {
        int depth = 0;
        for (Node *p = node->getParent(); p != nullptr; p = p->getParent())
            FUZZ_CHECK(++depth <= int(nodes.size()));
        for (int i = 0; i < node->getNumChilds(); i++) {
            Node *child = node->getChild(i);
            FUZZ_CHECK(child->getParent() == node.get());
            for (int j = i + 1; j < node->getNumChilds(); j++)
                FUZZ_CHECK(node->getChild(j) != child);
        }
        if (Node *parent = node->getParent()) {
            int listed = 0;
            for (int i = 0; i < parent->getNumChilds(); i++)
                listed += parent->getChild(i) == node.get();
            FUZZ_CHECK(listed == 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int whole_block = input.byte() & 1;
    std::vector<std::unique_ptr<Node>> nodes;
    for (int id = 1; id <= 4; id++)
        nodes.push_back(std::make_unique<NodeDummy>());
    nodes.push_back(std::make_unique<Node>(Node::WORLD_SECTOR));
    for (size_t i = 0; i < nodes.size(); i++)
        FUZZ_CHECK(nodes[i]->setID(int(i) + 1));
    Buffer bytes;
    bytes.write(input.remaining(), 1, input.left());
    bytes.seekSet(0);
    if (whole_block)
        Node::restoreNodesHierarchy(bytes);
    else
        nodes[0]->restoreHierarchy(bytes);
    checkHierarchy(nodes);
    return 0;
}
