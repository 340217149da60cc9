// The omni volume: sizes, radius and attenuation with their clamps and bounds, files and states,
// and the merged halo draw through the null render.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/RenderSurface.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/resources/MeshDynamic.h"
#include "tests/objects/VolumeChecks.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ObjectVolumeOmniTest = ObjectTest;

TEST_F(ObjectVolumeOmniTest, IsMadeByTheFactoryWithOneVolumeSurface) {
    // The empty name selects creation by type number, which must give the same node as creation by
    // name.
    for (const char *name : {"ObjectVolumeOmni", ""}) {
        std::unique_ptr<Node> node(*name ? Node::createNode(name)
                                         : Node::createNode(Node::OBJECT_VOLUME_OMNI));
        auto *omni = dynamic_cast<ObjectVolumeOmni *>(node.get());
        ASSERT_NE(omni, nullptr);
        EXPECT_EQ(omni->getType(), 40);
        EXPECT_EQ(omni->getNumSurfaces(), 1);
        EXPECT_STREQ(omni->getSurfaceName(0), "volume");
        EXPECT_EQ(omni->hasQuery(), 1);
        EXPECT_EQ(omni->getAttenuation(), 1.0f);
        // This type offers no random points: the call returns 0, and the vectors are not looked
        // at.
        vec3 p, n, v;
        EXPECT_EQ(omni->getRandomPoint(p, n, v, 0), 0);
    }
}

// Values that are not finite: ObjectVolumeSetterTest.
TEST_F(ObjectVolumeOmniTest, ValuesAreClampedAndGiveTheBounds) {
    // Width, height and radius stop at 0, while attenuation stops at 1e-6 and so stays above zero.
    struct Case {
        float width, height, radius, attenuation;
        float expected_width, expected_height, expected_radius, expected_attenuation;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {-1.0f, 2.0f, 0.5f, 0.0f, 0.0f, 2.0f, 0.5f, 1e-6f},
        {-2.0f, 3.0f, -1.0f, -5.0f, 0.0f, 3.0f, 0.0f, 1e-6f},
        {2.0f, 0.0f, 3.0f, 4.0f, 2.0f, 0.0f, 3.0f, 4.0f},
    };
    for (const Case &c : cases) {
        ObjectVolumeOmni omni;
        omni.setSize(c.width, c.height);
        omni.setRadius(c.radius);
        omni.setAttenuation(c.attenuation);
        EXPECT_EQ(omni.getWidth(), c.expected_width);
        EXPECT_EQ(omni.getHeight(), c.expected_height);
        EXPECT_EQ(omni.getRadius(), c.expected_radius);
        EXPECT_EQ(omni.getAttenuation(), c.expected_attenuation);
        // The bounds are the flat rectangle grown by the radius on all sides. Width 2, height 0
        // and radius 3 give a largest x of 2 / 2 + 3 = 4, a smallest y of -3 and a largest z of 3,
        // the radius alone, because the rectangle has no thickness.
        const BoundBox &bb = omni.getBoundBox();
        EXPECT_EQ(bb.getMax().x, c.expected_width * 0.5f + c.expected_radius);
        EXPECT_EQ(bb.getMin().y, -(c.expected_height * 0.5f + c.expected_radius));
        EXPECT_EQ(bb.getMax().z, c.expected_radius);
        // The sphere has to reach the far corner of the box; the slack covers rounding in the
        // square root.
        EXPECT_GE(omni.getBoundSphere(0).getRadius(), length(bb.getMax()) - 1e-5f);
    }
    // The constructor has to clamp as the setters do. Its arguments are width, height and radius.
    ObjectVolumeOmni made(-1.0f, 2.0f, -3.0f);
    EXPECT_EQ(made.getWidth(), 0.0f);
    EXPECT_EQ(made.getRadius(), 0.0f);
}

TEST_F(ObjectVolumeOmniTest, ElementStateAndCloneKeepTheValues) {
    {
        ObjectVolumeOmni omni(2.0f, 3.0f, 0.5f);
        omni.setAttenuation(4.0f);
        omni.setMaterial("stone", 0);
        Xml xml("node");
        ASSERT_EQ(omni.saveWorld(&xml), 1);
        ObjectVolumeOmni loaded;
        ASSERT_EQ(loaded.loadWorld(&xml), 1);
        // Comparing whole elements also covers the material and whatever else the base class
        // writes, beyond the values read back one by one.
        EXPECT_EQ(objectElement(loaded), objectElement(omni));
        std::unique_ptr<Node> copy(omni.clone());
        EXPECT_EQ(static_cast<ObjectVolumeOmni *>(copy.get())->getAttenuation(), 4.0f);
        EXPECT_EQ(static_cast<ObjectVolumeOmni *>(copy.get())->getHeight(), 3.0f);
    }
    volumeStateCheck<ObjectVolumeOmni>(
        log,
        [](ObjectVolumeOmni &omni) {
            omni.setSize(2.0f, 3.0f);
            omni.setRadius(0.5f);
            omni.setAttenuation(4.0f);
        },
        [](const ObjectVolumeOmni &omni) {
            EXPECT_EQ(omni.getHeight(), 3.0f);
            EXPECT_EQ(omni.getRadius(), 0.5f);
            EXPECT_EQ(omni.getAttenuation(), 4.0f);
        });
    // Four floats, with only the second of them infinite: a single bad value is enough to refuse
    // the whole state.
    Buffer bad;
    const float values[4] = {1.0f, std::numeric_limits<float>::infinity(), 1.0f, 1.0f};
    bad.writeFloatArray(values, 4);
    // Writing leaves the position at the end, so without this the restore would find nothing to
    // read.
    bad.seekSet(0);
    // Emptied first, so any error found below comes from this restore.
    log.clear();
    ObjectVolumeOmni refused;
    EXPECT_EQ(refused.restoreState(bad), 0);
    EXPECT_NE(log.errors, "");
}

// Halos of consecutive records with one material go into one draw; a camera behind or in the
// rectangle's plane writes none and keeps the last count.
class ObjectVolumeOmniRenderTest : public NULLBackEndFixture {
protected:
    ObjectTestWorld world;
};

TEST_F(ObjectVolumeOmniRenderTest, HalosMergeIntoOneDraw) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    ObjectVolumeOmni omnis[3];
    // Sized once and not grown afterwards, because the records point at each other and a
    // reallocation would leave those links dangling.
    std::vector<RenderSurface> records(4);
    for (int i = 0; i < 3; i++) {
        omnis[i].setWorldTransform(translate(float(i), 0.0f, 0.0f));
        records[i].set(&omnis[i], 0);
    }
    ObjectVolumeOmni other;
    other.setMaterial("stone", 0);
    records[3].set(&other, 0);
    for (size_t i = 0; i < records.size(); i++)
        records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;

    renderer->setModelview(
        lookAt(vec3(1.0f, 2.0f, 6.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
    const int dips = render.getNumDips(), surfaces = render.getNumSurfaces();
    // One call takes the three records that share a material and returns the first one it did not
    // draw, which is where the caller has to go on.
    EXPECT_EQ(omnis[0].render(Material::PASS_AMBIENT, &records[0]), &records[3]);
    EXPECT_EQ(render.getNumDips(), dips + 1);
    EXPECT_EQ(render.getNumSurfaces(), surfaces + 3);
    // Only the first halo's render() was called, yet each merged halo gets its own triangle count.
    for (const ObjectVolumeOmni &omni : omnis)
        EXPECT_EQ(omni.getNumTriangles(0), 18);
    // Halo vertices have three attributes, so a count still at 1 shows that the render's own mesh
    // was not reshaped for them.
    EXPECT_EQ(render.getDynamicMesh()->getNumAttributes(), 1);
}

// One halo: 36 vertices and 18 triangles seen from the front, each vertex glowing from a
// corner of the rectangle with the cosine of the view direction as its intensity; nothing seen
// from the rectangle's plane or from behind.
TEST_F(ObjectVolumeOmniRenderTest, HaloGlowsFromTheCornersWithTheViewCosine) {
    // The offsets add up to 32 bytes, or eight floats: the position, the corner the vertex glows
    // from, and a pair holding intensity and radius. The loop below steps by the same eight
    // floats.
    static const MeshDynamicAttribute format[] = {{0, MeshDynamic::TYPE_FLOAT, 3},
                                                  {12, MeshDynamic::TYPE_FLOAT, 3},
                                                  {24, MeshDynamic::TYPE_FLOAT, 2}};
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    ObjectVolumeOmni omni(2.0f, 1.0f, 0.5f);
    // A turned and shifted volume makes object space and view space differ, so output left in the
    // wrong space fails the corner check.
    const mat4 world = translate(1.0f, -2.0f, 0.5f) * rotate(vec3(1.0f, 1.0f, 0.0f), 20.0f);
    omni.setWorldTransform(world);
    // The rectangle faces +z. The third eye has z = 0 and lies in its plane, the fourth is behind
    // it.
    struct Case {
        vec3 eye; // object space
        int vertices;
    } cases[] = {
        {vec3(1.0f, 2.0f, 6.0f), 36},
        {vec3(0.0f, 0.0f, 3.0f), 36},
        {vec3(3.0f, 1.0f, 0.0f), 0},
        {vec3(0.5f, 0.5f, -4.0f), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.z);
        vec3 eye = world * c.eye;
        // Taking away the transformed origin removes the translation and leaves the turned
        // direction of y.
        vec3 up = world * vec3(0.0f, 1.0f, 0.0f) - world * vec3(0.0f);
        const mat4 view = lookAt(eye, world * vec3(0.0f), up);
        renderer->setModelview(view);
        // A new mesh for each eye, so the vertex count is that of a single halo and a count of 0
        // means nothing was written.
        NULLMeshDynamic mesh(1, format, 3);
        omni.writeHalo(&mesh);
        ASSERT_EQ(mesh.getNumVertex(), c.vertices);
        if (c.vertices == 0)
            continue;
        EXPECT_EQ(mesh.getNumIndices(), 54);
        EXPECT_EQ(omni.getNumTriangles(0), 18);
        const mat4 modelview = view * world;
        // The cosine between the rectangle's normal and the direction from its centre to the eye.
        // For (1, 2, 6) it is 6 / sqrt(41), about 0.937, and straight above it is 1. The world
        // transform only turns and shifts, so the object-space value holds in view space too.
        const float cosine = normalize(c.eye).z;
        const auto *v = reinterpret_cast<const float *>(mesh.getVertex());
        for (int i = 0; i < 36; i++, v += 8) {
            EXPECT_NEAR(v[6], cosine, 1e-5f);
            EXPECT_EQ(v[7], 0.5f);
            int corner = 0;
            for (int k = 0; k < 4; k++) {
                // For k from 0 to 3 this walks round the rectangle: (-1, -0.5), (1, -0.5), (1,
                // 0.5), (-1, 0.5), the half sizes of 2 by 1.
                vec3 local((k == 1 || k == 2) ? 1.0f : -1.0f, k >= 2 ? 0.5f : -0.5f, 0.0f);
                // The corners are at least 1 apart, so a vertex can match no more than one of them
                // within 1e-4; a sum of 0 means that it glows from somewhere else.
                corner += length(modelview * local - vec3(v[3], v[4], v[5])) < 1e-4f;
            }
            EXPECT_EQ(corner, 1) << i;
        }
    }
}
