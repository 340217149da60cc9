// The GUI mesh object: its GUI drawn one frame after the mesh into a render target of the GUI's
// size, the mouse from the texture coordinates of the hit, its mesh hits against Embree, and
// its world file and state.

#include "tests/objects/GuiObjectWorld.h"

#include "gui/WidgetLabel.h"
#include "math/Transform.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/RenderSurface.h"
#include "render/resources/Mesh.h"
#include "render/resources/TextureRender.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/EmbreeScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

class ObjectGuiMeshTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        makeNullRender();
        engine_globals.render_manager = &guis;
        engine_globals.gui = &engine_gui;
        engine_globals.frame = 1;
        Mesh *mesh = new Mesh();
        mesh->addSphereSurface(1.5f, 12, 16);
        held = guis.loadMesh("gui_sphere", mesh);
        object = std::make_unique<ObjectGuiMesh>("gui_sphere", "skins/screen/");
        object->setMaterial("stone", 0);
        object->setProperty("base", 0);
        world.camera = translate(0.0f, 0.0f, 4.0f);
    }
    void TearDown() override {
        object.reset();
        held = RenderSharedPtr<Mesh>();
        NULLBackEndFixture::TearDown();
    }

    RecordingGui *recorded() { return static_cast<RecordingGui *>(object->getGui()); }
    // The mesh drawn in this frame, then the next frame's second pass.
    void frame() {
        world.settle();
        RenderSurface record;
        record.set(object.get(), 0);
        EXPECT_EQ(object->render(Material::PASS_AMBIENT, &record), nullptr);
        engine_globals.frame++;
        object->flush(0.02f);
    }

    GuiWorld world;
    LogRecorder log;
    RecordingGuiManager guis;
    RecordingGui engine_gui{"core/gui/"};
    RenderSharedPtr<Mesh> held;
    std::unique_ptr<ObjectGuiMesh> object;
};

TEST_F(ObjectGuiMeshTest, RenderTargetFollowsTheGuiSize) {
    EXPECT_EQ(object->getScreenWidth(), 512);
    EXPECT_EQ(object->getScreenHeight(), 512);
    engine_globals.frame++;
    object->flush(0.02f);
    EXPECT_EQ(object->getTextureRender(), nullptr) << "not drawn, no GUI render";
    EXPECT_TRUE(recorded()->updates.empty());
    frame();
    ASSERT_NE(object->getTextureRender(), nullptr) << log.errors;
    EXPECT_EQ(object->getTextureRender()->getWidth(), 512);
    EXPECT_EQ(object->getTextureRender()->getHeight(), 512);
    EXPECT_EQ(recorded()->updates.size(), 1u);
    object->setScreenSize(256, 128);
    frame();
    EXPECT_EQ(object->getTextureRender()->getWidth(), 256);
    EXPECT_EQ(object->getTextureRender()->getHeight(), 128);
}

// The texture coordinates where the mouse ray meets the sphere (the player looks down -z from
// 4 units away, at a point off its centre) map to pixels unflipped; beyond the control
// distance the GUI still draws but with its own last pointer hidden, and a focused widget of it
// loses the focus.
TEST_F(ObjectGuiMeshTest, MouseFromTextureCoordinatesWithinReach) {
    object->setControlDistance(10.0f);
    world.camera = translate(0.4f, 0.3f, 4.0f);
    vec3 point, normal;
    vec4 texcoord;
    int triangle = -1;
    ASSERT_EQ(object->getIntersection(vec3(0.4f, 0.3f, 4.0f), vec3(0.4f, 0.3f, -6.0f), point,
                                      normal, texcoord, triangle, 0),
              1);
    frame();
    ASSERT_FALSE(recorded()->pointers.empty());
    EXPECT_EQ(recorded()->pointers.back(),
              (RecordedPointer{int(512.0f * texcoord.x), int(512.0f * texcoord.y), 0, 1}));
    WidgetLabel label(object->getGui(), "name");
    object->getGui()->addChild(&label, GUI_ALIGN_LEFT);
    label.setFocus();
    object->setControlDistance(3.0f);
    world.rays = 0;
    frame();
    EXPECT_EQ(world.rays, 0);
    EXPECT_EQ(recorded()->pointers.back(),
              (RecordedPointer{int(512.0f * texcoord.x), int(512.0f * texcoord.y), 0, 0}));
    EXPECT_EQ(engine_gui.getFocus(), nullptr);
    object->getGui()->removeChild(&label);
}

// The mesh's hits equal Embree's, and their texture coordinates those interpolated at Embree's
// point.
TEST_F(ObjectGuiMeshTest, HitTextureCoordinatesMatchEmbree) {
    Mesh *mesh = object->getMesh();
    ASSERT_NE(mesh, nullptr);
    EmbreeScene scene(mesh->getSurfacePoints(0), mesh->getNumSurfacePoints(0),
                      mesh->getSurfaceTriangles(0), mesh->getNumSurfaceTriangles(0));
    const MeshVertex *vertex = mesh->getSurface(0).vertex;
    const MeshTriangle *triangles = mesh->getSurfaceTriangles(0);
    std::mt19937 random(43);
    std::uniform_real_distribution<float> side(-3.0f, 3.0f);
    int hits = 0;
    for (int i = 0; i < 500; i++) {
        vec3 p0(side(random), side(random), -3.0f), p1(side(random), side(random), 3.0f);
        float t = 0.0f;
        int expected_triangle = -1;
        bool expected = scene.intersect(p0, p1, t, expected_triangle);
        vec3 point, normal;
        vec4 texcoord;
        int triangle = -1;
        ASSERT_EQ(object->getIntersection(p0, p1, point, normal, texcoord, triangle, 0),
                  int(expected))
            << i;
        if (!expected)
            continue;
        hits++;
        const MeshTriangle &tri = triangles[expected_triangle];
        vec3 a = vertex[tri.vertex[0]].position, b = vertex[tri.vertex[1]].position;
        vec3 c = vertex[tri.vertex[2]].position, q = p0 + (p1 - p0) * t;
        float whole = length(cross(b - a, c - a));
        float wa = length(cross(b - q, c - q)) / whole, wb = length(cross(c - q, a - q)) / whole;
        vec4 oracle = vertex[tri.vertex[0]].texcoord * wa + vertex[tri.vertex[1]].texcoord * wb +
                      vertex[tri.vertex[2]].texcoord * (1.0f - wa - wb);
        EXPECT_NEAR(texcoord.x, oracle.x, 1e-4f) << i;
        EXPECT_NEAR(texcoord.y, oracle.y, 1e-4f) << i;
    }
    EXPECT_GT(hits, 100);
}

TEST_F(ObjectGuiMeshTest, WorldFileAndStateRoundTrip) {
    object->setMouseShow(0);
    object->setControlDistance(2.5f);
    object->setScreenSize(256, 128);
    expectGuiRoundTrip(*object, [this] { object.reset(); });
    EXPECT_EQ(log.errors, "");
}

// Mended: without a Gui and a mesh (as the node factory makes it) nothing is touched.
TEST_F(ObjectGuiMeshTest, MissingElementsAndNoGui) {
    struct Case {
        const char *mesh;
        const char *gui;
        const char *error;
    } cases[] = {
        {nullptr, "skins/", "ObjectGuiMesh::loadWorld(): can't find mesh node"},
        {"gui_sphere", nullptr, "ObjectGuiMesh::loadWorld(): can't find gui node"},
    };
    for (const Case &c : cases) {
        Xml xml("node");
        if (c.mesh != nullptr)
            xml.addChild("mesh")->setData(c.mesh);
        if (c.gui != nullptr)
            xml.addChild("gui")->setData(c.gui);
        std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_GUI_MESH));
        auto *loaded = static_cast<ObjectGuiMesh *>(made.get());
        EXPECT_EQ(loaded->loadWorld(&xml), 0);
        EXPECT_TRUE(log.has(c.error)) << c.error;
        EXPECT_EQ(loaded->getGui(), nullptr);
        RenderSurface record;
        record.object = loaded;
        record.surface = 0;
        EXPECT_EQ(loaded->render(Material::PASS_AMBIENT, &record), nullptr);
        engine_globals.frame++;
        loaded->flush(0.02f);
        EXPECT_EQ(loaded->getTextureRender(), nullptr);
    }
}
