// The GUI object: its parameters and bounds, its segment hits against GLM's ray-plane
// intersection, the mouse it feeds its GUI while drawn, and its world file and state.

#include "tests/objects/ObjectFixture.h"

#include "gui/WidgetLabel.h"
#include "math/Transform.h"
#include "objects/ObjectGui.h"
#include "objects/RenderSurface.h"
#include "render/core/RenderRenderer.h"
#include "tests/objects/GuiObjectWorld.h"
#include "tests/objects/ParameterShader.h"
#include "tests/render/core/NULLBackEnd.h"

#include <glm/glm.hpp>
#include <glm/gtx/intersect.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

class ObjectGuiTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        makeNullRender();
        engine_globals.render_manager = &guis;
        engine_globals.gui = &engine_gui;
    }
    void TearDown() override {
        objects.clear();
        NULLBackEndFixture::TearDown();
    }

    ObjectGui *make(float width = 1.0f, float height = 1.0f) {
        objects.push_back(std::make_unique<ObjectGui>(width, height, "skins/world/"));
        return objects.back().get();
    }
    // One the mouse ray can hit: its surface has a material and a property that intersects.
    ObjectGui *makePickable(const mat4 &transform = mat4_identity) {
        ObjectGui *object = make();
        object->setWorldTransform(transform);
        object->setMaterial("stone", 0);
        object->setProperty("base", 0);
        return object;
    }
    RecordingGui *recorded(ObjectGui *object) { return static_cast<RecordingGui *>(object->getGui()); }
    // One ambient draw with the camera at the point, looking down -z, which casts the mouse ray.
    void draw(ObjectGui *object, const vec3 &camera) {
        world.settle();
        engine_globals.render->getRenderer()->setModelview(translate(-camera));
        record.set(object, 0);
        EXPECT_EQ(object->render(Material::PASS_AMBIENT, &record), nullptr);
    }

    GuiWorld world;
    LogRecorder log;
    RecordingGuiManager guis;
    RecordingGui engine_gui{"core/gui/"};
    RenderSurface record;
    std::vector<std::unique_ptr<ObjectGui>> objects;
};

const float nan_value = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST_F(ObjectGuiTest, SettersClampToNonNegative) {
    struct Case {
        float value, stored;
    } cases[] = {{-5.0f, 0.0f}, {-1.0f, 0.0f}, {nan_value, 0.0f}, {2.5f, 2.5f}};
    ObjectGui *object = make();
    for (const Case &c : cases) {
        object->setControlDistance(c.value);
        object->setPolygonOffset(c.value);
        object->setPhysicalSize(c.value, c.value);
        EXPECT_EQ(object->getControlDistance(), c.stored) << c.value;
        EXPECT_EQ(object->getPolygonOffset(), c.stored) << c.value;
        EXPECT_EQ(object->getPhysicalWidth(), c.stored) << c.value;
        EXPECT_EQ(object->getPhysicalHeight(), c.stored) << c.value;
    }
}

TEST_F(ObjectGuiTest, BoundsFollowSizeAndBillboard) {
    ObjectGui *object = make();
    object->setPhysicalSize(2.0f, 1.0f);
    EXPECT_EQ(object->getBoundBox().getMin(), vec3(-1.0f, -0.5f, 0.0f));
    EXPECT_EQ(object->getBoundBox().getMax(), vec3(1.0f, 0.5f, 0.0f));
    object->setBillboard(1);
    float r = std::sqrt(1.25f);
    EXPECT_EQ(object->getBoundBox().getMin(), vec3(-r));
    EXPECT_EQ(object->getBoundBox().getMax(), vec3(r));
}

// The object's own hit, carried into the world, equals GLM's ray-plane intersection of the
// rectangle's plane, and its texture coordinates follow the point across the rectangle.
TEST_F(ObjectGuiTest, SegmentHitsMatchGlmRayPlane) {
    std::mt19937 random(85);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    ObjectGui *object = make(3.0f, 2.0f);
    int hits = 0;
    for (int i = 0; i < 200; i++) {
        mat4 world = translate(unit(random) * 5.0f, unit(random) * 5.0f, unit(random) * 5.0f) *
                     rotate(normalize(vec3(unit(random), unit(random), unit(random)) + vec3(0.01f)),
                            unit(random) * 180.0f);
        object->setWorldTransform(world);
        vec3 target = world * vec3(unit(random) * 2.0f, unit(random) * 1.5f, 0.0f);
        vec3 p0 = target + vec3(unit(random), unit(random), unit(random)) * 4.0f;
        vec3 p1 = p0 + (target - p0) * 2.0f;
        const mat4 &iworld = object->getIWorldTransform();
        vec3 point, normal;
        vec4 texcoord;
        int triangle = -1;
        int hit = object->getIntersection(iworld * p0, iworld * p1, point, normal, texcoord,
                                          triangle, 0);
        glm::vec3 origin(p0.x, p0.y, p0.z), dir(glm::normalize(glm::vec3(p1.x - p0.x, p1.y - p0.y,
                                                                         p1.z - p0.z)));
        vec3 n = normalize(world.getColumn3(2)), c = world.getColumn3(3);
        float distance = 0.0f;
        ASSERT_TRUE(glm::intersectRayPlane(origin, dir, glm::vec3(c.x, c.y, c.z),
                                           glm::vec3(n.x, n.y, n.z), distance) ||
                    glm::intersectRayPlane(origin, dir, glm::vec3(c.x, c.y, c.z),
                                           -glm::vec3(n.x, n.y, n.z), distance));
        glm::vec3 expected = origin + dir * distance;
        vec3 local = iworld * vec3(expected.x, expected.y, expected.z);
        bool inside = std::fabs(local.x) <= 1.5f - 1e-3f && std::fabs(local.y) <= 1.0f - 1e-3f;
        bool outside = std::fabs(local.x) >= 1.5f + 1e-3f || std::fabs(local.y) >= 1.0f + 1e-3f;
        if (outside) {
            EXPECT_EQ(hit, 0) << i;
            continue;
        }
        if (!inside)
            continue;
        ASSERT_EQ(hit, 1) << i;
        hits++;
        vec3 world_point = world * point;
        EXPECT_NEAR(world_point.x, expected.x, 1e-3f) << i;
        EXPECT_NEAR(world_point.y, expected.y, 1e-3f) << i;
        EXPECT_NEAR(world_point.z, expected.z, 1e-3f) << i;
        EXPECT_NEAR(texcoord.x, local.x / 3.0f + 0.5f, 1e-4f) << i;
        EXPECT_NEAR(texcoord.y, local.y / 2.0f + 0.5f, 1e-4f) << i;
        EXPECT_EQ(normal, vec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(triangle, 0);
    }
    EXPECT_GT(hits, 50);
}

// Where the mouse ray hits the 1 x 1 object maps to GUI pixels with rows growing down: v = 1 is
// the top row. Each camera looks at the middle of a pixel: x = u * 640, y = (1 - v) * 480.
TEST_F(ObjectGuiTest, MouseOverCornersReachesGuiPixels) {
    const RecordedPointer cases[] = {
        {0, 0, 0, 1}, {639, 479, 0, 1}, {160, 120, 0, 1}, {320, 360, 0, 1}};
    ObjectGui *object = makePickable();
    object->setScreenSize(640, 480);
    object->setControlDistance(10.0f);
    for (const RecordedPointer &c : cases) {
        draw(object,
             vec3((float(c.x) + 0.5f) / 640.0f - 0.5f, 0.5f - (float(c.y) + 0.5f) / 480.0f, 2.0f));
        ASSERT_FALSE(recorded(object)->pointers.empty());
        EXPECT_EQ(recorded(object)->pointers.back(), c);
    }
    EXPECT_FLOAT_EQ(world.ray_length, 10.0f);
}

// Only the first object along the ray counts, the default control distance shuts the mouse
// out, and so do captured controls: the GUI then keeps its last pointer, hidden.
TEST_F(ObjectGuiTest, MouseIgnoredUnlessFirstHitWithinReach) {
    struct Case {
        const char *name;
        float control_distance;
        int captured;
        bool blocked;
        int rays;
    } cases[] = {
        {"hit behind another object", 10.0f, 0, true, 1},
        {"control distance 0", 0.0f, 0, false, 0},
        {"mouse captured", 10.0f, 1, false, 0},
    };
    for (const Case &c : cases) {
        objects.clear();
        ObjectGui *object = makePickable();
        if (c.blocked)
            makePickable(translate(0.0f, 0.0f, 1.0f));
        object->setControlDistance(c.control_distance);
        world.captured = c.captured;
        world.rays = 0;
        draw(object, vec3(0.0f, 0.0f, 2.0f));
        EXPECT_EQ(world.rays, c.rays) << c.name;
        RecordedPointer last = recorded(object)->pointers.back();
        EXPECT_EQ(last.x, 0) << c.name;
        EXPECT_EQ(last.y, 0) << c.name;
        EXPECT_EQ(last.buttons, 0) << c.name;
    }
}

TEST_F(ObjectGuiTest, FocusLeavesBeyondControlDistance) {
    ObjectGui *object = make();
    object->setControlDistance(5.0f);
    WidgetLabel label(object->getGui(), "name");
    object->getGui()->addChild(&label, GUI_ALIGN_LEFT);
    label.setFocus();
    draw(object, vec3(0.0f, 0.0f, 4.0f));
    EXPECT_EQ(engine_gui.getFocus(), &label) << "one focus for every GUI";
    draw(object, vec3(0.0f, 0.0f, 6.0f));
    EXPECT_EQ(engine_gui.getFocus(), nullptr);
    object->getGui()->removeChild(&label);
}

// Mended: a factory-made object has no Gui until a file gives it one; it must not touch one.
TEST_F(ObjectGuiTest, WithoutGuiNothingHappens) {
    std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_GUI));
    ASSERT_NE(made, nullptr);
    ObjectGui *object = static_cast<ObjectGui *>(made.get());
    EXPECT_EQ(object->getGui(), nullptr);
    object->setScreenSize(10, 10);
    EXPECT_EQ(object->getScreenWidth(), 0);
    engine_globals.frame++;
    object->flush(0.1f);
    record.set(object, 0);
    EXPECT_EQ(object->render(Material::PASS_AMBIENT, &record), nullptr);
}

// Mended: each new Gui from a file or a state comes with its own material, the old one released
// (the sanitizers see a leak otherwise), and the file and the state round-trip.
TEST_F(ObjectGuiTest, WorldFileAndStateRoundTrip) {
    ObjectGui *object = make(2.0f, 1.0f);
    object->setBillboard(1);
    object->setBackground(0);
    object->setMouseShow(0);
    object->setControlDistance(3.0f);
    object->setPolygonOffset(0.5f);
    object->setScreenSize(256, 128);
    expectGuiRoundTrip(*object, [this] { objects.clear(); });
    EXPECT_EQ(log.errors, "");
}

TEST_F(ObjectGuiTest, MissingGuiFailsLoad) {
    Xml xml("node");
    xml.addChild("billboard")->setBoolData(1);
    ObjectGui loaded;
    EXPECT_EQ(loaded.loadWorld(&xml), 0);
    EXPECT_TRUE(log.has("ObjectGui::loadWorld(): can't find gui node"));
    EXPECT_EQ(loaded.isBillboard(), 0);
}

// The background and every GUI draw place their vertices by "s_gui_transform", three rows of
// four handed over in elements the graphics back ends send.
TEST_F(ObjectGuiTest, PlacementReachesTheShaderAsThreeRows) {
    ObjectGui *object = make(2.0f, 1.0f);
    ParameterShader shader({"s_gui_transform"});
    world.settle();
    engine_globals.render->getRenderer()->setModelview(translate(vec3(0.0f, 0.0f, -5.0f)));
    record.set(object, 0);
    record.shader = &shader;
    object->render(Material::PASS_AMBIENT, &record);
    EXPECT_EQ(shader.sent("s_gui_transform").size(), 12u);
}
