// The spatial index: categories, pending insertion, the tree changes and their edge cases, the
// tree-node pool, and the debug drawing. Trees are judged by membership and counts; their shape
// follows the order of insertion, which follows addresses.

#include "tests/world/SpatialFixture.h"

#include "corelib/ConsoleVariable.h"
#include "render/core/Visualizer.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/VisualizerScene.h"

namespace {

// A node that records, in one shared list, when the index tells it its bounds moved.
class HookNode : public SpatialNode {
public:
    HookNode(const BoundBox &bb, std::vector<const Node *> &calls)
        : SpatialNode(OBJECT_DUMMY, bb), calls(calls) {}
    void update_transform() override {
        calls.push_back(this);
        SpatialNode::update_transform();
    }
    std::vector<const Node *> &calls;
};

int treeOf(const Node *node) {
    const SpatialItem *item = node->getSpatialItem();
    return item->getTree() != nullptr ? item->getCategory() : -1;
}

TEST_F(SpatialTest, EachTypeHasItsTree) {
    struct Case {
        int type;
        int collider;
        int clutter;
        int tree;
    };
    const Case cases[] = {
        {Node::NODE_DUMMY, 0, 0, -1},     {Node::NODE_REFERENCE, 0, 0, -1},
        {Node::WORLD_SECTOR, 0, 0, 0},    {Node::WORLD_SPACER, 0, 0, 1},
        {Node::WORLD_EXPRESSION, 0, 0, 0}, {Node::LIGHT_PROB, 0, 0, 3},
        {Node::LIGHT_SPOT, 0, 0, 2},      {Node::LIGHT_PROJ, 0, 0, 2},
        {Node::LIGHT_WORLD, 0, 0, 4},     {Node::DECAL_ORTHO, 0, 0, 5},
        {Node::OBJECT_DUMMY, 0, 0, 6},    {Node::OBJECT_SKY, 1, 0, 7},
        {Node::OBJECT_MESH, 1, 1, 7},     {Node::OBJECT_MESH, 0, 1, 8},
        {Node::PLAYER_ACTOR, 1, 1, 9},    {Node::PHYSICAL_TRIGGER, 0, 0, 10},
        {Node::NAVIGATION_MESH, 0, 0, 11}, {Node::OBSTACLE_BOX, 0, 0, 12},
        {Node::SOUND_REVERB, 0, 0, 13},   {Node::NUM_NODES, 0, 0, -1},
        {-1, 0, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorldSpatial::getTree(c.type, c.collider, c.clutter), c.tree) << c.type;

    int trees[WorldSpatial::NUM_TREES];
    EXPECT_EQ(WorldSpatial::getTrees(-1, trees), 14);
    ASSERT_EQ(WorldSpatial::getTrees(Node::OBJECT_WATER, trees), 3);
    EXPECT_EQ(std::vector<int>(trees, trees + 3), (std::vector<int>{6, 7, 8}));
    for (int type : {0, 5, 62, 127, -2})
        EXPECT_EQ(WorldSpatial::getTrees(type, trees), 0) << type;
}

TEST_F(SpatialTest, NodesEnterTheirTreesAtTheNextUpdate) {
    SpatialNode *object = add(boxAt(vec3(0.0f), 1.0f), "object");
    SpatialNode *light = add(Node::LIGHT_OMNI, boxAt(vec3(5.0f), 1.0f), "light");
    SpatialNode *dummy = add(Node::NODE_DUMMY, boxAt(vec3(0.0f), 1.0f), "dummy");
    EXPECT_EQ(spatial->getNumPendingItems(), 3);
    EXPECT_EQ(treeOf(object), -1);
    spatial->update();
    EXPECT_EQ(spatial->getNumPendingItems(), 0);
    EXPECT_EQ(treeOf(object), 6);
    EXPECT_EQ(treeOf(light), 2);
    EXPECT_EQ(treeOf(dummy), -1);
    // An empty tree gets a root leaf holding the item.
    const SpatialTree *root = spatial->getRoot(2);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getLeft(), nullptr);
    EXPECT_EQ(root->getNumItems(), 1);
    // Unindexed nodes still cache their bounds.
    EXPECT_TRUE(dummy->getWorldBoundBox().compare(boxAt(vec3(0.0f), 1.0f)));
    expectConsistent();
}

TEST_F(SpatialTest, AnIndexMadeLaterTakesInTheLiveNodes) {
    spatial.reset();
    SpatialNode *early = add(boxAt(vec3(0.0f), 1.0f), "early");
    spatial = std::make_unique<WorldSpatial>();
    spatial->update();
    EXPECT_EQ(treeOf(early), 6);
    spatial.reset();
    EXPECT_EQ(early->getSpatialItem()->getTree(), nullptr);
    early->place(boxAt(vec3(3.0f), 1.0f));
    EXPECT_TRUE(early->getWorldBoundBox().compare(boxAt(vec3(3.0f), 1.0f)));
}

TEST_F(SpatialTest, NineItemsWithOneCentreStayInOneLeaf) {
    add(boxAt(vec3(0.0f), 10.0f));
    for (int i = 0; i < 9; i++)
        add(boxAt(vec3(0.0f), 1.0f));
    spatial->update();
    const SpatialTree *root = spatial->getRoot(6);
    EXPECT_EQ(root->getLeft(), nullptr);
    EXPECT_EQ(root->getNumItems(), 10);
    expectConsistent();
}

TEST_F(SpatialTest, LargeItemsStayHighAndSmallOnesSplit) {
    std::vector<SpatialNode *> small;
    for (int i = 0; i < 20; i++)
        small.push_back(add(boxAt(vec3(float(i) * 10.0f, 0.0f, 0.0f), 1.0f)));
    spatial->update();
    const SpatialTree *root = spatial->getRoot(6);
    ASSERT_NE(root->getLeft(), nullptr);
    EXPECT_EQ(root->getNumItems(), 0);
    // A ninth item outside a full leaf rebuilds it: the large item stays at the node it
    // reaches, above the leaves.
    SpatialNode *large = add(boxAt(vec3(95.0f, 0.0f, 0.0f), 150.0f), "large");
    spatial->update();
    EXPECT_EQ(large->getSpatialItem()->getTree(), spatial->getRoot(6));
    for (SpatialNode *node : small)
        EXPECT_EQ(node->getSpatialItem()->getTree()->getLeft(), nullptr);
    expectConsistent();
}

// A tree as text: each node's items in list order, then its two children.
std::string spatialShape(const SpatialTree *n) {
    if (n == nullptr)
        return "";
    std::string text = "(";
    for (const SpatialItem *item = n->getItems(); item != nullptr; item = item->getNext())
        text += item->getNode()->getName();
    if (n->getLeft() != nullptr)
        text += " " + spatialShape(n->getLeft()) + " " + spatialShape(n->getRight());
    return text + ")";
}

// Items go in from the smallest, each full leaf or item outside its node's reach rebuilding a
// subtree; the shape and each list's order decide the order of every query's answers.
TEST_F(SpatialTest, RebuildsKeepTheShapeAndOrderOfTheirItems) {
    const float xs[] = {0, 100, 10, 90, 20, 80, 30, 70, 40, 60, 5, 95, 15, 85, 25, 75, 35};
    for (int i = 0; i < 17; i++) {
        const char name[] = {char('a' + i), '\0'};
        add(boxAt(vec3(xs[i], 0.0f, 0.0f), 1.0f + 0.01f * float(i)), name);
    }
    spatial->update();
    EXPECT_EQ(spatialShape(spatial->getRoot(6)), "( ( (cakm) (qgeio)) (pnljbdfh))");
    expectConsistent();
}

TEST_F(SpatialTest, RemovingTheLastItemOfALeafCollapsesItsSibling) {
    std::vector<SpatialNode *> west, east;
    for (int i = 0; i < 8; i++) {
        west.push_back(add(boxAt(vec3(-100.0f, float(i), 0.0f), 0.5f)));
        east.push_back(add(boxAt(vec3(100.0f, float(i), 0.0f), 0.5f)));
    }
    spatial->update();
    ASSERT_NE(spatial->getRoot(6)->getLeft(), nullptr);
    for (SpatialNode *node : west)
        erase(node);
    const SpatialTree *root = spatial->getRoot(6);
    EXPECT_EQ(root->getLeft(), nullptr);
    EXPECT_EQ(root->getNumItems(), 8);
    spatial->update();
    EXPECT_TRUE(root->getBoundBox().compare(
        BoundBox(vec3(100.5f - 1.0f, -0.5f, -0.5f), vec3(100.5f, 7.5f, 0.5f))));
    expectConsistent();
    for (SpatialNode *node : east)
        erase(node);
    EXPECT_EQ(spatial->getRoot(6), nullptr);
    EXPECT_EQ(SpatialTree::getNumObjects(), 0);
}

TEST_F(SpatialTest, DisabledNodesLeaveUntilEnabledAgain) {
    Node parent(Node::NODE_DUMMY);
    SpatialNode *child = add(boxAt(vec3(0.0f), 1.0f), "child");
    parent.addChild(child);
    spatial->update();
    ASSERT_EQ(treeOf(child), 6);
    parent.setEnabled(0);
    EXPECT_EQ(treeOf(child), -1);
    spatial->update();
    EXPECT_EQ(treeOf(child), -1);
    parent.setEnabled(1);
    EXPECT_EQ(treeOf(child), -1);
    spatial->update();
    EXPECT_EQ(treeOf(child), 6);
    parent.removeChild(child);
}

TEST_F(SpatialTest, FlagsMoveObjectsBetweenTreesAtTheNextUpdate) {
    SpatialNode *object = add(boxAt(vec3(0.0f), 1.0f));
    object->setCollider(0);
    spatial->update();
    EXPECT_EQ(treeOf(object), 6);
    object->setClutter(1);
    spatial->update();
    EXPECT_EQ(treeOf(object), 8);
    object->setCollider(1);
    EXPECT_EQ(treeOf(object), -1);
    spatial->update();
    EXPECT_EQ(treeOf(object), 7);
    object->setCollider(0);
    object->setClutter(0);
    spatial->update();
    EXPECT_EQ(treeOf(object), 6);
    expectConsistent();
}

TEST_F(SpatialTest, ObjectsWithABodyAreIndexedByBothBoxes) {
    FakeBody body;
    body.box = boxAt(vec3(10.0f, 0.0f, 0.0f), 1.0f);
    FakeObject object(&body);
    spatial->update();
    EXPECT_TRUE(object.getWorldBoundBox().compare(
        BoundBox(vec3(-1e-6f, -1.0f, -1.0f), vec3(11.0f, 1.0f, 1.0f))));
    Vector<Node *> found;
    EXPECT_EQ(spatial->getNodes(boxAt(vec3(10.0f, 0.0f, 0.0f), 0.5f), found), 1);
    EXPECT_EQ(sorted(found), std::vector<Node *>{&object});
}

TEST_F(SpatialTest, SmallestPendingItemsGoInFirst) {
    std::vector<const Node *> calls;
    std::vector<std::unique_ptr<HookNode>> owned;
    for (float half : {5.0f, 1.0f, 3.0f, 2.0f, 4.0f})
        owned.push_back(std::make_unique<HookNode>(boxAt(vec3(half * 7.0f), half), calls));
    spatial->update();
    ASSERT_EQ(calls.size(), 5u);
    for (size_t i = 1; i < calls.size(); i++) {
        EXPECT_LT(calls[i - 1]->getWorldBoundSphere().getRadius(),
                  calls[i]->getWorldBoundSphere().getRadius());
    }
    // Each move is told once, at the next update, and not for a node deleted since.
    calls.clear();
    owned[0]->place(boxAt(vec3(100.0f), 5.0f));
    owned[0]->place(boxAt(vec3(-100.0f), 5.0f));
    owned[1]->place(boxAt(vec3(50.0f), 1.0f));
    owned[1].reset();
    EXPECT_TRUE(calls.empty());
    spatial->update();
    EXPECT_EQ(calls, (std::vector<const Node *>{owned[0].get(), owned[0].get()}));
}

// A node whose told move moves another node: that move is told at the next update.
class MovingOnHook : public HookNode {
public:
    MovingOnHook(const BoundBox &bb, std::vector<const Node *> &calls) : HookNode(bb, calls) {}
    void update_transform() override {
        HookNode::update_transform();
        if (other != nullptr)
            other->place(boxAt(vec3(float(calls.size()) * 10.0f), 1.0f));
    }
    SpatialNode *other = nullptr;
};

// Moves told at the next update survive a flag change that queues the node again, and leave
// with the node when it is deleted, the moves a hook made during the last update among them.
TEST_F(SpatialTest, MovesAreToldOnceAcrossRequeuesHooksAndDeletions) {
    std::vector<const Node *> calls;
    auto mover = std::make_unique<MovingOnHook>(boxAt(vec3(0.0f), 1.0f), calls);
    auto moved = std::make_unique<HookNode>(boxAt(vec3(50.0f), 1.0f), calls);
    auto requeued = std::make_unique<HookNode>(boxAt(vec3(-50.0f), 1.0f), calls);
    spatial->update();
    calls.clear();
    mover->other = moved.get();
    requeued->place(boxAt(vec3(-60.0f), 1.0f));
    requeued->setCollider(0);
    mover->place(boxAt(vec3(5.0f), 1.0f));
    moved->place(boxAt(vec3(70.0f), 1.0f));
    spatial->update();
    // The requeued node leaves its tree and enters another at once; its move is told as well.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), requeued.get()), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), mover.get()), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), moved.get()), 1);
    // The hook moved the other node during that update: told at the next one, unless it is
    // deleted first, twice moved and once more after.
    calls.clear();
    mover->other = nullptr;
    moved->place(boxAt(vec3(80.0f), 1.0f));
    moved.reset();
    mover->place(boxAt(vec3(6.0f), 1.0f));
    spatial->update();
    EXPECT_EQ(calls, (std::vector<const Node *>{mover.get()}));
    calls.clear();
    spatial->update();
    EXPECT_TRUE(calls.empty());
    for (int i = 0; i < WorldSpatial::NUM_TREES; i++)
        EXPECT_TRUE(SpatialTree::check(spatial->getRoot(i))) << "tree " << i;
}

TEST_F(SpatialTest, MovesKeepQueriesRightAfterTheFlush) {
    SpatialNode *node = add(boxAt(vec3(0.0f), 1.0f), "moving");
    for (int i = 0; i < 30; i++)
        add(boxAt(vec3(float(i % 6) * 4.0f, float(i / 6) * 4.0f, 0.0f), 1.0f));
    spatial->update();
    node->place(boxAt(vec3(500.0f), 1.0f));
    spatial->update();
    Vector<Node *> found;
    spatial->getNodes(boxAt(vec3(500.0f), 2.0f), found);
    EXPECT_EQ(names(found), std::vector<std::string>{"moving"});
    expectConsistent();
}

TEST_F(SpatialTest, PhysicsBoundsApplyAtTheNextFlushInPlace) {
    FakeBody body;
    body.box = boxAt(vec3(0.0f), 1.0f);
    FakeObject object(&body);
    spatial->update();
    SpatialTree *held = object.getSpatialItem()->getTree();
    body.box = boxAt(vec3(0.0f, 40.0f, 0.0f), 1.0f);
    object.getSpatialItem()->update_bounds();
    object.getSpatialItem()->update_bounds();
    Vector<Node *> found;
    EXPECT_EQ(spatial->getNodes(boxAt(vec3(0.0f, 40.0f, 0.0f), 0.5f), found), 0);
    spatial->flush();
    EXPECT_EQ(object.getSpatialItem()->getTree(), held);
    EXPECT_EQ(spatial->getNodes(boxAt(vec3(0.0f, 40.0f, 0.0f), 0.5f), found), 1);
    // A node deleted after it was recorded is forgotten.
    auto other = std::make_unique<FakeObject>(&body);
    spatial->update();
    other->getSpatialItem()->update_bounds();
    other.reset();
    spatial->flush();
}

TEST_F(SpatialTest, InvalidBoundsClearTheCacheButKeepTheTreeNode) {
    SpatialNode *node = add(boxAt(vec3(0.0f), 1.0f), "node");
    spatial->update();
    for (float bad : {NAN, INFINITY}) {
        node->place(BoundBox(vec3(-1.0f), vec3(1.0f, bad, 1.0f)));
        EXPECT_FALSE(node->getWorldBoundBox().isValid());
        EXPECT_NE(node->getSpatialItem()->getTree(), nullptr);
        spatial->update();
        Vector<Node *> found;
        EXPECT_EQ(spatial->getNodes(boxAt(vec3(1.0f), 0.5f), found), 0);
        node->place(boxAt(vec3(0.0f), 1.0f));
    }
    // A disabled node keeps the last valid bounds.
    node->setEnabled(0);
    node->place(BoundBox(vec3(1.0f), vec3(-1.0f)));
    EXPECT_TRUE(node->getWorldBoundBox().compare(boxAt(vec3(0.0f), 1.0f)));
}

TEST_F(SpatialTest, TreeNodesComeFromChunksOf128) {
    EXPECT_EQ(SpatialTree::getNumChunks(), 0);
    add(boxAt(vec3(0.0f), 1.0f));
    spatial->update();
    EXPECT_EQ(SpatialTree::getNumChunks(), 1);
    EXPECT_EQ(SpatialTree::getNumObjects(), 1);
    for (int i = 1; SpatialTree::getNumObjects() <= 128; i++) {
        EXPECT_EQ(SpatialTree::getNumChunks(), 1);
        add(boxAt(vec3(float(i) * 3.0f, 0.0f, 0.0f), 1.0f));
        spatial->update();
    }
    EXPECT_EQ(SpatialTree::getNumChunks(), 2);
    expectConsistent();
    nodes.clear();
    EXPECT_EQ(SpatialTree::getNumChunks(), 0);
    EXPECT_EQ(SpatialTree::getNumObjects(), 0);
}

TEST_F(SpatialTest, TheSpatialTreesAreDrawnWithinTheirDistances) {
    VisualizerScene scene;
    Visualizer &visualizer = scene.visualizer;
    for (int i = 0; i < 40; i++)
        add(boxAt(vec3(float(i) * 10.0f, 0.0f, 0.0f), 1.0f));
    add(Node::LIGHT_OMNI, boxAt(vec3(0.0f), 1.0f));
    spatial->update();
    spatial->render(vec3(0.0f), 1e9f);
    EXPECT_EQ(visualizer.getNumPrimitives(), 0);
    auto &show = consoleVariable<ConsoleVariableBool>("world_show_spatial");
    show.set(1);
    spatial->render(vec3(0.0f), 1e9f);
    int everything = visualizer.getNumPrimitives() / 12;
    EXPECT_GT(everything, 3);
    // The root is always drawn, trees in order: the light's leaf in yellow, then the objects'
    // inner root in red; each box is its 12 edges.
    visualizer.clear();
    spatial->render(vec3(-1000.0f), 1.0f);
    VisualizerScene::Drawn drawn = scene.draw();
    show.set(0);
    ASSERT_EQ(drawn.lines.size(), 2u * 24);
    std::vector<VisualizerScene::Point> leaf(drawn.lines.begin(), drawn.lines.begin() + 24);
    std::vector<VisualizerScene::Point> root(drawn.lines.begin() + 24, drawn.lines.end());
    EXPECT_EQ(VisualizerScene::colorOf(leaf[0]),
              VisualizerScene::bytes(vec4(1.0f, 1.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(VisualizerScene::near(VisualizerScene::extent(leaf), vec3(2.0f), 1e-5f));
    EXPECT_EQ(VisualizerScene::colorOf(root[0]),
              VisualizerScene::bytes(vec4(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(
        VisualizerScene::near(VisualizerScene::center(root), vec3(195.0f, 0.0f, 0.0f), 1e-4f));
}

} // namespace
