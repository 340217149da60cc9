// Spacers: clamps, the element (ellipse always written), the saved state, clones, the drawing,
// and the choice of the spacers that reach the shaders of a surface by mask and distance.

#include "world/WorldSpacer.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "render/core/Visualizer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/NodeFakes.h"
#include "world/WorldSpacers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Spacers placed at points, named by their place in the list; the list owns them.
class SpacerScene : public testing::Test {
protected:
    WorldSpacer *spacer(const vec3 &center, int ellipse, int mask = 1) {
        auto node = std::make_unique<WorldSpacer>(vec3(2.0f, 4.0f, 8.0f));
        node->setName(std::to_string(owned.size()).c_str());
        node->setEllipse(ellipse);
        node->setSpacerMask(mask);
        node->setWorldTransform(translate(center));
        node->update_spatial();
        nodes.append(node.get());
        owned.push_back(std::move(node));
        return owned.back().get();
    }
    // The chosen spacers' names, boxes first.
    std::string chosen(int mask, const vec3 &camera) {
        WorldSpacers spacers;
        spacers.select(nodes, mask, camera);
        std::string out;
        for (int i = 0; i < spacers.getNumSpacers(); i++)
            out += std::string(i == spacers.getNumBoxes() ? "|" : " ") +
                   spacers.getSpacer(i)->getName();
        return out;
    }

    FakeWorld world;
    Vector<Node *> nodes;
    std::vector<std::unique_ptr<WorldSpacer>> owned;
};

TEST(WorldSpacer, SettersClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        vec3 size;
        float attenuation;
        vec3 stored_size;
        float stored_attenuation;
    };
    const Case cases[] = {
        {vec3(-1.0f, 1.0f, 1.0f), 0.0f, vec3(0.0f, 1.0f, 1.0f), 1e-6f},
        {vec3(nan, 3.0f, -0.5f), nan, vec3(0.0f, 3.0f, 0.0f), 1e-6f},
        {vec3(2.0f), -5.0f, vec3(2.0f), 1e-6f},
        {vec3(2.0f), 0.5f, vec3(2.0f), 0.5f},
    };
    for (const Case &c : cases) {
        WorldSpacer spacer(c.size);
        spacer.setAttenuation(c.attenuation);
        EXPECT_EQ(std::memcmp(&spacer.getSize(), &c.stored_size, sizeof(vec3)), 0);
        EXPECT_EQ(spacer.getAttenuation(), c.stored_attenuation);
        EXPECT_EQ(spacer.getBoundBox().getMin().y, -0.5f * c.stored_size.y);
    }
    WorldSpacer plain;
    EXPECT_EQ(plain.getType(), Node::WORLD_SPACER);
    EXPECT_EQ(plain.getSpacerMask(), 1);
    EXPECT_EQ(plain.isEllipse(), 0);
    EXPECT_EQ(plain.getAttenuation(), 1.0f);
}

// "ellipse" is always written, the others only when they differ; everything reads back, and
// values that are not finite fail the load.
TEST(WorldSpacer, ElementAlwaysHasItsEllipseFlag) {
    FakeWorld world;
    for (int ellipse : {0, 1}) {
        WorldSpacer plain;
        plain.setEllipse(ellipse);
        Xml xml("node");
        ASSERT_EQ(plain.saveWorld(&xml), 1);
        ASSERT_TRUE(xml.isChild("ellipse"));
        EXPECT_STREQ(xml.getChild("ellipse")->getData().get(), ellipse ? "1" : "0");
        for (const char *child : {"spacer_mask", "size", "attenuation"})
            EXPECT_FALSE(xml.isChild(child)) << child;
    }
    WorldSpacer full(vec3(1.0f, 1.0f, 1.5f));
    full.setSpacerMask(6);
    full.setAttenuation(0.25f);
    Xml xml("node");
    ASSERT_EQ(full.saveWorld(&xml), 1);
    EXPECT_STREQ(xml.getChild(0)->getName().get(), "spacer_mask");
    WorldSpacer back;
    ASSERT_EQ(back.loadWorld(&xml), 1);
    EXPECT_EQ(back.getSpacerMask(), 6);
    EXPECT_EQ(back.getSize().z, 1.5f);
    EXPECT_EQ(back.getAttenuation(), 0.25f);

    struct Bad {
        const char *child, *data, *error;
    };
    for (const Bad &bad : {Bad{"size", "1 1e39 1", "WorldSpacer::loadWorld(): bad size\n"},
                           Bad{"attenuation", "-1e39",
                               "WorldSpacer::loadWorld(): bad attenuation\n"}}) {
        Xml bad_xml("node");
        bad_xml.addChild(bad.child)->setData(bad.data);
        LogRecorder log;
        EXPECT_EQ(back.loadWorld(&bad_xml), 0) << bad.data;
        EXPECT_EQ(log.errors, bad.error);
    }
}

TEST(WorldSpacer, StateAndClonesCarryTheSettings) {
    FakeWorld world;
    WorldSpacer spacer(vec3(3.0f, 2.0f, 1.0f));
    spacer.setSpacerMask(-2);
    spacer.setEllipse(1);
    spacer.setAttenuation(4.0f);
    spacer.setName("s");
    Buffer state;
    ASSERT_EQ(spacer.saveState(state), 1);
    std::unique_ptr<Node> copy(spacer.clone());
    WorldSpacer &back = spacer;
    back.setSpacerMask(1);
    back.setEllipse(0);
    back.setSize(vec3(1.0f));
    back.setAttenuation(1.0f);
    state.seekSet(0);
    ASSERT_EQ(back.restoreState(state), 1);
    const Node *restored[] = {&back, copy.get()};
    for (const Node *node : restored) {
        const WorldSpacer *s = dynamic_cast<const WorldSpacer *>(node);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getSpacerMask(), -2);
        EXPECT_EQ(s->isEllipse(), 1);
        EXPECT_EQ(s->getSize().x, 3.0f);
        EXPECT_EQ(s->getAttenuation(), 4.0f);
        EXPECT_STREQ(s->getName(), "s");
    }
    for (int cut = 0; cut < 4 + 1 + 12 + 4; cut++) {
        Buffer prefix;
        copyStatePrefix(state, cut, prefix);
        LogRecorder log;
        WorldSpacer partial;
        EXPECT_EQ(partial.restoreState(prefix), 0) << cut;
        EXPECT_EQ(log.errors, "WorldSpacer::restoreState(): unexpected end of stream\n") << cut;
    }
}

// Boxes draw as solid boxes, ellipsoids as ellipses of the half sizes, both in red.
TEST(WorldSpacer, VisualizerDrawsTheShape) {
    VisualizerScene scene;
    WorldSpacer spacer(vec3(2.0f, 4.0f, 6.0f));
    spacer.renderHandler();
    VisualizerScene::Drawn handler = scene.draw();
    ASSERT_EQ(scene.visualizer.getNumHandlers(), 1);
    for (const VisualizerScene::Point &point : handler.triangles)
        EXPECT_EQ(point.color[1] + point.color[2], 0) << "red";
    spacer.renderVisualizer();
    VisualizerScene::Drawn box = scene.draw();
    ASSERT_EQ(box.triangles.size(), 36u);
    EXPECT_NEAR(VisualizerScene::extent(box.triangles).z, 6.0f, 1e-4f);
    EXPECT_EQ(VisualizerScene::colorOf(box.triangles[0])[0], 255);
    spacer.setEllipse(1);
    spacer.renderVisualizer();
    VisualizerScene::Drawn ellipse = scene.draw();
    EXPECT_TRUE(ellipse.triangles.empty());
    ASSERT_EQ(ellipse.lines.size(), 2u * 96);
    EXPECT_NEAR(VisualizerScene::extent(ellipse.lines).y, 4.0f, 1e-4f) << "half sizes as radii";
}

// A spacer counts for a surface when their masks share a bit: mask 2 hides water of mask 3,
// not water of mask 1.
TEST_F(SpacerScene, MasksMustShareABit) {
    spacer(vec3(0.0f), 0, 2);
    spacer(vec3(1.0f), 1, 4);
    EXPECT_EQ(chosen(3, vec3(0.0f)), " 0");
    EXPECT_EQ(chosen(1, vec3(0.0f)), "");
    EXPECT_EQ(chosen(6, vec3(0.0f)), " 0|1");
    nodes.append(nullptr);
    EXPECT_EQ(chosen(-1, vec3(0.0f)), " 0|1");
}

// At most eight reach the shaders, the nearest of the longer list staying: ten boxes keep their
// eight nearest, five of each kind keep four of each, and ties drop ellipsoids first.
TEST_F(SpacerScene, TheNearestEightReachTheShaders) {
    for (int i = 0; i < 10; i++)
        spacer(vec3(float((i * 7) % 10), 0.0f, 0.0f), 0);
    EXPECT_EQ(chosen(1, vec3(-1.0f, 0.0f, 0.0f)), " 0 3 6 9 2 5 8 1");
    EXPECT_EQ(chosen(1, vec3(20.0f, 0.0f, 0.0f)), " 7 4 1 8 5 2 9 6");

    owned.clear();
    nodes.clear();
    for (int i = 0; i < 10; i++)
        spacer(vec3(float(i), 0.0f, 0.0f), i % 2);
    EXPECT_EQ(chosen(1, vec3(0.0f)), " 0 2 4 6|1 3 5 7");
    for (int i = 0; i < 3; i++)
        spacer(vec3(0.5f), 0);
    // Eight boxes and five ellipsoids: the longer list gives way, the ellipsoids on a tie.
    EXPECT_EQ(chosen(1, vec3(0.0f)), " 0 10 11 12|1 3 5 7");
}

// The parameters scale each spacer's frame to -1 .. 1 and carry the attenuation; the rows take
// a point of the view into the spacer's frame.
TEST_F(SpacerScene, ShaderValuesDescribeEachSpacer) {
    WorldSpacer *box = spacer(vec3(5.0f, 0.0f, 0.0f), 0);
    box->setAttenuation(3.0f);
    WorldSpacer *ellipse = spacer(vec3(0.0f, 5.0f, 0.0f), 1);
    ellipse->setSize(vec3(0.0f, 1.0f, 1.0f));
    mat4 turned;
    ellipse->setWorldTransform(mul(turned, translate(0.0f, 5.0f, 0.0f), rotateZ(90.0f)));
    WorldSpacers spacers;
    spacers.select(nodes, 1, vec3(0.0f));
    ASSERT_EQ(spacers.getNumBoxes(), 1);
    ASSERT_EQ(spacers.getNumEllipses(), 1);
    vec4 parameters[2];
    spacers.getParameters(parameters);
    EXPECT_EQ(parameters[0].x, 1.0f);
    EXPECT_EQ(parameters[0].y, 0.5f);
    EXPECT_EQ(parameters[0].z, 0.25f);
    EXPECT_EQ(parameters[0].w, 3.0f);
    EXPECT_EQ(parameters[1].x, std::numeric_limits<float>::max());

    // A camera at (0, 0, 10) looking down -z: view = inverse of its transform.
    mat4 camera = translate(0.0f, 0.0f, 10.0f);
    mat4 modelview = inverse4(camera);
    vec4 rows[6];
    spacers.getTransforms(modelview, rows);
    // The world point (6, 0, 0) is (6, 0, -10) in the view and (1, 0, 0) in the box's frame;
    // (0, 6, 0) lies along the ellipsoid's turned x axis.
    struct Case {
        int spacer;
        vec3 view;
        vec3 local;
    };
    for (const Case &c : {Case{0, vec3(6.0f, 0.0f, -10.0f), vec3(1.0f, 0.0f, 0.0f)},
                          Case{1, vec3(0.0f, 6.0f, -10.0f), vec3(1.0f, 0.0f, 0.0f)}}) {
        for (int r = 0; r < 3; r++)
            EXPECT_NEAR(dot(rows[3 * c.spacer + r], c.view), c.local[r], 1e-5f)
                << c.spacer << " " << r;
    }
}
