// The box colliders on random poses against peers, in double precision: box pairs against
// Bullet's box-box detector (with its GJK distance for pairs it finds apart) and libccd's MPR and
// EPA; boxes over a triangle against Bullet's GJK and EPA; spheres and capsules against numpy's
// exact distances from a box; and a box resting on a triangle of a larger mesh.

#include "tests/physics/OracleFixture.h"
#include "tests/physics/SurfaceFixture.h"

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/collision/BoxColliders.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeSphere.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A box as we and Bullet see it (no margin: Bullet's half extents are the whole box).
struct OracleBox {
    std::unique_ptr<ShapeBox> shape;
    btBoxShape bullet;
    mat4 transform;

    OracleBox(const vec3 &size, const mat4 &pose)
        : shape(placedShape<ShapeBox>(pose, size)), bullet(bulletVector(size * 0.5f)),
          transform(pose) {
        bullet.setMargin(0.0);
    }
};

// How far a point lies outside a box (0 inside).
float outside(const ShapeBox &box, const vec3 &p) {
    float sum = 0.0f;
    for (int k = 0; k < 3; k++) {
        float l = std::fabs(dot(p - box.getCenter(), box.getAxis(k))) - box.getHalfSize()[k];
        sum += l > 0.0f ? l * l : 0.0f;
    }
    return std::sqrt(sum);
}

vec3 randomSize(std::mt19937 &random, float lo, float hi) {
    std::uniform_real_distribution<float> side(lo, hi);
    return vec3(side(random), side(random), side(random));
}

// Bullet's contacts report negative depths for penetration and a normal on B pointing to A.
struct DeepestBulletContact : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3 &normal, const btVector3 &, btScalar depth) override {
        if (!answer.overlap || -depth > answer.depth) {
            answer.overlap = 1;
            answer.depth = -depth;
            answer.normal = fromBullet(normal);
        }
    }
    PeerAnswer answer;
};

// Bullet's GJK with EPA for penetrations: the distance (negative when overlapping) and the
// normal on B.
PeerAnswer bulletGjk(const btConvexShape &a, const mat4 &ta, const btConvexShape &b,
                     const mat4 &tb) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(&a, &b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = bulletTransform(ta);
    input.m_transformB = bulletTransform(tb);
    btPointCollector result;
    detector.getClosestPoints(input, result, nullptr);
    PeerAnswer answer;
    answer.distance = result.m_distance;
    answer.overlap = result.m_hasResult && result.m_distance < 0.0;
    answer.depth = -result.m_distance;
    answer.normal = fromBullet(result.m_normalOnBInWorld);
    return answer;
}

PeerAnswer bulletBoxBox(const OracleBox &a, const OracleBox &b) {
    btBoxBoxDetector detector(&a.bullet, &b.bullet);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = bulletTransform(a.transform);
    input.m_transformB = bulletTransform(b.transform);
    DeepestBulletContact result;
    detector.getClosestPoints(input, result, nullptr);
    if (result.answer.overlap)
        return result.answer;
    return bulletGjk(a.bullet, a.transform, b.bullet, b.transform);
}

// libccd's view of a box: its support point in a direction, and its centre as MPR's start.
void ccdBoxSupport(const void *object, const ccd_vec3_t *direction, ccd_vec3_t *ret) {
    const ShapeBox &box = *static_cast<const ShapeBox *>(object);
    double p[3];
    for (int i = 0; i < 3; i++)
        p[i] = box.getCenter()[i];
    for (int k = 0; k < 3; k++) {
        vec3 axis = box.getAxis(k);
        double along = ccdVec3X(direction) * axis.x + ccdVec3Y(direction) * axis.y +
                       ccdVec3Z(direction) * axis.z;
        double h = along >= 0.0 ? box.getHalfSize()[k] : -box.getHalfSize()[k];
        for (int i = 0; i < 3; i++)
            p[i] += h * axis[i];
    }
    ccdVec3Set(ret, p[0], p[1], p[2]);
}

void ccdBoxCenter(const void *object, ccd_vec3_t *ret) {
    vec3 c = static_cast<const ShapeBox *>(object)->getCenter();
    ccdVec3Set(ret, c.x, c.y, c.z);
}

PeerAnswer ccdBoxBox(const ShapeBox &a, const ShapeBox &b, bool epa) {
    return ccdPenetration({&a, ccdBoxSupport, ccdBoxCenter}, {&b, ccdBoxSupport, ccdBoxCenter},
                          epa);
}

// The half-width of the box along the unit axis.
double boxReach(const ShapeBox &box, const dvec3 &u) {
    double reach = 0.0;
    for (int k = 0; k < 3; k++)
        reach += box.getHalfSize()[k] * std::fabs(dot(dvec3(box.getAxis(k)), u));
    return reach;
}

// The largest separation of two shapes on the axes, each made unit first (those that vanish are
// skipped): negative while the shapes overlap on every one.
template <class Separation>
double largestSeparation(const std::vector<dvec3> &axes, Separation &&on_axis) {
    double best = -1e300;
    for (const dvec3 &axis : axes) {
        double l = length(axis);
        if (l >= 1e-9)
            best = std::max(best, on_axis(axis * (1.0 / l)));
    }
    return best;
}

// The separation of two boxes on the fifteen axes, in double precision: the exact penetration
// depth (negated) while they overlap, a lower bound of their distance once they are apart.
double satSeparation(const ShapeBox &a, const ShapeBox &b) {
    std::vector<dvec3> axes;
    for (int k = 0; k < 3; k++)
        axes.push_back(dvec3(a.getAxis(k)));
    for (int k = 0; k < 3; k++)
        axes.push_back(dvec3(b.getAxis(k)));
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++)
            axes.push_back(cross(dvec3(a.getAxis(i)), dvec3(b.getAxis(j))));
    }
    dvec3 d = dvec3(b.getCenter() - a.getCenter());
    return largestSeparation(axes, [&](const dvec3 &u) {
        return std::fabs(dot(d, u)) - boxReach(a, u) - boxReach(b, u);
    });
}

// A second box of the size and turn that touches the first one coming in along a random way,
// then moved on along it by the push (negative: held back).
mat4 touchingPose(std::mt19937 &random, const ShapeBox &a, const vec3 &size, const mat4 &turn,
                  float push) {
    vec3 way = normalize(randomVector(random, 1.0f));
    auto at = [&](double t) { return translate(a.getCenter() + way * float(t)) * turn; };
    ShapeBox b(size);
    double lo = 0.0, hi = 10.0;
    for (int i = 0; i < 60; i++) {
        double mid = 0.5 * (lo + hi);
        b.setTransform(at(mid));
        (satSeparation(a, b) > 0.0 ? hi : lo) = mid;
    }
    return at(lo - push);
}

// Whether an edge contact or a corner contact matches a peer's depth within 2 % and its normal
// within a cosine of 0.99. (The edge crossings of the face stage take the normal halfway between
// the two faces, along which the boxes overlap more than along any separating axis, and a
// corner of the incident face may lie deeper below the reference face than the pair overlaps.)
bool matchesPeer(const Vector<ShapeContact> &contacts, const PeerAnswer &peer) {
    for (const ShapeContact &c : contacts) {
        if (c.id < 16 && std::fabs(c.depth - peer.depth) <= 0.02 * peer.depth &&
            dot(c.normal, peer.normal) > 0.99f)
            return true;
    }
    return false;
}

// Every contact point lies within 1e-3 of both boxes; an edge crossing lies half its depth
// along the second box's face normal from a point on both surfaces, so it may lie that much
// outside the first box.
void expectPointsInBoth(const Vector<ShapeContact> &contacts, const ShapeBox &a, const ShapeBox &b,
                        const std::string &title) {
    for (const ShapeContact &c : contacts) {
        float slack = c.id >= 128 ? 0.5f * c.depth : 0.0f;
        EXPECT_LT(outside(a, c.point), 1e-3f + slack) << title << " id " << c.id;
        EXPECT_LT(outside(b, c.point), 1e-3f) << title << " id " << c.id;
    }
}

// Pairs that touch or overlap a little (as resting and colliding boxes do), and some apart.
// Overlap agrees with Bullet's box-box detector outside a band of 1e-3 (apart by Bullet's GJK
// distance), and with libccd's MPR. A contact matches libccd's exact GJK and EPA answer but for
// near ties of two axes, and Bullet's but where its detector prefers a face axis to an edge axis
// that overlaps less by a few percent.
TEST_F(CollidersTest, BoxPairsAgreeWithBulletAndLibccd) {
    const int num = 10000;
    std::mt19937 random(166);
    std::uniform_real_distribution<float> push(-0.03f, 0.1f);
    Tally tally;
    int near_ties = 0, face_preferred = 0;
    for (int i = 0; i < num; i++) {
        OracleBox a(randomSize(random, 0.2f, 2.0f), randomPose(random, 0.5f));
        vec3 size = randomSize(random, 0.2f, 2.0f);
        mat4 turn = rotate(normalize(randomVector(random, 1.0f)), float(i % 360));
        OracleBox b(size, touchingPose(random, *a.shape, size, turn, push(random)));
        Vector<ShapeContact> contacts;
        collide_box_box(a.shape.get(), b.shape.get(), contacts, 0.1f);
        std::string title = "pose " + std::to_string(i);
        expectPointsInBoth(contacts, *a.shape, *b.shape, title);
        PeerAnswer bullet = bulletBoxBox(a, b);
        PeerAnswer mpr = ccdBoxBox(*a.shape, *b.shape, false);
        if (!bullet.overlap && bullet.distance > 1e-3) {
            tally.apart++;
            EXPECT_EQ(contacts.size(), 0) << title << " apart by " << bullet.distance;
            EXPECT_FALSE(mpr.overlap) << title;
        }
        if (!bullet.overlap || bullet.depth < 1e-3)
            continue;
        tally.overlapping++;
        ASSERT_GT(contacts.size(), 0) << title << " overlaps by " << bullet.depth;
        ASSERT_TRUE(mpr.overlap) << title;
        PeerAnswer epa = ccdBoxBox(*a.shape, *b.shape, true);
        ASSERT_TRUE(epa.overlap) << title;
        near_ties += !matchesPeer(contacts, epa);
        face_preferred += !matchesPeer(contacts, bullet);
        if (HasFailure())
            return;
    }
    EXPECT_LE(near_ties, num / 1000);
    EXPECT_LE(face_preferred, num / 100);
    EXPECT_GT(tally.overlapping, num / 2);
    EXPECT_GT(tally.apart, num / 10);
}

// The separation of a box and a triangle on their thirteen axes in double precision (the box's
// axes, the triangle's normal, and the crossings of the box's axes with the triangle's edges):
// negative while they overlap.
double triangleSeparation(const ShapeBox &box, const vec3 vertices[3], const vec3 &normal) {
    dvec3 corners[3] = {dvec3(vertices[0]), dvec3(vertices[1]), dvec3(vertices[2])};
    std::vector<dvec3> axes = {dvec3(box.getAxis(0)), dvec3(box.getAxis(1)), dvec3(box.getAxis(2)),
                               dvec3(normal)};
    for (int g = 0; g < 3; g++) {
        for (int k = 0; k < 3; k++)
            axes.push_back(
                cross(dvec3(box.getAxis(k)), corners[(g + 2) % 3] - corners[(g + 1) % 3]));
    }
    return largestSeparation(axes, [&](const dvec3 &u) {
        double c = dot(dvec3(box.getCenter()), u), reach = boxReach(box, u);
        double lo = std::min({dot(corners[0], u), dot(corners[1], u), dot(corners[2], u)});
        double hi = std::max({dot(corners[0], u), dot(corners[1], u), dot(corners[2], u)});
        return std::max(lo - (c + reach), (c - reach) - hi);
    });
}

// A random box and a way towards a random point of the triangle from its front: the box placed
// along the way where Bullet's GJK finds it just touching, then pushed on by the push.
mat4 touchingTrianglePose(std::mt19937 &random, const vec3 vertices[3], const vec3 &normal,
                          OracleBox &box, const btTriangleShape &triangle, float push) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), around(-0.3f, 1.3f);
    float u = around(random), v = around(random) * (1.0f - u);
    vec3 target = vertices[0] + (vertices[1] - vertices[0]) * u + (vertices[2] - vertices[0]) * v;
    mat4 turn = rotate(normalize(randomVector(random, 1.0f)), unit(random) * 360.0f);
    vec3 way = normalize(randomVector(random, 1.0f));
    if (dot(way, normal) < 0.2f)
        way = normalize(way + normal * ((0.2f - dot(way, normal)) * 2.0f));
    double lo = 0.0, hi = 10.0;
    for (int k = 0; k < 50; k++) {
        double mid = 0.5 * (lo + hi);
        mat4 at = translate(target + way * float(mid)) * turn;
        (bulletGjk(box.bullet, at, triangle, mat4_identity).distance < 0.0 ? lo : hi) = mid;
    }
    return translate(target + way * float(hi - push)) * turn;
}

// Boxes touching a triangle with every edge active, overlapping it a little or apart, their
// centres in front of it. Apart by Bullet's GJK (beyond 1e-3): no contact, but where Bullet's
// GJK misses an overlap that the thirteen axes show (a few in a thousand). Overlapping, with the
// way out on the triangle's front: a contact matches Bullet's EPA depth within 2 % and its normal
// within a cosine of 0.99, and the deepest is no deeper by more than 2 % but where a corner of the
// box face lies further below the triangle's plane than the pair overlaps. Triangles are
// one-sided: a box that leaves best through the back (past an edge) may get no contact.
TEST_F(CollidersTest, BoxesOverATriangleAgreeWithBullet) {
    const int num = 10000;
    std::mt19937 random(1665);
    std::uniform_real_distribution<float> push(-0.03f, 0.1f);
    Tally tally;
    int bullet_faults = 0, face_corners_deeper = 0, behind = 0;
    for (int i = 0; i < num; i++) {
        vec3 vertices[3];
        vec4 plane = randomTriangle(random, 2.0f, vertices);
        vec3 n(plane);
        btTriangleShape triangle(bulletVector(vertices[0]), bulletVector(vertices[1]),
                                 bulletVector(vertices[2]));
        triangle.setMargin(0.0);
        OracleBox box(randomSize(random, 0.2f, 1.5f), mat4_identity);
        box.transform = touchingTrianglePose(random, vertices, n, box, triangle, push(random));
        box.shape->setTransform(box.transform);
        if (dot(n, box.shape->getCenter()) + plane.w < 0.0f)
            continue;
        Vector<ShapeContact> contacts;
        collide_box_triangles(box.shape.get(), vertices, EVERY_EDGE_ACTIVE, plane, 3, 0, contacts,
                              0.1f);
        PeerAnswer bullet = bulletGjk(box.bullet, box.transform, triangle, mat4_identity);
        std::string title = "box " + std::to_string(i);
        const ShapeContact *c = deepestContact(contacts);
        if (bullet.distance > 1e-3) {
            tally.apart++;
            if (c != nullptr && triangleSeparation(*box.shape, vertices, n) < -1e-3)
                bullet_faults++;
            else
                EXPECT_EQ(c, nullptr) << title << " apart by " << bullet.distance;
            continue;
        }
        if (bullet.distance > -1e-3)
            continue;
        if (dot(bullet.normal, n) < 0.05f) {
            behind++;
            continue;
        }
        tally.overlapping++;
        ASSERT_NE(c, nullptr) << title << " overlaps by " << bullet.depth;
        bool matched = false;
        for (const ShapeContact &x : contacts) {
            matched |= std::fabs(x.depth - bullet.depth) <= 0.02 * bullet.depth &&
                       dot(x.normal, bullet.normal) > 0.99f;
        }
        EXPECT_TRUE(matched) << title << " overlaps by " << bullet.depth;
        face_corners_deeper += c->depth > 1.02 * bullet.depth;
        if (HasFailure())
            return;
    }
    expectBothOutcomes(tally, num, "boxes over a triangle");
    EXPECT_LE(bullet_faults, num / 1000);
    EXPECT_LE(face_corners_deeper, num / 500);
    EXPECT_LT(behind, num / 10);
}

// A box of side 0.8 sunk 0.01 into one triangle of a grid of 2 by 2 squares (128 triangles),
// the object turned and moved: its four bottom corners, each with the triangle's normal.
TEST_F(SurfaceTest, BoxOnATriangleOfAMesh) {
    ObjectMeshDynamic grid;
    const int side = 8;
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++)
            grid.addVertex(vec3(2.0f * x, 2.0f * y, 0.0f));
    }
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            int v = y * (side + 1) + x;
            for (int index : {v, v + 1, v + side + 1, v + 1, v + side + 2, v + side + 1})
                grid.addIndex(index);
        }
    }
    grid.addSurface("grid");
    const mat4 world = translate(vec3(1.0f, 2.0f, 3.0f)) * rotateX(90.0f);
    grid.setWorldTransform(world);
    // Over the first triangle of the square at (4, 6): corners (4, 6), (6, 6), (4, 8).
    const vec3 centre(4.55f, 6.55f, 0.39f);
    ShapeBox box(vec3(0.8f));
    box.setTransform(world * translate(centre));
    std::vector<ShapeContact> contacts = surfaceContacts(box, grid, 0.1f);
    ASSERT_EQ(contacts.size(), 4u);
    vec3 up = normalize(world.getColumn3(2));
    std::vector<ShapeContact> expected;
    for (int k = 0; k < 4; k++) {
        vec3 corner = centre + vec3(k & 1 ? 0.4f : -0.4f, k & 2 ? 0.4f : -0.4f, -0.4f);
        ShapeContact c{};
        c.point = world * corner;
        c.normal = up;
        c.depth = 0.01f;
        expected.push_back(c);
    }
    expectSameContacts(contacts, expected, "box on the grid");
}

// A box as box_distance.py reads it: centre, axes, half sizes.
std::string boxLine(const ShapeBox &box) {
    std::ostringstream line;
    line.precision(9);
    vec3 c = box.getCenter(), h = box.getHalfSize();
    line << c.x << ' ' << c.y << ' ' << c.z;
    for (int k = 0; k < 3; k++) {
        vec3 axis = box.getAxis(k);
        line << ' ' << axis.x << ' ' << axis.y << ' ' << axis.z;
    }
    line << ' ' << h.x << ' ' << h.y << ' ' << h.z;
    return line.str();
}

std::string pointText(const vec3 &p) {
    std::ostringstream text;
    text.precision(9);
    text << ' ' << p.x << ' ' << p.y << ' ' << p.z;
    return text.str();
}

// Whether the two smallest gaps of a point inside the box to its faces lie within 1e-4 of each
// other, so that either face may be the way out.
bool nearTie(const ShapeBox &box, const vec3 &p) {
    float gaps[3];
    for (int k = 0; k < 3; k++)
        gaps[k] = box.getHalfSize()[k] - std::fabs(dot(p - box.getCenter(), box.getAxis(k)));
    std::sort(gaps, gaps + 3);
    return gaps[1] - gaps[0] < 1e-4f;
}

// A box near the origin and a sphere around it, inside, touching or apart: one contact as deep
// as the radius less numpy's signed distance of the centre from the box (within 1e-5), its
// normal pointing from the centre into the box (from the face of the smallest gap when the
// centre lies inside), or none when the sphere lies apart.
TEST_F(CollidersTest, SpheresAgreeWithTheExactDistanceToABox) {
    const int num = 2000;
    std::mt19937 random(1661);
    std::uniform_real_distribution<float> radius(0.05f, 1.0f);
    std::vector<std::unique_ptr<ShapeBox>> boxes;
    std::vector<std::unique_ptr<ShapeSphere>> spheres;
    std::string input;
    for (int i = 0; i < num; i++) {
        boxes.push_back(
            placedShape<ShapeBox>(randomPose(random, 0.5f), randomSize(random, 0.2f, 2.0f)));
        vec3 centre = boxes.back()->getCenter() + randomVector(random, 1.5f);
        spheres.push_back(placedShape<ShapeSphere>(translate(centre), radius(random)));
        input += boxLine(*boxes.back()) + pointText(centre) + "\n";
    }
    std::vector<double> exact = runShapeOracle("box_distance", input);
    ASSERT_EQ(exact.size(), 4 * num);
    Tally tally;
    for (int i = 0; i < num; i++) {
        const ShapeSphere &sphere = *spheres[i];
        Vector<ShapeContact> contacts;
        collide_box_sphere(boxes[i].get(), spheres[i].get(), contacts, 0.1f);
        double distance = exact[4 * i], r = sphere.getRadius();
        vec3 way(float(exact[4 * i + 1]), float(exact[4 * i + 2]), float(exact[4 * i + 3]));
        // Centres just outside leave through the face they lie beyond, not towards the box's
        // nearest point; inside near a tie either face is right.
        bool near_surface = distance >= 0.0 && distance < 1e-3;
        bool open = near_surface || (distance < 0.0 && nearTie(*boxes[i], sphere.getCenter()));
        expectBallContact(contacts, distance, r, way, near_surface ? 1e-3 : 1e-5, open, tally,
                          "sphere " + std::to_string(i));
        if (HasFailure())
            return;
    }
    expectBothOutcomes(tally, num, "spheres");
}

// A box near the origin and a capsule around it: none when numpy's distance of its segment from
// the box exceeds the radius; the deepest contact as deep as the radius less that distance,
// within 2 %, while the segment stays outside the box; and some contact when it enters.
TEST_F(CollidersTest, CapsulesAgreeWithTheExactDistanceToABox) {
    const int num = 2000;
    std::mt19937 random(1662);
    std::uniform_real_distribution<float> radius(0.05f, 0.8f), height(0.01f, 2.0f);
    std::vector<std::unique_ptr<ShapeBox>> boxes;
    std::vector<std::unique_ptr<ShapeCapsule>> capsules;
    std::string input;
    for (int i = 0; i < num; i++) {
        boxes.push_back(
            placedShape<ShapeBox>(randomPose(random, 0.5f), randomSize(random, 0.2f, 2.0f)));
        mat4 pose = translate(boxes.back()->getCenter()) * randomPose(random, 1.5f);
        capsules.push_back(placedShape<ShapeCapsule>(pose, radius(random), height(random)));
        input += boxLine(*boxes.back()) + pointText(capsules.back()->getEnd0()) +
                 pointText(capsules.back()->getEnd1()) + "\n";
    }
    std::vector<double> exact = runShapeOracle("box_distance", input);
    ASSERT_EQ(exact.size(), num);
    Tally tally;
    int entering = 0;
    for (int i = 0; i < num; i++) {
        Vector<ShapeContact> contacts;
        collide_box_capsule(boxes[i].get(), capsules[i].get(), contacts, 0.1f);
        double distance = exact[i], r = capsules[i]->getRadius();
        std::string title = "capsule " + std::to_string(i);
        const ShapeContact *c = deepestContact(contacts);
        if (distance > r + 1e-4) {
            tally.apart++;
            EXPECT_EQ(c, nullptr) << title;
        } else if (distance < 1e-6) {
            entering++;
            EXPECT_NE(c, nullptr) << title;
        } else if (distance < r - 1e-3) {
            tally.overlapping++;
            ASSERT_NE(c, nullptr) << title << " within " << distance;
            EXPECT_NEAR(c->depth, r - distance, 0.02 * (r - distance)) << title;
        }
        if (HasFailure())
            return;
    }
    expectBothOutcomes(tally, num, "capsules");
    EXPECT_GT(entering, num / 20);
}

} // namespace
