// The cylinder colliders on random poses against peers, in double precision: spheres against
// numpy's exact signed distance from a cylinder, capsules against libccd's penetration of the
// two shapes' support functions.

#include "tests/physics/OracleFixture.h"

#include "math/Transform.h"
#include "physics/collision/CylinderColliders.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::unique_ptr<ShapeCylinder> randomCylinder(std::mt19937 &random) {
    std::uniform_real_distribution<float> radius(0.2f, 1.0f), height(0.2f, 2.0f);
    float r = radius(random);
    return placedShape<ShapeCylinder>(randomPose(random, 0.5f), r, height(random));
}

// A cylinder and a point as cylinder_distance.py reads them.
std::string cylinderLine(const ShapeCylinder &cylinder, const vec3 &p) {
    std::ostringstream line;
    line.precision(9);
    vec3 c = cylinder.getCenter(), a = cylinder.getAxis();
    line << c.x << ' ' << c.y << ' ' << c.z << ' ' << a.x << ' ' << a.y << ' ' << a.z << ' '
         << cylinder.getRadius() << ' ' << cylinder.getHeight() * 0.5f << ' ' << p.x << ' ' << p.y
         << ' ' << p.z << '\n';
    return line.str();
}

// Whether a point inside the cylinder lies within 1e-4 as near to its side as to a cap, so that
// either may be the way out.
bool nearTie(const ShapeCylinder &cylinder, const vec3 &p) {
    vec3 d = p - cylinder.getCenter();
    float z = dot(d, cylinder.getAxis());
    float w = length(d - cylinder.getAxis() * z);
    return std::fabs((std::fabs(z) - cylinder.getHeight() * 0.5f) - (w - cylinder.getRadius())) <
           1e-4f;
}

// A cylinder near the origin and a sphere around it, inside, touching or apart: one contact as
// deep as the radius less numpy's signed distance of the centre (within 1e-5), its normal
// pointing from the centre into the cylinder within a cosine of 0.9999, or none when apart.
TEST_F(CollidersTest, SpheresAgreeWithTheExactDistanceToACylinder) {
    const int num = 2000;
    std::mt19937 random(1663);
    std::uniform_real_distribution<float> radius(0.05f, 1.0f);
    std::vector<std::unique_ptr<ShapeCylinder>> cylinders;
    std::vector<std::unique_ptr<ShapeSphere>> spheres;
    std::string input;
    for (int i = 0; i < num; i++) {
        cylinders.push_back(randomCylinder(random));
        vec3 centre = cylinders.back()->getCenter() + randomVector(random, 1.8f);
        spheres.push_back(placedShape<ShapeSphere>(translate(centre), radius(random)));
        input += cylinderLine(*cylinders.back(), centre);
    }
    std::vector<double> exact = runShapeOracle("cylinder_distance", input);
    ASSERT_EQ(exact.size(), 4 * num);
    Tally tally;
    for (int i = 0; i < num; i++) {
        const ShapeSphere &sphere = *spheres[i];
        Vector<ShapeContact> contacts;
        collide_cylinder_sphere(cylinders[i].get(), spheres[i].get(), contacts, 0.1f);
        double distance = exact[4 * i], r = sphere.getRadius();
        vec3 way(float(exact[4 * i + 1]), float(exact[4 * i + 2]), float(exact[4 * i + 3]));
        // On the axis the side has no one direction; inside near a tie either way is right.
        bool open =
            length2(way) < 0.5f || (distance < 0.0 && nearTie(*cylinders[i], sphere.getCenter()));
        expectBallContact(contacts, distance, r, way, 1e-5, open, tally,
                          "sphere " + std::to_string(i));
        if (HasFailure())
            return;
    }
    expectBothOutcomes(tally, num, "spheres");
}

// libccd's view of a capsule (the cylinder's is shared).
void ccdCapsuleSupport(const void *object, const ccd_vec3_t *direction, ccd_vec3_t *ret) {
    const CcdAxial &s = *static_cast<const CcdAxial *>(object);
    dvec3 d(ccdVec3X(direction), ccdVec3Y(direction), ccdVec3Z(direction)), a(s.shape->getAxis());
    dvec3 end = dot(d, a) >= 0.0 ? dvec3(s.shape->getEnd1()) : dvec3(s.shape->getEnd0());
    dvec3 p = end + d * (s.radius / length(d));
    ccdVec3Set(ret, p.x, p.y, p.z);
}


PeerAnswer ccdCylinderCapsule(const ShapeCylinder &cylinder, const ShapeCapsule &capsule,
                              bool epa) {
    CcdAxial a{&cylinder, cylinder.getRadius()}, b{&capsule, capsule.getRadius()};
    return ccdPenetration({&a, ccdCylinderSupport, ccdAxialCenter},
                          {&b, ccdCapsuleSupport, ccdAxialCenter}, epa);
}

// The distance of the capsule's segment from the cylinder, in double precision: the distance of
// a point from a convex solid is convex along a segment, so a golden-section search finds it.
double segmentDistance(const ShapeCylinder &cylinder, const ShapeCapsule &capsule) {
    dvec3 c(cylinder.getCenter()), a(cylinder.getAxis()), p0(capsule.getEnd0()),
        d = dvec3(capsule.getEnd1()) - p0;
    double hh = cylinder.getHeight() * 0.5, r = cylinder.getRadius();
    auto distance = [&](double t) {
        dvec3 offset = p0 + d * t - c;
        double z = dot(offset, a);
        double cap = std::max(std::fabs(z) - hh, 0.0),
               side = std::max(length(offset - a * z) - r, 0.0);
        return std::sqrt(cap * cap + side * side);
    };
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 100; i++) {
        double m0 = hi - ratio * (hi - lo), m1 = lo + ratio * (hi - lo);
        if (distance(m0) <= distance(m1))
            hi = m1;
        else
            lo = m0;
    }
    return std::min({distance(0.5 * (lo + hi)), distance(0.0), distance(1.0)});
}

// Capsules that touch a cylinder, overlap it a little or lie apart (the way of least overlap
// is then that of the nearest points). Overlap agrees with libccd's MPR outside a band of 1e-3;
// while the segment stays outside the cylinder the deepest contact is as deep as the radius less
// the segment's distance, within 2 %, and its normal matches libccd's GJK and EPA answer within
// a cosine of 0.99 (but for a few near ties of two features).
TEST_F(CollidersTest, CapsulesAgreeWithLibccdOnACylinder) {
    const int num = 2000;
    std::mt19937 random(1664);
    std::uniform_real_distribution<float> radius(0.05f, 0.8f), height(0.01f, 2.0f),
        push(-0.03f, 0.1f);
    Tally tally;
    int turned = 0;
    for (int i = 0; i < num; i++) {
        auto cylinder = randomCylinder(random);
        mat4 turn = rotate(normalize(randomVector(random, 1.0f)), float(i % 360));
        auto capsule = placedShape<ShapeCapsule>(turn, radius(random), height(random));
        // Along a random way from the cylinder's centre to where the capsule just touches it.
        vec3 way = normalize(randomVector(random, 1.0f));
        auto place = [&](double along) {
            capsule->setTransform(translate(cylinder->getCenter() + way * float(along)) * turn);
        };
        double lo = 0.0, hi = 10.0;
        for (int k = 0; k < 50; k++) {
            double mid = 0.5 * (lo + hi);
            place(mid);
            (ccdCylinderCapsule(*cylinder, *capsule, false).overlap ? lo : hi) = mid;
        }
        place(lo - push(random));
        Vector<ShapeContact> contacts;
        collide_cylinder_capsule(cylinder.get(), capsule.get(), contacts, 0.1f);
        std::string title = "capsule " + std::to_string(i);
        const ShapeContact *c = deepestContact(contacts);
        double distance = segmentDistance(*cylinder, *capsule), R = capsule->getRadius();
        if (distance > R + 1e-3) {
            tally.apart++;
            EXPECT_EQ(c, nullptr) << title;
            EXPECT_FALSE(ccdCylinderCapsule(*cylinder, *capsule, false).overlap) << title;
            continue;
        }
        if (distance > R - 1e-3)
            continue;
        tally.overlapping++;
        ASSERT_NE(c, nullptr) << title;
        EXPECT_TRUE(ccdCylinderCapsule(*cylinder, *capsule, false).overlap) << title;
        if (distance < 1e-6)
            continue;
        EXPECT_NEAR(c->depth, R - distance, 0.02 * (R - distance)) << title;
        PeerAnswer epa = ccdCylinderCapsule(*cylinder, *capsule, true);
        turned += dot(c->normal, epa.normal) < 0.99f;
        if (HasFailure())
            return;
    }
    expectBothOutcomes(tally, num, "capsules");
    EXPECT_LE(turned, num / 200);
}

} // namespace
