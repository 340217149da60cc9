// Node factory: the 62 type names, the creators the library registered (and the type ids whose
// classes have not registered yet), nodes made by id and by name with their failures, and what
// cloning copies.

#include "corelib/Buffer.h"
#include "corelib/Factory.h"
#include "script/Variable.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"
#include "world/Property.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The names as world files and saved states know them, by type id.
const char *const NAMES[] = {
    "NodeDummy",         "NodePivot",          "NodeLayer",         "NodeSector",
    "NodeTrigger",       "NodeReference",      "WorldSector",       "WorldPortal",
    "WorldSpacer",       "WorldTrigger",       "WorldCluster",      "WorldClutter",
    "WorldSwitcher",     "WorldOccluder",      "WorldOccluderMesh", "WorldOccluderTerrain",
    "WorldTransform",    "WorldTransformBone", "WorldExpression",   "LightProb",
    "LightSpot",         "LightOmni",          "LightProj",         "LightWorld",
    "DecalOmni",         "DecalProj",          "DecalOrtho",        "ObjectDummy",
    "ObjectMesh",        "ObjectMeshCluster",  "ObjectMeshClutter", "ObjectMeshSkinned",
    "ObjectMeshDynamic", "ObjectTerrain",      "ObjectGrass",       "ObjectParticles",
    "ObjectBillboard",   "ObjectBillboards",   "ObjectVolumeBox",   "ObjectVolumeSphere",
    "ObjectVolumeOmni",  "ObjectVolumeProj",   "ObjectGui",         "ObjectGuiMesh",
    "ObjectWater",       "ObjectWaterMesh",    "ObjectSky",         "PlayerDummy",
    "PlayerSpectator",   "PlayerPersecutor",   "PlayerActor",       "PhysicalWind",
    "PhysicalForce",     "PhysicalWater",      "PhysicalTrigger",   "NavigationSector",
    "NavigationMesh",    "ObstacleBox",        "ObstacleSphere",    "ObstacleCapsule",
    "SoundSource",       "SoundReverb",
};
// The loops below index the table by type id, so a type added without its name must stop the build
// instead of letting them read past the end.
static_assert(sizeof(NAMES) / sizeof(NAMES[0]) == Node::NUM_NODES);

TEST(NodeFactory, TypeNamesByTypeId) {
    ASSERT_EQ(Node::NUM_NODES, 62);
    for (int type = 0; type < Node::NUM_NODES; type++)
        EXPECT_STREQ(Node::getTypeName(type), NAMES[type]) << type;
    // The ids just outside the range, -1 and 62, give null. The last valid one is 61, SoundReverb.
    EXPECT_EQ(Node::getTypeName(-1), nullptr);
    EXPECT_EQ(Node::getTypeName(62), nullptr);
    // The name follows the type id stored in the node and not its C++ class: a plain Node given
    // this id reports the name of that type.
    Node node(Node::SOUND_REVERB);
    EXPECT_STREQ(node.getTypeName(), "SoundReverb");
}

// Each class registers its creator as it lands: the list below shrinks with every node family
// that is built, until every one of the 62 types can be made.
TEST(NodeFactory, EveryRegisteredCreatorBuildsItsType) {
    // Ids without a creator are gathered here in ascending order, to be compared as a whole at the
    // end.
    std::vector<int> missing;
    for (int type = 0; type < Node::NUM_NODES; type++) {
        FactoryCreatorBase<Node> *creator = Factory<Node>::getCreator(type);
        if (creator == nullptr) {
            missing.push_back(type);
            continue;
        }
        EXPECT_EQ(creator->getType(), type);
        // The caller owns what createNode returns, so both the node made by id and the one made by
        // name are held by a unique_ptr.
        std::unique_ptr<Node> node(Node::createNode(type));
        ASSERT_NE(node, nullptr) << type;
        EXPECT_EQ(node->getType(), type);
        EXPECT_STREQ(node->getTypeName(), NAMES[type]);
        std::unique_ptr<Node> named(Node::createNode(NAMES[type]));
        ASSERT_NE(named, nullptr) << NAMES[type];
        EXPECT_EQ(named->getType(), type);
    }
    // The node types whose classes exist, as ranges of type ids; every other type above the
    // dummy has no creator yet.
    const std::pair<int, int> built[] = {
        {Node::NODE_PIVOT, Node::NODE_REFERENCE},
        {Node::WORLD_SECTOR, Node::WORLD_PORTAL},
        {Node::WORLD_SPACER, Node::WORLD_CLUSTER},
        {Node::WORLD_SWITCHER, Node::WORLD_SWITCHER},
        {Node::WORLD_OCCLUDER, Node::WORLD_EXPRESSION},
        {Node::LIGHT_PROB, Node::LIGHT_WORLD},
    };
    // The expected gaps are worked out from the ranges, whose ends both count as built. For
    // example WORLD_CLUTTER, id 11, lies between the range ending at WORLD_CLUSTER, 10, and the
    // one starting at WORLD_SWITCHER, 12, so it is expected to be missing.
    std::vector<int> not_built_yet;
    // The dummy is left out of the expected gaps, so if its creator were not registered, id 0
    // would stand in missing alone and the comparison would fail.
    for (int type = Node::NODE_PIVOT; type < Node::NUM_NODES; type++) {
        bool is_built = false;
        for (auto [first, last] : built)
            is_built = is_built || (type >= first && type <= last);
        if (!is_built)
            not_built_yet.push_back(type);
    }
    // This fails in both directions: when a listed class loses its creator, and when a new class
    // registers before its range is added above.
    EXPECT_EQ(missing, not_built_yet);
}

TEST(NodeFactory, UnknownTypesAreLoggedAndGiveNull) {
    // A null name selects the lookup by id. When a name is given, the type field is not used.
    struct Case {
        int type;
        const char *name;
        const char *error;
    };
    // The ids are the two just outside the range. The names differ from a real one in letter case
    // or by a trailing space, or are empty, so the lookup has to compare names exactly.
    const Case cases[] = {
        {62, nullptr, "Node::createNode(): unknown node type 62\n"},
        {-1, nullptr, "Node::createNode(): unknown node type -1\n"},
        {0, "nodedummy", "Node::createNode(): unknown node type name \"nodedummy\"\n"},
        {0, "NodeDummy ", "Node::createNode(): unknown node type name \"NodeDummy \"\n"},
        {0, "", "Node::createNode(): unknown node type name \"\"\n"},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps the messages of earlier cases out of the comparison.
        LogRecorder log;
        Node *node = c.name != nullptr ? Node::createNode(c.name) : Node::createNode(c.type);
        EXPECT_EQ(node, nullptr) << c.error;
        EXPECT_EQ(log.errors, c.error);
    }
    std::unique_ptr<Node> exact(Node::createNode("NodeDummy"));
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->getType(), Node::NODE_DUMMY);
    // The type id alone would also fit a plain Node built with it, so the cast checks that the
    // creator made the real class.
    EXPECT_NE(dynamic_cast<NodeDummy *>(exact.get()), nullptr);
}

// Deletes what a test made, the clones included.
struct Owned {
    // Deleting a node does not delete its children, so every node must be in the list, and exactly
    // once. The list is walked from the front, which means a parent may go before its children.
    ~Owned() {
        for (Node *node : nodes)
            delete node;
    }
    std::vector<Node *> nodes;
};

TEST(NodeFactory, CloneCopiesTheSubtreeUnderTheSameParent) {
    // The world is declared before the owner, so it is destroyed after it: the nodes are deleted
    // while the property library and the spatial index they used still exist.
    FakeWorld world;
    Owned owned;
    NodeDummy *parent = new NodeDummy(), *source = new NodeDummy();
    NodeDummy *first = new NodeDummy(), *second = new NodeDummy();
    // The nodes are handed over before the first assertion, since a failed ASSERT returns from the
    // test at once and would otherwise leak them.
    owned.nodes = {parent, source, first, second};
    parent->addChild(source);
    source->addChild(first);
    source->addChild(second);
    // The settings from here on differ from those of a new node, so a value that clone failed to
    // copy would show up as the default.
    source->setName("source");
    source->setData("<x>1</x>");
    source->setEnabled(0);
    source->setImmovable(1);
    source->setFolded(1);
    Variable value;
    value.setInt(7);
    source->setVariable(value);
    source->setProperty("wall");
    // This gives the source a value of its own on top of the wall property, so the clone has to
    // copy the value as well as the name.
    source->getProperty()->setParameterFloat(FRICTION, 0.25f);
    source->setTransform(translate(1.0f, 2.0f, 3.0f));
    first->setName("first");
    second->setName("second");
    second->setTransform(translate(0.0f, 5.0f, 0.0f));

    Node *clone = source->clone();
    ASSERT_NE(clone, nullptr);
    Vector<Node *> copies;
    // The hierarchy includes the clone itself, which with its two children makes the 3 nodes
    // expected below. They join the owner's list before any check can end the test.
    clone->getHierarchy(copies);
    owned.nodes.insert(owned.nodes.end(), copies.begin(), copies.end());

    ASSERT_EQ(copies.size(), 3);
    for (Node *copy : copies) {
        // Three copies against three originals make nine comparisons, so no copy may share an id
        // with any source node.
        for (Node *original :
             {static_cast<Node *>(source), static_cast<Node *>(first), static_cast<Node *>(second)})
            EXPECT_NE(copy->getID(), original->getID());
        EXPECT_EQ(copy->getType(), Node::NODE_DUMMY);
    }
    EXPECT_EQ(clone->getParent(), parent);
    // The clone becomes a sibling of the source, so the parent now has 2 children.
    EXPECT_EQ(parent->getNumChilds(), 2);
    EXPECT_STREQ(clone->getName(), "source");
    EXPECT_STREQ(clone->getData(), "<x>1</x>");
    EXPECT_FALSE(clone->isEnabled());
    EXPECT_TRUE(clone->isImmovable());
    EXPECT_TRUE(clone->isFolded());
    EXPECT_EQ(clone->getVariable().getInt(), 0) << "the script value stays the source's";
    // The 64 bytes are the 16 floats of the matrix. Comparing bytes demands an exact copy, not a
    // close one.
    EXPECT_EQ(memcmp(clone->getTransform().mat, source->getTransform().mat, 64), 0);
    EXPECT_EQ(memcmp(clone->getWorldTransform().mat, source->getWorldTransform().mat, 64), 0);
    EXPECT_STREQ(clone->getChild(0)->getName(), "first");
    EXPECT_STREQ(clone->getChild(1)->getName(), "second");
    // The child's offset (0, 5, 0) under a clone at (1, 2, 3) puts it at (1, 7, 3) in the world,
    // just like the original.
    EXPECT_EQ(
        memcmp(clone->getChild(1)->getWorldTransform().mat, second->getWorldTransform().mat, 64),
        0);
    ASSERT_NE(clone->getProperty(), nullptr);
    // The two nodes hold separate property objects under the same parent property, so the clone's
    // own friction is a copy and not a shared value.
    EXPECT_NE(clone->getProperty(), source->getProperty());
    EXPECT_STREQ(clone->getPropertyName(), "wall");
    EXPECT_EQ(clone->getProperty()->getParent(), source->getProperty()->getParent());
    EXPECT_FLOAT_EQ(clone->getProperty()->getParameterFloat(FRICTION), 0.25f);
}

TEST(NodeFactory, NodeLinksNameLiveNodesOnly) {
    Buffer buffer;
    auto node = std::make_unique<NodeDummy>();
    Node *dead = new NodeDummy();
    // The id is kept because the expected message needs it after the node is deleted.
    int dead_id = dead->getID();
    // The links are read back in the order they are written: a live node, null, and a node that is
    // deleted before the reading.
    ASSERT_TRUE(Node::saveNodeLink(buffer, node.get()));
    ASSERT_TRUE(Node::saveNodeLink(buffer, nullptr));
    ASSERT_TRUE(Node::saveNodeLink(buffer, dead));
    delete dead;
    buffer.seekSet(0);
    EXPECT_EQ(Node::restoreNodeLink(buffer), node.get());
    EXPECT_EQ(Node::restoreNodeLink(buffer), nullptr);
    // The recorder starts after the first two reads, so it holds only what the dead link logs.
    LogRecorder log;
    // The node was alive when saved and is gone now.
    EXPECT_EQ(Node::restoreNodeLink(buffer), nullptr);
    EXPECT_EQ(log.errors, "Node::getNode(): can't find " +
                              std::string(String::format("0x%08x", dead_id).get()) + " node id\n");
    log.clear();
    // All three links have been read, so this fourth read meets the end of the buffer. It returns
    // null like a saved null link does, and only the log tells the two apart.
    EXPECT_EQ(Node::restoreNodeLink(buffer), nullptr);
    EXPECT_EQ(log.errors, "Node::restoreNodeLink(): unexpected end of stream\n");
}

} // namespace
