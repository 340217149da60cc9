// Node membership: the world sector and the world triggers a node lies in, found through the
// world's box query and kept current as the node moves, is disabled or goes away.

#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Calls = std::vector<std::string>;

class NodeMembership : public testing::Test {
protected:
    // A sector or trigger placed at x and entered in the world's index.
    template <class Type>
    std::unique_ptr<Type> make(const char *name, float x, float half) {
        auto node = std::make_unique<Type>(name, vec3(half));
        node->setTransform(translate(x, 0.0f, 0.0f));
        world.index(node.get());
        return node;
    }
    // Moves the node and lets it look its sector and triggers up again, as the index does.
    static void moveTo(Node &node, float x) {
        node.setTransform(translate(x, 0.0f, 0.0f));
        node.update_transform();
    }

    LogRecorder log;
    FakeWorld world;
};

TEST_F(NodeMembership, ANodeJoinsTheSectorThatHoldsItAndLeavesIt) {
    auto sector = make<FakeSector>("s", 0.0f, 5.0f);
    BoxNode node(vec3(1.0f));
    node.setName("n");
    moveTo(node, 0.0f);
    EXPECT_EQ(node.getWorldSector(), sector.get());
    moveTo(node, 4.5f);
    EXPECT_EQ(node.getWorldSector(), nullptr) << "a corner sticks out";
    moveTo(node, 3.0f);
    moveTo(node, 30.0f);
    EXPECT_EQ(node.getWorldSector(), nullptr) << "out of the query's reach, still tested";
    EXPECT_EQ(sector->calls, Calls({"add n", "remove n", "add n", "remove n"}));
}

TEST_F(NodeMembership, DisabledSectorsAndNonSpatialNodesHaveNoMembers) {
    auto sector = make<FakeSector>("s", 0.0f, 5.0f);
    BoxNode node(vec3(1.0f));
    node.setName("n");
    sector->setEnabled(0);
    moveTo(node, 0.0f);
    EXPECT_EQ(node.getWorldSector(), nullptr);
    sector->setEnabled(1);
    moveTo(node, 0.0f);
    EXPECT_EQ(node.getWorldSector(), sector.get());
    node.setSpatial(0);
    EXPECT_EQ(node.getWorldSector(), nullptr);
    moveTo(node, 0.0f);
    EXPECT_EQ(node.getWorldSector(), nullptr);
    EXPECT_EQ(sector->calls, Calls({"add n", "remove n"}));
}

// A node moves on to another sector that holds it unless its own sector holds that one: in
// nested sectors it ends in the outer one whatever the order the query gives them in.
TEST_F(NodeMembership, SectorsThatHoldOneAnother) {
    for (int inner_first = 0; inner_first < 2; inner_first++) {
        world.indexed.clear();
        std::unique_ptr<FakeSector> inner, outer;
        if (inner_first) {
            inner = make<FakeSector>("inner", 0.0f, 3.0f);
            outer = make<FakeSector>("outer", 0.0f, 10.0f);
        } else {
            outer = make<FakeSector>("outer", 0.0f, 10.0f);
            inner = make<FakeSector>("inner", 0.0f, 3.0f);
        }
        BoxNode node(vec3(1.0f));
        moveTo(node, 0.0f);
        EXPECT_EQ(node.getWorldSector(), outer.get()) << inner_first;
        EXPECT_EQ(inner->members.size(), 0u) << inner_first;
    }
    world.indexed.clear();
    auto left = make<FakeSector>("left", 0.0f, 5.0f);
    auto right = make<FakeSector>("right", 6.0f, 5.0f);
    BoxNode node(vec3(1.0f));
    moveTo(node, 0.0f);
    EXPECT_EQ(node.getWorldSector(), left.get());
    moveTo(node, 3.0f);
    EXPECT_EQ(node.getWorldSector(), right.get()) << "in both: the one it entered";
}

TEST_F(NodeMembership, SphereFormsTestTheCentre) {
    auto sector = make<FakeSector>("s", 0.0f, 3.0f);
    auto trigger = make<FakeTrigger>("t", 0.0f, 3.0f);
    BoxNode light(vec3(4.0f));
    light.setTransform(mat4_identity);
    light.update_transform();
    EXPECT_EQ(light.getWorldSector(), nullptr);
    EXPECT_EQ(light.getNumWorldTriggers(), 0);
    light.update_sector_sphere();
    light.update_triggers_sphere();
    EXPECT_EQ(light.getWorldSector(), sector.get());
    EXPECT_EQ(light.getWorldTrigger(0), trigger.get());
}

TEST_F(NodeMembership, TriggersHearTheNodesTheyAccept) {
    auto trigger = make<FakeTrigger>("t", 0.0f, 2.0f);
    BoxNode node(vec3(1.0f)), excluded(vec3(1.0f)), other(vec3(1.0f));
    node.setName("n");
    excluded.setName("x");
    other.setName("o");
    trigger->excluded.push_back(&excluded);
    moveTo(node, 0.0f);
    moveTo(excluded, 0.0f);
    moveTo(other, 0.0f);
    EXPECT_EQ(node.getNumWorldTriggers(), 1);
    EXPECT_EQ(node.getWorldTrigger(0), trigger.get());
    EXPECT_EQ(node.getWorldTrigger(1), nullptr);
    EXPECT_EQ(excluded.getNumWorldTriggers(), 0);
    trigger->targets.push_back(&other);
    moveTo(node, 10.0f);
    EXPECT_EQ(node.getNumWorldTriggers(), 1) << "no longer accepted: not tested";
    trigger->targets.clear();
    moveTo(node, 10.0f);
    moveTo(other, 10.0f);
    trigger->update_transform();
    EXPECT_EQ(trigger->getNumWorldTriggers(), 0) << "a trigger never holds itself";
    EXPECT_EQ(trigger->calls, Calls({"enter n", "enter o", "leave n", "leave o"}));
}

// A node that goes away is removed from its sector and triggers without a leave; a sector or
// trigger that goes away first lets its nodes go, so that none names it afterwards.
TEST_F(NodeMembership, WhoeverGoesFirstIsForgotten) {
    auto sector = make<FakeSector>("s", 0.0f, 5.0f);
    auto trigger = make<FakeTrigger>("t", 0.0f, 5.0f);
    auto node = std::make_unique<BoxNode>(vec3(1.0f));
    node->setName("n");
    moveTo(*node, 0.0f);
    node.reset();
    EXPECT_EQ(sector->calls, Calls({"add n", "remove n"}));
    EXPECT_EQ(trigger->calls, Calls({"enter n", "remove n"}));

    BoxNode survivor(vec3(1.0f));
    moveTo(survivor, 0.0f);
    world.indexed.clear();
    sector.reset();
    trigger.reset();
    EXPECT_EQ(survivor.getWorldSector(), nullptr);
    EXPECT_EQ(survivor.getNumWorldTriggers(), 0);
    moveTo(survivor, 1.0f);
    EXPECT_EQ(log.errors, "");
}

} // namespace
