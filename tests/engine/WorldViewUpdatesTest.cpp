// The views' queue of clusters and clutters: one record per node and view (cameras and frusta
// equal within 1e-6 are one view), enabled nodes run with the view's frustum or camera,
// disabled ones wait, destroyed ones are never reached, and the queues empty after each run.

#include "engine/WorldViewUpdates.h"

#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/WorldClutter.h"
#include "platform/EngineGlobals.h"
#include "world/NodeWorld.h"
#include "world/WorldCluster.h"
#include "world/WorldSpacer.h"

#include <gtest/gtest.h>

namespace {

// Every node file is a spacer of size 0.2.
class ViewNodeWorld : public NodeWorld {
public:
    ViewNodeWorld() { NodeWorld::set(this); }
    ~ViewNodeWorld() override { NodeWorld::set(nullptr); }

    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }
    Node *loadNode(const char *) override { return new WorldSpacer(vec3(0.2f)); }
};

// A camera 10 above the point looking down on it.
mat4 viewAbove(const vec3 &point) {
    return lookAt(point + vec3(0.0f, 0.0f, 10.0f), point, vec3(0.0f, 1.0f, 0.0f));
}

class WorldViewUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render = nullptr;
        engine_globals.frame = 1;
        clutter.addReference("pebble.node");
        clutter.setSizeX(4.0f);
        clutter.setSizeY(4.0f);
        Xml xml;
        ASSERT_TRUE(xml.parse("<node><reference name=\"pebble.node\"><position>1 0 0 0 0 1 0 0 "
                              "0 0 1 0 3.5 0.5 0 1</position></reference></node>"));
        ASSERT_EQ(cluster.loadWorld(&xml), 1);
    }
    void TearDown() override { engine_globals = saved; }

    EngineGlobals saved;
    ViewNodeWorld world;
    WorldClutter clutter;
    WorldCluster cluster;
    BoundFrustum frustum = BoundFrustum(perspective(90.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    WorldViewUpdates updates;
};

} // namespace

TEST_F(WorldViewUpdatesTest, ViewsRunTheirClustersAndClutters) {
    Vector<Node *> nodes;
    nodes.append(&cluster);
    nodes.append(&clutter);
    updates.addView(nodes, frustum, viewAbove(vec3(3.5f, 0.5f, 0.0f)));
    EXPECT_EQ(updates.getNumClusters(), 1);
    EXPECT_EQ(updates.getNumClutters(), 1);
    updates.run(1e9f);
    EXPECT_EQ(updates.getNumClusters(), 0);
    EXPECT_EQ(updates.getNumClutters(), 0);
    ASSERT_NE(cluster.getNodeClone(0), nullptr);
    EXPECT_TRUE(cluster.getNodeClone(0)->isEnabled());
    // The clutter's first cell is the one under the view's camera.
    ASSERT_EQ(clutter.getNumCells(), 1);
    EXPECT_EQ(clutter.getCellKeys()[0], 3);
}

TEST_F(WorldViewUpdatesTest, EqualViewsAreQueuedOnce) {
    struct Case {
        const char *name;
        vec3 second;
        int clutters;
    };
    const Case cases[] = {
        {"same view", vec3(3.5f, 0.5f, 0.0f), 1},
        {"within 1e-6", vec3(3.5f + 4e-7f, 0.5f, 0.0f), 1},
        {"another view", vec3(0.5f, 3.5f, 0.0f), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        updates.addCluster(&cluster, frustum, viewAbove(vec3(3.5f, 0.5f, 0.0f)));
        updates.addCluster(&cluster, frustum, viewAbove(c.second));
        updates.addClutter(&clutter, vec3(3.5f, 0.5f, 10.0f));
        updates.addClutter(&clutter, c.second + vec3(0.0f, 0.0f, 10.0f));
        EXPECT_EQ(updates.getNumClusters(), c.clutters);
        EXPECT_EQ(updates.getNumClutters(), c.clutters);
        updates.clear();
    }
}

TEST_F(WorldViewUpdatesTest, DisabledNodesWaitAndDestroyedOnesAreNeverReached) {
    clutter.setEnabled(0);
    updates.addClutter(&clutter, vec3(0.5f, 0.5f, 0.0f));
    updates.run(1e9f);
    EXPECT_EQ(clutter.getNumCells(), 0);

    auto *gone = new WorldClutter();
    gone->addReference("pebble.node");
    updates.addClutter(gone, vec3(0.5f, 0.5f, 0.0f));
    updates.addCluster(&cluster, frustum, viewAbove(vec3(3.5f, 0.5f, 0.0f)));
    updates.removeNode(gone);
    delete gone;
    updates.run(1e9f);
    EXPECT_NE(cluster.getNodeClone(0), nullptr);
}
