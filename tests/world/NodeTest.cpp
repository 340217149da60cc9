// Nodes: the cases a node's behaviour turns on (as a table), the registry of live nodes, the
// hierarchy edits with the refused cycles, texts, value and property, the frame passes, bounds
// and the links to an object's body.

#include "corelib/Buffer.h"
#include "math/MathConstants.h"
#include "script/Variable.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/SpatialItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// Drives nodes through their public calls and compares the outcome with values worked out by hand.
// Short cases sit in a table that one parameterized test runs with a log that must stay free of
// errors; longer scenarios have tests of their own. Matrices go through this helper, which demands
// equality when the tolerance is 0. Fake worlds, frames and bodies are created before the nodes
// that use them, and so outlive them.
void expectMatrix(const mat4 &actual, const mat4 &expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actual.mat[i], expected.mat[i], tolerance) << "element " << i;
}

// The eight flag bytes of the node's saved state, as one bit field.
int savedFlags(const Node &node) {
    // The record starts with the four-byte id, so reading begins at offset 4, and byte i becomes
    // bit i: flag bytes 1 1 0 1 0 1 0 0 give 1 + 2 + 8 + 32 = 0x2b.
    Buffer buffer;
    EXPECT_EQ(node.saveState(buffer), 1);
    buffer.seekSet(4);
    int flags = 0;
    for (int i = 0; i < 8; i++)
        flags |= (buffer.readUChar() & 1) << i;
    return flags;
}

// One case of a node's behaviour: a name and the checks it runs.
struct Case {
    const char *name;
    std::function<void()> run;
};

const Case CASES[] = {
    {"FreshNode",
     [] {
         Node node(Node::NODE_DUMMY);
         EXPECT_EQ(savedFlags(node), 0x2b);
         EXPECT_EQ(node.isEnabled(), 1);
         EXPECT_EQ(node.isSpatial(), 1);
         EXPECT_EQ(node.isCollider(), 1);
         EXPECT_EQ(node.isClutter(), 0);
         EXPECT_EQ(node.isHandled(), 1);
         EXPECT_EQ(node.isFolded(), 0);
         expectMatrix(node.getTransform(), mat4_identity, 0.0f);
         expectMatrix(node.getWorldTransform(), mat4_identity, 0.0f);
         expectMatrix(node.getIWorldTransform(), mat4_identity, 0.0f);
         EXPECT_STREQ(node.getName(), "");
         EXPECT_STREQ(node.getData(), "");
     }},
    {"DisabledParentDisablesDescendants",
     [] {
         Node root(Node::NODE_DUMMY), child(Node::NODE_DUMMY), leaf(Node::NODE_DUMMY);
         root.addChild(&child);
         child.addChild(&leaf);
         // Only root's own bit changes. isEnabled() also takes the ancestors into account, so
         // child and leaf read as disabled, and enabling root again brings both back without
         // touching them.
         root.setEnabled(0);
         EXPECT_EQ(child.isEnabled(), 0);
         EXPECT_EQ(leaf.isEnabled(), 0);
         EXPECT_EQ(savedFlags(leaf) & 1, 1) << "the leaf's own bit stays set";
         root.setEnabled(1);
         EXPECT_EQ(child.isEnabled(), 1);
         EXPECT_EQ(leaf.isEnabled(), 1);
     }},
    {"AddChildMovesAndKeepsLocal",
     [] {
         Node old_parent(Node::NODE_DUMMY), parent(Node::NODE_DUMMY), node(Node::NODE_DUMMY);
         old_parent.addChild(&node);
         parent.setTransform(translate(5.0f, 0.0f, 0.0f));
         node.setTransform(translate(0.0f, 1.0f, 0.0f));
         // The node still has a parent, so addChild() also has to take it out of the old one's
         // list. The world transform follows the new parent: (5, 0, 0) + (0, 1, 0) = (5, 1, 0).
         parent.addChild(&node);
         EXPECT_EQ(old_parent.getNumChilds(), 0);
         EXPECT_EQ(node.getParent(), &parent);
         expectMatrix(node.getTransform(), translate(0.0f, 1.0f, 0.0f));
         expectMatrix(node.getWorldTransform(), translate(5.0f, 1.0f, 0.0f));
     }},
    {"AddWorldChildKeepsWorld",
     [] {
         Node parent(Node::NODE_DUMMY), node(Node::NODE_DUMMY);
         parent.setTransform(translate(5.0f, 0.0f, 0.0f));
         node.setTransform(translate(0.0f, 1.0f, 0.0f));
         parent.addWorldChild(&node);
         expectMatrix(node.getWorldTransform(), translate(0.0f, 1.0f, 0.0f));
         expectMatrix(node.getTransform(), translate(-5.0f, 1.0f, 0.0f));
     }},
    {"RemovingANonChildChangesNothing",
     [] {
         Node parent(Node::NODE_DUMMY), child(Node::NODE_DUMMY), stranger(Node::NODE_DUMMY);
         parent.addChild(&child);
         stranger.setTransform(translate(1.0f, 2.0f, 3.0f));
         // A stranger or null is ignored without an error, since the test that runs these cases
         // checks the log; addChild() in contrast logs an error for null.
         parent.removeChild(&stranger);
         parent.removeWorldChild(&stranger);
         parent.removeChild(nullptr);
         EXPECT_EQ(parent.getNumChilds(), 1);
         EXPECT_EQ(stranger.getParent(), nullptr);
         expectMatrix(stranger.getWorldTransform(), translate(1.0f, 2.0f, 3.0f));
     }},
    {"ChildlessNodeHasTheTinyBox",
     [] {
         Node node(Node::NODE_DUMMY);
         // The scale would make the box ten times larger if it counted, but getBoundBox() answers
         // in the node's own space.
         node.setTransform(scale(10.0f, 10.0f, 10.0f));
         BoundBox bb = node.getBoundBox();
         EXPECT_EQ(bb.getMin(), vec3(-1e-6f));
         EXPECT_EQ(bb.getMax(), vec3(1e-6f));
     }},
    {"VisibleLastsTwoFlushes",
     [] {
         Frames frames;
         Node node(Node::NODE_DUMMY);
         node.setVisible(1);
         // The frame has to advance before each flush, or the second one would be skipped. The
         // mark survives the first flush and is gone after the second.
         frames.next();
         node.flush(0.0f);
         EXPECT_EQ(node.isVisible(), 1);
         frames.next();
         node.flush(0.0f);
         EXPECT_EQ(node.isVisible(), 0);
         node.setVisible(0);
         EXPECT_EQ(node.isVisible(), 0) << "zero marks nothing";
     }},
    {"SetIDRefusesALiveNodesId",
     [] {
         Node a(Node::NODE_DUMMY), b(Node::NODE_DUMMY);
         EXPECT_NE(a.getID(), b.getID());
         int id = b.getID();
         EXPECT_EQ(b.setID(a.getID()), 0);
         EXPECT_EQ(b.getID(), id);
         EXPECT_EQ(b.setID(id), 1) << "its own id";
     }},
    {"RootAndTranslatedParent",
     [] {
         Node root(Node::NODE_DUMMY), parent(Node::NODE_DUMMY), child(Node::NODE_DUMMY);
         root.setTransform(rotateZ(30.0f));
         expectMatrix(root.getWorldTransform(), root.getTransform(), 0.0f);
         parent.setTransform(translate(3.0f, 0.0f, 0.0f));
         parent.addChild(&child);
         child.setWorldTransform(translate(1.0f, 1.0f, 0.0f));
         expectMatrix(child.getTransform(), translate(-2.0f, 1.0f, 0.0f));
     }},
};

class NodeCases : public testing::TestWithParam<Case> {};

TEST_P(NodeCases, Hold) {
    // Recording starts before the case runs, so an error logged during it fails the test even if
    // the case's own checks pass. A case that expects an error therefore needs a test of its own.
    LogRecorder log;
    GetParam().run();
    EXPECT_EQ(log.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Node, NodeCases, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

TEST(NodeRegistry, LiveNodesAreFoundByIdAndAddress) {
    LogRecorder log;
    int before = Node::getNumNodes();
    std::vector<std::unique_ptr<Node>> nodes;
    std::set<int> ids;
    for (int i = 0; i < 1000; i++) {
        nodes.push_back(std::make_unique<Node>(Node::NODE_DUMMY));
        ids.insert(nodes.back()->getID());
        EXPECT_GE(nodes.back()->getID(), 0);
    }
    EXPECT_EQ(ids.size(), nodes.size());
    EXPECT_EQ(Node::getNumNodes(), before + 1000);
    for (const auto &node : nodes) {
        EXPECT_EQ(Node::getNode(node->getID()), node.get());
        EXPECT_EQ(Node::isNode(node.get()), 1);
    }
    Vector<Node *> live;
    // The null entry shows whether getNodes() replaces what the vector held: if it appended, the
    // size would be one too large.
    live.append(nullptr);
    Node::getNodes(live);
    EXPECT_EQ(live.size(), Node::getNumNodes());
    EXPECT_TRUE(std::is_sorted(live.begin(), live.end(), std::less<Node *>()));

    Node *gone = nodes.back().get();
    int gone_id = gone->getID();
    nodes.pop_back();
    EXPECT_EQ(Node::isNode(gone), 0);
    EXPECT_EQ(Node::isNodeID(gone_id), 0);
    // isNode() and isNodeID() answer 0 without logging, while getNode() logs a miss, so the empty
    // log has to be checked before that call.
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(Node::getNode(gone_id), nullptr);
    char expected[64];
    snprintf(expected, sizeof(expected), "Node::getNode(): can't find 0x%08x node id\n", gone_id);
    EXPECT_EQ(log.errors, expected);
    EXPECT_EQ(nodes[0]->setID(gone_id), 1) << "a freed id can be taken";
    EXPECT_EQ(Node::getNode(gone_id), nodes[0].get());
    EXPECT_EQ(nodes[0]->setID(-1), 0) << "ids are never negative";
    EXPECT_EQ(nodes[0]->getID(), gone_id);
}

TEST(NodeRegistry, FamiliesFollowTheTypeRanges) {
    struct Range {
        int (Node::*test)() const;
        // Both ends belong to the family: type 26 is a decal and 27 an object. The ranges don't
        // overlap, and types such as 0 to 5 and 55 to 59 lie in none, so each test must answer 0
        // for them.
        int first, last;
    } ranges[] = {
        {&Node::isWorld, 6, 18},   {&Node::isLight, 19, 23},  {&Node::isDecal, 24, 26},
        {&Node::isObject, 27, 46}, {&Node::isPlayer, 47, 50}, {&Node::isPhysical, 51, 54},
        {&Node::isSound, 60, 61},
    };
    for (int type = 0; type < Node::NUM_NODES; type++) {
        Node node(type);
        EXPECT_EQ(node.getType(), type);
        for (const Range &range : ranges)
            EXPECT_EQ((node.*range.test)(), type >= range.first && type <= range.last) << type;
    }
}

// Every edit that would close a cycle is refused with an error, and the hierarchy and every
// transform stay as they were.
TEST(NodeHierarchy, CyclesAreRefused) {
    Node root(Node::NODE_DUMMY), middle(Node::NODE_DUMMY), leaf(Node::NODE_DUMMY);
    root.addChild(&middle);
    middle.addChild(&leaf);
    root.setTransform(translate(1.0f, 0.0f, 0.0f));
    middle.setTransform(translate(0.0f, 2.0f, 0.0f));
    struct Edit {
        const char *text;
        std::function<void()> edit;
        const char *function;
    } edits[] = {
        {"root.addChild(root)", [&] { root.addChild(&root); }, "addChild"},
        {"leaf.addChild(root)", [&] { leaf.addChild(&root); }, "addChild"},
        {"leaf.addWorldChild(middle)", [&] { leaf.addWorldChild(&middle); }, "addWorldChild"},
        {"root.setParent(leaf)", [&] { root.setParent(&leaf); }, "setParent"},
        {"middle.setWorldParent(leaf)", [&] { middle.setWorldParent(&leaf); }, "setWorldParent"},
        {"leaf.setParent(leaf)", [&] { leaf.setParent(&leaf); }, "setParent"},
    };
    for (const Edit &edit : edits) {
        // A recorder for each edit keeps its errors apart. The hierarchy is shared, so an edit
        // that got through would also upset the checks after it.
        LogRecorder log;
        edit.edit();
        EXPECT_EQ(log.errors,
                  std::string("Node::") + edit.function + "(): a node can't be its own ancestor\n")
            << edit.text;
        EXPECT_EQ(root.getParent(), nullptr) << edit.text;
        EXPECT_EQ(middle.getParent(), &root) << edit.text;
        EXPECT_EQ(leaf.getParent(), &middle) << edit.text;
        EXPECT_EQ(root.getNumChilds() + middle.getNumChilds() + leaf.getNumChilds(), 2);
        expectMatrix(leaf.getWorldTransform(), translate(1.0f, 2.0f, 0.0f));
    }
    LogRecorder log;
    root.addChild(nullptr);
    EXPECT_EQ(log.errors, "Node::addChild(): node is NULL\n");
}

// The passes down a hierarchy recurse once per level: a chain deeper than MAX_DEPTH nodes is
// refused however it would be made, and the longest allowed one moves as a whole.
TEST(NodeHierarchy, ChainsStopAtTheMaximumDepth) {
    // Each new node goes under the one before, so the last addition makes a chain of exactly
    // MAX_DEPTH nodes and must still be accepted.
    std::vector<std::unique_ptr<Node>> chain;
    for (int i = 0; i < Node::MAX_DEPTH; i++) {
        chain.push_back(std::make_unique<Node>(Node::NODE_DUMMY));
        if (i > 0)
            chain[i - 1]->addChild(chain[i].get());
    }
    EXPECT_EQ(chain.back()->getParent(), chain[chain.size() - 2].get());
    LogRecorder log;
    Node extra(Node::NODE_DUMMY), top(Node::NODE_DUMMY);
    // All three edits would make 1025 nodes. The first two lengthen the chain at the bottom; the
    // third puts a single node above it, so the check must count the levels below the added child
    // as well as those above it.
    chain.back()->addChild(&extra);
    extra.setParent(chain.back().get());
    top.addChild(chain.front().get());
    EXPECT_EQ(extra.getParent(), nullptr);
    EXPECT_EQ(chain.front()->getParent(), nullptr);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>(
                                  {"Node::addChild(): hierarchy is deeper than 1024 nodes\n",
                                   "Node::setParent(): hierarchy is deeper than 1024 nodes\n",
                                   "Node::addChild(): hierarchy is deeper than 1024 nodes\n"}));
    chain.front()->setTransform(translate(0.0f, 0.0f, 1.0f));
    expectMatrix(chain.back()->getWorldTransform(), translate(0.0f, 0.0f, 1.0f));
}

TEST(NodeHierarchy, RemovalKeepsLocalOrWorld) {
    Node parent(Node::NODE_DUMMY), a(Node::NODE_DUMMY), b(Node::NODE_DUMMY);
    parent.setTransform(translate(10.0f, 0.0f, 0.0f));
    parent.addChild(&a);
    parent.addChild(&b);
    a.setTransform(translate(1.0f, 0.0f, 0.0f));
    b.setTransform(translate(2.0f, 0.0f, 0.0f));
    // Removing a keeps its local x of 1, so its world x drops from 11 to 1. Removing b keeps its
    // world x of 10 + 2 = 12, which becomes the local one too, as there is no parent left.
    parent.removeChild(&a);
    expectMatrix(a.getWorldTransform(), translate(1.0f, 0.0f, 0.0f));
    parent.removeWorldChild(&b);
    expectMatrix(b.getWorldTransform(), translate(12.0f, 0.0f, 0.0f));
    expectMatrix(b.getTransform(), translate(12.0f, 0.0f, 0.0f));
    EXPECT_EQ(parent.getNumChilds(), 0);
    // Back under the parent, the world x of 12 stays and the local one becomes 12 - 10 = 2.
    // Leaving through a null parent then keeps that 2, so the world x changes.
    b.setWorldParent(&parent);
    expectMatrix(b.getTransform(), translate(2.0f, 0.0f, 0.0f));
    b.setParent(nullptr);
    expectMatrix(b.getWorldTransform(), translate(2.0f, 0.0f, 0.0f));
}

TEST(NodeHierarchy, QueriesFollowChildOrder) {
    Node root(Node::NODE_DUMMY), a(Node::NODE_DUMMY), b(Node::NODE_DUMMY), c(Node::NODE_DUMMY);
    a.setName("a");
    b.setName("b");
    // Two nodes share this name: c comes before b in a walk of the whole hierarchy, yet
    // findChild() must give b's index 1, as it searches direct children only. isChild() does look
    // through deeper levels.
    c.setName("b");
    root.addChild(&a);
    root.addChild(&b);
    a.addChild(&c);
    EXPECT_EQ(root.findChild("b"), 1);
    EXPECT_EQ(root.findChild("c"), -1);
    EXPECT_EQ(root.findChild(nullptr), -1);
    EXPECT_EQ(root.getChild(2), nullptr);
    EXPECT_EQ(root.getChild(-1), nullptr);
    EXPECT_EQ(root.isChild(&c), 1);
    EXPECT_EQ(a.isChild(&b), 0);
    EXPECT_EQ(c.isChild(&root), 0);
    EXPECT_EQ(root.isChild(&root), 0);
    Vector<Node *> hierarchy;
    // The node comes first, then each child followed at once by its own descendants, so c stands
    // before b.
    root.getHierarchy(hierarchy);
    ASSERT_EQ(hierarchy.size(), 4);
    EXPECT_EQ(hierarchy[0], &root);
    EXPECT_EQ(hierarchy[1], &a);
    EXPECT_EQ(hierarchy[2], &c);
    EXPECT_EQ(hierarchy[3], &b);
    b.setParent(&a);
    EXPECT_EQ(root.getNumChilds(), 1);
    EXPECT_EQ(a.getChild(1), &b);
}

// Children outlive their parent as roots; the parent leaves its own parent first.
TEST(NodeHierarchy, DeletingAParentReleasesItsChildren) {
    Node grand(Node::NODE_DUMMY), child(Node::NODE_DUMMY);
    grand.setTransform(translate(1.0f, 0.0f, 0.0f));
    Node *parent = new Node(Node::NODE_DUMMY);
    grand.addChild(parent);
    parent->setTransform(translate(0.0f, 1.0f, 0.0f));
    parent->addChild(&child);
    child.setTransform(translate(0.0f, 0.0f, 1.0f));
    // Before the deletion the child stands at (1, 1, 1). The parent leaves grand keeping its local
    // transform, which moves it to (0, 1, 0) and the child to (0, 1, 1); the child is then
    // released keeping that world place. Releasing the child first would leave it at (1, 1, 1).
    delete parent;
    EXPECT_EQ(grand.getNumChilds(), 0);
    EXPECT_EQ(child.getParent(), nullptr);
    expectMatrix(child.getWorldTransform(), translate(0.0f, 1.0f, 1.0f));
}

TEST(NodeTexts, EmptyAndNullTextsClear) {
    Node node(Node::NODE_DUMMY);
    node.setName("crate");
    node.setData("<x>1</x>");
    EXPECT_STREQ(node.getName(), "crate");
    EXPECT_STREQ(node.getData(), "<x>1</x>");
    node.setName(nullptr);
    node.setData("");
    EXPECT_STREQ(node.getName(), "");
    EXPECT_STREQ(node.getData(), "");
}

TEST(NodeTexts, TheVariableIsACopy) {
    Node node(Node::NODE_DUMMY);
    EXPECT_EQ(node.getVariable().getType(), Variable::INT);
    EXPECT_EQ(node.getVariable().getInt(), 0);
    Variable value;
    value.setString("door");
    node.setVariable(value);
    // Changing the local variable must not reach the node, which still holds the string; the
    // second setVariable() replaces the string together with its type.
    value.setInt(3);
    EXPECT_EQ(node.getVariable().getString(), String("door"));
    node.setVariable(value);
    EXPECT_EQ(node.getVariable().getInt(), 3);
}

TEST(NodeProperty, InstancesInheritFromTheLibrary) {
    FakeWorld world;
    LogRecorder log;
    Node node(Node::NODE_DUMMY);
    EXPECT_EQ(node.getPropertyName(), nullptr);
    node.setProperty("wall");
    ASSERT_NE(node.getProperty(), nullptr);
    // The node's property is an instance whose parent is the library's property. The node reports
    // the parent's name, and the friction, which was not set on the instance, is read through the
    // parent.
    EXPECT_EQ(node.getProperty()->getParent(), world.library["wall"]);
    EXPECT_STREQ(node.getPropertyName(), "wall");
    EXPECT_EQ(node.getProperty()->getParameterFloat(FRICTION), 0.75f);
    // An unknown name is logged and also drops the property the node had. Null drops it too but
    // logs nothing, so the log at the end still holds the one message.
    node.setProperty("missing");
    EXPECT_EQ(node.getProperty(), nullptr);
    EXPECT_EQ(log.errors, "Node::setProperty(): can't find \"missing\" property\n");
    node.setProperty("wall");
    node.setProperty(nullptr);
    EXPECT_EQ(node.getProperty(), nullptr);
    EXPECT_EQ(log.errors, "Node::setProperty(): can't find \"missing\" property\n");
}

TEST(NodeProperty, ClearingALibraryPropertyClearsItsDirectInstances) {
    FakeWorld world;
    Node on_wall(Node::NODE_DUMMY), on_plain(Node::NODE_DUMMY), on_base(Node::NODE_DUMMY);
    on_wall.setProperty("wall");
    on_plain.setProperty("plain");
    on_base.setProperty("base");
    // Only the immediate parent of an instance is compared, so the longer way from on_plain's
    // instance to wall does not count.
    Node::clearProperties(world.library["wall"]);
    EXPECT_EQ(on_wall.getProperty(), nullptr);
    EXPECT_NE(on_plain.getProperty(), nullptr) << "plain's instance inherits from wall via plain";
    EXPECT_NE(on_base.getProperty(), nullptr);
    // Given a node's own instance instead of a library property, the call clears the node that
    // holds it.
    Node::clearProperties(on_base.getProperty());
    EXPECT_EQ(on_base.getProperty(), nullptr);
}

// A node is updated and flushed at most once a frame; the passes over all nodes mark them so
// that they run again in the current frame.
class CountingNode : public Node {
public:
    CountingNode() : Node(NODE_DUMMY) {}
    void update(float ifps) override {
        // Counts only when the pass is due, so a repeated call in the same frame still goes on to
        // Node but leaves the number alone. The question comes ahead of Node::update(), after
        // which the frame counts as used.
        if (need_update())
            updates++;
        Node::update(ifps);
    }
    void flush(float ifps) override {
        if (need_flush())
            flushes++;
        Node::flush(ifps);
    }
    int updates = 0;
    int flushes = 0;
};

TEST(NodeFrames, PassesRunOncePerFrame) {
    Frames frames;
    CountingNode node;
    // Whichever pass comes first uses up the frame. Here update() does, so the flush is skipped;
    // in the next frame below flush() goes first and update() stays at 2.
    node.update(0.0f);
    node.update(0.0f);
    node.flush(0.0f);
    EXPECT_EQ(node.updates, 1);
    EXPECT_EQ(node.flushes, 0) << "the stamp is shared by both passes";
    Node::updateNodes(0.0f);
    Node::flushNodes(0.0f);
    EXPECT_EQ(node.updates, 2);
    EXPECT_EQ(node.flushes, 1);
    frames.next();
    node.flush(0.0f);
    node.update(0.0f);
    EXPECT_EQ(node.flushes, 2);
    EXPECT_EQ(node.updates, 2);
}

TEST(NodeBounds, ParentsHoldTheirChildrensBoxes) {
    Node root(Node::NODE_DUMMY);
    BoxNode a(vec3(1.0f, 1.0f, 1.0f)), b(vec3(0.5f, 0.5f, 0.5f));
    root.setTransform(translate(100.0f, 0.0f, 0.0f) * rotateZ(90.0f));
    root.addChild(&a);
    root.addChild(&b);
    a.setTransform(translate(2.0f, 0.0f, 0.0f));
    b.setTransform(translate(0.0f, -3.0f, 0.0f) * scale(2.0f, 2.0f, 2.0f));
    // The box is in root's own space. There a spans 1 to 3 on x and -1 to 1 on y; b, doubled to a
    // half size of 1 around (0, -3), spans -1 to 1 and -4 to -2. Together that is x from -1 to 3
    // and y from -4 to 1.
    BoundBox bb = root.getBoundBox();
    EXPECT_NEAR(bb.getMin().x, -1.0f, 1e-5f);
    EXPECT_NEAR(bb.getMin().y, -4.0f, 1e-5f);
    EXPECT_NEAR(bb.getMax().x, 3.0f, 1e-5f);
    EXPECT_NEAR(bb.getMax().y, 1.0f, 1e-5f);
    BoundSphere bs = root.getBoundSphere();
    EXPECT_EQ(bs.compare(BoundSphere(bb)), 1);
    // The quarter turn takes (x, y) to (-y, x): y from -4 to 1 becomes x from -1 to 4, and adding
    // 100 gives 99 to 104, while x from -1 to 3 becomes y.
    BoundBox world_box = root.calcWorldBoundBox();
    EXPECT_NEAR(world_box.getMin().x, 99.0f, 1e-4f);
    EXPECT_NEAR(world_box.getMax().x, 104.0f, 1e-4f);
    EXPECT_NEAR(world_box.getMin().y, -1.0f, 1e-4f);
    EXPECT_NEAR(world_box.getMax().y, 3.0f, 1e-4f);
    // getWorldBoundBox() returns a stored box that the children's moves did not refresh, while
    // calcWorldBoundBox() works it out anew. update_spatial() brings the stored one up to date.
    EXPECT_EQ(root.getWorldBoundBox().compare(world_box), 0) << "children moved, not the root";
    root.update_spatial();
    EXPECT_EQ(root.getWorldBoundBox().compare(world_box), 1);
}

TEST(NodeBounds, AnObjectsIndexedBoxHoldsItsBody) {
    FakeBody body;
    body.box.set(vec3(5.0f, 5.0f, 5.0f), vec3(6.0f, 6.0f, 6.0f));
    FakeObject object(&body);
    object.setTransform(translate(1.0f, 1.0f, 1.0f));
    // The body's box is already in world space: its maximum stays 6 and is not moved to 7 by the
    // object's translation. The minimum comes from the object's own tiny box around (1, 1, 1).
    EXPECT_EQ(object.getWorldBoundBox().getMax(), vec3(6.0f, 6.0f, 6.0f));
    EXPECT_NEAR(object.getWorldBoundBox().getMin().x, 1.0f - 1e-6f, 1e-6f);
}

TEST(NodeBodies, DescendantsMoveWithTheNearestObjectsRigidBody) {
    FakeBody body, other;
    // The 0 makes plain_object's body one that does not count as rigid, so the two lookups from
    // the same grandchild stop at different objects.
    FakeObject object(&body), plain_object(&other, 0);
    Node child(Node::NODE_DUMMY), grandchild(Node::NODE_DUMMY), loose(Node::NODE_DUMMY);
    object.addChild(&plain_object);
    plain_object.addChild(&child);
    child.addChild(&grandchild);
    EXPECT_EQ(grandchild.getObjectBody(), &other) << "the nearest object with any body";
    EXPECT_EQ(grandchild.getObjectBodyRigid(), &body) << "the nearest rigid one";
    EXPECT_EQ(grandchild.getLinearVelocity(), body.linear);
    EXPECT_EQ(grandchild.getAngularVelocity(), body.angular);
    EXPECT_EQ(grandchild.getWorldVelocity(vec3(1.0f, 0.0f, 0.0f)), vec3(1.0f, 3.0f, 3.0f));
    EXPECT_EQ(loose.getObjectBody(), nullptr);
    EXPECT_EQ(loose.getLinearVelocity(), vec3_zero);
    EXPECT_EQ(loose.getWorldVelocity(vec3(1.0f, 0.0f, 0.0f)), vec3_zero);
    // The type number says object, but the class is plain Node. The lookup can't go by the number
    // alone, since a cast to the object class would then reach for members that do not exist.
    Node not_an_object(Node::OBJECT_MESH);
    not_an_object.addChild(&loose);
    EXPECT_EQ(loose.getObjectBody(), nullptr) << "an object type without the object base";
}

TEST(NodeBodies, BodiesHearOfEnabledChangesUpTheHierarchy) {
    FakeBody body;
    Node root(Node::NODE_DUMMY);
    FakeObject object(&body);
    root.addChild(&object);
    root.setEnabled(0);
    EXPECT_EQ(body.enabled_calls, 1);
    EXPECT_EQ(object.isEnabled(), 0);
    // The body is told even though the object stays disabled through root, so a call doesn't mean
    // that the effective state has changed.
    object.setEnabled(1);
    EXPECT_EQ(body.enabled_calls, 2);
    root.setEnabled(1);
    EXPECT_EQ(body.enabled_calls, 3);
    EXPECT_EQ(object.isEnabled(), 1);
}

// While physics writes simulated transforms back, an object with a body keeps its world
// transform when its parent moves; other children follow.
TEST(NodeBodies, PhysicsWriteBackLeavesBodiesWhereTheyAre) {
    FakeWorld world;
    FakeBody body;
    Node parent(Node::NODE_DUMMY), follower(Node::NODE_DUMMY);
    FakeObject simulated(&body), bodiless;
    parent.addChild(&simulated);
    parent.addChild(&bodiless);
    parent.addChild(&follower);
    // With this set, simulated stays at the origin while the parent moves to 4, so its local x has
    // to become 0 - 4 = -4. bodiless is an object too, but without a body it follows like a plain
    // node.
    world.flushing = 1;
    parent.setTransform(translate(4.0f, 0.0f, 0.0f));
    expectMatrix(simulated.getWorldTransform(), mat4_identity);
    expectMatrix(simulated.getTransform(), translate(-4.0f, 0.0f, 0.0f));
    expectMatrix(bodiless.getWorldTransform(), translate(4.0f, 0.0f, 0.0f));
    expectMatrix(follower.getWorldTransform(), translate(4.0f, 0.0f, 0.0f));
    world.flushing = 0;
    // With the flag cleared the local transform is kept again, so the world x becomes 5 - 4 = 1.
    parent.setTransform(translate(5.0f, 0.0f, 0.0f));
    expectMatrix(simulated.getWorldTransform(), translate(1.0f, 0.0f, 0.0f));
}

} // namespace
