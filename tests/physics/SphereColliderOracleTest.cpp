// The sphere and capsule colliders on random poses against two peers: FCL (collide with
// contacts, distance, continuous collision by conservative advancement, in double precision)
// and libccd (MPR penetration over the support functions of the same shapes). A pair that
// overlaps or stays apart by more than 1e-4 must do so for us too; our deepest contact matches
// the peers' depth within 1e-4 and its normal (pointing from the second shape towards the
// first) their direction within a cosine of 0.999.

#include "tests/physics/OracleFixture.h"

#include "math/Intersection.h"
#include "math/Transform.h"
#include "physics/collision/SphereColliders.h"

#include <ccd/ccd.h>
#include <fcl/fcl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

using FclGeometry = std::shared_ptr<fcl::CollisionGeometryd>;

fcl::Vector3d fclVector(const vec3 &v) {
    return fcl::Vector3d(v.x, v.y, v.z);
}

vec3 fromFcl(const fcl::Vector3d &v) {
    return vec3(float(v.x()), float(v.y()), float(v.z()));
}

fcl::Transform3d fclTransform(const mat4 &m) {
    fcl::Transform3d t = fcl::Transform3d::Identity();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            t.linear()(r, c) = m.element(r, c);
        t.translation()(r) = m.element(r, 3);
    }
    return t;
}

// A sphere or a capsule as both sides see it: our shape, FCL's geometry, and the segment with
// the radius around it that libccd's support function sweeps (a point for a sphere).
struct RoundShape {
    std::unique_ptr<Shape> shape;
    FclGeometry geometry;
    FclGeometry core;
    mat4 transform;
    vec3 end0, end1;
    float radius;
};

RoundShape makeRound(int type, float radius, float height, const mat4 &transform) {
    RoundShape s;
    s.transform = transform;
    s.radius = radius;
    if (type == Shape::SHAPE_SPHERE) {
        s.shape = std::make_unique<ShapeSphere>(radius);
        s.geometry = std::make_shared<fcl::Sphered>(radius);
        s.core = std::make_shared<fcl::Sphered>(0.0);
        height = 0.0f;
    } else {
        s.shape = std::make_unique<ShapeCapsule>(radius, height);
        s.geometry = std::make_shared<fcl::Capsuled>(radius, height);
        s.core = std::make_shared<fcl::Capsuled>(0.0, height);
    }
    s.shape->setContinuous(0);
    s.shape->setTransform(transform);
    s.end0 = transform * vec3(0.0f, 0.0f, -0.5f * height);
    s.end1 = transform * vec3(0.0f, 0.0f, 0.5f * height);
    return s;
}

PeerAnswer fclCollide(const FclGeometry &a, const mat4 &ta, const FclGeometry &b, const mat4 &tb) {
    fcl::CollisionObjectd oa(a, fclTransform(ta));
    fcl::CollisionObjectd ob(b, fclTransform(tb));
    fcl::CollisionRequestd request(1, true);
    fcl::CollisionResultd result;
    PeerAnswer answer;
    if (fcl::collide(&oa, &ob, request, result) > 0) {
        const fcl::Contactd &c = result.getContact(0);
        answer.overlap = 1;
        answer.depth = c.penetration_depth;
        answer.normal = -fromFcl(c.normal);
        return answer;
    }
    fcl::DistanceRequestd distance_request;
    fcl::DistanceResultd distance_result;
    answer.distance = fcl::distance(&oa, &ob, distance_request, distance_result);
    return answer;
}

// The distance of the two cores (centres or segments) and their points nearest to each other,
// from FCL's closed-form distance of the bare cores.
double coreDistance(const RoundShape &a, const RoundShape &b, vec3 &pa, vec3 &pb) {
    fcl::CollisionObjectd oa(a.core, fclTransform(a.transform));
    fcl::CollisionObjectd ob(b.core, fclTransform(b.transform));
    fcl::DistanceRequestd request(true);
    fcl::DistanceResultd result;
    double distance = fcl::distance(&oa, &ob, request, result);
    pa = fromFcl(result.nearest_points[0]);
    pb = fromFcl(result.nearest_points[1]);
    return distance;
}

// A shape for libccd: its support function sweeps the radius around the core, and MPR starts
// from the core point nearest to the other shape, so that its ray from one start to the other
// runs along the direction of least penetration.
struct CcdRound {
    const RoundShape *shape;
    vec3 start;
};

void ccdSupport(const void *object, const ccd_vec3_t *direction, ccd_vec3_t *ret) {
    const RoundShape &s = *static_cast<const CcdRound *>(object)->shape;
    double d[3] = {ccdVec3X(direction), ccdVec3Y(direction), ccdVec3Z(direction)};
    double k = s.radius / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    vec3 axis = s.end1 - s.end0;
    const vec3 &end = d[0] * axis.x + d[1] * axis.y + d[2] * axis.z > 0.0 ? s.end1 : s.end0;
    ccdVec3Set(ret, end.x + d[0] * k, end.y + d[1] * k, end.z + d[2] * k);
}

void ccdCenter(const void *object, ccd_vec3_t *ret) {
    const vec3 &start = static_cast<const CcdRound *>(object)->start;
    ccdVec3Set(ret, start.x, start.y, start.z);
}

PeerAnswer ccdRoundPenetration(const RoundShape &a, const RoundShape &b, const vec3 &pa,
                               const vec3 &pb) {
    CcdRound ca{&a, pa}, cb{&b, pb};
    return ccdPenetration({&ca, ccdSupport, ccdCenter}, {&cb, ccdSupport, ccdCenter}, false);
}

// Our contacts for a pair against both peers' answers.
void comparePair(const RoundShape &a, const RoundShape &b, ShapeShapeFunction collide, Tally &tally,
                 const std::string &title) {
    Vector<ShapeContact> contacts;
    collide(a.shape.get(), b.shape.get(), contacts, 0.1f);
    PeerAnswer fcl = fclCollide(a.geometry, a.transform, b.geometry, b.transform);
    // FCL finds the penetration of two capsules by GJK and EPA, good to 2e-3 in depth and to a
    // cosine of 0.98 in direction; its closed-form distance of their cores is exact.
    vec3 pa, pb;
    double core = coreDistance(a, b, pa, pb);
    if (a.shape->getType() == Shape::SHAPE_CAPSULE && b.shape->getType() == Shape::SHAPE_CAPSULE) {
        fcl.depth = a.radius + b.radius - core;
        fcl.normal = normalize(pa - pb);
    }
    if (!fcl.overlap && fcl.distance > 1e-4) {
        tally.apart++;
        EXPECT_EQ(contacts.size(), 0) << title << " apart by " << fcl.distance;
        return;
    }
    if (!fcl.overlap || fcl.depth < 1e-4)
        return;
    tally.overlapping++;
    const ShapeContact *c = deepestContact(contacts);
    ASSERT_NE(c, nullptr) << title << " overlaps by " << fcl.depth;
    EXPECT_NEAR(c->depth, fcl.depth, 1e-4) << title;
    // Shapes whose cores nearly meet have no well-defined normal.
    if (core < 1e-3)
        return;
    EXPECT_GT(dot(c->normal, fcl.normal), 0.999f) << title;
    PeerAnswer ccd = ccdRoundPenetration(a, b, pa, pb);
    ASSERT_TRUE(ccd.overlap) << title;
    EXPECT_NEAR(c->depth, ccd.depth, 1e-4) << title;
    EXPECT_GT(dot(c->normal, ccd.normal), 0.999f) << title;
}

TEST_F(CollidersTest, RandomPairsAgreeWithFclAndLibccd) {
    const int num = 10000;
    std::mt19937 random(165);
    // Segments shorter than 1e-3 count as their end 0 (the closest-point routines' tolerance).
    std::uniform_real_distribution<float> radius(0.2f, 1.0f), height(0.01f, 2.0f);
    struct Kind {
        const char *title;
        int type0, type1;
        ShapeShapeFunction collide;
    };
    const Kind kinds[] = {
        {"sphere-sphere", Shape::SHAPE_SPHERE, Shape::SHAPE_SPHERE, collide_sphere_sphere},
        {"capsule-sphere", Shape::SHAPE_CAPSULE, Shape::SHAPE_SPHERE, collide_capsule_sphere},
        {"capsule-capsule", Shape::SHAPE_CAPSULE, Shape::SHAPE_CAPSULE, collide_capsule_capsule},
    };
    for (const Kind &kind : kinds) {
        Tally tally;
        for (int i = 0; i < num; i++) {
            mat4 pose0 = randomPose(random, 0.5f), pose1 = randomPose(random, 1.5f);
            // Every fourth capsule pair lies parallel, which takes the four-point path.
            if (kind.type1 == Shape::SHAPE_CAPSULE && i % 4 == 0) {
                mat4 turn;
                pose1 = translate(pose1.getColumn3(3)) * rotation(turn, pose0);
            }
            RoundShape a = makeRound(kind.type0, radius(random), height(random), pose0);
            RoundShape b = makeRound(kind.type1, radius(random), height(random), pose1);
            comparePair(a, b, kind.collide, tally,
                        std::string(kind.title) + " pose " + std::to_string(i));
            if (HasFailure())
                return;
        }
        expectBothOutcomes(tally, num, kind.title);
    }
}

// FCL's first time of contact, as a fraction of the step, of two geometries moving by
// translation from their first places to their second ones; 2 without contact.
double fclTimeOfContact(const FclGeometry &a, const mat4 &a0, const mat4 &a1, const FclGeometry &b,
                        const mat4 &b0, const mat4 &b1) {
    fcl::ContinuousCollisionRequestd request;
    request.ccd_motion_type = fcl::CCDM_TRANS;
    request.ccd_solver_type = fcl::CCDC_CONSERVATIVE_ADVANCEMENT;
    request.toc_err = 1e-7;
    request.num_max_iterations = 1000;
    fcl::ContinuousCollisionResultd result;
    fcl::continuousCollide(a.get(), fclTransform(a0), fclTransform(a1), b.get(), fclTransform(b0),
                           fclTransform(b1), request, result);
    return result.is_collide ? result.time_of_contact : 2.0;
}

TEST_F(CollidersTest, SweptPairsMeetWhenFclDoes) {
    const float ifps = 0.1f;
    std::mt19937 random(1650);
    std::uniform_real_distribution<float> radius(0.2f, 1.0f), speed(0.2f, 1.5f);
    Tally tally;
    for (int i = 0; i < 1000; i++) {
        vec3 p0 = randomVector(random, 0.5f), p1 = randomVector(random, 3.0f);
        vec3 u1 = randomVector(random, 10.0f);
        vec3 u0 = u1 + (p1 - p0 + randomVector(random, 3.0f)) * (speed(random) / ifps);
        RoundShape a = makeRound(Shape::SHAPE_SPHERE, radius(random), 0.0f, translate(p0));
        RoundShape b = makeRound(Shape::SHAPE_SPHERE, radius(random), 0.0f, translate(p1));
        a.shape->setContinuous(1);
        a.shape->setVelocity(u0, ifps);
        b.shape->setVelocity(u1, ifps);
        Vector<ShapeContact> contacts;
        collide_sphere_sphere(a.shape.get(), b.shape.get(), contacts, ifps);
        double toc = fclTimeOfContact(a.geometry, translate(p0), translate(p0 + u0 * ifps),
                                      b.geometry, translate(p1), translate(p1 + u1 * ifps));
        std::string title = "pair " + std::to_string(i);
        // Paths that pass within 1e-4 of touching, or touch at the very end, may go either way.
        vec3 d = p0 - p1, w = u0 - u1;
        float closest = length(d - w * (dot(d, w) / length2(w)));
        float sum = a.radius + b.radius;
        if (std::fabs(closest - sum) < 1e-4f || std::fabs(toc - 1.0) < 1e-3)
            continue;
        if (toc >= 1.0) {
            tally.apart++;
            EXPECT_EQ(contacts.size(), 0) << title;
        } else {
            tally.overlapping++;
            ASSERT_EQ(contacts.size(), 1) << title << " meets at " << toc;
            EXPECT_NEAR(contacts[0].time, toc * ifps, 1e-3 * ifps) << title;
            // Spheres that overlap already meet at once, as deep as they are.
            EXPECT_NEAR(contacts[0].depth, std::max(sum - length(d), 0.0f), 1e-5f) << title;
        }
        if (HasFailure())
            return;
    }
    expectBothOutcomes(tally, 1000, "swept pairs");
}

// A triangle of random corners within a box, not too thin, with its plane and FCL's twin.
struct OracleTriangle {
    vec3 vertices[3];
    vec4 plane;
    FclGeometry geometry;

    explicit OracleTriangle(std::mt19937 &random) {
        plane = randomTriangle(random, 2.0f, vertices);
        geometry = std::make_shared<fcl::TrianglePd>(fclVector(vertices[0]), fclVector(vertices[1]),
                                                     fclVector(vertices[2]));
    }
    vec3 normal() const { return vec3(plane); }
    // A point of the plane at barycentric (u, v), inside when both and their sum lie in [0, 1].
    vec3 at(float u, float v) const {
        return vertices[0] + (vertices[1] - vertices[0]) * u + (vertices[2] - vertices[0]) * v;
    }
};

// FCL's distance from a point to the triangle and the triangle's point nearest to it (its
// sphere-triangle routine with a sphere of radius 0: the collision objects have no distance of
// spheres to triangles).
double fclPointDistance(const OracleTriangle &t, const vec3 &p, vec3 &nearest) {
    double distance = 0.0;
    fcl::Vector3d on_point, on_triangle;
    fcl::detail::sphereTriangleDistance(
        fcl::Sphered(0.0), fclTransform(translate(p)), fclVector(t.vertices[0]),
        fclVector(t.vertices[1]), fclVector(t.vertices[2]), &distance, &on_point, &on_triangle);
    nearest = fromFcl(on_triangle);
    return distance;
}

// FCL's narrow phase of a sphere or a capsule against a triangle, from its libccd solver (its
// collision objects pair no shape with a triangle): spheres in closed form, whose depth comes
// negative, capsules by GJK and EPA.
PeerAnswer fclTriangle(const RoundShape &s, const OracleTriangle &t) {
    fcl::detail::GJKSolver_libccd<double> solver;
    solver.collision_tolerance = 1e-9;
    fcl::Vector3d point, normal;
    double depth = 0.0;
    fcl::Vector3d p1 = fclVector(t.vertices[0]), p2 = fclVector(t.vertices[1]),
                  p3 = fclVector(t.vertices[2]);
    fcl::Transform3d transform = fclTransform(s.transform);
    int hit = s.shape->getType() == Shape::SHAPE_SPHERE
                  ? solver.shapeTriangleIntersect(static_cast<const fcl::Sphered &>(*s.geometry),
                                                  transform, p1, p2, p3, &point, &depth, &normal)
                  : solver.shapeTriangleIntersect(static_cast<const fcl::Capsuled &>(*s.geometry),
                                                  transform, p1, p2, p3, &point, &depth, &normal);
    PeerAnswer answer;
    if (hit) {
        answer.overlap = 1;
        answer.depth = s.shape->getType() == Shape::SHAPE_SPHERE ? -depth : depth;
        answer.normal = -fromFcl(normal);
    }
    return answer;
}

TEST_F(CollidersTest, SpheresOverATriangleAgreeWithFcl) {
    std::mt19937 random(16500);
    std::uniform_real_distribution<float> radius(0.2f, 1.0f), around(-0.4f, 1.2f), unit(0.0f, 1.0f);
    Tally faces, edges;
    for (int i = 0; i < 10000; i++) {
        OracleTriangle t(random);
        float r = radius(random);
        vec3 center = t.at(around(random), around(random)) + t.normal() * (unit(random) * r * 1.2f);
        RoundShape sphere = makeRound(Shape::SHAPE_SPHERE, r, 0.0f, translate(center));
        Vector<ShapeContact> contacts;
        collide_sphere_triangles(sphere.shape.get(), t.vertices, EVERY_EDGE_ACTIVE, t.plane, 3, 0,
                                 contacts, 0.1f);
        vec3 nearest;
        double distance = fclPointDistance(t, center, nearest);
        std::string title = "sphere " + std::to_string(i);
        // Touching within 1e-4, and edges within 1e-3 of the centre (no direction), go either way.
        if (std::fabs(distance - r) < 1e-4 || distance < 1e-3)
            continue;
        if (distance > r) {
            EXPECT_EQ(contacts.size(), 0) << title;
            continue;
        }
        ASSERT_EQ(contacts.size(), 1) << title;
        const ShapeContact &c = contacts[0];
        PeerAnswer fcl = fclTriangle(sphere, t);
        ASSERT_TRUE(fcl.overlap) << title;
        if (dot(c.normal, t.normal()) > 1.0f - 1e-6f) {
            faces.overlapping++;
            EXPECT_NEAR(c.depth, fcl.depth, 1e-4) << title;
            EXPECT_GT(std::fabs(dot(fcl.normal, t.normal())), 0.999f) << title;
        } else {
            // FCL's collision takes the last edge within the radius, not the nearest: its
            // distance routine gives the nearest.
            edges.overlapping++;
            EXPECT_NEAR(c.depth, r - distance, 1e-4) << title;
            EXPECT_GT(dot(c.normal, normalize(center - nearest)), 0.999f) << title;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(faces.overlapping, 1000);
    EXPECT_GT(edges.overlapping, 1000);
}

// FCL's distance from the bare segment of a capsule to the triangle (GJK on its libccd
// solver), with the direction from the triangle's nearest point to the segment's. Its narrow
// phase of a capsule against a triangle starts MPR from the shapes' centres, whose depth is that
// along the line between them, not the least one.
double fclSegmentDistance(const OracleTriangle &t, const RoundShape &capsule, vec3 &direction,
                          vec3 *nearest = nullptr) {
    fcl::detail::GJKSolver_libccd<double> solver;
    solver.distance_tolerance = 1e-9;
    solver.max_distance_iterations = 10000;
    double distance = 0.0;
    fcl::Vector3d on_segment, on_triangle;
    solver.shapeTriangleDistance(fcl::Capsuled(0.0, length(capsule.end1 - capsule.end0)),
                                 fclTransform(capsule.transform), fclVector(t.vertices[0]),
                                 fclVector(t.vertices[1]), fclVector(t.vertices[2]), &distance,
                                 &on_segment, &on_triangle);
    direction = normalize(fromFcl(on_segment - on_triangle));
    if (nearest != nullptr)
        *nearest = fromFcl(on_segment);
    return distance;
}

// A capsule from a0 to a1.
RoundShape capsuleAlong(const vec3 &a0, const vec3 &a1, float radius) {
    mat4 transform;
    orthoBasis(normalize(a1 - a0), transform);
    transform.setColumn3(3, (a0 + a1) * 0.5f);
    return makeRound(Shape::SHAPE_CAPSULE, radius, length(a1 - a0), transform);
}

// Capsules whose segment lies over the triangle touch its face at their lower end; capsules
// lying along an edge, beside it, touch the edge. Our deepest contact then has the exact depth
// and direction. Elsewhere a capsule is tested as three spheres only: never deeper than it is,
// but shallower where its segment leaves the triangle over an edge, and missed where only a
// part beyond an edge comes near (the part over the triangle then lies high).
TEST_F(CollidersTest, CapsulesOverATriangleAgreeWithFcl) {
    std::mt19937 random(16501);
    std::uniform_real_distribution<float> radius(0.2f, 1.0f), unit(0.0f, 1.0f), middle(0.3f, 0.7f),
        around(-0.4f, 1.2f);
    Tally faces, edges, anywhere;
    for (int i = 0; i < 10000; i++) {
        OracleTriangle t(random);
        float r = radius(random);
        vec3 n = t.normal();
        int kind = i % 3;
        RoundShape capsule;
        if (kind == 0) {
            auto over = [&] {
                float u = unit(random), v = unit(random) * (1.0f - u);
                return t.at(u, v) + n * (unit(random) * r * 1.2f);
            };
            capsule = capsuleAlong(over(), over(), r);
        } else if (kind == 1) {
            int k = i % 9 / 3;
            const vec3 &v0 = t.vertices[k], &v1 = t.vertices[(k + 1) % 3];
            vec3 outward = normalize(cross(v1 - v0, n));
            vec3 side = lerp(v0, v1, middle(random)) + outward * (unit(random) * r) +
                        n * (unit(random) * r);
            vec3 half = (v1 - v0) * (0.15f * unit(random) + 0.01f);
            capsule = capsuleAlong(side - half, side + half, r);
        } else {
            vec3 center = t.at(around(random), around(random)) + n * (unit(random) * r * 1.2f);
            mat4 pose =
                translate(center) * rotate(randomVector(random, 1.0f), unit(random) * 360.0f);
            capsule = makeRound(Shape::SHAPE_CAPSULE, r, 0.01f + unit(random) * 2.0f, pose);
            if (dot(n, capsule.end0) + t.plane.w < 0.0f || dot(n, capsule.end1) + t.plane.w < 0.0f)
                continue;
        }
        Vector<ShapeContact> contacts;
        collide_capsule_triangles(capsule.shape.get(), t.vertices, EVERY_EDGE_ACTIVE, t.plane, 3, 0,
                                  contacts, 0.1f);
        vec3 direction;
        double distance = fclSegmentDistance(t, capsule, direction);
        const ShapeContact *c = deepestContact(contacts);
        std::string title = "capsule " + std::to_string(i);
        if (distance > r + 1e-4) {
            EXPECT_EQ(c, nullptr) << title;
            continue;
        }
        if (distance > r - 1e-4 || distance < 1e-3)
            continue;
        Tally &tally = kind == 0 ? faces : kind == 1 ? edges : anywhere;
        tally.overlapping++;
        if (kind == 2) {
            if (c != nullptr) {
                EXPECT_LT(c->depth, r - distance + 1e-4) << title;
            }
            continue;
        }
        ASSERT_NE(c, nullptr) << title;
        EXPECT_NEAR(c->depth, r - distance, 1e-4) << title;
        EXPECT_GT(dot(c->normal, direction), 0.999f) << title;
        if (kind == 0)
            expectNearVector(c->normal, n, 1e-6f, title);
        if (HasFailure())
            return;
    }
    EXPECT_GT(faces.overlapping, 1000);
    EXPECT_GT(edges.overlapping, 1000);
    EXPECT_GT(anywhere.overlapping, 1000);
}

// The first time within the step at which a sphere moving from p at v comes within r of the
// triangle, as a fraction of the step, or 2 when it never does: FCL's distance of the path (a
// bare segment) tells whether and where it comes nearest (-1 when it passes through, then where
// it crosses the plane), and its sphere-triangle distance, which only falls up to there, is
// bisected.
double fclTriangleImpact(const OracleTriangle &t, const vec3 &p, const vec3 &v, float r,
                         float ifps) {
    RoundShape path = capsuleAlong(p, p + v * ifps, 0.0f);
    vec3 direction, closest, nearest;
    double distance = fclSegmentDistance(t, path, direction, &closest);
    if (distance > r)
        return 2.0;
    double e = dot(t.normal(), p) + t.plane.w;
    double lo = 0.0, hi = distance < 0.0 ? -e / (dot(t.normal(), v) * ifps)
                                         : dot(closest - p, v) / (length2(v) * ifps);
    for (int i = 0; i < 60; i++) {
        double mid = 0.5 * (lo + hi);
        vec3 at = p + v * float(mid * ifps);
        (fclPointDistance(t, at, nearest) > r ? lo : hi) = mid;
    }
    return hi;
}

// A sphere coming at a triangle from the front meets it when FCL's distances say it does, never
// earlier, and at their time within 1e-3 of the step where it touches the point they touch
// first: always on the face. The edge sweep takes the time at which the sphere reaches the one
// point of the nearest edge that its path passes nearest, which is the first touch for paths
// square to that edge: half of the paths run square to an edge.
TEST_F(CollidersTest, SweptSpheresMeetATriangleWhenFclSays) {
    const float ifps = 0.1f;
    std::mt19937 random(16502);
    std::uniform_real_distribution<float> radius(0.2f, 1.0f), unit(0.0f, 1.0f), around(-0.4f, 1.2f),
        middle(0.2f, 0.8f), side(-1.0f, 2.0f);
    Tally faces, edges, square;
    for (int i = 0; i < 1000; i++) {
        OracleTriangle t(random);
        float r = radius(random);
        vec3 n = t.normal();
        vec3 p, target;
        int across = i % 2;
        if (across) {
            int k = i % 6 / 2;
            const vec3 &v0 = t.vertices[k], &v1 = t.vertices[(k + 1) % 3];
            vec3 outward = normalize(cross(v1 - v0, n)), on_edge = lerp(v0, v1, middle(random));
            p = on_edge + outward * (side(random) * r) + n * (r + 0.01f + unit(random) * 2.0f);
            target = on_edge + outward * (side(random) * r) + n * (unit(random) * r);
        } else {
            p = t.at(around(random), around(random)) + n * (r + 0.01f + unit(random) * 2.0f);
            target = t.at(around(random), around(random)) + n * (unit(random) * r);
        }
        vec3 v = (target - p) * ((0.5f + unit(random)) / ifps);
        RoundShape sphere = makeRound(Shape::SHAPE_SPHERE, r, 0.0f, translate(p));
        sphere.shape->setContinuous(1);
        sphere.shape->setVelocity(v, ifps);
        Vector<ShapeContact> contacts;
        collide_sphere_triangles(sphere.shape.get(), t.vertices, EVERY_EDGE_ACTIVE, t.plane, 3, 0,
                                 contacts, ifps);
        double toc = fclTriangleImpact(t, p, v, r, ifps);
        std::string title = "path " + std::to_string(i);
        if (std::fabs(toc - 1.0) < 1e-3)
            continue;
        if (toc > 1.0) {
            EXPECT_EQ(contacts.size(), 0) << title;
            continue;
        }
        ASSERT_EQ(contacts.size(), 1) << title << " meets at " << toc;
        const ShapeContact &c = contacts[0];
        EXPECT_EQ(c.depth, 0.0f) << title;
        EXPECT_NEAR(length(p + v * c.time - c.point), r, 1e-4f) << title;
        int face = dot(c.normal, n) > 1.0f - 1e-6f;
        vec3 first;
        fclPointDistance(t, p + v * float(toc * ifps), first);
        int same = length(first - c.point) < 1e-3f;
        (face ? faces : same ? square : edges).overlapping++;
        EXPECT_TRUE(same || !face) << title;
        if (same)
            EXPECT_NEAR(c.time, toc * ifps, 1e-3 * ifps) << title;
        else
            EXPECT_GT(c.time, (toc - 1e-3) * ifps) << title;
        if (HasFailure())
            return;
    }
    EXPECT_GT(faces.overlapping, 100);
    EXPECT_GT(edges.overlapping, 100);
    EXPECT_GT(square.overlapping, 100);
}

} // namespace
