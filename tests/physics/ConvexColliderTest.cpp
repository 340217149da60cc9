// Case tables of the hull's colliders (balls, capsules, boxes, hulls and triangles on a cube
// hull) and of the cylinder against boxes, hulls, cylinders and triangles, at resting poses whose
// contacts follow from the geometry.

#include "tests/physics/ConvexFixture.h"

#include "math/Transform.h"
#include "physics/collision/ConvexColliders.h"
#include "physics/collision/CylinderPlaneColliders.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

const mat4 IDENTITY = translate(vec3(0.0f));

// A cube hull with corners at +-1.
std::unique_ptr<ShapeConvex> cubeHull() {
    return hullOf(boxPoints(vec3(2.0f)), IDENTITY);
}

std::set<int> ids(const Vector<ShapeContact> &contacts) {
    std::set<int> set;
    for (const ShapeContact &c : contacts)
        set.insert(c.id);
    return set;
}

void expectAll(const Vector<ShapeContact> &contacts, const vec3 &normal, float depth,
               const std::string &title) {
    for (const ShapeContact &c : contacts) {
        expectNearVector(c.normal, normal, 1e-5f, title + " normal");
        EXPECT_NEAR(c.depth, depth, 1e-5f) << title;
    }
}

// Balls over a face, beyond an edge and a corner, inside, apart, and just beyond an edge (too
// close to take a way out from the edge: the face it lies farthest in front of).
TEST(ConvexColliders, BallsOnACube) {
    auto hull = cubeHull();
    const int px = faceAlong(*hull, UNIT_X), pz = faceAlong(*hull, UNIT_Z);
    ASSERT_GE(px, 0);
    ASSERT_GE(pz, 0);
    const float s = 0.70710677f, c = 0.57735026f;
    struct Case {
        const char *title;
        vec3 centre;
        float radius;
        ExpectedContact contact;
    };
    const Case cases[] = {
        {"face",
         vec3(0.2f, 0.1f, 1.5f),
         1.0f,
         {1, vec3(0.2f, 0.1f, 0.5f), -UNIT_Z, 0.0f, 0.5f, pz + 768}},
        {"edge",
         vec3(1.5f, 0.0f, 1.5f),
         1.0f,
         {1, vec3(1.5f - s, 0.0f, 1.5f - s), vec3(-s, 0.0f, -s), 0.0f, 1.0f - s,
          std::max(px, pz) + 768}},
        {"corner", vec3(1.5f), 1.0f, {1, vec3(1.5f - c), vec3(-c), 0.0f, 1.0f - 0.8660254f, -1}},
        {"inside",
         vec3(0.0f, 0.0f, 0.8f),
         0.5f,
         {1, vec3(0.0f, 0.0f, 0.8f), -UNIT_Z, 0.0f, 0.7f, pz + 768}},
        {"apart", vec3(0.0f, 0.0f, 2.5f), 1.0f, {0}},
        {"just beyond an edge",
         vec3(1.0002f, 0.0f, 1.0002f),
         0.5f,
         {1, vec3(1.0002f - (px < pz ? 0.5f : 0.0f), 0.0f, 1.0002f - (px < pz ? 0.0f : 0.5f)),
          px < pz ? -UNIT_X : -UNIT_Z, 0.0f, 0.4998f, std::min(px, pz) + 768}},
    };
    for (const Case &k : cases) {
        Vector<ShapeContact> contacts;
        collide_convex_ball(hull.get(), k.centre, k.radius, 3, contacts);
        ExpectedContact e = k.contact;
        if (e.id < 0 && contacts.size() > 0)
            e.id = contacts[0].id;
        expectOnly(contacts, e, k.title);
    }
}

// A fast ball is sampled along its motion: the first sample that touches gives its time.
TEST(ConvexColliders, SweptBallFindsTheFirstTouchingSample) {
    auto hull = cubeHull();
    Vector<ShapeContact> contacts;
    collide_convex_ball_swept(hull.get(), vec3(0.0f, 0.0f, 3.0f), vec3(0.0f, 0.0f, -21.0f), 0.5f, 0,
                              contacts, 0.1f);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_NEAR(contacts[0].time, 0.075f, 1e-5f);
    EXPECT_NEAR(contacts[0].depth, 0.075f, 1e-4f);
    expectNearVector(contacts[0].normal, -UNIT_Z, 1e-6f, "swept");
}

// A capsule lying on the top face rests on both ends; a box and a cube hull resting on it give
// the corners of their lower face, with the ids of their corners and vertices.
TEST(ConvexColliders, CapsuleBoxAndHullRestingOnACube) {
    auto hull = cubeHull();
    const int pz = faceAlong(*hull, UNIT_Z);
    auto capsule = capsuleBetween(vec3(-0.5f, 0.0f, 1.4f), vec3(0.5f, 0.0f, 1.4f), 0.5f);
    Vector<ShapeContact> contacts;
    collide_convex_capsule(hull.get(), capsule.get(), contacts, 0.0f);
    ASSERT_GE(contacts.size(), 2);
    expectAll(contacts, -UNIT_Z, 0.1f, "capsule");
    // The ball test's ids with 16 f, 16 f + 1 and 16 f + 2.
    for (int id : ids(contacts))
        EXPECT_TRUE(id % 256 == pz && id / 256 >= 16 * pz && id / 256 <= 16 * pz + 2) << id;
    float lo = 1.0f, hi = -1.0f;
    for (const ShapeContact &c : contacts) {
        lo = std::min(lo, c.point.x);
        hi = std::max(hi, c.point.x);
    }
    EXPECT_NEAR(lo, -0.5f, 1e-5f);
    EXPECT_NEAR(hi, 0.5f, 1e-5f);

    auto box = placedShape<ShapeBox>(translate(vec3(0.0f, 0.0f, 1.4f)), vec3(1.0f));
    contacts.clear();
    collide_convex_box(hull.get(), box.get(), contacts, 0.0f);
    EXPECT_EQ(ids(contacts), (std::set<int>{0, 1, 2, 3}));
    expectAll(contacts, -UNIT_Z, 0.1f, "box");

    auto top = hullOf(boxPoints(vec3(1.0f)), translate(vec3(0.0f, 0.0f, 1.4f)));
    contacts.clear();
    collide_convex_convex(hull.get(), top.get(), contacts, 0.0f);
    ASSERT_EQ(contacts.size(), 4);
    expectAll(contacts, -UNIT_Z, 0.1f, "hull");
    for (const ShapeContact &c : contacts)
        EXPECT_NEAR(top->getWorldVertices()[c.id].z, 0.9f, 1e-6f);
}

// Two cubes apart along an edge pair give nothing; crossed over an edge, the first cube's
// vertices inside the second give contacts (ids past the second's eight vertices).
TEST(ConvexColliders, HullsApartOrCrossed) {
    auto hull = cubeHull();
    mat4 turned = translate(vec3(2.3f, 0.0f, 2.3f)) * rotate(UNIT_Y, 45.0f) * rotate(UNIT_X, 45.0f);
    auto apart = hullOf(boxPoints(vec3(2.0f)), turned);
    Vector<ShapeContact> contacts;
    collide_convex_convex(hull.get(), apart.get(), contacts, 0.0f);
    EXPECT_EQ(contacts.size(), 0);
    auto crossing = hullOf(boxPoints(vec3(2.0f)), translate(vec3(1.9f, 1.9f, 0.0f)));
    collide_convex_convex(hull.get(), crossing.get(), contacts, 0.0f);
    ASSERT_GT(contacts.size(), 0);
    for (const ShapeContact &c : contacts)
        EXPECT_GT(c.depth, 0.0f);
}

// A cube sunk 0.1 into a large triangle rests on its lower face's four vertices with the
// triangle's normal; one behind the triangle gets nothing.
TEST(ConvexColliders, CubeOnATriangle) {
    auto hull = cubeHull();
    const int nz = faceAlong(*hull, -UNIT_Z);
    const vec3 corners[3] = {vec3(-10.0f, -10.0f, -0.9f), vec3(10.0f, -10.0f, -0.9f),
                             vec3(0.0f, 10.0f, -0.9f)};
    const unsigned char edges[3] = {1, 1, 1};
    Vector<ShapeContact> contacts;
    collide_convex_triangles(hull.get(), corners, edges, vec4(UNIT_Z, 0.9f), 2, 0, contacts, 0.0f);
    ASSERT_EQ(contacts.size(), 4);
    expectAll(contacts, UNIT_Z, 0.1f, "resting");
    unsigned b = unsigned(nz) + 256u * 2u;
    for (const ShapeContact &c : contacts) {
        EXPECT_EQ(unsigned(c.id) / 16u, b);
        EXPECT_GE(c.id % 16, 3);
    }
    contacts.clear();
    const vec3 behind[3] = {vec3(-10.0f, -10.0f, 1.1f), vec3(10.0f, -10.0f, 1.1f),
                            vec3(0.0f, 10.0f, 1.1f)};
    collide_convex_triangles(hull.get(), behind, edges, vec4(UNIT_Z, -1.1f), 2, 0, contacts, 0.0f);
    EXPECT_EQ(contacts.size(), 0);
}

/******************************************************************************\
 *
 * Cylinders
 *
\******************************************************************************/

mat4 lyingAlongX(const vec3 &centre) {
    return translate(centre) * rotate(UNIT_Y, 90.0f);
}

struct CylinderCase {
    const char *title;
    std::set<int> ids;
    vec3 normal;
    float depth;
};

void expectCylinderCase(const Vector<ShapeContact> &contacts, const CylinderCase &c) {
    EXPECT_EQ(ids(contacts), c.ids) << c.title;
    expectAll(contacts, c.normal, c.depth, c.title);
}

// Upright on its end 0 on a large box, a cylinder rests on the four rim samples of that end
// (ids 8 to 11); on a cube hull the same samples count after the hull's eight vertices. Lying
// on a small box, the edges of the box's top face cross its side (midpoint and two crossings).
TEST(CylinderPlaneColliders, RestingOnBoxesAndHulls) {
    auto upright = placedShape<ShapeCylinder>(translate(vec3(0.0f, 0.0f, 0.45f)), 0.5f, 1.0f);
    auto large =
        placedShape<ShapeBox>(translate(vec3(0.0f, 0.0f, -0.5f)), vec3(10.0f, 10.0f, 1.0f));
    Vector<ShapeContact> contacts;
    collide_cylinder_box(upright.get(), large.get(), contacts, 0.0f);
    expectCylinderCase(contacts, {"upright on a box", {8, 9, 10, 11}, UNIT_Z, 0.05f});

    auto hull = hullOf(boxPoints(vec3(10.0f, 10.0f, 1.0f)), translate(vec3(0.0f, 0.0f, -0.5f)));
    contacts.clear();
    collide_cylinder_convex(upright.get(), hull.get(), contacts, 0.0f);
    expectCylinderCase(contacts, {"upright on a hull", {8, 9, 10, 11}, UNIT_Z, 0.05f});

    auto lying = placedShape<ShapeCylinder>(lyingAlongX(vec3(0.0f, 0.0f, 0.45f)), 0.5f, 2.0f);
    auto small = placedShape<ShapeBox>(translate(vec3(0.0f, 0.0f, -0.5f)), vec3(1.0f));
    contacts.clear();
    collide_cylinder_box(lying.get(), small.get(), contacts, 0.0f);
    expectCylinderCase(contacts, {"lying on a box", {130, 131, 132, 146, 147, 148}, UNIT_Z, 0.05f});
    for (const ShapeContact &c : contacts)
        EXPECT_NEAR(c.point.z, -0.025f, 1e-5f);
}

// Two coaxial cylinders stacked end to end rest on each other's rim samples; cylinders apart
// along a candidate plane give nothing.
TEST(CylinderPlaneColliders, StackedAndApartCylinders) {
    auto lower = placedShape<ShapeCylinder>(translate(vec3(0.0f, 0.0f, 0.5f)), 0.5f, 1.0f);
    auto upper = placedShape<ShapeCylinder>(translate(vec3(0.0f, 0.0f, 1.45f)), 0.5f, 1.0f);
    Vector<ShapeContact> contacts;
    collide_cylinder_cylinder(lower.get(), upper.get(), contacts, 0.0f);
    std::set<int> found = ids(contacts);
    for (int id : {0, 1, 2, 3, 12, 13, 14, 15})
        EXPECT_TRUE(found.count(id)) << id;
    expectAll(contacts, -UNIT_Z, 0.05f, "stacked");
    struct Apart {
        const char *title;
        mat4 pose;
    };
    const Apart cases[] = {
        {"above", translate(vec3(0.0f, 0.0f, 1.6f))},
        {"beside", translate(vec3(1.05f, 0.0f, 0.5f))},
        {"crossed", lyingAlongX(vec3(0.0f, 1.1f, 0.5f))},
    };
    for (const Apart &c : cases) {
        auto other = placedShape<ShapeCylinder>(c.pose, 0.5f, 1.0f);
        contacts.clear();
        collide_cylinder_cylinder(lower.get(), other.get(), contacts, 0.0f);
        EXPECT_EQ(contacts.size(), 0) << c.title;
    }
}

// Two cylinders that meet rim to rim, with no rim sample inside the other and no sampled segment
// crossing it (libccd's EPA: depth 0.0438 along (0.515, 0.242, 0.822)), find the points of their
// walked rims.
TEST(CylinderPlaneColliders, RimToRimCylinders) {
    auto placed = [](const vec3 &centre, const vec3 &axis, float radius, float height) {
        mat4 pose;
        orthoBasis(normalize(axis), pose);
        pose.setColumn3(3, centre);
        return placedShape<ShapeCylinder>(pose, radius, height);
    };
    auto a = placed(vec3(0.463382f, 0.139576f, 0.329013f),
                    vec3(-0.0364452f, -0.776192f, -0.629443f), 0.336925f, 0.990767f);
    auto b = placed(vec3(-0.262292f, -0.203605f, -0.830474f),
                    vec3(-0.0218553f, -0.307423f, 0.951322f), 0.660284f, 1.15419f);
    Vector<ShapeContact> contacts;
    collide_cylinder_cylinder(a.get(), b.get(), contacts, 0.0f);
    ASSERT_GT(contacts.size(), 0);
    for (const ShapeContact &c : contacts) {
        EXPECT_GE(c.id, 256);
        EXPECT_GT(dot(c.normal, vec3(0.515238f, 0.2423f, 0.822083f)), 0.0f);
        EXPECT_LT(c.depth, 0.1f);
    }
}

// Upright on a large triangle the cylinder rests on its lower rim's four samples with the
// triangle's normal; with its centre behind the triangle it gets nothing.
TEST(CylinderPlaneColliders, CylinderOnATriangle) {
    auto cylinder = placedShape<ShapeCylinder>(translate(vec3(0.0f, 0.0f, 0.45f)), 0.5f, 1.0f);
    const vec3 corners[3] = {vec3(-10.0f, -10.0f, 0.0f), vec3(10.0f, -10.0f, 0.0f),
                             vec3(0.0f, 10.0f, 0.0f)};
    const unsigned char edges[3] = {0, 0, 0};
    Vector<ShapeContact> contacts;
    collide_cylinder_triangles(cylinder.get(), corners, edges, vec4(UNIT_Z, 0.0f), 5, 0, contacts,
                               0.0f);
    ASSERT_EQ(contacts.size(), 4);
    expectAll(contacts, UNIT_Z, 0.05f, "resting");
    for (const ShapeContact &c : contacts) {
        EXPECT_EQ(unsigned(c.id) / 16u / 256u, 5u);
        EXPECT_TRUE(c.id % 16 >= 4 && c.id % 16 < 8) << c.id;
    }
    const vec3 flipped[3] = {corners[0], corners[2], corners[1]};
    contacts.clear();
    collide_cylinder_triangles(cylinder.get(), flipped, edges, vec4(-UNIT_Z, 0.0f), 5, 0, contacts,
                               0.0f);
    EXPECT_EQ(contacts.size(), 0);
}

// Every cell of the pair table and every kind of the triangle table holds a function now.
TEST_F(CollidersTest, EveryCellIsFilled) {
    for (int a = 0; a < Shape::NUM_SHAPES; a++) {
        EXPECT_NE(ShapeTriangleCollider::get(a), nullptr) << a;
        for (int b = 0; b < Shape::NUM_SHAPES; b++)
            EXPECT_TRUE(ShapeShapeCollider::get(a, b) != nullptr ||
                        ShapeShapeCollider::get(b, a) != nullptr)
                << a << " " << b;
    }
}

} // namespace
