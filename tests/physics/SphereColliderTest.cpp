// The sphere and capsule colliders case by case: sphere pairs discrete and swept, a capsule
// against a sphere and another capsule, spheres and capsules against one triangle (one-sided,
// edge flags, duplicates, swept face and edge hits, capsule ids), and the clipping of a segment
// to a triangle. Random poses against FCL and libccd are in SphereColliderOracleTest.cpp.

#include "tests/physics/ShapeFixture.h"

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "physics/collision/SphereColliders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Checks each collider against contacts worked out by hand. The helpers place spheres and
// capsules, a collider is called directly or through collide_shapes, and the resulting list is
// compared by point, normal, time and depth. Colliders append to the list they are given, so a
// list is either new for each call, cleared, or kept on purpose to test duplicates. Normals point
// towards the shape passed first. Overlaps already present report time 0 and a depth, while swept
// hits report the time until touch and depth 0. The step given to setVelocity is also the one
// given to the collider.
const vec3 SPHERE_UP(0.0f, 0.0f, 1.0f);

std::unique_ptr<ShapeSphere> placedSphere(float radius, const vec3 &center, const vec3 &velocity,
                                          int continuous, float ifps) {
    auto sphere = std::make_unique<ShapeSphere>(radius);
    sphere->setPosition(center);
    sphere->setVelocity(velocity, ifps);
    sphere->setContinuous(continuous);
    return sphere;
}

// A capsule of radius 0.5 and height 2 at a place, its axis turned from z by the rotation.
std::unique_ptr<ShapeCapsule> placedCapsule(const mat4 &transform, int continuous = 0) {
    // The height is the length of the axis without the caps: unrotated, the axis ends lie at z =
    // -1 and z = 1 from the centre, and the capsule reaches 1.5 each way. The expected values
    // below rest on these ends.
    auto capsule = std::make_unique<ShapeCapsule>(0.5f, 2.0f);
    capsule->setTransform(transform);
    capsule->setContinuous(continuous);
    return capsule;
}

using SphereCollidersTest = CollidersTest;

// The table is filled for one order of a mixed pair only, capsule (1) before sphere (0). The slot
// (0, 1) must stay null, and collide_shapes has to cope with the other order.
TEST_F(SphereCollidersTest, FiveFunctionsFillTheirSlots) {
    EXPECT_EQ(ShapeShapeCollider::get(0, 0), collide_sphere_sphere);
    EXPECT_EQ(ShapeShapeCollider::get(1, 0), collide_capsule_sphere);
    EXPECT_EQ(ShapeShapeCollider::get(1, 1), collide_capsule_capsule);
    EXPECT_EQ(ShapeShapeCollider::get(0, 1), nullptr);
    EXPECT_EQ(ShapeTriangleCollider::get(0), collide_sphere_triangles);
    EXPECT_EQ(ShapeTriangleCollider::get(1), collide_capsule_triangles);
    // A sphere given first against a capsule runs the capsule's function turned round.
    auto sphere = placedSphere(0.5f, vec3(0.8f, 0.0f, 0.5f), vec3(0.0f), 0, 0.1f);
    auto capsule = placedCapsule(mat4_identity);
    Vector<ShapeContact> contacts;
    collide_shapes(sphere.get(), nullptr, capsule.get(), contacts, 0.1f);
    ASSERT_EQ(contacts.size(), 1);
    // Turning the call round must not show in the result: shape0 is still the sphere the caller
    // gave first, and the normal is flipped to match. The same placement passed straight to
    // collide_capsule_sphere in CapsuleAndSphere expects (-1, 0, 0).
    EXPECT_EQ(contacts[0].shape0, sphere.get());
    EXPECT_EQ(contacts[0].shape1, capsule.get());
    expectNearVector(contacts[0].normal, vec3(1.0f, 0.0f, 0.0f), 1e-6f, "towards the sphere");
}

// The expected point of an overlap lies midway through it: with unit spheres at x = 1.5 and x = 0,
// the surfaces are at 0.5 and 1, giving point 0.75 and depth 0.5. In a sweep from x = -3 the gap
// is 3 - 2 = 1, closed at speed 10 after 0.1, when the first sphere is at -2 and the touch at -1.
// A step of 0.2 reaches that, a step of 0.05 covers only 0.5 and reports nothing.
TEST_F(SphereCollidersTest, SpherePairs) {
    struct Case {
        const char *title;
        float r0, r1;
        vec3 p0, p1, u0, u1;
        int continuous;
        float ifps;
        // Filled in the order count, point, normal, time, depth, id; a lone 0 expects no contact.
        ExpectedContact expected;
    };
    // Spheres with the same centre have no direction between them, so those rows expect the normal
    // to fall back to +z rather than come from dividing by a zero length.
    const vec3 zero(0.0f), x(1.0f, 0.0f, 0.0f);
    // clang-format off
    const Case cases[] = {
        {"1.5 apart", 1.0f, 1.0f, vec3(1.5f, 0.0f, 0.0f), zero, zero, zero, 0, 0.1f,
         {1, vec3(0.75f, 0.0f, 0.0f), x, 0.0f, 0.5f, 0}},
        {"2 apart only touch", 1.0f, 1.0f, vec3(0.0f, 2.0f, 0.0f), zero, zero, zero, 0, 0.1f,
         {0}},
        {"same centre", 2.0f, 1.0f, vec3(1.0f), vec3(1.0f), zero, zero, 0, 0.1f,
         {1, vec3(1.0f), SPHERE_UP, 0.0f, 2.0f, 0}},
        {"same centre swept", 2.0f, 1.0f, vec3(1.0f), vec3(1.0f), zero, zero, 1, 0.1f,
         {1, vec3(1.0f), SPHERE_UP, 0.0f, 1.0f, 0}},
        {"overlap swept", 1.0f, 1.0f, vec3(1.5f, 0.0f, 0.0f), zero, x * -50.0f, zero, 1, 0.1f,
         {1, vec3(0.75f, 0.0f, 0.0f), x, 0.0f, 0.5f, 0}},
        {"gap 1 at 10 per second, step 0.2", 1.0f, 1.0f, vec3(-3.0f, 0.0f, 0.0f), zero,
         x * 10.0f, zero, 1, 0.2f, {1, vec3(-1.0f, 0.0f, 0.0f), -x, 0.1f, 0.0f, 0}},
        {"gap 1 at 10 per second, step 0.05", 1.0f, 1.0f, vec3(-3.0f, 0.0f, 0.0f), zero,
         x * 10.0f, zero, 1, 0.05f, {0}},
        {"the second one moves", 1.0f, 1.0f, vec3(-3.0f, 0.0f, 0.0f), zero, zero, x * -10.0f,
         1, 0.2f, {1, vec3(-2.0f, 0.0f, 0.0f), -x, 0.1f, 0.0f, 0}},
        {"separating", 1.0f, 1.0f, vec3(-3.0f, 0.0f, 0.0f), zero, x * -10.0f, zero, 1, 1.0f,
         {0}},
        {"passing by", 1.0f, 1.0f, vec3(-3.0f, 2.5f, 0.0f), zero, x * 10.0f, zero, 1, 1.0f,
         {0}},
        {"discrete ignores the motion", 1.0f, 1.0f, vec3(-3.0f, 0.0f, 0.0f), zero, x * 10.0f,
         zero, 0, 0.2f, {0}},
    };
    // clang-format on
    for (const Case &c : cases) {
        auto s0 = placedSphere(c.r0, c.p0, c.u0, c.continuous, c.ifps);
        // The second sphere is never continuous, so the flag of the first alone must turn the
        // sweep on. The row where only the second one moves then shows that the sweep uses the
        // relative velocity: the time is again 0.1, but the touch is at x = -2.
        auto s1 = placedSphere(c.r1, c.p1, c.u1, 0, c.ifps);
        Vector<ShapeContact> contacts;
        collide_sphere_sphere(s0.get(), s1.get(), contacts, c.ifps);
        expectOnly(contacts, c.expected, c.title);
    }
}

// The radii add up to 1, so depth is 1 minus the distance from the sphere's centre to the
// capsule's axis. Beside the side that distance is 0.8, giving 0.2. Beyond end 1 it is measured
// from the axis end, 1.8 - 1 = 0.8, giving 0.2 again. At z = -2.1 it is 1.1, so there is no
// contact.
TEST_F(SphereCollidersTest, CapsuleAndSphere) {
    struct Case {
        const char *title;
        vec3 center;
        ExpectedContact expected;
    };
    // clang-format off
    const Case cases[] = {
        {"beside the side", vec3(0.8f, 0.0f, 0.5f),
         {1, vec3(0.4f, 0.0f, 0.5f), vec3(-1.0f, 0.0f, 0.0f), 0.0f, 0.2f, 0}},
        {"beyond end 1", vec3(0.0f, 0.0f, 1.8f),
         {1, vec3(0.0f, 0.0f, 1.4f), vec3(0.0f, 0.0f, -1.0f), 0.0f, 0.2f, 0}},
        {"beyond end 0", vec3(0.0f, 0.0f, -2.1f), {0}},
    };
    // clang-format on
    auto capsule = placedCapsule(mat4_identity);
    for (const Case &c : cases) {
        auto sphere = placedSphere(0.5f, c.center, vec3(0.0f), 0, 0.1f);
        Vector<ShapeContact> contacts;
        collide_capsule_sphere(capsule.get(), sphere.get(), contacts, 0.1f);
        expectOnly(contacts, c.expected, c.title);
    }
}

// Side by side, each end of either capsule rests on the other; crossed, one point does.
TEST_F(SphereCollidersTest, CapsulePairs) {
    auto a = placedCapsule(mat4_identity);
    auto parallel = placedCapsule(translate(vec3(0.8f, 0.0f, 0.5f)));
    Vector<ShapeContact> contacts;
    collide_capsule_capsule(a.get(), parallel.get(), contacts, 0.1f);
    const vec3 left(-1.0f, 0.0f, 0.0f);
    // The axes span z from -1 to 1 and from -0.5 to 1.5, 0.8 apart. The lower end of the first
    // overhangs the other by 0.5, so the nearest points are sqrt(0.64 + 0.25) apart and the depth
    // is about 0.057, less than the 0.2 of the ends that lie beside the other axis.
    float corner = 1.0f - std::sqrt(0.89f);
    // The order and the ids 0 to 3 are part of the check: end 0 and end 1 of the first capsule,
    // then end 0 and end 1 of the second.
    const ExpectedContact side_by_side[] = {
        {1, vec3(0.4f, 0.0f, -0.75f), normalize(vec3(-0.8f, 0.0f, -0.5f)), 0.0f, corner, 0},
        {1, vec3(0.4f, 0.0f, 1.0f), left, 0.0f, 0.2f, 1},
        {1, vec3(0.4f, 0.0f, -0.5f), left, 0.0f, 0.2f, 2},
        {1, vec3(0.4f, 0.0f, 1.25f), normalize(vec3(-0.8f, 0.0f, -0.5f)), 0.0f, corner, 3},
    };
    ASSERT_EQ(contacts.size(), 4);
    for (int i = 0; i < 4; i++)
        expectContact(contacts, i, side_by_side[i], "side by side " + std::to_string(i));

    auto crossed = placedCapsule(translate(vec3(0.0f, 0.8f, 0.2f)) * rotateY(90.0f));
    // Without this the four contacts from the parallel pair would stay in the list and the size
    // check would fail.
    contacts.clear();
    collide_capsule_capsule(a.get(), crossed.get(), contacts, 0.1f);
    ASSERT_EQ(contacts.size(), 1);
    expectContact(contacts, 0, {1, vec3(0.0f, 0.4f, 0.2f), vec3(0.0f, -1.0f, 0.0f), 0.0f, 0.2f, -1},
                  "crossed");

    // Swept when either is continuous: the crossed one falling onto the first.
    auto falling = placedCapsule(translate(vec3(0.0f, 2.0f, 0.2f)) * rotateY(90.0f), 1);
    // The axes start 2 apart in y and touch at 1, so the gap of 1 closes at speed 10 after 0.1,
    // within the step of 0.2. The second capsule is then at y = 1 and the touch at y = 0.5. Only
    // this second capsule is continuous.
    falling->setVelocity(vec3(0.0f, -10.0f, 0.0f), 0.2f);
    contacts.clear();
    collide_capsule_capsule(a.get(), falling.get(), contacts, 0.2f);
    ASSERT_EQ(contacts.size(), 1);
    expectContact(contacts, 0, {1, vec3(0.0f, 0.5f, 0.2f), vec3(0.0f, -1.0f, 0.0f), 0.1f, 0.0f, -1},
                  "falling");
}

// One triangle in the plane z = 0 with its front up; edge 2 runs from vertex 0 to vertex 1
// along the x axis.
struct FlatTriangle {
    vec3 vertices[3] = {vec3(0.0f), vec3(2.0f, 0.0f, 0.0f), vec3(0.0f, 2.0f, 0.0f)};
    vec4 plane = vec4(0.0f, 0.0f, 1.0f, 0.0f);
};

// Against a triangle the expected point is the sphere's deepest point, not the middle of the
// overlap: centre z = 0.6 with radius 1 gives z = -0.4 and depth 0.4. For the swept edge hit, the
// centre passes 0.6 beside the edge, so it touches at height 0.8, after (2 - 0.8) / 10 = 0.12.
TEST_F(SphereCollidersTest, SphereAgainstATriangle) {
    struct Case {
        const char *title;
        vec3 center;
        vec3 velocity;
        // One flag for each edge. Clearing the last one switches off the edge along the x axis,
        // and a sphere that would meet the triangle only there must then report nothing, discrete
        // or swept.
        unsigned char edges[3];
        float ifps;
        ExpectedContact expected;
    };
    const vec3 zero(0.0f), down(0.0f, 0.0f, -10.0f), y(0.0f, 1.0f, 0.0f);
    // The collider is called with triangle number 7, and a sphere's id is that number times 16
    // plus 15, here 127.
    const int id = 7 * 16 + 15;
    // clang-format off
    const Case cases[] = {
        {"face", vec3(0.5f, 0.5f, 0.6f), zero, {1, 1, 1}, 0.1f,
         {1, vec3(0.5f, 0.5f, -0.4f), SPHERE_UP, 0.0f, 0.4f, id}},
        {"centre behind", vec3(0.5f, 0.5f, -0.2f), zero, {1, 1, 1}, 0.1f, {0}},
        {"centre deep behind", vec3(0.5f, 0.5f, -0.9f), down * -1.0f, {1, 1, 1}, 0.1f, {0}},
        {"only touching", vec3(0.5f, 0.5f, 1.0f), zero, {1, 1, 1}, 0.1f, {0}},
        {"active edge", vec3(1.0f, -0.6f, 0.0f), zero, {1, 1, 1}, 0.1f,
         {1, vec3(1.0f, 0.4f, 0.0f), -y, 0.0f, 0.4f, id}},
        {"inactive edge", vec3(1.0f, -0.6f, 0.0f), zero, {1, 1, 0}, 0.1f, {0}},
        {"corner of two active edges", vec3(-0.3f, -0.4f, 0.0f), zero, {1, 1, 1}, 0.1f,
         {1, vec3(0.3f, 0.4f, 0.0f), vec3(-0.6f, -0.8f, 0.0f), 0.0f, 0.5f, id}},
        {"swept onto the face", vec3(0.5f, 0.5f, 3.0f), down, {1, 1, 1}, 0.5f,
         {1, vec3(0.5f, 0.5f, 0.0f), SPHERE_UP, 0.2f, 0.0f, id}},
        {"swept, the step too short", vec3(0.5f, 0.5f, 3.0f), down, {1, 1, 1}, 0.1f, {0}},
        {"swept onto an edge", vec3(1.0f, -0.6f, 2.0f), down, {1, 1, 1}, 0.5f,
         {1, vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, -0.6f, 0.8f), 0.12f, 0.0f, id}},
        {"swept past an inactive edge", vec3(1.0f, -0.6f, 2.0f), down, {1, 1, 0}, 0.5f, {0}},
        {"swept, moving away", vec3(0.5f, 0.5f, 3.0f), down * -1.0f, {1, 1, 1}, 0.5f, {0}},
        {"swept, touching now", vec3(0.5f, 0.5f, 0.6f), down, {1, 1, 1}, 0.5f,
         {1, vec3(0.5f, 0.5f, -0.4f), SPHERE_UP, 0.0f, 0.4f, id}},
    };
    // clang-format on
    FlatTriangle t;
    for (const Case &c : cases) {
        // A row is swept exactly when it has a velocity. That is why the deep sphere behind the
        // triangle is given an upward one: it takes the swept path and must still find nothing
        // from the back.
        int swept = length2(c.velocity) > 0.0f;
        auto sphere = placedSphere(1.0f, c.center, c.velocity, swept, c.ifps);
        Vector<ShapeContact> contacts;
        collide_sphere_triangles(sphere.get(), t.vertices, c.edges, t.plane, 7, 0, contacts,
                                 c.ifps);
        expectOnly(contacts, c.expected, c.title);
    }
}

// A sphere on the shared edge of two coplanar triangles touches both faces at one point: the
// second report is dropped from index first on, and kept when it lies before.
TEST_F(SphereCollidersTest, ASharedEdgeReportsItsContactOnce) {
    FlatTriangle t;
    const vec3 other[3] = {vec3(2.0f, 0.0f, 0.0f), vec3(2.0f, 2.0f, 0.0f), vec3(0.0f, 2.0f, 0.0f)};
    const unsigned char edges[3] = {1, 1, 1};
    // Run with both settings, because the discrete and the continuous path must each drop the
    // duplicate. The velocity is zero, so the contact is the same in both.
    for (int continuous = 0; continuous < 2; continuous++) {
        auto sphere = placedSphere(1.0f, vec3(1.0f, 1.0f, 0.5f), vec3(0.0f), continuous, 0.1f);
        Vector<ShapeContact> contacts;
        // This entry has the same point, normal and depth as the contact to come, but sits at
        // index 0 while first is 1. It must not suppress the first triangle's report, which lands
        // at index 1.
        add_contact(99, vec3(1.0f, 1.0f, -0.5f), SPHERE_UP, 0.0f, 0.5f, contacts);
        collide_sphere_triangles(sphere.get(), t.vertices, edges, t.plane, 0, 1, contacts, 0.1f);
        collide_sphere_triangles(sphere.get(), other, edges, t.plane, 1, 1, contacts, 0.1f);
        ASSERT_EQ(contacts.size(), 2) << continuous;
        // The contact kept is the one from triangle 0, with id 0 * 16 + 15; the one from triangle
        // 1 was dropped.
        EXPECT_EQ(contacts[1].id, 15);
        // With first at 2 the earlier contact at index 1 is no longer compared, so the same report
        // is now added as a third.
        collide_sphere_triangles(sphere.get(), other, edges, t.plane, 1, 2, contacts, 0.1f);
        EXPECT_EQ(contacts.size(), 3) << continuous;
    }
}

// A capsule lying flat on a triangle rests under both ends; its ids pack the triangle number
// with the point's feature, wrapping as unsigned values for large numbers.
TEST_F(SphereCollidersTest, CapsuleAgainstATriangle) {
    const vec3 big[3] = {vec3(-4.0f, -4.0f, 0.0f), vec3(4.0f, -4.0f, 0.0f), vec3(0.0f, 4.0f, 0.0f)};
    const unsigned char edges[3] = {1, 1, 1};
    const vec4 plane(0.0f, 0.0f, 1.0f, 0.0f);
    // The second number times 256 is 2516583680, beyond a signed 32-bit int, and the third wraps
    // past 32 bits as well. Signed overflow is undefined in C++, so the expected base further down
    // is computed in uint32_t.
    const int numbers[] = {3, 300 * 32768 + 5, int(~(70000u * 32768u + 9u))};
    // The axis lies along x from -1 to 1 at height 0.4, so the depth is 0.5 - 0.4 = 0.1. At y = 0
    // the triangle spans x from -2 to 2, which keeps both ends over the face and away from the
    // edges.
    auto flat = placedCapsule(translate(vec3(0.0f, 0.0f, 0.4f)) * rotateY(90.0f));
    for (int number : numbers) {
        Vector<ShapeContact> contacts;
        collide_capsule_triangles(flat.get(), big, edges, plane, number, 0, contacts, 0.1f);
        // Two contacts are the ends; a third is allowed for one more point along the axis. The
        // three accepted ids are the base plus 15, 31 or 47, in steps of 16.
        ASSERT_GE(contacts.size(), 2) << number;
        ASSERT_LE(contacts.size(), 3) << number;
        int under[2] = {0, 0};
        for (const ShapeContact &c : contacts) {
            uint32_t base = uint32_t(number) * 256u;
            EXPECT_TRUE(uint32_t(c.id) == base + 15u || uint32_t(c.id) == base + 31u ||
                        uint32_t(c.id) == base + 47u)
                << number << " id " << c.id;
            EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
            expectNearVector(c.normal, SPHERE_UP, 1e-6f, "flat");
            // Counting, rather than just finding, makes a duplicate under one end fail: each end
            // must appear exactly once.
            under[0] += std::fabs(c.point.x + 1.0f) < 1e-5f;
            under[1] += std::fabs(c.point.x - 1.0f) < 1e-5f;
        }
        EXPECT_EQ(under[0], 1) << number;
        EXPECT_EQ(under[1], 1) << number;
    }
    // A continuous capsule sweeps its main point only; the others stay where they are.
    auto falling = placedCapsule(translate(vec3(0.0f, 0.0f, 2.5f)) * rotateY(80.0f), 1);
    falling->setVelocity(vec3(0.0f, 0.0f, -10.0f), 0.5f);
    Vector<ShapeContact> contacts;
    collide_capsule_triangles(falling.get(), big, edges, plane, 2, 0, contacts, 0.5f);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0].id, 2 * 256 + 15);
    // Tilted by 80 degrees, the axis ends are cos 80, about 0.174, above and below the centre, so
    // the lower one starts at about 2.326. It has 1.826 to fall before its radius of 0.5 meets the
    // plane, which takes about 0.183 of the 0.5 step. Neither end touches at the start, hence a
    // single contact.
    float lowest = 2.5f - std::cos(80.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(contacts[0].time, (lowest - 0.5f) / 10.0f, 1e-5f);
}

// The segment is dropped onto the triangle's plane and cut to its edges, with q0 staying on the
// side of a0 and q1 on that of a1. Across at y = 1 it enters at x = 0 and leaves at x = 3, where x
// + y = 4. An upright segment shrinks to one point. One wholly outside gives the same triangle
// point twice, here (2, 2, 0), the nearest to its end at (5, 5), so both outputs are set even
// without an overlap.
TEST(SphereColliderClip, SegmentsOverATriangle) {
    struct Case {
        const char *title;
        vec3 a0, a1, q0, q1;
    };
    // clang-format off
    const Case cases[] = {
        {"inside", vec3(1.0f, 1.0f, 2.0f), vec3(2.0f, 1.0f, -1.0f),
         vec3(1.0f, 1.0f, 0.0f), vec3(2.0f, 1.0f, 0.0f)},
        {"end 1 out", vec3(1.0f, 1.0f, 1.0f), vec3(1.0f, -2.0f, 1.0f),
         vec3(1.0f, 1.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f)},
        {"end 0 out", vec3(1.0f, -2.0f, 1.0f), vec3(1.0f, 1.0f, 1.0f),
         vec3(1.0f, 0.0f, 0.0f), vec3(1.0f, 1.0f, 0.0f)},
        {"across", vec3(-1.0f, 1.0f, 1.0f), vec3(5.0f, 1.0f, 1.0f),
         vec3(0.0f, 1.0f, 0.0f), vec3(3.0f, 1.0f, 0.0f)},
        {"upright", vec3(1.0f, 1.0f, 2.0f), vec3(1.0f, 1.0f, 1.0f),
         vec3(1.0f, 1.0f, 0.0f), vec3(1.0f, 1.0f, 0.0f)},
        {"wholly outside", vec3(5.0f, 5.0f, 1.0f), vec3(6.0f, 5.0f, 1.0f),
         vec3(2.0f, 2.0f, 0.0f), vec3(2.0f, 2.0f, 0.0f)},
    };
    // clang-format on
    const vec3 vertices[3] = {vec3(0.0f), vec3(4.0f, 0.0f, 0.0f), vec3(0.0f, 4.0f, 0.0f)};
    for (const Case &c : cases) {
        vec3 q0, q1;
        clip_segment_triangle(c.a0, c.a1, vertices, vec4(0.0f, 0.0f, 1.0f, 0.0f), q0, q1);
        expectNearVector(q0, c.q0, 1e-5f, std::string(c.title) + " q0");
        expectNearVector(q1, c.q1, 1e-5f, std::string(c.title) + " q1");
    }
}

} // namespace
