// The world's visible nodes: the pass through sectors and portals, then the members of every
// visible sector and the objects of its surfaces.

#include "engine/World.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "world/NodeDummy.h"
#include "world/WorldSector.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

namespace {

TEST(WorldVisibility, VisibleSectorsBringTheirNodesAndObjectsOnce) {
    World world;
    NodeDummy member, object;
    WorldSector room(vec3(10.0f));
    WorldSpatial::get()->update();
    room.addNode(&member);
    room.addObjectSurface(&object, 0);
    room.addObjectSurface(&object, 1);
    BoundFrustum frustum(perspective(90.0f, 1.0f, 0.1f, 100.0f),
                         lookAt(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, 1.0f, 0.0f)));
    Vector<Node *> nodes;
    ASSERT_TRUE(world.getVisibleNodes(frustum, mat4_identity, nodes));
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_EQ(nodes[0], &room);
    EXPECT_EQ(nodes[1], &member);
    EXPECT_EQ(nodes[2], &object);
    room.removeNode(&member);
    room.removeObjectSurface(&object, 0);
    room.removeObjectSurface(&object, 1);
}

} // namespace
