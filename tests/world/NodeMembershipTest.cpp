// Node membership: the world sector and the world triggers a node lies in, found through the
// world's box query over its spatial index and kept current as the node moves, is disabled or
// goes away.

#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/WorldSector.h"
#include "world/WorldTrigger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Calls = std::vector<std::string>;

// The world that hears the triggers' callbacks by name: "enter n" and "leave n".
class MembershipWorld : public FakeWorld {
public:
    void addScriptCallback(WorldTriggerBase *, const char *function, Node *node) override {
        calls.push_back(std::string(function) + " " + node->getName());
    }
    Calls calls;
};

class NodeMembership : public testing::Test {
protected:
    // A sector or trigger of half size half placed at x, in the world's index.
    template <class Type>
    std::unique_ptr<Type> make(const char *name, float x, float half) {
        auto node = std::make_unique<Type>(vec3(2.0f * half));
        node->setName(name);
        node->setTransform(translate(x, 0.0f, 0.0f));
        world.settle();
        return node;
    }
    std::unique_ptr<WorldTrigger> trigger(const char *name, float x, float half) {
        std::unique_ptr<WorldTrigger> t = make<WorldTrigger>(name, x, half);
        t->setEnterCallbackName("enter");
        t->setLeaveCallbackName("leave");
        return t;
    }
    // An object-sized box node, which the index takes in, far from everything.
    std::unique_ptr<BoxNode> box(const char *name) {
        auto node = std::make_unique<BoxNode>(vec3(1.0f), Node::OBJECT_DUMMY);
        node->setName(name);
        moveTo(*node, 100.0f);
        return node;
    }
    // Moves the node; the index lets it look its sector and triggers up again.
    void moveTo(Node &node, float x) {
        node.setTransform(translate(x, 0.0f, 0.0f));
        world.settle();
    }
    static Calls members(const WorldSector &sector) {
        Calls names;
        for (int i = 0; i < sector.getNumNodes(); i++)
            names.push_back(sector.getNode(i)->getName());
        return names;
    }

    LogRecorder log;
    Frames frames;
    MembershipWorld world;
};

TEST_F(NodeMembership, ANodeJoinsTheSectorThatHoldsItAndLeavesIt) {
    auto sector = make<WorldSector>("s", 0.0f, 5.0f);
    auto node = box("n");
    struct Step {
        float x;
        bool inside;
        const char *why;
    };
    const Step steps[] = {
        {0.0f, true, "inside"},
        {4.5f, false, "a corner sticks out"},
        {3.0f, true, "back inside"},
        {30.0f, false, "out of the query's reach, still tested"},
    };
    for (const Step &step : steps) {
        moveTo(*node, step.x);
        EXPECT_EQ(node->getWorldSector(), step.inside ? sector.get() : nullptr) << step.why;
        EXPECT_EQ(members(*sector), step.inside ? Calls{"n"} : Calls{}) << step.why;
    }
}

TEST_F(NodeMembership, DisabledSectorsAndNonSpatialNodesHaveNoMembers) {
    auto sector = make<WorldSector>("s", 0.0f, 5.0f);
    auto node = box("n");
    sector->setEnabled(0);
    moveTo(*node, 0.0f);
    EXPECT_EQ(node->getWorldSector(), nullptr);
    sector->setEnabled(1);
    moveTo(*node, 0.1f);
    EXPECT_EQ(node->getWorldSector(), sector.get());
    node->setSpatial(0);
    EXPECT_EQ(node->getWorldSector(), nullptr);
    EXPECT_EQ(members(*sector), Calls{});
    moveTo(*node, 0.0f);
    EXPECT_EQ(node->getWorldSector(), nullptr);
}

// A node moves on to another sector that holds it unless its own sector holds that one: in
// nested sectors it ends in the outer one whatever the order they were made in.
TEST_F(NodeMembership, SectorsThatHoldOneAnother) {
    for (int inner_first = 0; inner_first < 2; inner_first++) {
        std::unique_ptr<WorldSector> inner, outer;
        if (inner_first) {
            inner = make<WorldSector>("inner", 0.0f, 3.0f);
            outer = make<WorldSector>("outer", 0.0f, 10.0f);
        } else {
            outer = make<WorldSector>("outer", 0.0f, 10.0f);
            inner = make<WorldSector>("inner", 0.0f, 3.0f);
        }
        auto node = box("n");
        moveTo(*node, 0.0f);
        EXPECT_EQ(node->getWorldSector(), outer.get()) << inner_first;
        EXPECT_EQ(inner->getNumNodes(), 0) << inner_first;
    }
    auto left = make<WorldSector>("left", 0.0f, 5.0f);
    auto right = make<WorldSector>("right", 6.0f, 5.0f);
    auto node = box("n");
    moveTo(*node, 0.0f);
    EXPECT_EQ(node->getWorldSector(), left.get());
    moveTo(*node, 3.0f);
    // In both, neither holding the other: it lies in one of them, which the query's order
    // decides, and only that one lists it.
    WorldSector *in = node->getWorldSector() == right.get() ? right.get() : left.get();
    EXPECT_EQ(node->getWorldSector(), in);
    EXPECT_EQ(left->getNumNodes() + right->getNumNodes(), 1);
    EXPECT_EQ(members(*in), Calls{"n"});
}

TEST_F(NodeMembership, SphereFormsTestTheCentre) {
    auto sector = make<WorldSector>("s", 0.0f, 3.0f);
    auto t = trigger("t", 0.0f, 3.0f);
    BoxNode light(vec3(4.0f));
    light.setTransform(mat4_identity);
    light.update_transform();
    EXPECT_EQ(light.getWorldSector(), nullptr);
    EXPECT_EQ(light.getNumWorldTriggers(), 0);
    light.update_sector_sphere();
    light.update_triggers_sphere();
    EXPECT_EQ(light.getWorldSector(), sector.get());
    EXPECT_EQ(light.getWorldTrigger(0), t.get());
}

// A trigger hears the nodes it accepts come and go; one that no longer accepts a node lets it
// go at once and never takes it again; a trigger never holds itself.
TEST_F(NodeMembership, TriggersHearTheNodesTheyAccept) {
    auto t = trigger("t", 0.0f, 2.0f);
    auto node = box("n"), excluded = box("x"), other = box("o");
    Vector<Node *> list;
    list.append(excluded.get());
    t->setExcludeNodes(list);
    moveTo(*node, 0.0f);
    moveTo(*excluded, 0.0f);
    moveTo(*other, 0.0f);
    EXPECT_EQ(node->getNumWorldTriggers(), 1);
    EXPECT_EQ(node->getWorldTrigger(0), t.get());
    EXPECT_EQ(node->getWorldTrigger(1), nullptr);
    EXPECT_EQ(excluded->getNumWorldTriggers(), 0);
    list.clear();
    list.append(other.get());
    t->setTargetNodes(list);
    EXPECT_EQ(node->getNumWorldTriggers(), 0) << "no longer accepted";
    moveTo(*node, 0.5f);
    EXPECT_EQ(node->getNumWorldTriggers(), 0) << "not taken again";
    moveTo(*other, 10.0f);
    moveTo(*t, 0.1f);
    EXPECT_EQ(t->getNumWorldTriggers(), 0) << "a trigger never holds itself";
    EXPECT_EQ(world.calls, Calls({"enter n", "enter o", "leave n", "leave o"}));
}

// A node that goes away is removed from its sector and triggers without a leave; a sector or
// trigger that goes away first lets its nodes go, so that none names it afterwards.
TEST_F(NodeMembership, WhoeverGoesFirstIsForgotten) {
    auto sector = make<WorldSector>("s", 0.0f, 5.0f);
    auto t = trigger("t", 0.0f, 5.0f);
    auto node = box("n");
    moveTo(*node, 0.0f);
    EXPECT_EQ(members(*sector), Calls{"n"});
    node.reset();
    EXPECT_EQ(members(*sector), Calls{});
    EXPECT_EQ(t->getNumNodes(), 0);
    EXPECT_EQ(world.calls, Calls{"enter n"});

    auto survivor = box("v");
    moveTo(*survivor, 0.0f);
    sector.reset();
    t.reset();
    EXPECT_EQ(survivor->getWorldSector(), nullptr);
    EXPECT_EQ(survivor->getNumWorldTriggers(), 0);
    moveTo(*survivor, 1.0f);
    EXPECT_EQ(log.errors, "");
}

} // namespace
