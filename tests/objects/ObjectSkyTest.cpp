// The sky object: made by the factory with three surfaces and infinite bounds, clamps, the
// slice counts and steps of the cloud layer, the clouds shared by every sky, density images
// that load, convert or are refused, world elements and saved states (with and without the
// clouds' grids).

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "image/Image.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectSky.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/RenderManagedMesh.h"
#include "render/resources/Clouds.h"
#include "tests/render/core/NULLBackEnd.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
