// The triangles a shape meets on an object's surface: a terrain's window against a numpy rebuild
// (corners, planes, numbers, edge flags by the 0.01 step rule, holes), spheres on flat terrain
// and over a hole, the earliest-time filter and the carry into world space, and the index ranges
// of dynamic meshes that scripts build.

#include "tests/physics/SurfaceFixture.h"

#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/Terrain.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>

namespace {

// Every triangle the gathering hands to the sphere's slot, as given.
struct SeenTriangle {
    uint32_t number;
    vec3 vertices[3];
    vec4 plane;
    unsigned char edges[3];
};
std::vector<SeenTriangle> seen_triangles;

void see_triangle(Shape *, const vec3 vertices[3], const unsigned char edges[3], const vec4 &plane,
                  int triangle, int, Vector<ShapeContact> &, float) {
    SeenTriangle t = {uint32_t(triangle),
                      {vertices[0], vertices[1], vertices[2]},
                      plane,
                      {edges[0], edges[1], edges[2]}};
    seen_triangles.push_back(t);
}

// A terrain of 257 x 257 samples 0.5 apart whose samples 96 .. 127 of both axes are flat at 0.2
// below row 108 and bumpy above, with holes in both parts.
class TerrainSurfaceTest : public SurfaceTest {
protected:
    static constexpr int X = 96, SIDE = 32;

    void SetUp() override {
        SurfaceTest::SetUp();
        ASSERT_EQ(object.create(257, 257, 0.5f, 10.0f), 1);
        Terrain *terrain = object.getTerrain();
        std::mt19937 random(33);
        std::uniform_real_distribution<float> bump(-0.4f, 0.4f);
        for (int row = 0; row < SIDE; row++) {
            for (int column = 0; column < SIDE; column++)
                terrain->setHeight(X + column, X + row, row < 12 ? 0.2f : 0.2f + bump(random));
        }
        for (int hole : {5 * SIDE + 5, 14 * SIDE + 10, 14 * SIDE + 11})
            terrain->setHole(X + hole % SIDE, X + hole / SIDE, 1);
        // As a frame would, bring the bounds of the edited surfaces up to date.
        terrain->update();
    }

    // The numpy rebuild's triangles for the box, 17 numbers each.
    std::vector<double> rebuild(const BoundBox &box) {
        Terrain *terrain = object.getTerrain();
        std::ostringstream input;
        input.precision(9);
        input << terrain->getStep() << " 257 257\n";
        for (const vec3 &corner : {box.getMin(), box.getMax()})
            input << corner.x << " " << corner.y << " " << corner.z << "\n";
        input << X << " " << X << " " << SIDE << " " << SIDE << "\n";
        for (int i = 0; i < SIDE * SIDE; i++)
            input << terrain->getHeight(X + i % SIDE, X + i / SIDE) << "\n";
        for (int i = 0; i < SIDE * SIDE; i++)
            input << terrain->getHole(X + i % SIDE, X + i / SIDE) << "\n";
        return runShapeOracle("terrain_triangles", input.str());
    }

    ObjectTerrain object;
};

TEST_F(TerrainSurfaceTest, TrianglesMatchANumpyRebuild) {
    ShapeTriangleCollider recorder(Shape::SHAPE_SPHERE, see_triangle);
    recorder.init();
    struct Probe {
        const char *title;
        vec3 center;
        float radius;
    };
    const Probe probes[] = {
        {"bumps and flat", vec3(52.3f, 53.1f, 0.2f), 1.0f},
        {"flat with a hole", vec3(50.0f, 51.5f, 0.3f), 0.7f},
        {"bumps with holes", vec3(55.2f, 56.8f, 0.0f), 1.3f},
    };
    for (const Probe &probe : probes) {
        ShapeSphere sphere(probe.radius);
        sphere.setPosition(probe.center);
        seen_triangles.clear();
        Vector<ShapeContact> contacts;
        collide_shape_object(&sphere, &object, 0, contacts, 0.1f);
        std::vector<double> expected = rebuild(sphere.getBoundBox());
        ASSERT_EQ(expected.size() % 17, 0u) << probe.title;
        ASSERT_EQ(seen_triangles.size(), expected.size() / 17) << probe.title;
        std::sort(seen_triangles.begin(), seen_triangles.end(),
                  [](const SeenTriangle &a, const SeenTriangle &b) { return a.number < b.number; });
        int active = 0;
        for (size_t i = 0; i < seen_triangles.size(); i++) {
            const SeenTriangle &t = seen_triangles[i];
            const double *e = &expected[i * 17];
            std::string title = std::string(probe.title) + " triangle " + std::to_string(t.number);
            ASSERT_EQ(t.number, uint32_t(e[0])) << title;
            for (int k = 0; k < 3; k++)
                expectNearVector(t.vertices[k], vec3(e[1 + 3 * k], e[2 + 3 * k], e[3 + 3 * k]),
                                 1e-5f, title + " corner");
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(t.plane[k], e[10 + k], 1e-5) << title << " plane";
            for (int k = 0; k < 3; k++) {
                if (e[14 + k] >= 0.0) {
                    EXPECT_EQ(t.edges[k], e[14 + k]) << title << " edge " << k;
                }
                active += t.edges[k] != 0;
            }
        }
        EXPECT_GT(active, 0) << probe.title;
    }
}

// Flat ground has no active inner edges, so a sphere anywhere on it rests on one face point; a
// sphere over a hole cell meets nothing, and a falling one lands on time.
TEST_F(TerrainSurfaceTest, SpheresOnFlatGroundAndOverAHole) {
    Terrain *terrain = object.getTerrain();
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++)
            terrain->setHole(120 + column, 100 + row, 1);
    }
    struct Case {
        const char *title;
        vec3 center;
        vec3 velocity;
        int count;
        float time;
    };
    const Case cases[] = {
        {"on a sample", vec3(50.0f, 50.0f, 0.45f), vec3(0.0f), 1, 0.0f},
        {"on a cell diagonal", vec3(50.2f, 50.2f, 0.45f), vec3(0.0f), 1, 0.0f},
        {"inside a cell", vec3(50.1f, 50.3f, 0.45f), vec3(0.0f), 1, 0.0f},
        {"falling", vec3(50.1f, 50.3f, 1.2f), vec3(0.0f, 0.0f, -10.0f), 1, 0.07f},
        {"over a hole", vec3(60.75f, 50.75f, 0.3f), vec3(0.0f), 0, 0.0f},
    };
    for (const Case &c : cases) {
        ShapeSphere sphere(0.3f);
        sphere.setPosition(c.center);
        sphere.setVelocity(c.velocity, 0.1f);
        std::vector<ShapeContact> contacts = surfaceContacts(sphere, object, 0.1f);
        ASSERT_EQ(int(contacts.size()), c.count) << c.title;
        if (c.count == 0)
            continue;
        expectNearVector(contacts[0].normal, vec3(0.0f, 0.0f, 1.0f), 1e-6f, c.title);
        vec3 landed = c.center + c.velocity * c.time;
        expectNearVector(contacts[0].point, landed - vec3(0.0f, 0.0f, 0.3f), 1e-5f, c.title);
        EXPECT_NEAR(contacts[0].time, c.time, 1e-6f) << c.title;
    }
}

// The contacts one triangle function makes for each triangle: point (number, 0, 0), normal up,
// at the time the test sets for that number.
std::vector<float> contact_times;

void contact_at_time(Shape *, const vec3[3], const unsigned char[3], const vec4 &, int triangle,
                     int, Vector<ShapeContact> &contacts, float) {
    add_contact(triangle, vec3(float(triangle), 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f),
                contact_times[triangle], 0.5f, contacts);
}

// Four triangles of a dynamic mesh; its triangle numbers are their places.
std::unique_ptr<ObjectMeshDynamic> fourTriangles() {
    auto object = std::make_unique<ObjectMeshDynamic>();
    for (int i = 0; i < 12; i++) {
        object->addVertex(vec3(float(i % 3), float(i / 3), 0.0f));
        object->addIndex(i);
    }
    return object;
}

TEST_F(SurfaceTest, OnlyTheEarliestContactsOfASurfaceSurviveInWorldSpace) {
    ShapeTriangleCollider timer(Shape::SHAPE_SPHERE, contact_at_time);
    timer.init();
    auto object = fourTriangles();
    const mat4 world = translate(vec3(1.0f, 2.0f, 3.0f)) * rotateX(90.0f);
    object->setWorldTransform(world);
    struct Case {
        const char *title;
        std::vector<float> times;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"0.010 before 0.012", {0.012f, 0.010f, 0.0100005f, 0.03f}, {1, 2}},
        {"time 0 before any swept one", {0.02f, 0.0f, 0.01f, 0.0f}, {1, 3}},
        {"all at once", {0.0f, 0.0f, 0.0f, 0.0f}, {0, 1, 2, 3}},
    };
    ShapeSphere sphere(100.0f);
    for (const Case &c : cases) {
        contact_times = c.times;
        Vector<ShapeContact> contacts;
        add_contact(77, vec3(9.0f), vec3(1.0f, 0.0f, 0.0f), 0.9f, 0.1f, contacts);
        collide_shape_object(&sphere, object.get(), 0, contacts, 0.1f);
        ASSERT_EQ(contacts.size(), 1 + int(c.kept.size())) << c.title;
        EXPECT_EQ(contacts[0].id, 77) << c.title;
        EXPECT_EQ(contacts[0].point, vec3(9.0f)) << c.title;
        EXPECT_EQ(contacts[0].shape0, nullptr) << c.title;
        std::vector<int> kept;
        for (int i = 1; i < contacts.size(); i++) {
            const ShapeContact &k = contacts[i];
            kept.push_back(k.id);
            expectNearVector(k.point, world * vec3(float(k.id), 0.0f, 0.0f), 1e-5f, c.title);
            expectNearVector(k.normal, vec3(0.0f, -1.0f, 0.0f), 1e-6f, c.title);
            EXPECT_EQ(k.time, c.times[k.id]) << c.title;
            EXPECT_EQ(k.surface, 0) << c.title;
            EXPECT_EQ(k.shape0, &sphere) << c.title;
            EXPECT_EQ(k.shape1, nullptr) << c.title;
            EXPECT_EQ(k.object, object.get()) << c.title;
        }
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept) << c.title;
    }
}

// Scripts may end a surface in the middle of a triple, name vertices that do not exist yet, or
// shorten the index list under its surfaces: only whole triples of existing vertices inside the
// list count. Other modes than triangles have none.
TEST_F(SurfaceTest, DynamicMeshRangesFromScriptsAreChecked) {
    ShapeTriangleCollider recorder(Shape::SHAPE_SPHERE, see_triangle);
    recorder.init();
    LogRecorder log;
    ObjectMeshDynamic object;
    for (int i = 0; i < 4; i++)
        object.addVertex(vec3(float(i & 1), float(i >> 1), 0.0f));
    for (int index : {0, 1, 2, 2, 1, 3, 0, 1})
        object.addIndex(index);
    object.addSurface("uneven");
    for (int index : {0, 9, 1, 1, 2, 3})
        object.addIndex(index);
    object.addSurface("missing vertex");
    EXPECT_EQ(log.errors, "ObjectMeshDynamic::updateBounds(): bad index 9\n");
    auto numbers = [&](int surface) {
        seen_triangles.clear();
        ShapeSphere sphere(1.0f);
        Vector<ShapeContact> contacts;
        collide_shape_object(&sphere, &object, surface, contacts, 0.1f);
        std::vector<uint32_t> found;
        for (const SeenTriangle &t : seen_triangles)
            found.push_back(t.number);
        return found;
    };
    EXPECT_EQ(numbers(0), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(seen_triangles.size(), 2u);
    expectNearVector(seen_triangles[1].vertices[2], vec3(1.0f, 1.0f, 0.0f), 0.0f, "vertex 3");
    for (unsigned char edge : seen_triangles[1].edges)
        EXPECT_EQ(edge, 1);
    expectNearVector(vec3(seen_triangles[1].plane), vec3(0.0f, 0.0f, 1.0f), 1e-6f, "plane");
    EXPECT_EQ(numbers(1), (std::vector<uint32_t>{3}));
    object.setSurfaceMode(ObjectMeshDynamic::MODE_LINES, 1);
    EXPECT_EQ(numbers(1), (std::vector<uint32_t>{}));
    object.clearIndices();
    for (int index : {3, 2, 1, 0})
        object.addIndex(index);
    EXPECT_EQ(numbers(0), (std::vector<uint32_t>{0}));
    object.setSurfaceMode(ObjectMeshDynamic::MODE_TRIANGLES, 1);
    EXPECT_EQ(numbers(1), (std::vector<uint32_t>{}));
}

} // namespace
