// Hierarchy state: a node's link record and the block of all nodes as Python's struct module
// reads them, links restored after the nodes were taken apart, the record of a node that is
// gone skipped by its size, and every damaged record refused with a logged error.

#include "corelib/Buffer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Saves the child and possessor links of all live nodes into one block, then changes the nodes or
// the bytes and checks what a restore does. Nodes keeps a test's nodes alive until the test ends,
// because links are stored as ids and types that restoring has to look up among live nodes. Intact
// blocks come from saveNodesHierarchy, while damaged ones are cut from a saved block or put
// together with i32 and byte. Either kind is wrapped in Bytes for reading, and LogRecorder holds
// the messages that a refusal must produce.
std::string contents(const Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

class Bytes : public Buffer {
public:
    explicit Bytes(const std::string &data) {
        write(data.data(), 1, data.size());
        // Writing leaves the position at the end, so without this rewind the first read would find
        // no bytes.
        seekSet(0);
    }
};

// Owns the nodes of a test; a node may be deleted early with drop.
class Nodes {
public:
    ~Nodes() {
        // Nodes go in the order they were made, so a parent made before its children is deleted
        // while they are still linked to it.
        for (Node *node : nodes)
            delete node;
    }
    Node *make(const char *name) {
        nodes.push_back(new NodeDummy());
        nodes.back()->setName(name);
        return nodes.back();
    }
    void drop(Node *node) {
        // The entry is erased first so that the destructor won't delete the node a second time.
        // The node must come from make and not have been dropped yet, since erasing the end
        // iterator is undefined.
        nodes.erase(std::find(nodes.begin(), nodes.end(), node));
        delete node;
    }
    std::vector<Node *> nodes;
};

// A node as the block's reader prints it: the id, then the names its record links.
const char *const BLOCK_READER = R"py(
import struct, sys
data = sys.stdin.buffer.read()
(count,) = struct.unpack_from('<i', data, 0)
at = 4
for index in range(count):
    node_id, node_type, size = struct.unpack_from('<iBi', data, at)
    at += 9
    record = data[at:at + size]
    at += size
    (stored_index,) = struct.unpack_from('<i', data, at)
    at += 4
    assert stored_index == index
    r = 0
    (has_childs,) = struct.unpack_from('<B', record, r)
    r += 1
    links = []
    if has_childs:
        (num,) = struct.unpack_from('<i', record, r)
        r += 4
        for _ in range(num):
            child_id, child_type = struct.unpack_from('<iB', record, r)
            r += 5
            links.append('child %d/%d' % (child_id, child_type))
    (has_possessor,) = struct.unpack_from('<B', record, r)
    r += 1
    if has_possessor:
        possessor_id, possessor_type = struct.unpack_from('<iB', record, r)
        r += 5
        links.append('possessor %d/%d' % (possessor_id, possessor_type))
    assert r == size
    print(node_id, node_type, ' '.join(links))
assert at == len(data)
)py";

// Gives a node a possessor, as the owners that hold nodes from outside the hierarchy do.
class Possessed : public NodeDummy {
public:
    // Sets the inherited field directly. The link is stored in this node's own record, so it is
    // the held node's line that names the root.
    void possess(Node *node) { possessor = node; }
};

TEST(NodeHierarchyState, BlockLayoutAsPythonReadsIt) {
    Nodes nodes;
    Node *root = nodes.make("root");
    Node *a = nodes.make("a");
    Node *b = nodes.make("b");
    // Declared after nodes, so it is destroyed before the root it points to.
    auto held = std::make_unique<Possessed>();
    held->possess(root);
    root->addChild(a);
    root->addChild(b);

    Buffer block;
    ASSERT_TRUE(Node::saveNodesHierarchy(block));
    ProcessOptions options;
    options.input = contents(block);
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", BLOCK_READER}, options);
    // A failed assert in the script also gives a nonzero status, so this covers the stored
    // indices, the record sizes and any bytes left over at the end.
    ASSERT_EQ(result.status, 0) << result.output;

    // The records go in the order of the ids, whatever the nodes' addresses.
    std::string expected;
    // The block holds every live node, including any that this test didn't make, so the expected
    // text is built from the full list.
    Vector<Node *> live;
    Node::getNodes(live);
    std::sort(live.begin(), live.end(),
              [](const Node *x, const Node *y) { return x->getID() < y->getID(); });
    for (Node *node : live) {
        // The space after the type stays even when a node has no links, because Python's print
        // puts a separator before the empty string. A dummy with id 7 gives "7 0 " and a line end.
        expected += std::to_string(node->getID()) + " " + std::to_string(node->getType()) + " ";
        if (node == root)
            expected += "child " + std::to_string(a->getID()) + "/0 child " +
                        std::to_string(b->getID()) + "/0";
        if (node == held.get())
            expected += "possessor " + std::to_string(root->getID()) + "/0";
        expected += "\n";
    }
    EXPECT_EQ(result.output, expected);
}

TEST(NodeHierarchyState, LinksComeBackAfterTheNodesWereTakenApart) {
    Nodes nodes;
    Node *root = nodes.make("root");
    Node *a = nodes.make("a");
    Node *b = nodes.make("b");
    Node *c = nodes.make("c");
    root->addChild(a);
    root->addChild(b);
    b->addChild(c);
    // Disabling b also disables c while c is below it, which the check after the restore uses to
    // show that c is really back under b.
    b->setEnabled(0);
    c->setTransform(translate(1.0f, 0.0f, 0.0f));
    mat4 c_world = c->getWorldTransform();
    Buffer block;
    ASSERT_TRUE(Node::saveNodesHierarchy(block));

    root->removeChild(a);
    root->removeChild(b);
    b->removeChild(c);
    // Puts c under the wrong parent, so restoring must take it away from a and not merely add it
    // to b.
    a->addChild(c);
    block.seekSet(0);
    ASSERT_TRUE(Node::restoreNodesHierarchy(block));
    // The restore consumes exactly the block, leaving the position where any data behind it would
    // start.
    EXPECT_EQ(block.tell(), block.getSize());

    ASSERT_EQ(root->getNumChilds(), 2);
    EXPECT_EQ(root->getChild(0), a);
    EXPECT_EQ(root->getChild(1), b);
    EXPECT_EQ(a->getNumChilds(), 0) << "the child left the parent it had before";
    ASSERT_EQ(b->getNumChilds(), 1);
    EXPECT_EQ(c->getParent(), b);
    EXPECT_FALSE(c->isEnabled());
    // Compares all 16 floats of 4 bytes bit for bit, with no tolerance.
    EXPECT_EQ(memcmp(c->getWorldTransform().mat, c_world.mat, 64), 0)
        << "transforms are the nodes' own state, not touched by the links";
}

TEST(NodeHierarchyState, RecordOfANodeThatIsGoneIsSkipped) {
    Nodes nodes;
    Node *first = nodes.make("first");
    Node *gone = nodes.make("gone");
    Node *last = nodes.make("last");
    Node *x = nodes.make("x");
    Node *y = nodes.make("y");
    Node *z = nodes.make("z");
    first->addChild(x);
    gone->addChild(y);
    last->addChild(z);
    Buffer block;
    ASSERT_TRUE(Node::saveNodesHierarchy(block));

    // Deleting the parent leaves y alive without one. Only a parent's record names the link, so
    // nothing in the block can attach y again.
    nodes.drop(gone);
    first->removeChild(x);
    last->removeChild(z);
    block.seekSet(0);
    LogRecorder log;
    ASSERT_TRUE(Node::restoreNodesHierarchy(block));
    // A node that no longer exists is a normal case for the block, not an error.
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(x->getParent(), first);
    EXPECT_EQ(z->getParent(), last);
    EXPECT_EQ(y->getParent(), nullptr);
}

// One node's record, restored onto a node of the test.
int restoreRecord(Node *node, const std::string &record, LogRecorder &log) {
    // Drops earlier messages so that the log holds only what this record causes.
    log.clear();
    Bytes bytes(record);
    return node->restoreHierarchy(bytes);
}

// Copies the int as it lies in memory, which matches the stored little-endian form on a
// little-endian machine.
std::string i32(int value) {
    return std::string(reinterpret_cast<const char *>(&value), 4);
}

std::string byte(int value) {
    return std::string(1, char(value));
}

TEST(NodeHierarchyState, DamagedRecordsAreRefused) {
    Nodes nodes;
    Node *node = nodes.make("node");
    Node *child = nodes.make("child");
    Node *ancestor = nodes.make("ancestor");
    ancestor->addChild(node);
    // A live node whose type isn't a dummy's. Its id exists, but a record naming it with type 0
    // must still fail, since id and type both have to match.
    Node other(Node::WORLD_SECTOR);
    // Flipping bit 30 gives an id that no node here is expected to have: 0x00000005 would become
    // 0x40000005.
    const std::string missing_id = String::format("0x%08x", child->getID() ^ 0x40000000).get();

    struct Case {
        std::string record;
        std::string error;
    };
    // A record is a child flag, then a count and 5 bytes per child if the flag is set, then a
    // possessor flag with 5 more bytes if set. A count of 1 << 30 would need 5368709120 bytes,
    // more than an int can hold, yet must simply be refused. The fourth record names its child in
    // full but lacks the possessor flag. Naming the ancestor as a child would close a loop, as
    // node already lies below it.
    const Case cases[] = {
        {"", "Node::restoreHierarchy(): unexpected end of stream\n"},
        {byte(1) + i32(-1), "Node::restoreHierarchy(): unexpected end of stream\n"},
        {byte(1) + i32(1 << 30) + i32(child->getID()) + byte(0) + byte(0),
         "Node::restoreHierarchy(): unexpected end of stream\n"},
        {byte(1) + i32(1) + i32(child->getID()) + byte(0),
         "Node::restoreHierarchy(): unexpected end of stream\n"},
        {byte(1) + i32(1) + i32(child->getID() ^ 0x40000000) + byte(0) + byte(0),
         "Node::restoreHierarchy(): can't find " + missing_id + " node id\n"},
        {byte(1) + i32(1) + i32(other.getID()) + byte(0) + byte(0),
         "Node::restoreHierarchy(): can't find " +
             std::string(String::format("0x%08x", other.getID()).get()) + " node id\n"},
        {byte(1) + i32(1) + i32(ancestor->getID()) + byte(0) + byte(0),
         "Node::restoreHierarchy(): a node can't be its own ancestor\n"},
        {byte(0) + byte(1) + i32(child->getID()) + byte(6),
         "Node::restoreHierarchy(): can't find " +
             std::string(String::format("0x%08x", child->getID()).get()) + " node id\n"},
        {byte(0) + byte(1) + i32(child->getID()),
         "Node::restoreHierarchy(): unexpected end of stream\n"},
    };
    LogRecorder log;
    for (const Case &c : cases) {
        EXPECT_EQ(restoreRecord(node, c.record, log), 0) << c.error;
        EXPECT_EQ(log.errors, c.error);
        // A refused record must leave the node's existing place in the tree as it was.
        EXPECT_EQ(ancestor->getNumChilds(), 1);
        EXPECT_EQ(node->getParent(), ancestor);
    }
    // The complete form of the record cut short above succeeds, so the node still takes links
    // after all the refusals.
    EXPECT_EQ(restoreRecord(node, byte(1) + i32(1) + i32(child->getID()) + byte(0) + byte(0), log),
              1);
    EXPECT_EQ(child->getParent(), node);
}

// Every cut of a valid block fails with a logged error and never reads past its bytes; so do
// sizes and indices that do not match the records.
TEST(NodeHierarchyState, DamagedBlocksAreRefused) {
    Nodes nodes;
    Node *root = nodes.make("root");
    root->addChild(nodes.make("child"));
    Buffer saved;
    ASSERT_TRUE(Node::saveNodesHierarchy(saved));
    const std::string block = contents(saved);
    LogRecorder log;
    // Stops one byte short of the full size, because the whole block is valid and would be
    // restored.
    for (size_t cut = 0; cut < block.size(); cut++) {
        log.clear();
        Bytes bytes(block.substr(0, cut));
        EXPECT_EQ(Node::restoreNodesHierarchy(bytes), 0) << cut;
        // The message depends on where the cut falls, so only its presence is checked.
        EXPECT_NE(log.errors, "") << cut;
    }

    // Count, id and type of a single entry; each case adds the size, the record and the index.
    const std::string header = i32(1) + i32(root->getID()) + byte(0);
    const std::string record = byte(0) + byte(0);
    struct Case {
        std::string block;
        std::string error;
    };
    // The record starts at byte 13, so adding a size of 0x7fffffff to that position would overflow
    // an int. With one entry the only valid index is 0, not 7. Size 3 leaves a byte unread after
    // the two flags, and size 1 has no room for the count its flag announces; that last case logs
    // the inner message before the outer one.
    const Case cases[] = {
        {i32(-3), "Node::restoreNodesHierarchy(): unexpected end of stream\n"},
        {header + i32(-2) + record + i32(0),
         "Node::restoreNodesHierarchy(): unexpected end of stream\n"},
        {header + i32(0x7fffffff) + record + i32(0),
         "Node::restoreNodesHierarchy(): unexpected end of stream\n"},
        {header + i32(2) + record + i32(7), "Node::restoreNodesHierarchy(): bad node index 7\n"},
        {header + i32(3) + record + byte(0) + i32(0),
         "Node::restoreNodesHierarchy(): can't restore \"NodeDummy\" node\n"},
        {header + i32(1) + byte(1) + i32(0),
         "Node::restoreHierarchy(): unexpected end of stream\n"
         "Node::restoreNodesHierarchy(): can't restore \"NodeDummy\" node\n"},
    };
    for (const Case &c : cases) {
        log.clear();
        Bytes bytes(c.block);
        EXPECT_EQ(Node::restoreNodesHierarchy(bytes), 0) << c.error;
        EXPECT_EQ(log.errors, c.error);
    }
    // The same pieces with a matching size and index are accepted, so the refusals above come from
    // the altered values alone.
    Bytes good(header + i32(2) + record + i32(0));
    EXPECT_EQ(Node::restoreNodesHierarchy(good), 1);
}

} // namespace
