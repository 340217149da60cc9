// NodeReference's saved state: the referenced nodes come back from the record alone, and every
// damaged record (a count of no nodes, an unknown type, an index out of place, a transform that
// is not finite, references nested without end, a cut) fails with its message, leaves no
// referenced node and no node alive.

#include "corelib/Buffer.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "render/resources/StateStream.h"
#include "tests/support/LogRecorder.h"
#include "world/NodeDummy.h"
#include "world/NodeFileChain.h"
#include "world/NodeReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string referenceBytes(const std::function<void(Buffer &)> &write) {
    Buffer buffer;
    write(buffer);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

std::string referenceBaseRecord() {
    return referenceBytes([](Buffer &buffer) { EXPECT_EQ(NodeDummy().saveState(buffer), 1); });
}

// One stored node: its type, its record (a dummy's unless given) and its index.
struct ReferenceNode {
    int type = Node::NODE_DUMMY;
    int index = 0;
    std::string record = referenceBaseRecord();
};

// A reference's record with the stored nodes, the reference transform and the base record.
std::string referenceRecord(const std::vector<ReferenceNode> &nodes,
                            const mat4 &transform = mat4_identity) {
    return referenceBytes([&](Buffer &buffer) {
        StateWriter out(buffer);
        out.text("tree.node");
        out.byte(1);
        out.i32(int(nodes.size()));
        for (const ReferenceNode &node : nodes) {
            out.byte(node.type);
            buffer.write(node.record.data(), 1, node.record.size());
            out.i32(node.index);
        }
        out.m4(transform);
        buffer.write(referenceBaseRecord().data(), 1, referenceBaseRecord().size());
    });
}

// The bounds of a plain node, which the reference takes through its transform.
BoundBox referenceBox() {
    return NodeDummy().getBoundBox();
}

int referenceRestore(Node &node, const std::string &record) {
    Buffer buffer;
    buffer.write(record.data(), 1, record.size());
    buffer.seekSet(0);
    return node.restoreState(buffer);
}

} // namespace

// The second stored node waits for its link to the first, which a world's state restores after
// every node; restored alone, it is the test's to delete.
TEST(NodeReferenceState, StoredNodesComeBackWithoutTheFile) {
    LogRecorder log;
    NodeReference reference;
    Vector<Node *> before, after;
    Node::getInstances(before);
    ASSERT_EQ(referenceRestore(reference, referenceRecord({{}, {Node::NODE_DUMMY, 1}},
                                                          translate(0.0f, 2.0f, 0.0f))),
              1);
    Node::getInstances(after);
    std::vector<std::unique_ptr<Node>> unlinked;
    for (Node *node : after) {
        if (before.find(node) == before.end() && node != reference.getNode())
            unlinked.emplace_back(node);
    }
    EXPECT_EQ(unlinked.size(), 1u) << "both stored nodes came back";
    ASSERT_NE(reference.getNode(), nullptr);
    EXPECT_EQ(reference.getNode()->getPossessor(), &reference);
    EXPECT_FLOAT_EQ(reference.getNode()->getWorldTransform().m13, 2.0f);
    EXPECT_FLOAT_EQ(reference.getBoundBox().getMin().y, referenceBox().getMin().y + 2.0f);
    EXPECT_STREQ(reference.getNodeName(), "tree.node");
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

TEST(NodeReferenceState, DamagedRecordsFailAndLeaveNoNode) {
    // References inside references, deeper than any node file chain may go.
    std::string nested = referenceRecord({{}});
    for (int depth = 0; depth < NodeFileChain::MAX_DEPTH; depth++)
        nested = referenceRecord({{Node::NODE_REFERENCE, 0, nested}});
    std::string whole = referenceRecord({{}, {Node::NODE_DUMMY, 1}});
    const mat4 not_finite = translate(NAN, 0.0f, 0.0f);
    // The count follows the name (a length and ten bytes) and the byte that says nodes follow.
    std::string negative = referenceRecord({{}});
    negative.replace(15, 4, "\xfd\xff\xff\xff", 4);
    struct Case {
        const char *what;
        std::string record;
        std::string error;
    };
    const Case cases[] = {
        {"no nodes", referenceRecord({}), "NodeReference::restoreState(): bad number of nodes\n"},
        {"negative count", negative, "NodeReference::restoreState(): bad number of nodes\n"},
        {"unknown type", referenceRecord({{}, {62, 1, ""}}),
         "NodeReference::restoreState(): unknown node type 62\n"},
        {"index out of place", referenceRecord({{}, {Node::NODE_DUMMY, 0}}),
         "NodeReference::restoreState(): can't restore \"NodeDummy\" node\n"},
        {"transform not finite", referenceRecord({{}}, not_finite),
         "NodeReference::restoreState(): bad reference transform\n"},
        {"nested too deep", nested, "NodeReference::restoreState(): references nested too deep\n"},
        {"cut in the name", whole.substr(0, 6),
         "NodeReference::restoreState(): unexpected end of stream\n"},
        {"cut in the second node", whole.substr(0, whole.size() / 2),
         "NodeReference::restoreState(): can't restore \"NodeDummy\" node\n"},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        int live = Node::getNumNodes();
        {
            NodeReference reference;
            EXPECT_EQ(referenceRestore(reference, c.record), 0) << c.what;
            EXPECT_EQ(reference.getNode(), nullptr) << c.what;
        }
        EXPECT_EQ(Node::getNumNodes(), live) << c.what;
        EXPECT_TRUE(log.has(c.error)) << c.what << ": " << log.errors;
    }
}
