// The projected volume: its clamps, slice count and bounds, files and states, the slices it
// writes against the closed form of their geometric series, merged draws through the null
// render, and sector and trigger membership by the bound sphere's centre.

#include "tests/objects/ObjectFixture.h"

#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/RenderSurface.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/Visualizer.h"
#include "tests/objects/VolumeChecks.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/VisualizerScene.h"
#include "world/WorldSector.h"
#include "world/WorldTrigger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ObjectVolumeProjTest = ObjectTest;

namespace {

// The slice stack as a geometric series in double precision: slice k (k may carry the phase)
// lies at step x size x (c^k - 1) / (c - 1) and has half size size x c^k.
struct SliceSeries {
    // c is the growth from one slice to the next: each gap is step times the half size of the
    // slice before it, and over that gap the beam widens by the tangent of half its angle. Step
    // 0.5 and 60 degrees give c = 1 + 0.5 x 0.577, about 1.289. The clamps on step and angle keep
    // c above 1, so dividing by c - 1 is defined.
    explicit SliceSeries(const ObjectVolumeProj &proj)
        : size(proj.getSize()), radius(proj.getRadius()), step(proj.getStep()),
          c(1.0 + step * std::tan(proj.getFov() * 0.5 * 3.14159265358979 / 180.0)) {}

    // The closed sum of the gaps before slice k: 0 for the first slice, step x size for the
    // second. A fractional k slides smoothly between neighbours.
    double distance(double k) const { return step * size * (std::pow(c, k) - 1.0) / (c - 1.0); }
    double half(double k) const { return size * std::pow(c, k); }
    // The slices that fit in the beam's length, at most 1024.
    int limit() const {
        // Solves distance(n) = radius for n, and the cast then drops the fraction. A radius of 0
        // gives log(1) = 0 and so no slices. In double the quotient for a radius of 3e38 and a
        // size of 0.2, about 1.5e39, still fits, where a float would overflow.
        double n = std::log(1.0 + (c - 1.0) * radius / (step * size)) / std::log(c);
        return n < 1024.0 ? int(n) : 1024;
    }
    // Slices are written up to the limit while the previous one ends within the beam.
    int count() const {
        // The first slice needs no predecessor, so k starts at 1, and the final minimum brings it
        // back to 0 for an empty beam. With size 0.01, radius 1, 60 degrees and step 0.2 the limit
        // is 37, but the slice at index 33 is the last to end within the beam, so 34 are written.
        int n = limit(), k = 1;
        while (k < n && distance(k) + half(k) <= radius)
            k++;
        return std::min(n, k);
    }

    // Members are initialised in this order, and c is computed from step, so step has to stay
    // ahead of it.
    double size, radius, step, c;
};

// Two groups of four floats, 32 bytes a vertex: the position with a fourth component of 1, then
// two texture coordinates, the slice's reach along the beam and its half size.
const MeshDynamicAttribute slice_format[] = {{0, MeshDynamic::TYPE_FLOAT, 4},
                                             {16, MeshDynamic::TYPE_FLOAT, 4}};

} // namespace

TEST_F(ObjectVolumeProjTest, IsMadeByTheFactoryWithOneVolumeSurface) {
    for (const char *name : {"ObjectVolumeProj", ""}) {
        std::unique_ptr<Node> node(*name ? Node::createNode(name)
                                         : Node::createNode(Node::OBJECT_VOLUME_PROJ));
        auto *proj = dynamic_cast<ObjectVolumeProj *>(node.get());
        ASSERT_NE(proj, nullptr);
        EXPECT_EQ(proj->getType(), 41);
        EXPECT_EQ(proj->getNumSurfaces(), 1);
        EXPECT_STREQ(proj->getSurfaceName(0), "volume");
        EXPECT_EQ(proj->getSurfaceName(1), nullptr);
        EXPECT_EQ(proj->hasQuery(), 1);
        EXPECT_EQ(proj->getSize(), 0.01f);
        EXPECT_EQ(proj->getRadius(), 1.0f);
        EXPECT_EQ(proj->getFov(), 60.0f);
        EXPECT_EQ(proj->getStep(), 0.2f);
        vec3 p, n, v;
        EXPECT_EQ(proj->getRandomPoint(p, n, v, 0), 0);
    }
}

// Values that are not finite: ObjectVolumeSetterTest.
TEST_F(ObjectVolumeProjTest, ValuesAreClamped) {
    // Size stops at 0.001 and radius at 0, the angle is held between 10 and 90 degrees, and step
    // between 0.1 and 1.
    struct Case {
        float size, radius, fov, step;
        float expected_size, expected_radius, expected_fov, expected_step;
    } cases[] = {
        {0.5f, 2.0f, 45.0f, 0.5f, 0.5f, 2.0f, 45.0f, 0.5f},
        {0.0f, -1.0f, 5.0f, 2.0f, 0.001f, 0.0f, 10.0f, 1.0f},
        {-3.0f, 0.0f, 120.0f, 0.01f, 0.001f, 0.0f, 90.0f, 0.1f},
    };
    for (const Case &c : cases) {
        ObjectVolumeProj proj;
        proj.setSize(c.size);
        proj.setRadius(c.radius);
        proj.setFov(c.fov);
        proj.setStep(c.step);
        EXPECT_EQ(proj.getSize(), c.expected_size);
        EXPECT_EQ(proj.getRadius(), c.expected_radius);
        EXPECT_EQ(proj.getFov(), c.expected_fov);
        EXPECT_EQ(proj.getStep(), c.expected_step);
        // The constructor takes no step, so only its three values are compared, against the same
        // limits as the setters.
        ObjectVolumeProj made(c.size, c.radius, c.fov);
        EXPECT_EQ(made.getSize(), c.expected_size);
        EXPECT_EQ(made.getRadius(), c.expected_radius);
        EXPECT_EQ(made.getFov(), c.expected_fov);
    }
}

// The bounds hold the first slice's cube and every slice of the stack, drawn at any phase; a
// beam of length 0 has no slices and keeps the cube.
TEST_F(ObjectVolumeProjTest, BoundsHoldEverySliceAndTheCountStaysAt1024) {
    // The cases include an empty beam, a stack cut off at 1024 slices (about 2100 would fit) and a
    // radius close to the largest float.
    struct Case {
        float size, radius, fov, step;
    } cases[] = {
        {0.01f, 1.0f, 60.0f, 0.2f},  {0.1f, 2.0f, 60.0f, 0.5f},  {0.5f, 0.0f, 30.0f, 0.2f},
        {0.001f, 1e6f, 10.0f, 0.1f}, {0.2f, 1e15f, 90.0f, 1.0f}, {1.0f, 0.5f, 45.0f, 0.3f},
        {0.2f, 3e38f, 90.0f, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.radius);
        ObjectVolumeProj proj(c.size, c.radius, c.fov);
        proj.setStep(c.step);
        const SliceSeries series(proj);
        EXPECT_EQ(proj.getNumSlices(), series.limit());
        const BoundBox &bb = proj.getBoundBox();
        EXPECT_LE(bb.getMax().x, -bb.getMin().x * (1.0f + 1e-6f));
        EXPECT_GE(bb.getMax().x, c.size);
        // The first slice's cube reaches one size behind the origin. The tolerance grows with the
        // beam's length, because a float near 1e15 cannot resolve a size of 0.2.
        EXPECT_NEAR(bb.getMin().z, -c.size, bb.getMax().z * 1e-6f);
        const BoundSphere &bs = proj.getBoundSphere(0);
        // Squaring lengths near 3e38 overflows a float, so a plainly computed sphere would come
        // out infinite here.
        EXPECT_TRUE(std::isfinite(bs.getCenter().z));
        EXPECT_TRUE(std::isfinite(bs.getRadius()));
        EXPECT_GE(bs.getRadius(), length(bb.getMax() - bs.getCenter()) * (1.0f - 1e-5f));
        if (c.radius == 0.0f) {
            EXPECT_EQ(proj.getNumSlices(), 0);
            EXPECT_EQ(bb.getMax().z, c.size);
            continue;
        }
        const int count = series.count();
        // Leaves out the two stacks of 1024 and 130 slices; their counts and bounds have been
        // checked by now.
        if (count > 100)
            continue;
        for (int k = 0; k < count; k++) {
            // A drifting slice k moves from k towards k + 1, so 0.999 is close to the farthest and
            // largest it gets before the phase wraps.
            for (double phase : {0.0, 0.999}) {
                double d = series.distance(k + phase), h = series.half(k + phase);
                EXPECT_LE(h, bb.getMax().x * (1.0 + 1e-5));
                EXPECT_LE(d + h, bb.getMax().z * (1.0 + 1e-5) + 1e-6) << k;
            }
        }
    }
}

TEST_F(ObjectVolumeProjTest, ElementStateAndCloneKeepTheValues) {
    // A negative velocity and a rotation of two full turns have to come back as they are, neither
    // clamped nor wrapped.
    auto setup = [](ObjectVolumeProj &proj) {
        proj.setSize(0.2f);
        proj.setRadius(3.0f);
        proj.setFov(40.0f);
        proj.setStep(0.4f);
        proj.setVelocity(-1.5f);
        proj.setRotation(720.0f);
    };
    auto check = [](const ObjectVolumeProj &proj) {
        EXPECT_EQ(proj.getSize(), 0.2f);
        EXPECT_EQ(proj.getRadius(), 3.0f);
        EXPECT_EQ(proj.getFov(), 40.0f);
        EXPECT_EQ(proj.getStep(), 0.4f);
        EXPECT_EQ(proj.getVelocity(), -1.5f);
        EXPECT_EQ(proj.getRotation(), 720.0f);
    };
    ObjectVolumeProj proj;
    setup(proj);
    proj.setMaterial("stone", 0);
    Xml xml("node");
    ASSERT_EQ(proj.saveWorld(&xml), 1);
    for (const char *key : {"size", "radius", "fov", "step", "velocity", "rotation"})
        EXPECT_TRUE(xml.isChild(key)) << key;
    ObjectVolumeProj loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    check(loaded);
    // Compares all that is written, including the material, which check does not look at.
    EXPECT_EQ(objectElement(loaded), objectElement(proj));
    std::unique_ptr<Node> copy(proj.clone());
    check(*static_cast<ObjectVolumeProj *>(copy.get()));
    volumeStateCheck<ObjectVolumeProj>(log, setup, check);
}

// Files and states are outside input: a value that is not finite is refused and changes nothing;
// values out of range load clamped.
TEST_F(ObjectVolumeProjTest, BadValuesAreRefusedAndWideOnesClamped) {
    for (const char *key : {"size", "radius", "fov", "step", "velocity", "rotation"}) {
        // Both texts are valid numbers but too large for a float, whose limit is about 3.4e38, so
        // they turn infinite when parsed.
        for (const char *text : {"1e40", "-1e40"}) {
            SCOPED_TRACE(testing::Message() << key << " " << text);
            log.clear();
            Xml xml("node");
            xml.addChild(key)->setData(text);
            // The starting values differ from the defaults, so a refused load that reset the beam
            // would be noticed below.
            ObjectVolumeProj proj(0.5f, 2.0f, 45.0f);
            EXPECT_EQ(proj.loadWorld(&xml), 0);
            EXPECT_EQ(log.errors, std::string("ObjectVolumeProj::loadWorld(): bad ") + key + "\n");
            EXPECT_EQ(proj.getSize(), 0.5f);
            EXPECT_EQ(proj.getRadius(), 2.0f);
        }
    }
    // Each of the six places takes its turn at being infinite while the rest stay valid, so a
    // check missing for one value cannot hide behind another.
    for (int bad = 0; bad < 6; bad++) {
        float values[6] = {0.1f, 1.0f, 60.0f, 0.2f, 0.0f, 0.0f};
        values[bad] = std::numeric_limits<float>::infinity();
        Buffer buffer;
        buffer.writeFloatArray(values, 6);
        buffer.seekSet(0);
        log.clear();
        ObjectVolumeProj proj;
        EXPECT_EQ(proj.restoreState(buffer), 0);
        EXPECT_EQ(log.errors, "ObjectVolumeProj::restoreState(): bad value\n");
    }
    // These are finite and merely out of range, so the load succeeds and the limits apply: 200
    // becomes 90, -1 becomes 0.1 and 0 becomes 0.001.
    Xml wide("node");
    wide.addChild("fov")->setFloatData(200.0f);
    wide.addChild("step")->setFloatData(-1.0f);
    wide.addChild("size")->setFloatData(0.0f);
    ObjectVolumeProj proj;
    ASSERT_EQ(proj.loadWorld(&wide), 1);
    EXPECT_EQ(proj.getFov(), 90.0f);
    EXPECT_EQ(proj.getStep(), 0.1f);
    EXPECT_EQ(proj.getSize(), 0.001f);
}

// A sector and a trigger narrower than the beam's bounds but holding their centre take the
// beam in: its membership follows the bound sphere's centre.
TEST_F(ObjectVolumeProjTest, SectorsAndTriggersHoldTheBeamByItsSphereCentre) {
    WorldSector sector(vec3(4.0f, 4.0f, 40.0f));
    WorldTrigger trigger(vec3(4.0f, 4.0f, 40.0f));
    world.placed = {&sector, &trigger};
    ObjectVolumeProj proj(0.5f, 10.0f, 30.0f);
    // Makes sure the case is the intended one: the sector reaches 2 units to the side, and the
    // beam's box has to stick out of it.
    ASSERT_GT(proj.getBoundBox().getMax().x, 2.0f);
    proj.setWorldTransform(translate(vec3(0.0f, 0.0f, -5.0f)));
    // Membership is looked at after this call, which takes up the new placement. At z = -5 the
    // sphere's centre lies inside the sector's 20 units either way; at z = 30 the whole beam is
    // past its end.
    proj.update_transform();
    EXPECT_EQ(proj.getWorldSector(), &sector);
    EXPECT_EQ(proj.getNumWorldTriggers(), 1);
    EXPECT_EQ(trigger.getNumNodes(), 1);
    proj.setWorldTransform(translate(vec3(0.0f, 0.0f, 30.0f)));
    proj.update_transform();
    EXPECT_EQ(proj.getWorldSector(), nullptr);
    EXPECT_EQ(proj.getNumWorldTriggers(), 0);
    EXPECT_EQ(trigger.getNumNodes(), 0);
    // The list belongs to the fixture and outlives the local sector and trigger, so their pointers
    // are taken out before they are destroyed.
    world.placed.clear();
}

// The slices of one beam seen from the side, against the closed form: still and spun, at rest
// and drifted half a slice on.
class ObjectVolumeProjRenderTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        // The host goes in once the base fixture is ready and comes out before the base is torn
        // down, so RenderHost is not left holding a pointer to a member of a finished test.
        RenderHost::set(&host);
    }
    void TearDown() override {
        RenderHost::set(nullptr);
        NULLBackEndFixture::TearDown();
    }

    ObjectTestWorld world;
    FakeHost host;
};

TEST_F(ObjectVolumeProjRenderTest, SlicesFollowTheGeometricSeriesAndFaceTheEye) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    ObjectVolumeProj proj(0.1f, 2.0f, 60.0f);
    proj.setStep(0.5f);
    const mat4 world_transform =
        translate(1.0f, -2.0f, 0.5f) * rotate(vec3(1.0f, 1.0f, 0.0f), 30.0f);
    proj.setWorldTransform(world_transform);
    const mat4 view = lookAt(world_transform * vec3(6.0f, 1.0f, 1.0f),
                             world_transform * vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, 0.0f, 1.0f));
    renderer->setModelview(view);
    const mat4 modelview = view * world_transform;
    const SliceSeries series(proj);
    // Nine slices here: log(1 + 0.2887 x 2 / 0.05) / log(1.2887) is about 9.97, and the fraction
    // is dropped.
    const int n = proj.getNumSlices();
    // The first case lets time pass at zero velocity, which must move nothing. The last drifts
    // backwards, and its phase wraps round to 0.75 instead of going negative.
    struct Case {
        float velocity, rotation, time;
        double phase;
    } cases[] = {
        {0.0f, 0.0f, 3.0f, 0.0},
        {0.0f, 270.0f, 0.0f, 0.0},
        {float(n), 0.0f, 0.5f, 0.5},
        {-float(n), -90.0f, 0.25f, 0.75},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity << " " << c.rotation);
        proj.setVelocity(c.velocity);
        proj.setRotation(c.rotation);
        host.game_time = c.time;
        NULLMeshDynamic mesh(1, slice_format, 2);
        proj.writeSlices(&mesh);
        const int count = series.count();
        ASSERT_EQ(mesh.getNumVertex(), 4 * count);
        EXPECT_EQ(mesh.getNumIndices(), 6 * count);
        EXPECT_EQ(proj.getNumTriangles(0), 2 * count);
        const auto *v = reinterpret_cast<const float *>(mesh.getVertex());
        // Each slice is four vertices of eight floats, hence the step of 32.
        for (int k = 0; k < count; k++, v += 32) {
            const double position = k + c.phase;
            vec3 centre(0.0f);
            // The mean of the four corners is the slice's centre, whatever its spin.
            for (int i = 0; i < 4; i++)
                centre += vec3(v[8 * i], v[8 * i + 1], v[8 * i + 2]) * 0.25f;
            // With a phase of 0.5 the first slice is no longer at the start: its distance is about
            // 0.023 and its half size about 0.114.
            const vec3 expected = modelview * vec3(0.0f, 0.0f, float(series.distance(position)));
            EXPECT_LT(length(centre - expected), 1e-4f) << k;
            const float half = float(series.half(position));
            // The difference of two transformed points drops the translation and leaves the beam's
            // direction in view space.
            const vec3 beam =
                normalize(modelview * vec3(0.0f, 0.0f, 1.0f) - modelview * vec3(0.0f));
            // The eye is the origin, so centre is also the line of sight; the cross product lies
            // in the slice's plane, square to the beam, and is the zero direction for the corner
            // angles below.
            const vec3 across = normalize(cross(centre, beam));
            // The rotation is the twist over the whole stack in degrees, shared out by position:
            // 270 over nine slices turns each one 30 degrees further than the one before.
            const float angle = float(position * c.rotation / n * 3.14159265358979 / 180.0);
            for (int i = 0; i < 4; i++) {
                const float *vertex = v + 8 * i;
                const vec3 arm = vec3(vertex[0], vertex[1], vertex[2]) - centre;
                // The spin's sine and cosine are short polynomials, good to 1.5e-3.
                EXPECT_NEAR(length(arm), half * 1.41421356f, half * 3e-3f) << k;
                // A right angle between the arm and the line of sight means that the slice
                // squarely faces the eye.
                EXPECT_NEAR(dot(arm, centre), 0.0f, 1e-4f) << k;
                EXPECT_EQ(vertex[3], 1.0f);
                EXPECT_NEAR(vertex[7], half, 1e-5f);
                // How far along the beam the slice's far edge lies, as a fraction of the length
                // and capped at 1. The first slice at rest gives (0 + 0.1) / 2 = 0.05.
                const double reach = (series.distance(position) + half) / series.radius;
                EXPECT_NEAR(vertex[6], std::min(reach, 1.0), 1e-5);
                // The corners go round from 135 degrees off the direction across the beam, all
                // turned back by the slice's angle.
                const float turn = 3.14159265f * (0.75f + 0.5f * float(i)) - angle;
                EXPECT_NEAR(dot(normalize(arm), across), std::cos(turn), 2e-3f) << k << " " << i;
            }
            // The texture corners: vertex 0 has (0, 1), the first coordinate rises to 1 at vertex
            // 1, and the second falls to 0 by vertex 2.
            EXPECT_EQ(v[4], 0.0f);
            EXPECT_EQ(v[5], 1.0f);
            EXPECT_EQ(v[8 + 4], 1.0f);
            EXPECT_EQ(v[16 + 5], 0.0f);
        }
    }
}

// Consecutive beams of one material draw in one call (two slices each, four triangles); the
// next material starts another draw; a faded-out beam writes nothing and keeps its count.
TEST_F(ObjectVolumeProjRenderTest, BeamsOfOneMaterialMergeIntoOneDraw) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    renderer->setModelview(lookAt(vec3(5.0f, 0.0f, 1.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    ObjectVolumeProj beams[3];
    std::vector<RenderSurface> records(3);
    for (int i = 0; i < 3; i++) {
        beams[i].setSize(0.1f);
        beams[i].setStep(1.0f);
        beams[i].setFov(90.0f);
        beams[i].setRadius(0.5f);
        beams[i].setWorldTransform(translate(0.0f, float(i), 0.0f));
        records[i].set(&beams[i], 0);
        records[i].next = i < 2 ? &records[i + 1] : nullptr;
    }
    // With 90 degrees and step 1 the growth is 2, and log2(1 + 0.5 / 0.1) is about 2.58, which
    // leaves two slices.
    ASSERT_EQ(beams[0].getNumSlices(), 2);
    beams[2].setMaterial("stone", 0);
    // Set again because the material has changed since the loop, and merging goes by the material.
    records[2].set(&beams[2], 0);
    const int dips = render.getNumDips(), surfaces = render.getNumSurfaces();
    // The first two beams go out together, and the returned record is the one whose material
    // stopped the run.
    EXPECT_EQ(beams[0].render(Material::PASS_AMBIENT, &records[0]), &records[2]);
    EXPECT_EQ(render.getNumDips(), dips + 1);
    EXPECT_EQ(render.getNumSurfaces(), surfaces + 2);
    EXPECT_EQ(beams[0].getNumTriangles(0), 4);
    EXPECT_EQ(beams[1].getNumTriangles(0), 4);
    EXPECT_EQ(render.getDynamicMesh()->getNumVertex(), 0);

    // The eye is about 87 units from the origin, far past a visible distance of 1. This beam has
    // not been drawn before, so the count it keeps is 0.
    beams[2].setMaxVisibleDistance(1.0f, 0);
    renderer->setModelview(lookAt(vec3(50.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(beams[2].render(Material::PASS_AMBIENT, &records[2]), nullptr);
    EXPECT_EQ(beams[2].getNumTriangles(0), 0);
    EXPECT_EQ(beams[0].render(Material::PASS_AMBIENT, &records[0]), &records[2]);
    EXPECT_EQ(beams[0].getNumTriangles(0), 4);
}

// Every volume shows the editor's white box handle of a third of a unit at its place, until
// it is deleted.
TEST_F(ObjectVolumeProjTest, VolumesShowTheBoxHandle) {
    VisualizerScene scene;
    Visualizer &visualizer = scene.visualizer;
    std::vector<std::unique_ptr<Node>> nodes;
    for (int type : {Node::OBJECT_VOLUME_BOX, Node::OBJECT_VOLUME_SPHERE, Node::OBJECT_VOLUME_OMNI,
                     Node::OBJECT_VOLUME_PROJ}) {
        nodes.emplace_back(Node::createNode(type));
        ASSERT_NE(nodes.back(), nullptr);
        // The node is already in the list when its size is read, so the depths run from -1 to -4
        // and no two handles share a place.
        nodes.back()->setWorldTransform(translate(1.0f, 2.0f, -float(nodes.size())));
        nodes.back()->renderHandler();
    }
    VisualizerScene::Drawn drawn = scene.draw();
    ASSERT_EQ(visualizer.getNumHandlers(), 4);
    for (int i = 0; i < 4; i++) {
        vec4 half;
        EXPECT_EQ(visualizer.getHandler(i, half), nodes[i].get());
        vec3 at = nodes[i]->getWorldTransform().getColumn3(3);
        EXPECT_TRUE(VisualizerScene::near(scene.handlerSize(i, at), vec3(1.0f / 3.0f), 1e-5f)) << i;
    }
    // Equal red, green and blue mean no tint, whatever the brightness.
    for (const VisualizerScene::Point &point : drawn.triangles)
        EXPECT_TRUE(point.color[0] == point.color[1] && point.color[1] == point.color[2]);
    // A deleted object leaves the handlers and the highlighted surfaces.
    visualizer.renderObjectSurface(dynamic_cast<Object *>(nodes[1].get()), 0, vec4(1.0f));
    visualizer.renderObjectSurface(dynamic_cast<Object *>(nodes[2].get()), 0, vec4(1.0f));
    ASSERT_EQ(visualizer.getNumObjectSurfaces(), 2);
    // Erasing destroys the node, and the later ones move down a place: index 1 now names what was
    // index 2, in the list of nodes as in the visualizer's handlers. Of the two highlighted
    // surfaces only that node's remains.
    nodes.erase(nodes.begin() + 1);
    ASSERT_EQ(visualizer.getNumHandlers(), 3);
    vec4 half;
    EXPECT_EQ(visualizer.getHandler(1, half), nodes[1].get());
    ASSERT_EQ(visualizer.getNumObjectSurfaces(), 1);
    int surface = -1;
    EXPECT_EQ(visualizer.getObjectSurface(0, surface, half), nodes[1].get());
}

// Four full stacks of 1024 slices (4096 vertices each) with one material: the mesh is drawn
// early once it holds more than 8192 vertices, so the fourth beam starts a second draw.
TEST_F(ObjectVolumeProjRenderTest, FullMeshesAreDrawnEarly) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    renderer->setModelview(lookAt(vec3(5.0f, 0.0f, 1.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    ObjectVolumeProj beams[4];
    std::vector<RenderSurface> records(4);
    for (int i = 0; i < 4; i++) {
        // Tiny, narrow and tightly stepped but a million units long: about 2100 slices would fit,
        // so each stack is cut at the maximum.
        beams[i].setSize(0.001f);
        beams[i].setFov(10.0f);
        beams[i].setStep(0.1f);
        beams[i].setRadius(1e6f);
        records[i].set(&beams[i], 0);
        records[i].next = i < 3 ? &records[i + 1] : nullptr;
    }
    ASSERT_EQ(beams[0].getNumSlices(), ObjectVolumeProj::MAX_SLICES);
    const int dips = render.getNumDips(), surfaces = render.getNumSurfaces();
    // Two beams fill exactly 8192 vertices, which is not yet over the limit; the third brings
    // 12288 and sets off the first draw, and the fourth goes into the second. The whole chain is
    // still used up in a single call, hence the null result.
    EXPECT_EQ(beams[0].render(Material::PASS_AMBIENT, &records[0]), nullptr);
    EXPECT_EQ(render.getNumDips(), dips + 2);
    EXPECT_EQ(render.getNumSurfaces(), surfaces + 4);
    for (const ObjectVolumeProj &beam : beams)
        EXPECT_EQ(beam.getNumTriangles(0), 2 * ObjectVolumeProj::MAX_SLICES);
}
