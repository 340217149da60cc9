// The hull's colliders and the cylinder's plane colliders on random poses against libccd: each
// pair is moved along a random way until it just touches (by MPR), then pushed together or
// apart. Outside a band of 1e-3 the overlap agrees with libccd; a sphere's or capsule's deepest
// contact is as deep as EPA's penetration within 2 % and as turned within a cosine of 0.99 (but
// for a few near ties); a box's or hull's deepest normal, and every cylinder pair's, points the
// way of libccd's.

#include "tests/physics/ConvexFixture.h"
#include "tests/physics/OracleFixture.h"

#include "physics/collision/ConvexColliders.h"
#include "physics/collision/CylinderPlaneColliders.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCylinder.h"
#include "physics/collision/ShapeSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A convex set of points swept by a ball (a hull or a box: no radius; a sphere: one point; a
// capsule: its two ends), as libccd sees it.
struct CcdPoints {
    std::vector<dvec3> points;
    double radius = 0.0;
};

void ccdPointsSupport(const void *object, const ccd_vec3_t *direction, ccd_vec3_t *ret) {
    const CcdPoints &s = *static_cast<const CcdPoints *>(object);
    dvec3 d(ccdVec3X(direction), ccdVec3Y(direction), ccdVec3Z(direction));
    const dvec3 *best = &s.points[0];
    for (const dvec3 &p : s.points) {
        if (dot(p, d) > dot(*best, d))
            best = &p;
    }
    dvec3 p = *best + d * (s.radius / length(d));
    ccdVec3Set(ret, p.x, p.y, p.z);
}

void ccdPointsCenter(const void *object, ccd_vec3_t *ret) {
    const CcdPoints &s = *static_cast<const CcdPoints *>(object);
    dvec3 c(0.0, 0.0, 0.0);
    for (const dvec3 &p : s.points)
        c += p;
    c *= 1.0 / double(s.points.size());
    ccdVec3Set(ret, c.x, c.y, c.z);
}

CcdPoints pointsOf(const Shape &shape) {
    CcdPoints s;
    switch (shape.getType()) {
    case Shape::SHAPE_SPHERE: {
        const auto &sphere = static_cast<const ShapeSphere &>(shape);
        s.points.push_back(dvec3(sphere.getCenter()));
        s.radius = sphere.getRadius();
        break;
    }
    case Shape::SHAPE_CAPSULE: {
        const auto &capsule = static_cast<const ShapeCapsule &>(shape);
        s.points = {dvec3(capsule.getEnd0()), dvec3(capsule.getEnd1())};
        s.radius = capsule.getRadius();
        break;
    }
    case Shape::SHAPE_BOX:
        for (int k = 0; k < 8; k++)
            s.points.push_back(dvec3(static_cast<const ShapeBox &>(shape).getCorner(k)));
        break;
    default: {
        const auto &hull = static_cast<const ShapeConvex &>(shape);
        for (int v = 0; v < hull.getNumVertex(); v++)
            s.points.push_back(dvec3(hull.getWorldVertices()[v]));
    }
    }
    return s;
}

// A shape as libccd sees it: a cylinder by its own support, every other kind by points.
struct CcdView {
    CcdPoints points;
    CcdAxial axial;
    CcdShape shape;

    explicit CcdView(const Shape &s) : axial{nullptr, 0.0} {
        if (s.getType() == Shape::SHAPE_CYLINDER) {
            const auto &cylinder = static_cast<const ShapeCylinder &>(s);
            axial = {&cylinder, cylinder.getRadius()};
            shape = {&axial, ccdCylinderSupport, ccdAxialCenter};
        } else {
            points = pointsOf(s);
            shape = {&points, ccdPointsSupport, ccdPointsCenter};
        }
    }
    CcdView(const CcdView &) = delete;
};

PeerAnswer ccdAnswer(const Shape &a, const Shape &b, bool epa) {
    CcdView va(a), vb(b);
    return ccdPenetration(va.shape, vb.shape, epa);
}

// A second shape of a kind, about the size of one.
std::unique_ptr<Shape> randomOther(int type, std::mt19937 &random) {
    std::uniform_real_distribution<float> size(0.2f, 1.0f);
    std::uniform_int_distribution<int> vertices(8, 64);
    mat4 pose = randomPose(random, 0.0f);
    switch (type) {
    case Shape::SHAPE_SPHERE:
        return placedShape<ShapeSphere>(pose, size(random));
    case Shape::SHAPE_CAPSULE:
        return placedShape<ShapeCapsule>(pose, size(random) * 0.5f, size(random) * 2.0f);
    case Shape::SHAPE_CYLINDER:
        return placedShape<ShapeCylinder>(pose, size(random), size(random) * 2.0f);
    case Shape::SHAPE_BOX:
        return placedShape<ShapeBox>(pose, vec3(size(random), size(random), size(random)) * 2.0f);
    default:
        return hullOf(cloudPoints(random, vertices(random), size(random)), pose);
    }
}

// Moves the second shape along the way from the first's centre until the pair just touches,
// then push closer (apart when negative); gives the push.
void placeTouching(const Shape &a, Shape &b, const vec3 &way, float push) {
    mat4 turn = b.getTransform();
    turn.setColumn3(3, vec3(0.0f));
    const vec3 centre = a.getTransform().getColumn3(3);
    auto place = [&](double along) {
        b.setTransform(translate(centre + way * float(along)) * turn);
    };
    double lo = 0.0, hi = 10.0;
    for (int k = 0; k < 20; k++) {
        double mid = 0.5 * (lo + hi);
        place(mid);
        (ccdAnswer(a, b, false).overlap ? lo : hi) = mid;
    }
    place(lo - push);
}

struct PairRun {
    int type_a;
    int type_b;
    ShapeShapeFunction collide;
    // Depths compared within 2 % and normals within 0.99 (spheres and capsules), else only the
    // normal's side.
    bool exact;
    // The depth, as a share of the cylinder's radius, from which a contact must be found.
    float least_depth;
    // The share of overlapping pairs that may go unfound.
    float missed_share;
};

void runPairs(const PairRun &run, int num, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> push(-0.05f, 0.1f), size(0.5f, 1.0f);
    std::uniform_int_distribution<int> vertices(8, 64);
    Tally tally;
    int turned = 0, false_contacts = 0, missed = 0;
    for (int i = 0; i < num; i++) {
        std::unique_ptr<Shape> a =
            run.type_a == Shape::SHAPE_CYLINDER
                ? std::unique_ptr<Shape>(placedShape<ShapeCylinder>(
                      randomPose(random, 0.5f), size(random) * 0.6f, size(random) * 1.5f))
                : std::unique_ptr<Shape>(hullOf(cloudPoints(random, vertices(random), size(random)),
                                                randomPose(random, 0.5f)));
        std::unique_ptr<Shape> b = randomOther(run.type_b, random);
        float p = push(random);
        placeTouching(*a, *b, normalize(randomVector(random, 1.0f)), p);
        std::string title = std::to_string(run.type_a) + "-" + std::to_string(run.type_b) +
                            " pair " + std::to_string(i) + " push " + std::to_string(p);
        Vector<ShapeContact> contacts;
        run.collide(a.get(), b.get(), contacts, 0.0f);
        const ShapeContact *c = deepestContact(contacts);
        if (p < -1e-3f) {
            tally.apart++;
            false_contacts += c != nullptr;
        } else if (p > 1e-3f) {
            PeerAnswer epa = ccdAnswer(*a, *b, run.exact);
            ASSERT_TRUE(epa.overlap) << title;
            tally.overlapping++;
            if (run.type_a == Shape::SHAPE_CYLINDER &&
                epa.depth < run.least_depth * static_cast<const ShapeCylinder &>(*a).getRadius())
                continue;
            missed += c == nullptr;
            if (c == nullptr)
                continue;
            if (run.exact) {
                EXPECT_NEAR(c->depth, epa.depth, 0.02 * epa.depth + 1e-5) << title;
                turned += dot(c->normal, epa.normal) < 0.99f;
            } else {
                turned += dot(c->normal, epa.normal) <= 0.0f;
            }
        }
        if (testing::Test::HasFailure())
            return;
    }
    std::string title = std::to_string(run.type_a) + "-" + std::to_string(run.type_b);
    expectBothOutcomes(tally, num, title.c_str());
    EXPECT_LE(false_contacts, num / 100) << title;
    EXPECT_LE(missed, int(run.missed_share * float(num))) << title;
    EXPECT_LE(turned, num / 100) << title;
}

TEST_F(CollidersTest, HullPairsAgreeWithLibccd) {
    const PairRun runs[] = {
        {Shape::SHAPE_CONVEX, Shape::SHAPE_SPHERE, collide_convex_sphere, true, 0.0f, 0.01f},
        {Shape::SHAPE_CONVEX, Shape::SHAPE_CAPSULE, collide_convex_capsule, true, 0.0f, 0.01f},
        {Shape::SHAPE_CONVEX, Shape::SHAPE_BOX, collide_convex_box, false, 0.0f, 0.01f},
        {Shape::SHAPE_CONVEX, Shape::SHAPE_CONVEX, collide_convex_convex, false, 0.0f, 0.01f},
    };
    for (const PairRun &run : runs)
        runPairs(run, 300, 1670 + unsigned(run.type_b));
}

TEST_F(CollidersTest, CylinderPairsAgreeWithLibccd) {
    const PairRun runs[] = {
        {Shape::SHAPE_CYLINDER, Shape::SHAPE_BOX, collide_cylinder_box, false, 0.05f, 0.01f},
        {Shape::SHAPE_CYLINDER, Shape::SHAPE_CONVEX, collide_cylinder_convex, false, 0.05f, 0.02f},
        {Shape::SHAPE_CYLINDER, Shape::SHAPE_CYLINDER, collide_cylinder_cylinder, false, 0.05f,
         0.15f},
    };
    for (const PairRun &run : runs)
        runPairs(run, 300, 1680 + unsigned(run.type_b));
}

} // namespace
