// The sky object: made by the factory with three surfaces and infinite bounds, clamps, the
// slice counts and steps of the cloud layer, the clouds shared by every sky, density images
// that load, convert or are refused, world elements and saved states (with and without the
// clouds' grids); its drawing (shared meshes, the shadow's blending, the near offset, the calm
// second pass) and its flush (the sun, in-scattering, the surfaces' materials, the simulation
// step and the textures it fills).

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "image/Image.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectSky.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLRenderPasses.h"
#include "render/core/NULLRenderState.h"
#include "render/core/RenderManagedMesh.h"
#include "render/resources/Clouds.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/ConsoleVariables.h"
#include "world/LightWorld.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdlib.h>

namespace {

class ObjectSkyTest : public ObjectTest {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-sky-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // An image file of the format, width x height, saved under the name.
    std::string imageFile(const char *name, int format, int width, int height) {
        Image image;
        EXPECT_EQ(image.create2D(width, height, format), 1);
        std::string path = root + name;
        EXPECT_EQ(image.save(path.c_str()), 1) << path;
        return path;
    }

    std::string root;
};

TEST_F(ObjectSkyTest, FactoryMakesASkyOfThreeSurfacesNeverCulled) {
    for (Node *made : {Node::createNode(Node::OBJECT_SKY), Node::createNode("ObjectSky")}) {
        std::unique_ptr<Node> node(made);
        auto *sky = dynamic_cast<ObjectSky *>(node.get());
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->getType(), 46);
        EXPECT_EQ(sky->getNumSurfaces(), 3);
        const char *names[] = {"sphere", "volume", "shadow"};
        const int orders[] = {-128, -127, 127};
        for (int i = 0; i < 3; i++) {
            EXPECT_STREQ(sky->getSurfaceName(i), names[i]);
            EXPECT_EQ(sky->update_transparent_surface(vec3(0.0f), i), orders[i]);
            EXPECT_EQ(sky->getNumTriangles(i), 0);
        }
        EXPECT_EQ(sky->getSurfaceName(3), nullptr);
        EXPECT_EQ(sky->update_transparent_surface(vec3(0.0f), 3), 0);
        EXPECT_EQ(sky->getBoundBox().getMax(), vec3(1e9f));
        EXPECT_EQ(sky->getBoundSphere(2).getRadius(), 1e9f);
        EXPECT_EQ(sky->getSize(), vec3(8000.0f, 8000.0f, 1000.0f));
    }
}

TEST_F(ObjectSkyTest, ValuesAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ObjectSky sky;
    sky.setSize(vec3(-1.0f, nan, 5.0f));
    EXPECT_EQ(sky.getSize(), vec3(0.0f, 0.0f, 5.0f));
    struct Case {
        int min_slices, max_slices;
        float distribute, humidity;
        int expected_min, expected_max;
        float expected_distribute, expected_humidity;
    } cases[] = {
        {-5, 5000, 1.0f, 2.0f, 0, 4096, 2.0f, 1.0f},
        {10, 20, 5.0f, -1.0f, 10, 20, 4.0f, 0.0f},
        {0, 0, nan, nan, 0, 0, 2.0f, 0.0f},
    };
    for (const Case &c : cases) {
        sky.setMinSlices(c.min_slices);
        sky.setMaxSlices(c.max_slices);
        sky.setDistribute(c.distribute);
        sky.setHumidity(c.humidity);
        sky.setTransition(c.humidity);
        sky.setExtinction(c.humidity);
        EXPECT_EQ(sky.getMinSlices(), c.expected_min);
        EXPECT_EQ(sky.getMaxSlices(), c.expected_max);
        EXPECT_EQ(sky.getDistribute(), c.expected_distribute);
        EXPECT_EQ(sky.getHumidity(), c.expected_humidity);
        EXPECT_EQ(sky.getTransition(), c.expected_humidity);
        EXPECT_EQ(sky.getExtinction(), c.expected_humidity);
    }
}

// Within one layer thickness of the middle plane the minimum, from two on the maximum, in
// steps of 32; a flat layer counts as the thinnest one instead of dividing by 0.
TEST_F(ObjectSkyTest, SliceCountsFollowTheCameraHeight) {
    struct Case {
        int min_slices, max_slices;
        float thickness, height;
        int slices, steps;
    } cases[] = {
        {256, 512, 1000.0f, 0.0f, 256, 385},   {256, 512, 1000.0f, -900.0f, 256, 385},
        {256, 512, 1000.0f, 2000.0f, 512, 769}, {256, 512, 1000.0f, 1e6f, 512, 769},
        {256, 512, 1000.0f, 1500.0f, 384, 577}, {100, 100, 1000.0f, 0.0f, 96, 145},
        {10, 10, 1000.0f, 5000.0f, 0, 0},       {256, 512, 0.0f, 0.0f, 256, 385},
        {256, 512, 0.0f, 1.0f, 512, 769},
    };
    for (const Case &c : cases) {
        ObjectSky sky;
        sky.setSize(vec3(8000.0f, 8000.0f, c.thickness));
        sky.setMinSlices(c.min_slices);
        sky.setMaxSlices(c.max_slices);
        int slices = sky.getNumSlices(c.height);
        EXPECT_EQ(slices, c.slices) << c.height;
        Vector<float> steps;
        ObjectSky::getSliceSteps(slices, 4.0f, steps);
        ASSERT_EQ(steps.size(), c.steps) << c.height;
        if (c.steps == 0)
            continue;
        EXPECT_EQ(steps[0], 16.0f);
        EXPECT_EQ(steps[steps.size() - 1], 0.0f);
        EXPECT_EQ(steps[steps.size() - 1 - slices], 1.0f);
        for (int i = 1; i < steps.size(); i++)
            EXPECT_LT(steps[i], steps[i - 1]);
    }
}

TEST_F(ObjectSkyTest, CloudsLiveFromTheFirstSkyToTheLast) {
    ASSERT_EQ(ObjectSky::getClouds(), nullptr);
    auto first = std::make_unique<ObjectSky>();
    Clouds *clouds = ObjectSky::getClouds();
    ASSERT_NE(clouds, nullptr);
    auto second = std::make_unique<ObjectSky>();
    EXPECT_EQ(ObjectSky::getClouds(), clouds);
    first.reset();
    EXPECT_EQ(ObjectSky::getClouds(), clouds);
    second.reset();
    EXPECT_EQ(ObjectSky::getClouds(), nullptr);
}

TEST_F(ObjectSkyTest, DensityImagesConvertOrAreRefused) {
    ObjectSky sky;
    std::string good = imageFile("density.tga", Image::IMAGE_FORMAT_RGBA8, 8, 64);
    EXPECT_EQ(sky.setDensityImageName(good.c_str()), 1);
    EXPECT_STREQ(sky.getDensityImageName(), good.c_str());
    const Image *density = ObjectSky::getClouds()->getDensityImage();
    ASSERT_NE(density, nullptr);
    EXPECT_EQ(density->getType(), Image::IMAGE_3D);
    EXPECT_EQ(density->getFormat(), Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(density->getDepth(), 8);
    EXPECT_EQ(ObjectSky::getClouds()->isCreated(), 1);

    struct Case {
        std::string path, error;
    } cases[] = {
        {root + "missing.tga", "ObjectSky::setDensityImage(): can't load \"" + root +
                                   "missing.tga\" image\n"},
        {imageFile("float.dds", Image::IMAGE_FORMAT_R32F, 8, 64),
         "ObjectSky::setDensityImage(): can't convert \"R32F\" image\n"},
        {imageFile("uneven.tga", Image::IMAGE_FORMAT_RGB8, 8, 12),
         "ObjectSky::setDensityImage(): can't convert \"2D\" image\n"},
    };
    for (const Case &c : cases) {
        LogRecorder recorder;
        EXPECT_EQ(sky.setDensityImageName(good.c_str()), 1);
        EXPECT_EQ(sky.setDensityImageName(c.path.c_str()), 0) << c.path;
        EXPECT_NE(recorder.errors.find(c.error), std::string::npos) << recorder.errors;
        EXPECT_STREQ(sky.getDensityImageName(), "");
        const Image *left = ObjectSky::getClouds()->getDensityImage();
        EXPECT_TRUE(left == nullptr || !left->isLoaded());
    }
}

TEST_F(ObjectSkyTest, ElementCloneAndStateKeepTheValues) {
    std::string element;
    Buffer state;
    {
        ObjectSky sky;
        sky.setSpherical(1);
        sky.setSize(vec3(100.0f, 200.0f, 30.0f));
        sky.setMinSlices(64);
        sky.setMaxSlices(128);
        sky.setDistribute(3.0f);
        sky.setHumidity(0.5f);
        sky.setDensityVelocity(vec3(1.0f, 2.0f, 3.0f));
        sky.setDensityLayer(4);
        sky.setMaterial("stone", 1);
        element = objectElement(sky);
        EXPECT_EQ(element.find("simulation"), std::string::npos);
        Xml xml("node");
        ASSERT_EQ(sky.saveWorld(&xml), 1);
        ObjectSky loaded;
        ASSERT_EQ(loaded.loadWorld(&xml), 1);
        EXPECT_EQ(objectElement(loaded), element);
        std::unique_ptr<Node> copy(sky.clone());
        EXPECT_EQ(objectElement(*static_cast<ObjectSky *>(copy.get())), element);
        ASSERT_EQ(ObjectSky::getClouds()->isCreated(), 1) << "the clone's density name";
        ASSERT_EQ(sky.saveState(state), 1);
    }
    ObjectSky keeper;
    ObjectSky::getClouds()->clear();
    state.seekSet(0);
    ObjectSky restored;
    ASSERT_EQ(restored.restoreState(state), 1) << log.errors;
    EXPECT_EQ(objectElement(restored), element);
    EXPECT_EQ(log.errors, "");
}

// A state saved before the clouds had grids restores without making them.
TEST_F(ObjectSkyTest, AnEarlyStateLeavesTheCloudsAlone) {
    Buffer state;
    {
        ObjectSky sky;
        sky.setHumidity(0.25f);
        ASSERT_EQ(ObjectSky::getClouds()->isCreated(), 0);
        ASSERT_EQ(sky.saveState(state), 1);
    }
    state.seekSet(0);
    ObjectSky restored;
    ASSERT_EQ(restored.restoreState(state), 1);
    EXPECT_EQ(restored.getHumidity(), 0.25f);
    EXPECT_EQ(ObjectSky::getClouds()->isCreated(), 0);

    Buffer cut;
    cut.write(state.getData(), 1, 20);
    cut.seekSet(0);
    LogRecorder recorder;
    ObjectSky refused;
    EXPECT_EQ(refused.restoreState(cut), 0);
    EXPECT_EQ(recorder.errors, "ObjectSky::restoreState(): unexpected end of stream\n");
    EXPECT_EQ(refused.getHumidity(), 0.01f);
}

// Pole to pole or horizon to zenith, every vertex a unit direction; the triangles that would
// meet at a pole are left out, and every triangle faces the centre.
TEST_F(ObjectSkyTest, SphereAndDomeMeshes) {
    const MeshDynamicAttribute format = {0, MeshDynamic::TYPE_FLOAT, 3};
    struct Case {
        int spherical, vertices, triangles;
        float lowest, highest;
    } cases[] = {
        {1, 33 * 65, 32 * 64 * 2 - 128, -1.0f, 1.0f},
        {0, 17 * 65, 16 * 64 * 2 - 64, 0.0f, 1.0f},
    };
    for (const Case &c : cases) {
        NULLMeshDynamic mesh(0);
        mesh.setVertexFormat(&format, 1);
        ObjectSky::buildSphere(&mesh, c.spherical);
        ASSERT_EQ(mesh.getNumVertex(), c.vertices);
        ASSERT_EQ(mesh.getNumIndices(), c.triangles * 3);
        const float *v = reinterpret_cast<const float *>(mesh.getVertex());
        float lowest = 1.0f, highest = -1.0f;
        for (int i = 0; i < c.vertices; i++) {
            vec3 p(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
            EXPECT_NEAR(length(p), 1.0f, 1e-5f);
            lowest = std::min(lowest, p.z);
            highest = std::max(highest, p.z);
        }
        EXPECT_NEAR(lowest, c.lowest, 1e-6f);
        EXPECT_NEAR(highest, c.highest, 1e-6f);
        const unsigned short *indices = mesh.getIndices();
        for (int t = 0; t < c.triangles; t++) {
            auto at = [&](int k) {
                const float *p = &v[3 * indices[3 * t + k]];
                return vec3(p[0], p[1], p[2]);
            };
            vec3 a = at(0), b = at(1), d = at(2);
            vec3 n = cross(b - a, d - a);
            EXPECT_GT(length(n), 1e-7f) << t;
            EXPECT_LT(dot(n, a + b + d), 0.0f) << t;
        }
    }
}

// Slices through a box of rays: those wholly between the planes stay quads, those across a
// plane are cut on it, those beyond are left out.
TEST_F(ObjectSkyTest, SlicesAreClippedToTheLayer) {
    const MeshDynamicAttribute format = {0, MeshDynamic::TYPE_FLOAT, 4};
    NULLMeshDynamic mesh(1);
    mesh.setVertexFormat(&format, 1);
    const vec3 near[4] = {vec3(-1, -1, 0), vec3(1, -1, 0), vec3(-1, 1, 0), vec3(1, 1, 0)};
    const vec3 edges[4] = {vec3(0, 0, 10), vec3(0, 0, 10), vec3(0, 2, 10), vec3(0, 2, 10)};
    // The layer 2 < z < 6.
    const vec4 planes[2] = {vec4(0, 0, 1, -2), vec4(0, 0, -1, 6)};
    Vector<float> steps;
    for (float s : {0.1f, 0.3f, 0.5f, 0.7f})
        steps.append(s);
    ObjectSky::writeSlices(&mesh, near, edges, planes, steps);
    ASSERT_EQ(mesh.getNumVertex(), 8);
    ASSERT_EQ(mesh.getNumIndices(), 12);
    const float *v = reinterpret_cast<const float *>(mesh.getVertex());
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(v[4 * i + 2], i < 4 ? 3.0f : 5.0f);
        EXPECT_EQ(v[4 * i + 3], 0.0f);
    }
    EXPECT_EQ(vec3(v[8], v[9], v[10]), vec3(1.0f, 1.0f + 2.0f * 0.3f, 3.0f))
        << "corner 3 comes third";

    // A slice across a plane is cut where it crosses.
    NULLMeshDynamic tilted(1);
    tilted.setVertexFormat(&format, 1);
    const vec4 slant[2] = {vec4(1, 0, 0, 0), vec4(0, 0, 1, 100)};
    Vector<float> one;
    one.append(0.5f);
    ObjectSky::writeSlices(&tilted, near, edges, slant, one);
    ASSERT_EQ(tilted.getNumVertex(), 4);
    const float *t = reinterpret_cast<const float *>(tilted.getVertex());
    for (int i = 0; i < 4; i++)
        EXPECT_GE(t[4 * i], 0.0f);
}

class ObjectSkyRenderTest : public NULLBackEndFixture {
protected:
    ObjectTestWorld world;
};

// The dome or sphere, the slices of a camera inside the layer and the near-plane quad, in the
// render manager's shared meshes; with too few slices for one step of 32 the volume draws
// nothing.
TEST_F(ObjectSkyRenderTest, SurfacesFillTheSharedMeshes) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 20000.0f));
    renderer->setModelview(
        lookAt(vec3(0.0f, 0.0f, 0.0f), vec3(1.0f, 0.0f, 0.2f), vec3(0.0f, 0.0f, 1.0f)));
    ObjectSky sky;
    RenderSurface records[3];
    for (int i = 0; i < 3; i++)
        records[i].set(&sky, i);
    auto indices = [&](const char *name, int mode) {
        return manager.loadMeshDynamic(name, mode).get()->getNumIndices();
    };
    for (int spherical : {0, 1}) {
        sky.setSpherical(spherical);
        EXPECT_EQ(sky.render(Material::PASS_AMBIENT, &records[0]), records[0].next);
    }
    EXPECT_EQ(indices("object_sky_sphere_0", 0), 1984 * 3);
    EXPECT_EQ(indices("object_sky_sphere_1", 0), 3968 * 3);
    const int dips = render.getNumDips();
    sky.render(Material::PASS_AMBIENT, &records[1]);
    // 385 slices, each a fan of at least one triangle once clipped, many cut away.
    EXPECT_GT(indices("object_sky_volume", 1), 3 * 100);
    EXPECT_EQ(render.getNumDips(), dips + 1);
    sky.render(Material::PASS_AMBIENT, &records[2]);
    EXPECT_EQ(indices("object_sky_shadow", 0), 6);

    sky.setMinSlices(10);
    sky.setMaxSlices(10);
    sky.render(Material::PASS_AMBIENT, &records[1]);
    EXPECT_EQ(indices("object_sky_volume", 1), 0);
    EXPECT_EQ(render.getNumDips(), dips + 2);

    // The spheres are built once and kept; the slices and the quad are written at every draw.
    const std::pair<const char *, int> modes[] = {{"object_sky_sphere_0", 0},
                                                  {"object_sky_sphere_1", 0},
                                                  {"object_sky_volume", 1},
                                                  {"object_sky_shadow", 1}};
    for (const auto &[name, mode] : modes)
        EXPECT_EQ(manager.loadMeshDynamic(name, 1 - mode).get()->getMode(), mode) << name;
}

// A state that records every blend function it is given.
class SkyBlendState : public NULLRenderState {
public:
    void setBlendFunc(int src, int dest) override {
        calls.emplace_back(src, dest);
        NULLRenderState::setBlendFunc(src, dest);
    }
    std::vector<std::pair<int, int>> calls;
};

// A null render over that state: its passes are made again around it.
class SkyBlendRender : public NULLRender {
public:
    SkyBlendRender() {
        delete post;
        delete lights;
        delete renderer;
        delete state;
        state = blend = new SkyBlendState();
        renderer = new NULLRenderRenderer(this);
        lights = new NULLRenderLights(this);
        post = new NULLRenderPost(this);
        renderer->init();
        lights->init();
    }
    SkyBlendState *blend;
};

// The shadow draws with ("zero", "src_alpha") and puts the blending back through ("one",
// "one") and ("none", "none"), so that the device sees the restored function again.
TEST_F(ObjectSkyRenderTest, TheShadowRestoresTheBlendingThroughTwoOthers) {
    SkyBlendRender render;
    engine_globals.render = &render;
    render.getRenderer()->setProjection(perspective(60.0f, 1.0f, 0.1f, 20000.0f));
    render.getState()->setBlendFunc(RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE);
    render.blend->calls.clear();
    ObjectSky sky;
    RenderSurface record;
    record.set(&sky, ObjectSky::SURFACE_SHADOW);
    sky.render(Material::PASS_AMBIENT, &record);
    engine_globals.render = nullptr;
    const std::vector<std::pair<int, int>> expected = {
        {RenderState::BLEND_ZERO, RenderState::BLEND_SRC_ALPHA},
        {RenderState::BLEND_ONE, RenderState::BLEND_ONE},
        {RenderState::BLEND_NONE, RenderState::BLEND_NONE},
        {RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE},
    };
    EXPECT_EQ(render.blend->calls, expected);
}

// The slices start the renderer's near offset beyond the near plane along each view ray: the
// nearest slice of a camera inside the layer, never clipped, has glm's unprojected near
// corners moved that far towards the far ones, in the order 0, 1, 3, 2.
TEST_F(ObjectSkyRenderTest, TheSlicesStartTheNearOffsetBeyondTheNearPlane) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.5f, 0.1f, 20000.0f));
    renderer->setModelview(lookAt(vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    glm::mat4 iprojection =
        glm::inverse(glm::perspective(glm::radians(60.0f), 1.5f, 0.1f, 20000.0f));
    auto unproject = [&](float x, float y, float z) {
        glm::vec4 p = iprojection * glm::vec4(x, y, z, 1.0f);
        return glm::vec3(p) / p.w;
    };
    ObjectSky sky;
    RenderSurface record;
    record.set(&sky, ObjectSky::SURFACE_VOLUME);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (float offset : {0.0f, 2.5f}) {
        SCOPED_TRACE(offset);
        renderer->setNearOffset(offset);
        sky.render(Material::PASS_AMBIENT, &record);
        MeshDynamic *mesh = manager.loadMeshDynamic("object_sky_volume", 1).get();
        ASSERT_GE(mesh->getNumVertex(), 4);
        int first = mesh->getNumVertex() - 4;
        for (int k = 0; k < 4; k++) {
            glm::vec3 near = unproject(corners[k][0], corners[k][1], -1.0f);
            glm::vec3 far = unproject(corners[k][0], corners[k][1], 1.0f);
            glm::vec3 expected = near + glm::normalize(far - near) * offset;
            const float *v = reinterpret_cast<const float *>(mesh->getVertex() +
                                                             (first + k) * mesh->getVertexSize());
            EXPECT_NEAR(v[0], expected.x, 1e-4f) << k;
            EXPECT_NEAR(v[1], expected.y, 1e-4f) << k;
            EXPECT_NEAR(v[2], expected.z, 1e-4f) << k;
        }
    }
    renderer->setNearOffset(0.0f);
}

// In the renderer's second surface pass a volume whose turbulence is on draws with the
// shader of its calm variant; the state stays on, and other passes keep the turbulent shader.
TEST_F(ObjectSkyRenderTest, TheSecondPassDrawsTheCalmClouds) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 20000.0f));
    Xml xml;
    ASSERT_EQ(xml.parse("<material name=\"clouds\"><state name=\"turbulence\">1</state>"
                        "<shader pass=\"ambient\" object=\"sky\" vertex=\"s.vert\" "
                        "fragment=\"s.frag\" turbulence_defines=\"CALM,TURBULENCE\"/></material>"),
              1);
    auto *clouds = new Material();
    ASSERT_EQ(clouds->load(&xml), 1);
    world.add(clouds);
    ObjectSky sky;
    ASSERT_NE(sky.setMaterial("clouds", ObjectSky::SURFACE_VOLUME), nullptr);
    RenderSurface record;
    record.set(&sky, ObjectSky::SURFACE_VOLUME);
    Shader *turbulent = record.getShader(Material::PASS_AMBIENT);
    ASSERT_NE(turbulent, nullptr);
    Shader *drawn[2];
    for (int second : {0, 1}) {
        renderer->setSecondPassFlag(second);
        sky.render(Material::PASS_AMBIENT, &record);
        drawn[second] = render.getState()->getShader();
        EXPECT_EQ(record.material->getStateValue(record.material->findState("turbulence")), 1);
    }
    renderer->setSecondPassFlag(0);
    // The calm variant's record is the one with its define.
    Shader *calm = nullptr;
    for (int i = 0; i < clouds->getNumShaders(); i++) {
        const Material::ShaderRecord *r = clouds->getShaderRecord(i);
        if (std::string(r->defines.get()) == ",CALM")
            calm = r->shader;
    }
    ASSERT_NE(calm, nullptr);
    EXPECT_NE(calm, turbulent);
    EXPECT_EQ(drawn[0], turbulent);
    EXPECT_EQ(drawn[1], calm);
}

// The shadow's quad covers the near plane: its corners are glm's unprojection of the clip
// cube's near corners through the perspective (an affine inverse would lose the divide).
TEST_F(ObjectSkyRenderTest, TheShadowQuadLiesOnTheNearPlane) {
    NULLRender &render = makeNullRender();
    render.getRenderer()->setProjection(perspective(60.0f, 1.5f, 0.1f, 20000.0f));
    render.getRenderer()->setModelview(mat4_identity);
    ObjectSky sky;
    RenderSurface record;
    record.set(&sky, 2);
    sky.render(Material::PASS_AMBIENT, &record);
    MeshDynamic *mesh = manager.loadMeshDynamic("object_sky_shadow", 0).get();
    ASSERT_EQ(mesh->getNumVertex(), 4);
    glm::mat4 iprojection =
        glm::inverse(glm::perspective(glm::radians(60.0f), 1.5f, 0.1f, 20000.0f));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
        glm::vec4 expected = iprojection * glm::vec4(corners[k][0], corners[k][1], -1.0f, 1.0f);
        expected /= expected.w;
        const float *v =
            reinterpret_cast<const float *>(mesh->getVertex() + k * mesh->getVertexSize());
        EXPECT_NEAR(v[0], expected.x, 1e-6f) << k;
        EXPECT_NEAR(v[1], expected.y, 1e-6f) << k;
        EXPECT_NEAR(v[2], expected.z, 1e-6f) << k;
    }
}

/******************************************************************************\
*
* Flush
*
\******************************************************************************/

// Library materials for all three surfaces, with the states a sky's shaders read, the
// "volume" and "density" textures (which name no file: the clouds fill them) and, unless told
// otherwise, an ambient shader for the sky with a turbulence variant. The world's random draws
// give 12345.
class SkyFlushWorld : public ObjectTestWorld {
public:
    int getRandomInt(int, int) override {
        draws++;
        return 12345;
    }
    int draws = 0;
};

class ObjectSkyFlushTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        makeNullRender();
    }
    void TearDown() override {
        sky.reset();
        NULLBackEndFixture::TearDown();
    }

    Material *material(const char *name, bool shader = true) {
        std::string text = std::string("<material name=\"") + name + "\">" +
                           "<state name=\"surface\" type=\"switch\">0</state>"
                           "<state name=\"inscattering\">0</state>"
                           "<state name=\"turbulence\">1</state>"
                           "<texture name=\"volume\"/><texture name=\"density\"/>" +
                           (shader ? "<shader pass=\"ambient\" object=\"sky\" vertex=\"s.vert\" "
                                     "fragment=\"s.frag\" turbulence_defines=\"0,TURBULENCE\"/>"
                                   : "") +
                           "</material>";
        Xml xml;
        EXPECT_EQ(xml.parse(text.c_str()), 1);
        auto *m = new Material();
        EXPECT_EQ(m->load(&xml), 1) << log.errors;
        return world.add(m);
    }
    // A sky whose surfaces all take the material.
    ObjectSky &makeSky(const char *name = "sky", bool shader = true) {
        material(name, shader);
        sky = std::make_unique<ObjectSky>();
        for (int i = 0; i < ObjectSky::NUM_SURFACES; i++)
            EXPECT_NE(sky->setMaterial(name, i), nullptr);
        return *sky;
    }
    // A world light whose z axis (its direction) is the given one.
    LightWorld *sun(const vec3 &direction, int scattering) {
        lights.push_back(std::make_unique<LightWorld>(vec4(1.0f)));
        LightWorld *light = lights.back().get();
        vec3 z = normalize(direction);
        vec3 x = normalize(cross(std::fabs(z.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0), z));
        mat4 transform = mat4_identity;
        transform.setColumn3(0, x);
        transform.setColumn3(1, cross(z, x));
        transform.setColumn3(2, z);
        light->setWorldTransform(transform);
        light->setScattering(scattering);
        world.placed.push_back(light);
        return light;
    }
    // One flush in a frame of its own.
    void flush(float ifps = 0.5f) {
        engine_globals.frame++;
        sky->flush(ifps);
    }
    int state(int surface, const char *name) const {
        Material *m = sky->getMaterial(surface);
        return m->getStateValue(m->findState(name));
    }

    SkyFlushWorld world;
    std::vector<std::unique_ptr<LightWorld>> lights;
    std::unique_ptr<ObjectSky> sky;
};

// Among the world lights that reach the sky the first with scattering is the sun, else the
// first; the clouds are lit along its z axis in the sky's space (the sky is turned a quarter
// about z), and without a world light from straight above.
TEST_F(ObjectSkyFlushTest, TheSunIsTheFirstScatteringWorldLightElseTheFirst) {
    struct Case {
        const char *name;
        std::vector<std::pair<vec3, int>> lights;
        vec3 sun;
        int found;
    };
    const Case cases[] = {
        {"no world light", {}, vec3(0.0f, 0.0f, 1.0f), 0},
        {"the first", {{vec3(1, 0, 0), 0}, {vec3(0, 1, 0), 0}}, vec3(1, 0, 0), 1},
        {"the scattering one", {{vec3(1, 0, 0), 0}, {vec3(0, 1, 1), 1}}, vec3(0, 1, 1), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lights.clear();
        world.placed.clear();
        for (const auto &[direction, scattering] : c.lights)
            sun(direction, scattering);
        makeSky().setWorldTransform(rotateZ(90.0f));
        flush();
        glm::vec4 local = glm::inverse(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f),
                                                   glm::vec3(0.0f, 0.0f, 1.0f))) *
                          glm::vec4(glm::normalize(glm::vec3(c.sun.x, c.sun.y, c.sun.z)), 0.0f);
        const vec4 &lit = ObjectSky::getClouds()->getLightDirection();
        EXPECT_NEAR(lit.x, local.x, 1e-6f);
        EXPECT_NEAR(lit.y, local.y, 1e-6f);
        EXPECT_NEAR(lit.z, local.z, 1e-6f);
        EXPECT_EQ(state(ObjectSky::SURFACE_SPHERE, "inscattering"), c.found);
    }
}

// In-scattering needs a sun, the render's scattering and render_skip_scattering off; the sphere
// and the volume take it, the shadow has no use for it.
TEST_F(ObjectSkyFlushTest, InScatteringNeedsTheSunTheScatteringAndNoSkip) {
    auto &scattering = consoleVariable<ConsoleVariableBool>("render_scattering");
    auto &skip = consoleVariable<ConsoleVariableBool>("render_skip_scattering");
    const int saved_scattering = *scattering.get(), saved_skip = *skip.get();
    struct Case {
        int sun, scattering, skip, inscattering;
    };
    const Case cases[] = {
        {1, 1, 0, 1},
        {0, 1, 0, 0},
        {1, 0, 0, 0},
        {1, 1, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sun << c.scattering << c.skip);
        lights.clear();
        world.placed.clear();
        if (c.sun)
            sun(vec3(0.0f, 0.0f, 1.0f), 1);
        // A render writes its qualities back into the variables when it goes.
        dropNullRender();
        scattering.set(c.scattering);
        skip.set(c.skip);
        makeNullRender();
        makeSky();
        flush();
        EXPECT_EQ(state(ObjectSky::SURFACE_SPHERE, "inscattering"), c.inscattering);
        EXPECT_EQ(state(ObjectSky::SURFACE_VOLUME, "inscattering"), c.inscattering);
        EXPECT_EQ(state(ObjectSky::SURFACE_SHADOW, "inscattering"), 0);
    }
    sky.reset();
    dropNullRender();
    scattering.set(saved_scattering);
    skip.set(saved_skip);
}

// Each surface's own copy of the material takes the sky's blending, options and "surface"
// state; the library material keeps its own.
TEST_F(ObjectSkyFlushTest, EachSurfaceTakesItsBlendOptionsAndState) {
    makeSky();
    flush();
    struct Expected {
        int src, dest, downsize, post_scattering, two_sided;
    };
    const Expected expected[] = {
        {Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA, 0, 1, 0},
        {Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA, -1, 1, 1},
        {Material::BLEND_ZERO, Material::BLEND_SRC_ALPHA, 0, 0, 0},
    };
    Material *library = world["sky"];
    for (int i = 0; i < ObjectSky::NUM_SURFACES; i++) {
        SCOPED_TRACE(i);
        Material *m = sky->getMaterial(i);
        ASSERT_NE(m, library);
        EXPECT_EQ(m->getBlendSrcFunc(), expected[i].src);
        EXPECT_EQ(m->getBlendDestFunc(), expected[i].dest);
        if (expected[i].downsize != -1)
            EXPECT_EQ(m->getDownsize(), expected[i].downsize);
        EXPECT_EQ(m->getPostScattering(), expected[i].post_scattering);
        EXPECT_EQ(m->getTwoSided(), expected[i].two_sided);
        EXPECT_EQ(state(i, "surface"), i);
    }
    EXPECT_EQ(library->getStateValue(library->findState("surface")), 0);
}

// The simulation steps when the sky simulates or shows its volume, and only with a volume
// material that has the sky's ambient shader: the drift moves by velocity / size per second,
// the clouds take the parameters, and grids made for it are seeded from the game's draws.
TEST_F(ObjectSkyFlushTest, TheSimulationStepsOnlyWithTheAmbientShader) {
    struct Case {
        const char *name;
        int simulation, volume, shader, steps;
    };
    const Case cases[] = {
        {"volume shown", 0, 1, 1, 1},
        {"simulated, volume hidden", 1, 0, 1, 1},
        {"neither", 0, 0, 1, 0},
        {"no ambient shader", 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ObjectSky &s = makeSky(c.name, c.shader);
        s.setSimulation(c.simulation);
        s.setEnabled(c.volume, ObjectSky::SURFACE_VOLUME);
        s.setHumidity(0.25f);
        s.setDensityVelocity(vec3(80.0f, 160.0f, 10.0f));
        s.setDensityLayer(3);
        flush(0.5f);
        Clouds *clouds = ObjectSky::getClouds();
        EXPECT_EQ(clouds->isCreated(), c.steps);
        vec3 offset = c.steps ? vec3(0.005f, 0.01f, 0.005f) : vec3(0.0f);
        EXPECT_EQ(s.getDensityOffset(), offset);
        if (!c.steps)
            continue;
        EXPECT_EQ(clouds->getHumidity(), 0.25f);
        EXPECT_EQ(clouds->getDensityOffset(), vec4(offset.x, offset.y, 3.0f + offset.z, 0.0f));
        sky.reset();
    }
    // Grids made on first need are seeded from the game's generator; grids made for a saved
    // state take the state's seed and draw nothing from the game.
    makeSky();
    EXPECT_EQ(sky->setDensityImageName(""), 1);
    EXPECT_EQ(ObjectSky::getClouds()->getSeed(), 12345);
    ObjectSky::getClouds()->setSeed(777);
    Buffer state;
    ASSERT_EQ(sky->saveState(state), 1);
    ObjectSky::getClouds()->clear();
    const int draws = world.draws;
    state.seekSet(0);
    ASSERT_EQ(sky->restoreState(state), 1);
    EXPECT_EQ(ObjectSky::getClouds()->getSeed(), 777);
    EXPECT_EQ(world.draws, draws);
}

// A full step of the clouds (one in seven flushes) gives the volume texture the clouds' image
// and the density texture its middle layer; a hidden volume steps without showing it.
TEST_F(ObjectSkyFlushTest, EverySeventhStepFillsTheVolumeAndDensityTextures) {
    for (int shown : {1, 0}) {
        SCOPED_TRACE(shown);
        ObjectSky &s = makeSky(shown ? "shown" : "hidden");
        s.setSimulation(1);
        s.setEnabled(shown, ObjectSky::SURFACE_VOLUME);
        flush(0.1f);
        Material *volume = s.getMaterial(ObjectSky::SURFACE_VOLUME);
        int volume_texture = volume->findTexture("volume");
        int density_texture = volume->findTexture("density");
        Image image;
        for (int i = 1; i < 6; i++)
            flush(0.1f);
        EXPECT_EQ(volume->getImageTextureImage(volume_texture, image), 0) << "until the step ends";
        flush(0.1f);
        const Image &clouds = *ObjectSky::getClouds()->getImage();
        if (!shown) {
            EXPECT_EQ(volume->getImageTextureImage(volume_texture, image), 0);
            EXPECT_EQ(volume->getImageTextureImage(density_texture, image), 0);
            sky.reset();
            continue;
        }
        ASSERT_EQ(volume->getImageTextureImage(density_texture, image), 1);
        ASSERT_EQ(image.getType(), Image::IMAGE_2D);
        ASSERT_EQ(image.getWidth(), clouds.getWidth());
        ASSERT_EQ(image.getHeight(), clouds.getHeight());
        int middle = clouds.getDepth() / 2;
        for (int y = 0; y < clouds.getHeight(); y += 7) {
            for (int x = 0; x < clouds.getWidth(); x += 5) {
                Image::Pixel want = clouds.get3D(x, y, middle), got = image.get2D(x, y);
                EXPECT_EQ(got.i[0], want.i[0]) << x << " " << y;
                EXPECT_EQ(got.i[1], want.i[1]) << x << " " << y;
            }
        }
        Image shown_volume;
        ASSERT_EQ(volume->getImageTextureImage(volume_texture, shown_volume), 1);
        ASSERT_EQ(shown_volume.getType(), Image::IMAGE_3D);
        ASSERT_EQ(shown_volume.getDepth(), clouds.getDepth());
        EXPECT_EQ(
            std::memcmp(shown_volume.getPixels(), clouds.getPixels(),
                        size_t(clouds.getWidth()) * clouds.getHeight() * clouds.getDepth() * 2),
            0);
        sky.reset();
    }
}

} // namespace
