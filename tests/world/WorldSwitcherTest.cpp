// Switchers: the distance rule (box and point modes, the bounds of the range), the frame test,
// no camera, the element, the saved state and clones.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"
#include "world/WorldSwitcher.h"

#include <gtest/gtest.h>

#include <memory>

// A world with a camera at a settable place, or none.
class SwitcherCameraWorld : public FakeWorld {
public:
    int getCameraPosition(vec3 &position) override {
        if (!has_camera)
            return 0;
        position = camera;
        return 1;
    }
    int has_camera = 1;
    vec3 camera = vec3(0.0f);
};

// A switcher at (10, 0, 0) of size (2, 4, 6) with two children, one of which has a child.
class SwitcherTest : public testing::Test {
protected:
    SwitcherTest() {
        switcher->setWorldTransform(translate(10.0f, 0.0f, 0.0f));
        for (NodeDummy *child : {first, second})
            switcher->addChild(child);
        first->addChild(grandchild);
    }
    ~SwitcherTest() override { Node::deleteHierarchy(switcher.release()); }
    // One flush in a new frame, then the children's states.
    std::pair<int, int> flushAt(const vec3 &camera) {
        world.camera = camera;
        frames.next();
        switcher->flush(0.0f);
        return {first->isEnabled(), second->isEnabled()};
    }

    Frames frames;
    SwitcherCameraWorld world;
    std::unique_ptr<WorldSwitcher> switcher = std::make_unique<WorldSwitcher>(vec3(2.0f, 4.0f, 6.0f));
    NodeDummy *first = new NodeDummy();
    NodeDummy *second = new NodeDummy();
    NodeDummy *grandchild = new NodeDummy();
};

// d lies in [min, max): the minimum itself switches on, the maximum off. The box form measures
// to the nearest point of the box (0 inside), the point form to the centre.
TEST_F(SwitcherTest, ChildrenFollowTheCameraDistance) {
    switcher->setMinDistance(2.0f);
    switcher->setMaxDistance(5.0f);
    struct Case {
        int point;
        vec3 camera;
        float distance;
        int enabled;
    };
    const Case cases[] = {
        {0, vec3(10.0f, 0.0f, 0.0f), 0.0f, 0},  // inside the box
        {0, vec3(13.0f, 0.0f, 0.0f), 2.0f, 1},  // the minimum
        {0, vec3(16.0f, 0.0f, 0.0f), 5.0f, 0},  // the maximum
        {0, vec3(15.0f, 2.0f, 3.0f), 4.0f, 1},  // the corner (11, 2, 3)
        {0, vec3(14.0f, 6.0f, 3.0f), 5.0f, 0},  // the same corner
        {1, vec3(10.0f, 0.0f, 0.0f), 0.0f, 0},  // the centre
        {1, vec3(10.0f, 3.0f, 4.0f), 5.0f, 0},
        {1, vec3(10.0f, 0.0f, 2.0f), 2.0f, 1},
        {1, vec3(13.0f, 0.0f, 0.0f), 3.0f, 1},
    };
    for (const Case &c : cases) {
        switcher->setPoint(c.point);
        EXPECT_EQ(switcher->getDistance(c.camera), c.distance) << c.point << " " << c.camera.x;
        EXPECT_EQ(flushAt(c.camera), std::make_pair(c.enabled, c.enabled))
            << c.point << " " << c.camera.x;
    }
    // Grandchildren are their parents' business: their own flag stays as it was.
    grandchild->setEnabled(0);
    flushAt(vec3(13.0f, 0.0f, 0.0f));
    EXPECT_EQ(grandchild->isEnabled(), 0);
}

// The defaults always switch on once flushed; a second flush in the same frame does nothing,
// and without a camera the children keep their state.
TEST_F(SwitcherTest, FramesAndMissingCamerasLeaveTheChildrenAlone) {
    first->setEnabled(0);
    second->setEnabled(0);
    EXPECT_EQ(flushAt(vec3(1e6f, 0.0f, 0.0f)), std::make_pair(1, 1));
    switcher->setMaxDistance(1.0f);
    switcher->flush(0.0f);
    EXPECT_EQ(first->isEnabled(), 1);
    world.has_camera = 0;
    EXPECT_EQ(flushAt(vec3(1e6f, 0.0f, 0.0f)), std::make_pair(1, 1));
    world.has_camera = 1;
    EXPECT_EQ(flushAt(vec3(1e6f, 0.0f, 0.0f)), std::make_pair(0, 0));
}

// The distances are written only when not the defaults; what is written reads back and the
// state carries the same; cut states and distances that are not finite fail.
TEST_F(SwitcherTest, ElementAndStateCarryTheSettings) {
    WorldSwitcher plain;
    Xml plain_xml("node");
    ASSERT_EQ(plain.saveWorld(&plain_xml), 1);
    for (const char *child : {"point", "size", "min_distance", "max_distance"})
        EXPECT_FALSE(plain_xml.isChild(child)) << child;
    EXPECT_EQ(plain.getMinDistance(), -1e9f);
    EXPECT_EQ(plain.getMaxDistance(), 1e9f);

    switcher->setPoint(1);
    switcher->setMinDistance(-3.0f);
    switcher->setMaxDistance(70.5f);
    Xml xml("node");
    ASSERT_EQ(switcher->saveWorld(&xml), 1);
    WorldSwitcher from_xml;
    ASSERT_EQ(from_xml.loadWorld(&xml), 1);
    Buffer state;
    ASSERT_EQ(switcher->saveState(state), 1);
    // The clone comes with clones of the children, which go with it.
    std::unique_ptr<Node, void (*)(Node *)> copy(switcher->clone(), &Node::deleteHierarchy);
    EXPECT_EQ(copy->getNumChilds(), 2);
    WorldSwitcher &from_state = *switcher;
    from_state.setPoint(0);
    from_state.setSize(vec3(1.0f));
    from_state.setMinDistance(0.0f);
    from_state.setMaxDistance(0.0f);
    state.seekSet(0);
    ASSERT_EQ(from_state.restoreState(state), 1);
    const Node *restored[] = {&from_xml, &from_state, copy.get()};
    for (const Node *node : restored) {
        const WorldSwitcher *s = dynamic_cast<const WorldSwitcher *>(node);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->isPoint(), 1);
        EXPECT_EQ(s->getSize().z, 6.0f);
        EXPECT_EQ(s->getMinDistance(), -3.0f);
        EXPECT_EQ(s->getMaxDistance(), 70.5f);
    }
    for (int cut = 0; cut < 1 + 12 + 8; cut++) {
        Buffer prefix;
        copyStatePrefix(state, cut, prefix);
        LogRecorder log;
        WorldSwitcher partial;
        EXPECT_EQ(partial.restoreState(prefix), 0) << cut;
        EXPECT_EQ(log.errors, "WorldSwitcher::restoreState(): unexpected end of stream\n") << cut;
    }
    Xml bad("node");
    bad.addChild("max_distance")->setData("1e39");
    LogRecorder log;
    EXPECT_EQ(from_xml.loadWorld(&bad), 0);
    EXPECT_EQ(log.errors, "WorldSwitcher::loadWorld(): bad max_distance\n");
}
