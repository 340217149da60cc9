// The box colliders case by case: the ball test (inside, on and near the surface, touching,
// beyond a corner, a turned box), its sampled sweep, capsules on a face, the clipping of a
// segment over a face, box pairs (apart, touching, resting, edge to edge) and a box against
// triangles (one-sided, resting, edge pairs, inactive edges, repeated contacts). Random poses
// against Bullet, libccd and numpy are in BoxColliderOracleTest.cpp.

#include "tests/physics/ShapeFixture.h"

#include "math/Intersection.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "physics/collision/BallSweep.h"
#include "physics/collision/BoxColliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::unique_ptr<ShapeBox> placedBox(const vec3 &size, const mat4 &transform) {
    return placedShape<ShapeBox>(transform, size);
}

using BoxCollidersTest = CollidersTest;

TEST_F(BoxCollidersTest, FourFunctionsFillTheirSlots) {
    EXPECT_EQ(ShapeShapeCollider::get(3, 0), collide_box_sphere);
    EXPECT_EQ(ShapeShapeCollider::get(3, 1), collide_box_capsule);
    EXPECT_EQ(ShapeShapeCollider::get(3, 3), collide_box_box);
    EXPECT_EQ(ShapeTriangleCollider::get(3), collide_box_triangles);
    // A sphere given first runs the box's function turned round: the normal points to it.
    auto box = placedBox(vec3(2.0f), mat4_identity);
    auto sphere = std::make_unique<ShapeSphere>(0.5f);
    sphere->setPosition(vec3(1.3f, 0.0f, 0.0f));
    sphere->setContinuous(0);
    Vector<ShapeContact> contacts;
    collide_shapes(sphere.get(), nullptr, box.get(), contacts, 0.1f);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0].shape0, sphere.get());
    EXPECT_EQ(contacts[0].shape1, box.get());
    expectNearVector(contacts[0].normal, UNIT_X, 1e-6f, "towards the sphere");
    EXPECT_NEAR(contacts[0].depth, 0.2f, 1e-6f);
}

// A box of half size (1, 2, 3) and a ball of radius 0.5, the normal pointing from the ball to
// the box.
TEST_F(BoxCollidersTest, BallTest) {
    struct Case {
        const char *title;
        vec3 half;
        mat4 transform;
        vec3 centre;
        ExpectedContact expected;
    };
    const vec3 half(1.0f, 2.0f, 3.0f);
    const mat4 at_rest = mat4_identity;
    // clang-format off
    const Case cases[] = {
        {"inside near -x: out through +x's far side", half, at_rest, vec3(-0.8f, 0.0f, 0.0f),
         {1, vec3(-0.8f, 0.0f, 0.0f), UNIT_X, 0.0f, 0.7f, 7}},
        {"inside near +z", half, at_rest, vec3(0.0f, 0.5f, 2.9f),
         {1, vec3(0.0f, 0.5f, 2.9f), -UNIT_Z, 0.0f, 0.6f, 7}},
        {"on the +x face: gap 0", half, at_rest, vec3(1.0f, 0.0f, 0.0f),
         {1, vec3(1.0f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.5f, 7}},
        {"x wins a tie with y", vec3(1.0f, 1.0f, 3.0f), at_rest, vec3(0.5f, -0.5f, 0.0f),
         {1, vec3(0.5f, -0.5f, 0.0f), -UNIT_X, 0.0f, 1.0f, 7}},
        {"y wins a tie with z", vec3(3.0f, 1.0f, 1.0f), at_rest, vec3(0.0f, 0.5f, -0.5f),
         {1, vec3(0.0f, 0.5f, -0.5f), -UNIT_Y, 0.0f, 1.0f, 7}},
        {"beyond +x by 0.0005: the face it lies beyond", half, at_rest,
         vec3(1.0005f, 0.0f, 0.0f), {1, vec3(1.0005f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.4995f, 7}},
        {"beyond an edge by 0.0005: the face it lies furthest beyond", half, at_rest,
         vec3(1.0003f, -2.0004f, 0.0f), {1, vec3(1.0003f, -2.0004f, 0.0f), UNIT_Y, 0.0f, 0.4996f, 7}},
        {"touching the +x face", half, at_rest, vec3(1.5f, 0.5f, 0.0f),
         {1, vec3(1.0f, 0.5f, 0.0f), -UNIT_X, 0.0f, 0.0f, 7}},
        {"apart from the +x face", half, at_rest, vec3(1.6f, 0.0f, 0.0f), {}},
        {"beyond an edge", half, at_rest, vec3(1.3f, 2.3f, 0.0f),
         {1, vec3(1.0f, 2.0f, 0.0f), -normalize(vec3(1.0f, 1.0f, 0.0f)), 0.0f,
          0.5f - std::sqrt(0.18f), 7}},
        {"beyond a corner", half, at_rest, vec3(1.2f, 2.2f, 3.1f),
         {1, vec3(1.0f, 2.0f, 3.0f), -normalize(vec3(0.2f, 0.2f, 0.1f)), 0.0f, 0.2f, 7}},
        {"a turned and moved box", half, translate(vec3(10.0f, 0.0f, 0.0f)) * rotateZ(90.0f),
         vec3(10.0f, 1.2f, 0.0f), {1, vec3(10.0f, 1.0f, 0.0f), -UNIT_Y, 0.0f, 0.3f, 7}},
    };
    // clang-format on
    for (const Case &c : cases) {
        auto box = placedBox(c.half * 2.0f, c.transform);
        Vector<ShapeContact> contacts;
        collide_box_ball(box.get(), c.centre, 0.5f, 7, contacts);
        expectOnly(contacts, c.expected, c.title);
    }
}

// A ball of radius 0.05 at 300 units per second meets a box 0.01 thick within a step of 1/60 s
// at the first sample whose ball overlaps it: 200 samples, one every 0.025 units.
TEST_F(BoxCollidersTest, SweptBallCatchesAThinBox) {
    const float ifps = 1.0f / 60.0f, r = 0.05f, speed = 300.0f;
    auto box = placedBox(vec3(1.0f, 1.0f, 0.01f), mat4_identity);
    auto sphere = std::make_unique<ShapeSphere>(r);
    sphere->setPosition(vec3(0.1f, -0.2f, 1.0f));
    sphere->setVelocity(vec3(0.0f, 0.0f, -speed), ifps);
    ASSERT_EQ(ball_sweep_samples(sphere->getVelocity(), r, ifps), 200);
    float step = ifps / 200.0f;
    float entry = (1.0f - 0.005f - r) / speed;
    Vector<ShapeContact> contacts;
    collide_box_sphere(box.get(), sphere.get(), contacts, ifps);
    ASSERT_EQ(contacts.size(), 1);
    const ShapeContact &c = contacts[0];
    EXPECT_GE(c.time, entry - 1e-6f);
    EXPECT_LE(c.time, entry + step);
    expectNearVector(c.normal, -UNIT_Z, 1e-6f, "down into the box");
    EXPECT_NEAR(c.point.z, 0.005f, 1e-6f);
    EXPECT_NEAR(c.depth, (c.time - entry) * speed, 1e-4f);
    // The same ball tested only where it is misses the box.
    sphere->setContinuous(0);
    contacts.clear();
    collide_box_sphere(box.get(), sphere.get(), contacts, ifps);
    EXPECT_EQ(contacts.size(), 0);
    // Overlapping at the start of the step: the first sample, time 0.
    sphere->setContinuous(1);
    sphere->setPosition(vec3(0.0f, 0.0f, 0.04f));
    sphere->setVelocity(vec3(0.0f, 0.0f, -speed), ifps);
    contacts.clear();
    collide_box_sphere(box.get(), sphere.get(), contacts, ifps);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0].time, 0.0f);
}

// The sample count stays within [1, 1024]; balls without radius, and motions that cannot be
// sampled, take one sample where they are.
TEST_F(BoxCollidersTest, SweepSampleCounts) {
    const float inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *title;
        vec3 velocity;
        float radius;
        float ifps;
        int samples;
    };
    const Case cases[] = {
        {"at rest", vec3(0.0f), 0.5f, 0.1f, 1},
        {"half a radius per step", vec3(2.5f, 0.0f, 0.0f), 0.5f, 0.1f, 1},
        {"ten radii per step", vec3(0.0f, 30.0f, 40.0f), 0.5f, 0.1f, 20},
        {"fast and small: held to 1024", vec3(1e6f, 0.0f, 0.0f), 0.01f, 0.1f, 1024},
        {"radius 0", vec3(1.0f, 0.0f, 0.0f), 0.0f, 0.1f, 1},
        {"radius below 1e-6", vec3(1.0f, 0.0f, 0.0f), 5e-7f, 0.1f, 1},
        {"velocity 1e30: its length overflows", vec3(1e30f, 0.0f, 0.0f), 0.05f, 0.1f, 1},
        {"infinite velocity", vec3(inf, 0.0f, 0.0f), 0.5f, 0.1f, 1},
        {"velocity not a number", vec3(nan, 0.0f, 0.0f), 0.5f, 0.1f, 1},
        {"negative step", vec3(10.0f, 0.0f, 0.0f), 0.5f, -0.1f, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ball_sweep_samples(c.velocity, c.radius, c.ifps), c.samples) << c.title;
    // A ball of radius 0 at 1e30 units per second: one sample, at its place inside the box.
    auto box = placedBox(vec3(2.0f), mat4_identity);
    Vector<ShapeContact> contacts;
    collide_box_ball_swept(box.get(), vec3(0.5f, 0.0f, 0.0f), vec3(1e30f, 0.0f, 0.0f), 0.0f, 3,
                           contacts, 0.1f);
    ASSERT_EQ(contacts.size(), 1);
    expectContact(contacts, 0, {1, vec3(0.5f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.5f, 3}, "radius 0");
    contacts.clear();
    collide_box_ball_swept(box.get(), vec3(0.5f, 0.0f, 0.0f), vec3(nan, inf, 0.0f), 0.5f, 3,
                           contacts, 0.1f);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0].time, 0.0f);
}

// A box of half size (2, 2, 1) and capsules of radius 0.5 over its +z face (ids 64 to 66).
TEST_F(BoxCollidersTest, CapsuleOnAFace) {
    auto box = placedBox(vec3(4.0f, 4.0f, 2.0f), mat4_identity);
    struct Case {
        const char *title;
        vec3 end0, end1;
        int count;
        ExpectedContact expected[3];
    };
    // Through the face: the crossing, then the points nearest to the ends of the part over it.
    const float t0 = 0.08f / 4.16f, t1 = 4.08f / 4.16f;
    const vec3 near0 = vec3(-1.0f, 0.0f, 0.8f) + vec3(2.0f, 0.0f, 0.4f) * t0;
    const vec3 near1 = vec3(-1.0f, 0.0f, 0.8f) + vec3(2.0f, 0.0f, 0.4f) * t1;
    // clang-format off
    const Case cases[] = {
        {"through the face", vec3(-1.0f, 0.0f, 0.8f), vec3(1.0f, 0.0f, 1.2f), 3,
         {{1, vec3(0.0f, 0.0f, 1.0f), -UNIT_Z, 0.0f, 0.5f, 64},
          {1, near0, -UNIT_Z, 0.0f, 0.5f + 1.0f - near0.z, 65},
          {1, vec3(near1.x, 0.0f, 1.0f), -UNIT_Z, 0.0f, 0.5f - (near1.z - 1.0f), 66}}},
        {"standing on it: one point", vec3(0.5f, 0.5f, 1.2f), vec3(0.5f, 0.5f, 3.2f), 1,
         {{1, vec3(0.5f, 0.5f, 1.0f), -UNIT_Z, 0.0f, 0.3f, 64}}},
        {"lying over it, apart", vec3(-1.0f, 0.0f, 1.6f), vec3(1.0f, 0.0f, 1.7f), 0, {}},
        {"beyond the edge of the +x face", vec3(2.3f, -0.5f, 1.15f), vec3(2.3f, 0.5f, 1.25f),
         1, {{1, vec3(2.0f, -0.5f, 1.0f), -normalize(vec3(0.3f, 0.0f, 0.15f)), 0.0f,
              0.5f - std::sqrt(0.1125f), 0}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        auto capsule = capsuleBetween(c.end0, c.end1, 0.5f);
        Vector<ShapeContact> contacts;
        collide_box_capsule(box.get(), capsule.get(), contacts, 0.1f);
        ASSERT_EQ(contacts.size(), c.count) << c.title;
        for (int i = 0; i < c.count; i++)
            expectContact(contacts, i, c.expected[i],
                          std::string(c.title) + " " + std::to_string(i));
    }
}

// A capsule whose centre lies beyond the +x face of the same box, its segment running from
// beyond the edge with the +y face down and away: the part over the +x face leaves out the end
// beyond the edge, which is the segment's point nearest to the box and rests on it.
TEST_F(BoxCollidersTest, CapsulePassingAnEdge) {
    auto box = placedBox(vec3(4.0f, 4.0f, 2.0f), mat4_identity);
    auto capsule = capsuleBetween(vec3(2.3f, 2.1f, 0.5f), vec3(3.2f, 1.5f, -0.9f), 0.5f);
    Vector<ShapeContact> contacts;
    collide_box_capsule(box.get(), capsule.get(), contacts, 0.1f);
    expectContact(contacts, 0,
                  {1, vec3(2.0f, 2.0f, 0.5f), -normalize(vec3(0.3f, 0.1f, 0.0f)), 0.0f,
                   0.5f - std::sqrt(0.1f), 0},
                  "the end beyond the edge");
    for (const ShapeContact &c : contacts)
        EXPECT_LE(c.depth, contacts[0].depth) << c.id;
}

// The +z face of a box of half size (2, 2, 1): corners in table order and the planes of its
// neighbours.
TEST_F(BoxCollidersTest, SegmentOverAFace) {
    auto box = placedBox(vec3(4.0f, 4.0f, 2.0f), mat4_identity);
    vec3 corners[4];
    vec4 neighbours[4];
    for (int i = 0; i < 4; i++) {
        corners[i] = box->getCorner(BOX_FACES[4].corners[i]);
        neighbours[i] = box->getPlane(BOX_FACES[4].neighbours[i]);
    }
    struct Case {
        const char *title;
        vec3 p0, p1, c0, c1;
    };
    // clang-format off
    const Case cases[] = {
        {"over the face", vec3(-1.0f, 0.0f, 1.5f), vec3(1.0f, 1.0f, 2.0f),
         vec3(-1.0f, 0.0f, 1.0f), vec3(1.0f, 1.0f, 1.0f)},
        {"out over +x", vec3(0.0f, 0.0f, 1.5f), vec3(4.0f, 0.0f, 0.5f),
         vec3(0.0f, 0.0f, 1.0f), vec3(2.0f, 0.0f, 1.0f)},
        {"across both x sides", vec3(-4.0f, 1.0f, 1.5f), vec3(4.0f, 1.0f, 1.5f),
         vec3(-2.0f, 1.0f, 1.0f), vec3(2.0f, 1.0f, 1.0f)},
        {"beyond a corner", vec3(3.0f, 3.0f, 1.5f), vec3(4.0f, 5.0f, 1.5f),
         vec3(2.0f, 2.0f, 1.0f), vec3(2.0f, 2.0f, 1.0f)},
        {"beside -y, along it", vec3(-1.0f, -3.0f, 1.2f), vec3(1.5f, -3.0f, 1.1f),
         vec3(1.5f, -2.0f, 1.0f), vec3(1.5f, -2.0f, 1.0f)},
    };
    // clang-format on
    for (const Case &c : cases) {
        vec3 c0, c1;
        clip_segment_box_face(c.p0, c.p1, corners, neighbours, box->getPlane(4), c0, c1);
        expectNearVector(c0, c.c0, 1e-5f, std::string(c.title) + " c0");
        expectNearVector(c1, c.c1, 1e-5f, std::string(c.title) + " c1");
    }
}

// Every contact of a pair lies in both boxes (within the tolerance) and is not negative.
void expectInBoth(const Vector<ShapeContact> &contacts, const ShapeBox &a, const ShapeBox &b,
                  const std::string &title) {
    for (const ShapeContact &c : contacts) {
        EXPECT_GE(c.depth, 0.0f) << title;
        for (const ShapeBox *box : {&a, &b}) {
            for (int k = 0; k < 3; k++) {
                float l = dot(c.point - box->getCenter(), box->getAxis(k));
                EXPECT_LE(std::fabs(l), box->getHalfSize()[k] + 1e-5f) << title << " id " << c.id;
            }
        }
    }
}

TEST_F(BoxCollidersTest, BoxPairs) {
    const float root2 = std::sqrt(2.0f);
    struct Case {
        const char *title;
        vec3 size_a;
        mat4 a;
        vec3 size_b;
        mat4 b;
        int count;
        ExpectedContact first;
    };
    const vec3 two(2.0f), big(4.0f, 4.0f, 2.0f), one(1.0f);
    // clang-format off
    const Case cases[] = {
        {"apart along the first's x", two, mat4_identity, two, translate(vec3(2.1f, 0.0f, 0.0f)),
         0, {}},
        {"apart along the second's x", two, mat4_identity, two,
         translate(vec3(2.0f, 2.0f, 0.0f)) * rotateZ(45.0f), 0, {}},
        {"apart along a crossing of edges", two, rotateX(45.0f), two,
         translate(vec3(0.0f, 0.0f, 2.0f * root2 + 0.01f)) * rotateY(45.0f), 0, {}},
        {"touching faces", two, mat4_identity, two, translate(vec3(0.0f, 0.0f, 2.0f)), 0, {}},
        {"the second resting on the first", big, mat4_identity, one,
         translate(vec3(0.0f, 0.0f, 1.4f)), 4, {1, vec3(-0.5f, 0.5f, 0.9f), -UNIT_Z, 0.0f, 0.1f, 2}},
        {"the first under the second", one, mat4_identity, big,
         translate(vec3(0.0f, 0.0f, 1.4f)), 4, {1, vec3(-0.5f, -0.5f, 0.5f), -UNIT_Z, 0.0f, 0.1f, 12}},
        {"edge across edge", two, rotateX(45.0f), two,
         translate(vec3(0.0f, 0.0f, 2.0f * root2 - 0.1f)) * rotateY(45.0f), -1,
         {1, vec3(0.0f, 0.0f, root2), -UNIT_Z, 0.0f, 0.1f, -4}},
    };
    // clang-format on
    for (const Case &c : cases) {
        auto a = placedBox(c.size_a, c.a);
        auto b = placedBox(c.size_b, c.b);
        Vector<ShapeContact> contacts;
        collide_box_box(a.get(), b.get(), contacts, 0.1f);
        if (c.count >= 0) {
            ASSERT_EQ(contacts.size(), c.count) << c.title;
        }
        if (c.first.count)
            expectContact(contacts, 0, c.first, c.title);
        expectInBoth(contacts, *a, *b, c.title);
        for (const ShapeContact &contact : contacts) {
            if (c.count == 4)
                expectNearVector(contact.normal, -UNIT_Z, 1e-6f, c.title);
        }
    }
}

// Triangles in the plane z = 0 with their front up, and a box of side 1.
struct BoxOnTriangles {
    std::unique_ptr<ShapeBox> box = placedBox(vec3(1.0f), translate(vec3(0.0f, 0.0f, 0.45f)));
    vec4 up = vec4(0.0f, 0.0f, 1.0f, 0.0f);

    std::vector<ShapeContact> collide(const vec3 (&vertices)[3], const vec4 &plane,
                                      const unsigned char (&edges)[3], int triangle,
                                      Vector<ShapeContact> &contacts, int first = 0) {
        collide_box_triangles(box.get(), vertices, edges, plane, triangle, first, contacts, 0.1f);
        return std::vector<ShapeContact>(contacts.begin(), contacts.end());
    }
};

const unsigned char NO_EDGE[3] = {0, 0, 0};
const unsigned char EVERY_EDGE[3] = {1, 1, 1};

TEST_F(BoxCollidersTest, BoxOnATriangle) {
    BoxOnTriangles scene;
    const vec3 large[3] = {vec3(-10.0f, -10.0f, 0.0f), vec3(10.0f, -10.0f, 0.0f),
                           vec3(0.0f, 10.0f, 0.0f)};
    // Resting flat: the four bottom corners, 0.05 deep, along the triangle's normal.
    Vector<ShapeContact> contacts;
    scene.collide(large, scene.up, NO_EDGE, 2, contacts);
    ASSERT_EQ(contacts.size(), 4);
    for (const ShapeContact &c : contacts) {
        expectNearVector(c.normal, UNIT_Z, 1e-6f, "resting");
        EXPECT_NEAR(c.depth, 0.05f, 1e-6f);
        EXPECT_NEAR(c.point.z, -0.05f, 1e-6f);
        EXPECT_NEAR(std::fabs(c.point.x), 0.5f, 1e-6f);
        EXPECT_NEAR(std::fabs(c.point.y), 0.5f, 1e-6f);
    }
    // Behind the plane, or with a gap: nothing.
    for (float z : {-0.01f, 0.51f, 0.9f}) {
        scene.box->setPosition(vec3(0.0f, 0.0f, z));
        contacts.clear();
        scene.collide(large, scene.up, EVERY_EDGE, 2, contacts);
        EXPECT_EQ(contacts.size(), 0) << z;
    }
    // A small triangle under the box: its corners inside, as deep as the box's face, numbered
    // after the -z face (axis code 5) of triangle 1.
    scene.box->setPosition(vec3(0.0f, 0.0f, 0.45f));
    const vec3 small[3] = {vec3(-0.1f, -0.1f, 0.0f), vec3(0.1f, -0.1f, 0.0f),
                           vec3(0.0f, 0.1f, 0.0f)};
    contacts.clear();
    scene.collide(small, scene.up, NO_EDGE, 1, contacts);
    ASSERT_EQ(contacts.size(), 3);
    for (int k = 0; k < 3; k++)
        expectContact(contacts, k, {1, small[k], UNIT_Z, 0.0f, 0.05f, k + 16 * (5 + 256)},
                      "small triangle corner " + std::to_string(k));
}

// Two coplanar triangles share the diagonal y = x under the box: the two corners on it are
// found by both and kept once.
TEST_F(BoxCollidersTest, RepeatedContactsAreKeptOnce) {
    BoxOnTriangles scene;
    const vec3 lower[3] = {vec3(-2.0f, -2.0f, 0.0f), vec3(2.0f, -2.0f, 0.0f),
                           vec3(2.0f, 2.0f, 0.0f)};
    const vec3 upper[3] = {vec3(2.0f, 2.0f, 0.0f), vec3(-2.0f, 2.0f, 0.0f),
                           vec3(-2.0f, -2.0f, 0.0f)};
    Vector<ShapeContact> contacts;
    scene.collide(lower, scene.up, NO_EDGE, 0, contacts);
    EXPECT_EQ(contacts.size(), 3);
    scene.collide(upper, scene.up, NO_EDGE, 1, contacts);
    EXPECT_EQ(contacts.size(), 4);
    // From a first index past them, the repeats count again.
    scene.collide(upper, scene.up, NO_EDGE, 1, contacts, contacts.size());
    EXPECT_EQ(contacts.size(), 7);
}

// A box turned 45 degrees about x has a bottom edge along x; a ridge along y under it (the edge
// 2 of a triangle sloping down towards +x) meets it edge to edge when that edge is active.
TEST_F(BoxCollidersTest, EdgeAgainstATriangleEdge) {
    BoxOnTriangles scene;
    float half_diagonal = std::sqrt(0.5f);
    scene.box->setTransform(translate(vec3(0.0f, 0.0f, half_diagonal - 0.05f)) * rotateX(45.0f));
    const vec3 ridge[3] = {vec3(0.0f, 3.0f, 0.0f), vec3(0.0f, -3.0f, 0.0f),
                           vec3(3.0f, 0.0f, -3.0f)};
    vec3 n = normalize(vec3(1.0f, 0.0f, 1.0f));
    const vec4 plane(n, 0.0f);
    Vector<ShapeContact> contacts;
    scene.collide(ridge, plane, EVERY_EDGE, 3, contacts);
    ASSERT_EQ(contacts.size(), 1);
    expectContact(contacts, 0, {1, vec3(0.0f, 0.0f, -0.05f), UNIT_Z, 0.0f, 0.05f, 12 + 256 * 3},
                  "edge 2 across box axis x");
    // With the ridge inactive the edge gives no contact.
    const unsigned char no_ridge[3] = {1, 1, 0};
    contacts.clear();
    scene.collide(ridge, plane, no_ridge, 3, contacts);
    for (const ShapeContact &c : contacts)
        EXPECT_NE(c.id, 12 + 256 * 3);
    // The same edge still separates: moved up by 0.1 there is nothing.
    scene.box->setTransform(translate(vec3(0.0f, 0.0f, half_diagonal + 0.05f)) * rotateX(45.0f));
    contacts.clear();
    scene.collide(ridge, plane, no_ridge, 3, contacts);
    EXPECT_EQ(contacts.size(), 0);
}

} // namespace
