// The cylinder colliders case by case: the ball test (caps, side, rim, inside, on the axis of a
// thin cylinder), its sampled sweep, capsules beside the side and on a cap, the disc and circle
// helpers and the clipping of a segment over a cap. Random poses against numpy and libccd are in
// CylinderColliderOracleTest.cpp.

#include "tests/physics/ShapeFixture.h"

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "physics/collision/CylinderColliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

std::unique_ptr<ShapeCylinder> placedCylinder(float radius, float height, const mat4 &transform) {
    return placedShape<ShapeCylinder>(transform, radius, height);
}

using CylinderCollidersTest = CollidersTest;

TEST_F(CylinderCollidersTest, TwoFunctionsFillTheirSlots) {
    EXPECT_EQ(ShapeShapeCollider::get(2, 0), collide_cylinder_sphere);
    EXPECT_EQ(ShapeShapeCollider::get(2, 1), collide_cylinder_capsule);
    auto cylinder = placedCylinder(1.0f, 2.0f, mat4_identity);
    auto sphere = std::make_unique<ShapeSphere>(0.5f);
    sphere->setPosition(vec3(0.0f, 0.0f, 1.3f));
    sphere->setContinuous(0);
    Vector<ShapeContact> contacts;
    collide_shapes(sphere.get(), nullptr, cylinder.get(), contacts, 0.1f);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0].shape0, sphere.get());
    expectNearVector(contacts[0].normal, UNIT_Z, 1e-6f, "towards the sphere");
}

// A cylinder of radius 1 and height 2 along z (unless the case says otherwise) and a ball of
// radius 0.5; normals point from the ball to the cylinder.
TEST_F(CylinderCollidersTest, BallTest) {
    struct Case {
        const char *title;
        float radius, height;
        mat4 transform;
        vec3 centre;
        ExpectedContact expected;
    };
    const mat4 at_rest = mat4_identity;
    const vec3 rim_way = normalize(vec3(-0.2f, 0.0f, -0.2f));
    // clang-format off
    const Case cases[] = {
        {"over cap 1 on the axis", 1.0f, 2.0f, at_rest, vec3(0.0f, 0.0f, 1.3f),
         {1, vec3(0.0f, 0.0f, 0.8f), -UNIT_Z, 0.0f, 0.2f, 5}},
        {"under cap 0", 1.0f, 2.0f, at_rest, vec3(0.5f, 0.0f, -1.4f),
         {1, vec3(0.5f, 0.0f, -0.9f), UNIT_Z, 0.0f, 0.1f, 5}},
        {"beside the side, level with the centre", 1.0f, 2.0f, at_rest, vec3(1.3f, 0.0f, 0.0f),
         {1, vec3(0.8f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.2f, 5}},
        {"near the rim", 1.0f, 2.0f, at_rest, vec3(1.2f, 0.0f, 1.2f),
         {1, vec3(1.2f, 0.0f, 1.2f) + rim_way * 0.5f, rim_way, 0.0f,
          0.5f - std::sqrt(0.08f), 5}},
        {"beyond the rim's reach", 1.0f, 2.0f, at_rest, vec3(1.4f, 0.0f, 1.4f), {}},
        {"beyond cap 1 by more than the radius", 1.0f, 2.0f, at_rest, vec3(0.0f, 0.0f, 1.6f), {}},
        {"inside near cap 1", 1.0f, 2.0f, at_rest, vec3(0.0f, 0.0f, 0.8f),
         {1, vec3(0.0f, 0.0f, 0.8f), -UNIT_Z, 0.0f, 0.7f, 5}},
        {"inside, as near the cap as the side: the cap", 1.0f, 2.0f, at_rest,
         vec3(0.8f, 0.0f, 0.8f), {1, vec3(0.8f, 0.0f, 0.8f), -UNIT_Z, 0.0f, 0.7f, 5}},
        {"inside near the side", 1.0f, 2.0f, at_rest, vec3(0.9f, 0.0f, -0.1f),
         {1, vec3(0.9f, 0.0f, -0.1f), -UNIT_X, 0.0f, 0.6f, 5}},
        {"on the axis beyond a cap of no radius", 0.0f, 2.0f, at_rest, vec3(0.0f, 0.0f, 1.3f),
         {}},
        {"a turned and moved cylinder", 1.0f, 2.0f,
         translate(vec3(5.0f, 0.0f, 0.0f)) * rotateY(90.0f), vec3(6.3f, 0.0f, 0.0f),
         {1, vec3(5.8f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.2f, 5}},
    };
    // clang-format on
    for (const Case &c : cases) {
        auto cylinder = placedCylinder(c.radius, c.height, c.transform);
        Vector<ShapeContact> contacts;
        collide_cylinder_ball(cylinder.get(), c.centre, 0.5f, 5, contacts);
        expectOnly(contacts, c.expected, c.title);
    }
}

// A centre on the axis of a thin cylinder lies nearest to the side, which has no one direction
// there: it still gets a unit normal square to the axis.
TEST_F(CylinderCollidersTest, BallOnTheAxisOfAThinCylinder) {
    auto cylinder = placedCylinder(0.1f, 4.0f, rotateX(30.0f));
    Vector<ShapeContact> contacts;
    collide_cylinder_ball(cylinder.get(), vec3(0.0f), 0.5f, 0, contacts);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_NEAR(length(contacts[0].normal), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(contacts[0].normal, cylinder->getAxis()), 0.0f, 1e-6f);
    EXPECT_NEAR(contacts[0].depth, 0.6f, 1e-6f);
}

// A sphere of radius 0.05 falling at 300 units per second onto a disc 0.01 thick.
TEST_F(CylinderCollidersTest, SweptBallCatchesAThinDisc) {
    const float ifps = 1.0f / 60.0f, r = 0.05f, speed = 300.0f;
    auto cylinder = placedCylinder(1.0f, 0.01f, mat4_identity);
    auto sphere = std::make_unique<ShapeSphere>(r);
    sphere->setPosition(vec3(0.2f, 0.1f, 1.0f));
    sphere->setVelocity(vec3(0.0f, 0.0f, -speed), ifps);
    float entry = (1.0f - 0.005f - r) / speed, step = ifps / 200.0f;
    Vector<ShapeContact> contacts;
    collide_cylinder_sphere(cylinder.get(), sphere.get(), contacts, ifps);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_GE(contacts[0].time, entry - 1e-6f);
    EXPECT_LE(contacts[0].time, entry + step);
    expectNearVector(contacts[0].normal, -UNIT_Z, 1e-6f, "down onto cap 1");
    sphere->setContinuous(0);
    contacts.clear();
    collide_cylinder_sphere(cylinder.get(), sphere.get(), contacts, ifps);
    EXPECT_EQ(contacts.size(), 0);
}

TEST_F(CylinderCollidersTest, Capsules) {
    struct Case {
        const char *title;
        vec3 end0, end1;
        int count;
        ExpectedContact expected[3];
    };
    // Lying flat on cap 1 with end 1 raised: end 0 and the point nearest to where the part
    // over the cap leaves it.
    const float t = 0.97f / 1.01f;
    const vec3 raised = vec3(-0.5f, 0.0f, 1.3f) + vec3(1.0f, 0.0f, 0.1f) * t;
    // clang-format off
    const Case cases[] = {
        {"across the side", vec3(1.3f, -1.0f, 0.0f), vec3(1.3f, 1.0f, 0.0f), 3,
         {{1, vec3(0.8f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.2f, 35},
          {1, vec3(0.8f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.2f, 36},
          {1, vec3(0.8f, 0.0f, 0.0f), -UNIT_X, 0.0f, 0.2f, 37}}},
        {"standing on cap 1 along the axis", vec3(0.0f, 0.0f, 1.3f), vec3(0.0f, 0.0f, 3.3f), 1,
         {{1, vec3(0.0f, 0.0f, 0.8f), -UNIT_Z, 0.0f, 0.2f, 16}}},
        {"lying on cap 1", vec3(-0.5f, 0.0f, 1.3f), vec3(0.5f, 0.0f, 1.4f), 2,
         {{1, vec3(-0.5f, 0.0f, 0.8f), -UNIT_Z, 0.0f, 0.2f, 16},
          {1, raised - UNIT_Z * 0.5f, -UNIT_Z, 0.0f, 0.5f - (raised.z - 1.0f), 17}}},
        {"hanging under cap 0", vec3(0.2f, 0.0f, -1.3f), vec3(0.2f, 0.0f, -3.3f), 1,
         {{1, vec3(0.2f, 0.0f, -0.8f), UNIT_Z, 0.0f, 0.2f, 0}}},
        {"apart beside the side", vec3(1.6f, -1.0f, 0.0f), vec3(1.6f, 1.0f, 0.0f), 0, {}},
    };
    // clang-format on
    auto cylinder = placedCylinder(1.0f, 2.0f, mat4_identity);
    for (const Case &c : cases) {
        auto capsule = capsuleBetween(c.end0, c.end1, 0.5f);
        Vector<ShapeContact> contacts;
        collide_cylinder_capsule(cylinder.get(), capsule.get(), contacts, 0.1f);
        ASSERT_EQ(contacts.size(), c.count) << c.title;
        for (int i = 0; i < c.count; i++)
            expectContact(contacts, i, c.expected[i],
                          std::string(c.title) + " " + std::to_string(i));
    }
}

TEST_F(CylinderCollidersTest, DiscAndCircle) {
    const vec3 centre(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(inside_disc(centre + vec3(1.0f, 0.0f, 5.0f), centre, UNIT_Z, 1.0f));
    EXPECT_TRUE(inside_disc(centre + vec3(0.0f, 1.0000002f, -2.0f), centre, UNIT_Z, 1.0f));
    EXPECT_FALSE(inside_disc(centre + vec3(0.0f, 1.00001f, 0.0f), centre, UNIT_Z, 1.0f));
    expectNearVector(closest_point_circle(centre + vec3(3.0f, 4.0f, 7.0f), centre, UNIT_Z, 2.0f),
                     centre + vec3(1.2f, 1.6f, 0.0f), 1e-6f, "off the axis");
    // Every point of the circle is as near to a point on its axis: one of them is given.
    vec3 on_axis = closest_point_circle(centre + UNIT_Z * 4.0f, centre, UNIT_Z, 2.0f);
    EXPECT_NEAR(length(on_axis - centre), 2.0f, 1e-6f);
    EXPECT_NEAR(dot(on_axis - centre, UNIT_Z), 0.0f, 1e-6f);
}

// The nearest pair of a segment and a circle in double precision: the circle's nearest point
// to each point of the segment in closed form, the segment searched on a grid and refined.
double nearestSegmentCircle(const vec3 &p, const vec3 &q, const vec3 &centre, const vec3 &normal,
                            double radius) {
    auto distance = [&](double t) {
        double x[3], axial = 0.0, radial2 = 0.0;
        for (int i = 0; i < 3; i++) {
            x[i] = double(p[i]) + (double(q[i]) - double(p[i])) * t - double(centre[i]);
            axial += x[i] * double(normal[i]);
        }
        for (int i = 0; i < 3; i++) {
            double r = x[i] - axial * double(normal[i]);
            radial2 += r * r;
        }
        double off = std::sqrt(radial2) - radius;
        return std::sqrt(axial * axial + off * off);
    };
    const int num = 400;
    int best = 0;
    for (int i = 1; i <= num; i++) {
        if (distance(double(i) / num) < distance(double(best) / num))
            best = i;
    }
    double lo = std::max(0.0, double(best - 1) / num), hi = std::min(1.0, double(best + 1) / num);
    for (int i = 0; i < 100; i++) {
        double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        (distance(a) < distance(b) ? hi : lo) = distance(a) < distance(b) ? b : a;
    }
    return distance(0.5 * (lo + hi));
}

TEST_F(CylinderCollidersTest, SegmentAndCircle) {
    struct Case {
        const char *title;
        vec3 p, q;
        vec3 on_segment, on_circle;
    };
    // A circle of radius 1 about the origin in the plane z = 0.
    // clang-format off
    const Case cases[] = {
        {"along the axis direction: a double root", vec3(2.0f, 0.0f, -1.0f),
         vec3(2.0f, 0.0f, 1.0f), vec3(2.0f, 0.0f, 0.0f), UNIT_X},
        {"in the plane, ending short of the circle", vec3(5.0f, 0.0f, 0.0f),
         vec3(2.0f, 0.0f, 0.0f), vec3(2.0f, 0.0f, 0.0f), UNIT_X},
        {"a point", vec3(0.0f, 3.0f, 1.0f), vec3(0.0f, 3.0f, 1.0f), vec3(0.0f, 3.0f, 1.0f),
         vec3(0.0f, 1.0f, 0.0f)},
        {"through the circle", vec3(0.0f, -2.0f, 0.0f), vec3(0.0f, 2.0f, 0.0f),
         vec3(0.0f, -1.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f)},
    };
    // clang-format on
    for (const Case &c : cases) {
        vec3 on_segment, on_circle;
        closest_points_segment_circle(c.p, c.q, vec3(0.0f), UNIT_Z, 1.0f, on_segment, on_circle);
        expectNearVector(on_segment, c.on_segment, 1e-3f, std::string(c.title) + " segment");
        expectNearVector(on_circle, c.on_circle, 1e-3f, std::string(c.title) + " circle");
    }
    // Random segments and circles, short and long: the pair found is as near as the nearest.
    std::mt19937 random(166);
    std::uniform_real_distribution<float> place(-2.0f, 2.0f), size(0.01f, 3.0f);
    for (int i = 0; i < 1000; i++) {
        vec3 centre(place(random), place(random), place(random));
        vec3 normal = normalize(vec3(place(random), place(random), place(random)));
        vec3 p(place(random), place(random), place(random));
        vec3 q = p + normalize(vec3(place(random), place(random), place(random))) * size(random);
        float radius = size(random);
        vec3 on_segment, on_circle;
        closest_points_segment_circle(p, q, centre, normal, radius, on_segment, on_circle);
        std::string title = "random " + std::to_string(i);
        EXPECT_NEAR(length(on_circle - centre), radius, 1e-4f) << title;
        EXPECT_NEAR(dot(on_circle - centre, normal), 0.0f, 1e-4f) << title;
        EXPECT_NEAR(length(on_segment - on_circle),
                    nearestSegmentCircle(p, q, centre, normal, radius), 1e-4)
            << title;
        if (HasFailure())
            return;
    }
}

// Cap 1 of a cylinder of radius 1 along z through the origin: the plane z = 1.
TEST_F(CylinderCollidersTest, SegmentOverACap) {
    const vec3 centre(0.0f, 0.0f, 1.0f);
    const vec4 plane(UNIT_Z, -1.0f);
    struct Case {
        const char *title;
        vec3 p, q, c0, c1;
    };
    // clang-format off
    const Case cases[] = {
        {"across the disc: c1 where it enters, c0 where it leaves", vec3(-2.0f, 0.0f, 1.3f),
         vec3(2.0f, 0.0f, 1.5f), vec3(1.0f, 0.0f, 1.0f), vec3(-1.0f, 0.0f, 1.0f)},
        {"over the disc: the same order", vec3(-0.5f, 0.0f, 1.3f), vec3(0.5f, 0.2f, 2.0f),
         vec3(0.5f, 0.2f, 1.0f), vec3(-0.5f, 0.0f, 1.0f)},
        {"out through the rim", vec3(0.0f, 0.0f, 1.5f), vec3(3.0f, 0.0f, 1.5f),
         vec3(1.0f, 0.0f, 1.0f), vec3(0.0f, 0.0f, 1.0f)},
        {"beside the disc", vec3(2.0f, -1.0f, 1.3f), vec3(2.0f, 1.0f, 1.3f),
         vec3(1.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 1.0f)},
    };
    // clang-format on
    for (const Case &c : cases) {
        vec3 c0, c1;
        clip_segment_cylinder_cap(c.p, c.q, centre, plane, 1.0f, c0, c1);
        expectNearVector(c0, c.c0, 1e-5f, std::string(c.title) + " c0");
        expectNearVector(c1, c.c1, 1e-5f, std::string(c.title) + " c1");
    }
}

} // namespace
