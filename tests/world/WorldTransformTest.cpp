// Spline and bone transforms: playing along a spline (ends, loops, speeds, the frame and time
// setters, orientation off, a spline without duration), positions and rotations against glm,
// the element, the saved state and clones.

#include "world/WorldTransform.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"
#include "world/WorldTransformBone.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>

namespace {

// Three frames at 0, 1 and 2 s: moving, turning about different axes and growing.
void transformAddFrames(WorldTransform &node) {
    const float times[3] = {0.0f, 1.0f, 2.0f};
    const vec3 positions[3] = {vec3(0.0f), vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 0.0f, -1.0f)};
    const quat rotations[3] = {quat(vec3(0.0f, 0.0f, 1.0f), 0.0f),
                               quat(vec3(0.0f, 0.0f, 1.0f), 120.0f),
                               quat(normalize(vec3(1.0f, 1.0f, 0.0f)), 70.0f)};
    for (int i = 0; i < 3; i++) {
        int num = node.addFrame();
        node.setFrameTime(num, times[i]);
        node.setFramePosition(num, positions[i]);
        node.setFrameRotation(num, rotations[i]);
    }
}

vec3 transformTranslation(const mat4 &m) {
    return vec3(m.mat[12], m.mat[13], m.mat[14]);
}

glm::quat transformGlm(const quat &q) {
    return glm::quat(q.w, q.x, q.y, q.z);
}

std::string transformSaveXml(const Node &node) {
    Xml xml("node");
    EXPECT_TRUE(node.saveWorld(&xml));
    return xml.getSubTree().get();
}

std::unique_ptr<Node> transformLoadXml(int type, const std::string &text) {
    Xml xml;
    EXPECT_TRUE(xml.parse(text.c_str())) << text;
    std::unique_ptr<Node> node(Node::createNode(type));
    if (!node->loadWorld(&xml))
        node.reset();
    return node;
}

} // namespace

class WorldTransformTest : public testing::Test {
protected:
    WorldTransformTest() { transformAddFrames(*node); }
    ~WorldTransformTest() override { Node::deleteHierarchy(node.release()); }
    // One flush of the frame time in a new engine frame.
    void pass(float ifps) {
        frames.next();
        node->flush(ifps);
    }

    Frames frames;
    FakeWorld world;
    std::unique_ptr<WorldTransform> node = std::make_unique<WorldTransform>();
};

// Each case plays from a time with a speed for a number of equal frames and reads the time,
// the playing flag and where the node stands.
TEST_F(WorldTransformTest, PlaysToTheEndsAndWrapsWithLoop) {
    struct Case {
        const char *what;
        int loop;
        float speed, start, ifps;
        int passes;
        float time;
        int playing;
    };
    const Case cases[] = {
        {"stops at the end after 2.5 s", 0, 1.0f, 0.0f, 0.5f, 5, 2.0f, 0},
        {"stops at the start backwards", 0, -1.0f, 1.0f, 0.75f, 2, 0.0f, 0},
        {"loops backwards past 0", 1, -1.0f, 0.5f, 1.0f, 1, 1.5f, 1},
        {"loops forwards past the end", 1, 1.0f, 1.5f, 1.0f, 1, 0.5f, 1},
        {"loops many durations back", 1, -1.0f, 0.5f, 5.0f, 1, 1.5f, 1},
        {"speed 0 stands still", 0, 0.0f, 0.5f, 1.0f, 3, 0.5f, 1},
        {"half speed", 0, 0.5f, 0.0f, 1.0f, 3, 1.5f, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        node->stop();
        node->setLoop(c.loop);
        node->setSpeed(c.speed);
        node->setTime(c.start);
        node->play();
        for (int i = 0; i < c.passes; i++)
            pass(c.ifps);
        EXPECT_FLOAT_EQ(node->getTime(), c.time);
        EXPECT_EQ(node->isPlaying(), c.playing);
        EXPECT_EQ(node->isStopped(), !c.playing);
        vec3 expected = node->getPosition(c.time);
        vec3 at = transformTranslation(node->getTransform());
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(at[k], expected[k], 1e-5f);
    }
}

TEST_F(WorldTransformTest, PlayRestartsFromTheEndItStandsAt) {
    struct Case {
        float time, speed, restart;
    };
    const Case cases[] = {
        {2.0f, 1.0f, 0.0f},  // at the end, forwards: from the start
        {0.0f, -1.0f, 2.0f}, // at the start, backwards: from the end
        {1.0f, 1.0f, 1.0f},  // in between: where it is
        {2.0f, -1.0f, 2.0f}, // at the end, backwards: already there
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        node->stop();
        node->setTime(c.time);
        node->setSpeed(c.speed);
        node->play();
        EXPECT_EQ(node->getTime(), c.restart) << c.time << " " << c.speed;
        EXPECT_TRUE(node->isPlaying());
    }
}

// setTime only moves a playing node, and that at its next pass; setFrame moves it at once.
TEST_F(WorldTransformTest, SetTimeWaitsForThePassSetFrameMovesAtOnce) {
    node->setTime(1.0f);
    pass(0.0f);
    EXPECT_EQ(transformTranslation(node->getTransform()), vec3(0.0f)); // stopped: never moves
    node->play();
    node->setTime(1.0f);
    EXPECT_EQ(transformTranslation(node->getTransform()), vec3(0.0f));
    pass(0.0f);
    EXPECT_EQ(transformTranslation(node->getTransform()), vec3(1.0f, 2.0f, 3.0f));
    node->stop();
    node->setFrame(2.0f);
    EXPECT_EQ(transformTranslation(node->getTransform()), vec3(4.0f, 0.0f, -1.0f));
    EXPECT_EQ(node->getFrame(), 2.0f);
}

// Children ride along, and a flush runs once a frame.
TEST_F(WorldTransformTest, ChildrenFollowOncePerFrame) {
    NodeDummy *child = new NodeDummy();
    child->setTransform(translate(0.0f, 0.0f, 10.0f));
    node->addChild(child);
    node->play();
    pass(0.5f);
    node->flush(0.5f);
    EXPECT_FLOAT_EQ(node->getTime(), 0.5f);
    vec3 expected = node->getTransform(0.5f) * vec3(0.0f, 0.0f, 10.0f);
    vec3 at = transformTranslation(child->getWorldTransform());
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(at[k], expected[k], 1e-5f);
}

// Between frames the position is the straight blend and the rotation glm's slerp.
TEST_F(WorldTransformTest, FollowsTheSplineBetweenFrames) {
    const float times[] = {0.0f, 0.25f, 0.5f, 1.0f, 1.3f, 1.9f, 2.0f};
    for (float t : times) {
        SCOPED_TRACE(t);
        node->setFrame(t);
        int lo = t < 1.0f ? 0 : 1;
        float k = t - float(lo);
        if (t == 2.0f) {
            lo = 1;
            k = 1.0f;
        }
        vec3 p0 = node->getFramePosition(lo), p1 = node->getFramePosition(lo + 1);
        vec3 at = transformTranslation(node->getTransform());
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(at[i], p0[i] + (p1[i] - p0[i]) * k, 1e-5f);
        glm::quat expected = glm::slerp(transformGlm(node->getFrameRotation(lo)),
                                        transformGlm(node->getFrameRotation(lo + 1)), k);
        glm::mat3 rotation = glm::mat3_cast(expected);
        const mat4 &m = node->getTransform();
        for (int col = 0; col < 3; col++)
            for (int row = 0; row < 3; row++)
                EXPECT_NEAR(m.mat[col * 4 + row], rotation[col][row], 1e-5f);
    }
}

TEST_F(WorldTransformTest, OrientationOffTakesOnlyThePosition) {
    mat4 start = rotateZ(30.0f) * scale(2.0f, 2.0f, 2.0f);
    node->setTransform(start);
    node->setOrientation(0);
    node->setFrame(1.0f);
    mat4 expected = start;
    expected.setTranslate(vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node->getTransform(), expected);
}

// A last frame at time 0 gives no duration to wrap round or divide by: the node keeps the
// first frame instead of a NaN time.
TEST_F(WorldTransformTest, SplineWithoutDurationStaysAtTheFirstFrame) {
    for (int loop : {0, 1}) {
        WorldTransform flat;
        flat.addFrame();
        flat.addFrame();
        flat.setFramePosition(0, vec3(1.0f, 0.0f, 0.0f));
        flat.setFramePosition(1, vec3(5.0f, 0.0f, 0.0f));
        flat.setLoop(loop);
        flat.play();
        frames.next();
        flat.flush(0.5f);
        EXPECT_EQ(flat.getTime(), 0.0f) << loop;
        EXPECT_EQ(transformTranslation(flat.getTransform()), vec3(1.0f, 0.0f, 0.0f));
    }
}

TEST_F(WorldTransformTest, NonFiniteStepsLeaveTheNodeWhereItIs) {
    node->setFrame(0.5f);
    const mat4 before = node->getTransform();
    const float speeds[] = {NAN, INFINITY, -INFINITY};
    for (float speed : speeds) {
        node->setSpeed(speed);
        node->play();
        pass(0.5f);
        EXPECT_EQ(node->getTime(), 0.5f) << speed;
        EXPECT_EQ(node->getTransform(), before) << speed;
    }
}

TEST_F(WorldTransformTest, ElementWritesOnlyWhatDiffersFromTheDefaults) {
    node->setSplineName("path.spline");
    std::string defaults = transformSaveXml(*node);
    EXPECT_NE(defaults.find("<spline>path.spline</spline>"), std::string::npos);
    for (const char *name : {"radius", "orientation", "loop", "time", "speed", "playing"})
        EXPECT_EQ(defaults.find(name), std::string::npos) << name;

    node->setRadius(2.5f);
    node->setOrientation(0);
    node->setLoop(1);
    node->setTime(0.75f);
    node->setSpeed(0.0f);
    node->play();
    std::string text = transformSaveXml(*node);
    EXPECT_NE(text.find("<speed>0</speed>"), std::string::npos) << text;
    LogRecorder log; // the spline file is missing: the spline reports it
    std::unique_ptr<Node> loaded = transformLoadXml(Node::WORLD_TRANSFORM, text);
    ASSERT_NE(loaded, nullptr);
    auto *back = static_cast<WorldTransform *>(loaded.get());
    EXPECT_STREQ(back->getSplineName(), "path.spline");
    EXPECT_EQ(back->getRadius(), 2.5f);
    EXPECT_EQ(back->getOrientation(), 0);
    EXPECT_EQ(back->getLoop(), 1);
    EXPECT_EQ(back->getTime(), 0.75f);
    EXPECT_EQ(back->getSpeed(), 0.0f);
    EXPECT_EQ(back->isPlaying(), 1);
    EXPECT_EQ(back->getBoundBox().getMax(), vec3(2.5f));
}

TEST_F(WorldTransformTest, BadElementsFailTheLoad) {
    struct Case {
        const char *xml;
        const char *error;
    };
    const Case cases[] = {
        {"<node/>", "WorldTransform::loadWorld(): can't find spline node\n"},
        {"<node><spline>a.spline</spline><time>1e39</time></node>",
         "WorldTransform::loadWorld(): bad time\n"},
        {"<node><spline>a.spline</spline><speed>-1e39</speed></node>",
         "WorldTransform::loadWorld(): bad speed\n"},
        {"<node><spline>a.spline</spline><radius>1e40</radius></node>",
         "WorldTransform::loadWorld(): bad radius\n"},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        EXPECT_EQ(transformLoadXml(Node::WORLD_TRANSFORM, c.xml), nullptr) << c.xml;
        EXPECT_TRUE(log.hasError(c.error)) << c.xml << log.errors;
    }
}

TEST_F(WorldTransformTest, StateAndCloneKeepTheSettings) {
    node->setSplineName("path.spline");
    node->setRadius(0.0f); // clamped
    node->setLoop(1);
    node->setTime(1.25f);
    node->setSpeed(-2.0f);
    node->play();
    Buffer buffer;
    ASSERT_TRUE(node->saveState(buffer));
    std::unique_ptr<WorldTransform> clone(static_cast<WorldTransform *>(node->clone()));
    // The record names the node's id: it comes back onto the node itself.
    WorldTransform &back = *node;
    back.stop();
    back.setLoop(0);
    back.setTime(0.0f);
    back.setSpeed(1.0f);
    back.setRadius(1.0f);
    back.setSplineName("other.spline");
    buffer.seekSet(0);
    {
        LogRecorder log; // no such spline file
        ASSERT_TRUE(back.restoreState(buffer));
    }
    for (const WorldTransform *copy : {&back, clone.get()}) {
        EXPECT_STREQ(copy->getSplineName(), "path.spline");
        EXPECT_EQ(copy->getRadius(), 1e-6f);
        EXPECT_EQ(copy->getLoop(), 1);
        EXPECT_EQ(copy->getTime(), 1.25f);
        EXPECT_EQ(copy->getSpeed(), -2.0f);
        EXPECT_EQ(copy->isPlaying(), 1);
    }
    EXPECT_EQ(clone->getNumFrames(), 3);
    EXPECT_EQ(clone->getFramePosition(1), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(back.getNumFrames(), 0); // read again from the missing file

    // Every shorter record fails with a message.
    for (int cut = 0; cut < 22; cut++) {
        Buffer prefix;
        copyStatePrefix(buffer, cut, prefix);
        LogRecorder log;
        WorldTransform partial;
        EXPECT_FALSE(partial.restoreState(prefix)) << cut;
    }
}

/******************************************************************************\
*
* Bones
*
\******************************************************************************/

// The bone node's own data; following a skinned parent's bones is tested with the skinned
// object (tests/objects/WorldTransformBoneTest.cpp).
class WorldTransformBoneTest : public testing::Test {
protected:
    Frames frames;
    FakeWorld world;
    WorldTransformBone *node = new WorldTransformBone("knee");
};

TEST_F(WorldTransformBoneTest, ElementStateAndClone) {
    std::unique_ptr<WorldTransformBone> owned(node);
    EXPECT_EQ(transformSaveXml(*node).find("radius"), std::string::npos);
    node->setRadius(3.0f);
    std::string text = transformSaveXml(*node);
    EXPECT_NE(text.find("<bone>knee</bone>"), std::string::npos) << text;
    std::unique_ptr<Node> loaded = transformLoadXml(Node::WORLD_TRANSFORM_BONE, text);
    ASSERT_NE(loaded, nullptr);
    Buffer buffer;
    ASSERT_TRUE(node->saveState(buffer));
    std::unique_ptr<Node> clone(node->clone());
    WorldTransformBone &restored = *node;
    restored.setRadius(1.0f);
    restored.setBoneName("hip");
    buffer.seekSet(0);
    ASSERT_TRUE(restored.restoreState(buffer));
    const Node *copies[] = {loaded.get(), &restored, clone.get()};
    for (const Node *copy : copies) {
        auto *bone = static_cast<const WorldTransformBone *>(copy);
        EXPECT_STREQ(bone->getBoneName(), "knee");
        EXPECT_EQ(bone->getRadius(), 3.0f);
        EXPECT_EQ(bone->getBoundSphere().getRadius(), 3.0f);
    }
    LogRecorder log;
    EXPECT_EQ(transformLoadXml(Node::WORLD_TRANSFORM_BONE, "<node><radius>1e40</radius></node>"),
              nullptr);
    EXPECT_TRUE(log.hasError("WorldTransformBone::loadWorld(): bad radius\n"));
}
