// The world's queries answer from the spatial index that exists while the world runs, and its
// typed box query is the one nodes reach through NodeWorld.

#include "engine/World.h"
#include "world/NodeWorld.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

namespace {

// A node whose bounds are a box of +-1 about its origin.
class QueryNode : public Node {
public:
    explicit QueryNode(int type) : Node(type) { update_spatial(); }
    const BoundBox &getBoundBox() const override { return box; }

    BoundBox box{vec3(-1.0f), vec3(1.0f)};
};

} // namespace

TEST(WorldQueries, WorldAnswersFromTheSpatialIndex) {
    World world;
    QueryNode trigger(Node::WORLD_TRIGGER), probe(Node::LIGHT_PROB);
    WorldSpatial::get()->update();
    BoundBox box(vec3(-5.0f), vec3(5.0f));
    Vector<Node *> nodes;
    ASSERT_EQ(NodeWorld::get(), &world);
    EXPECT_EQ(NodeWorld::get()->getIntersectionNodes(box, Node::WORLD_TRIGGER, nodes), 1);
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_EQ(nodes[0], &trigger);
    EXPECT_EQ(world.getIntersectionLightProbs(BoundSphere(vec3(0.0f), 3.0f), nodes), 1);
    EXPECT_EQ(nodes[0], &probe);
    EXPECT_EQ(world.getIntersectionNodes(box, Node::NODE_SECTOR, nodes), 0);
    EXPECT_EQ(nodes.size(), 0);
    int surface = 7;
    EXPECT_EQ(world.getIntersection(vec3(-5.0f), vec3(5.0f), 0, &surface), nullptr);
    EXPECT_EQ(surface, 7);
}
