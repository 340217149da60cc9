// The hull colliders and the cylinder's plane colliders next to peers on the same poses: 10^4
// overlapping pairs of 32-vertex hulls (collide_convex_convex against Bullet's
// btConvexHullShape through btGjkPairDetector with EPA, and against libccd's ccdMPRPenetration),
// 10^4 overlapping cylinder-box pairs (collide_cylinder_box against btCylinderShapeZ and
// btBoxShape through the same GJK and EPA), and a 32-vertex hull against the ground of 10^4
// triangles at its 1000 poses (against btConvexHullShape on Bullet's btBvhTriangleMeshShape
// through contactTest). The counter "contacts" is the contacts (Bullet: points; libccd:
// penetrations) per pair or pose.

#include "bench/BenchGround.h"
#include "bench/BenchPairs.h"

#include "physics/collision/ConvexColliders.h"
#include "physics/collision/CylinderPlaneColliders.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeConvex.h"
#include "physics/collision/ShapeCylinder.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>
#include <ccd/ccd.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace BenchGround;
using namespace BenchPairs;

// Shared by the pair hulls and the ground hull, so changing it changes the load of each hull
// benchmark.
constexpr int HULL_VERTICES = 32;

// Points on a sphere of the radius, as many as the hull is to have vertices.
std::vector<vec3> spherePoints(std::mt19937 &random, float radius) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<vec3> points;
    while (int(points.size()) < HULL_VERTICES) {
        vec3 p(unit(random), unit(random), unit(random));
        float l = length(p);
        // Points outside the unit ball are dropped so that directions do not crowd towards the
        // cube's corners, and very short ones so that the division is well behaved. A point (0.6,
        // 0, 0) with radius 0.5 is scaled by 0.5 / 0.6 to (0.5, 0, 0). As the results lie on a
        // sphere, distinct points are all corners of their hull.
        if (l > 0.1f && l <= 1.0f)
            points.push_back(p * (radius / l));
    }
    return points;
}

std::unique_ptr<ShapeConvex> makeHull(const std::vector<vec3> &points) {
    auto hull = std::make_unique<ShapeConvex>();
    hull->setVertex(points.data(), int(points.size()), 0.0f);
    return hull;
}

// Bullet's hull of the same vertices, without margin.
std::unique_ptr<btConvexHullShape> bulletHull(const ShapeConvex &hull) {
    auto shape = std::make_unique<btConvexHullShape>();
    for (int v = 0; v < hull.getNumVertex(); v++) {
        // Reads the vertices back from our hull instead of the input points, so Bullet gets the
        // set ShapeConvex really holds. They are unplaced; the pose goes to Bullet separately as a
        // transform.
        const vec3 &p = hull.getVertex(v);
        // Passing false puts off the bounding box update, which would otherwise run for each
        // point; recalcLocalAabb below does it once and must follow the last addPoint.
        shape->addPoint(btVector3(p.x, p.y, p.z), false);
    }
    shape->recalcLocalAabb();
    shape->setMargin(0.0f);
    return shape;
}

struct CountingResult : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3 &, const btVector3 &, btScalar depth) override {
        // Bullet's depth is a signed distance, negative when the shapes penetrate. The pair
        // detector can also report the closest points of shapes that are apart, and those must not
        // count as contacts.
        found += depth < 0.0f;
    }
    long long found = 0;
};

// One pair as Bullet's GJK with EPA sees it: the shapes and their placements.
struct BulletPair {
    // The pair does not own its shapes. They must outlive it and stay at the same address, which
    // the pair structures ensure by keeping each one in its own unique_ptr.
    const btConvexShape *a;
    const btConvexShape *b;
    btTransform ta;
    btTransform tb;

    long long contacts() const {
        // A fresh simplex and depth solver for each call, so nothing carries over from one pair to
        // the next; their construction is part of the timed work.
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector detector(a, b, &simplex, &epa);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = ta;
        input.m_transformB = tb;
        CountingResult result;
        detector.getClosestPoints(input, result, nullptr);
        return result.found;
    }
};

// libccd's view of a placed hull: its world vertices.
struct CcdHull {
    // Not owned: it points to a hull kept in HullPairs.
    const ShapeConvex *hull;
};

void ccdHullSupport(const void *object, const ccd_vec3_t *direction, ccd_vec3_t *ret) {
    const ShapeConvex &hull = *static_cast<const CcdHull *>(object)->hull;
    vec3 d(float(ccdVec3X(direction)), float(ccdVec3Y(direction)), float(ccdVec3Z(direction)));
    // The vertices are already in world space, so the direction can be used as it comes, without
    // turning it into the hull's frame.
    const vec3 *vertices = hull.getWorldVertices();
    int best = 0;
    for (int v = 1; v < hull.getNumVertex(); v++) {
        // A plain scan over all vertices, 31 comparisons for 32 of them. The strict test keeps the
        // first of equally far vertices, so the answer is repeatable.
        if (dot(vertices[v], d) > dot(vertices[best], d))
            best = v;
    }
    ccdVec3Set(ret, vertices[best].x, vertices[best].y, vertices[best].z);
}

void ccdHullCenter(const void *object, ccd_vec3_t *ret) {
    const ShapeConvex &hull = *static_cast<const CcdHull *>(object)->hull;
    // The translation of the pose serves as the centre that MPR starts from. The vertices were
    // scattered around the local origin, so the placed origin lies amid them.
    vec3 c = hull.getTransform().getColumn3(3);
    ccdVec3Set(ret, c.x, c.y, c.z);
}

// Pairs of hulls of radius 0.3 to 1 near the origin, kept while Bullet finds them overlapping.
struct HullPairs {
    // Hulls and Bullet shapes have two entries per pair, at 2 * i and 2 * i + 1, and so do the
    // libccd peers; the Bullet pairs have one, at i.
    std::vector<std::unique_ptr<ShapeConvex>> ours;
    std::vector<std::unique_ptr<btConvexHullShape>> shapes;
    std::vector<BulletPair> bullet;
    std::vector<CcdHull> peers;
    ccd_t ccd;

    HullPairs() {
        // Sets the defaults and clears the callbacks, so it has to stand before they are assigned.
        CCD_INIT(&ccd);
        ccd.support1 = ccd.support2 = ccdHullSupport;
        ccd.center1 = ccd.center2 = ccdHullCenter;
        std::mt19937 random(167);
        std::uniform_real_distribution<float> radius(0.3f, 1.0f);
        while (int(bullet.size()) < NUM_PAIRS) {
            std::unique_ptr<ShapeConvex> pair[2];
            std::unique_ptr<btConvexHullShape> peer[2];
            for (int k = 0; k < 2; k++) {
                pair[k] = makeHull(spherePoints(random, radius(random)));
                pair[k]->setTransform(randomPose(random, 0.6f));
                peer[k] = bulletHull(*pair[k]);
            }
            // Takes raw pointers before the unique_ptrs are moved into the arrays. Moving a
            // unique_ptr leaves its object where it is, so the pointers remain good, even when the
            // arrays grow.
            BulletPair p{peer[0].get(), peer[1].get(), bulletTransform(pair[0]->getTransform()),
                         bulletTransform(pair[1]->getTransform())};
            // A rejected pair is freed at the end of this pass, and its BulletPair goes with it
            // before being stored.
            if (p.contacts() == 0)
                continue;
            bullet.push_back(p);
            for (int k = 0; k < 2; k++) {
                ours.push_back(std::move(pair[k]));
                shapes.push_back(std::move(peer[k]));
            }
        }
        // One peer per hull in the same order, so the index 2 * i means the same hull for libccd
        // as for our collider.
        for (const auto &hull : ours)
            peers.push_back({hull.get()});
    }
};

HullPairs &hullPairs() {
    static HullPairs pairs;
    return pairs;
}

void CollideConvexConvex(benchmark::State &state) {
    HullPairs &pairs = hullPairs();
    Vector<ShapeContact> contacts;
    runPairs(state, [&](int i) {
        // Emptied for each pair so that the size returned below covers this pair alone.
        contacts.clear();
        collide_convex_convex(pairs.ours[2 * i].get(), pairs.ours[2 * i + 1].get(), contacts, IFPS);
        return contacts.size();
    });
}

void BulletConvexConvex(benchmark::State &state) {
    HullPairs &pairs = hullPairs();
    runPairs(state, [&](int i) { return pairs.bullet[i].contacts(); });
}

void LibccdConvexConvex(benchmark::State &state) {
    HullPairs &pairs = hullPairs();
    runPairs(state, [&](int i) {
        ccd_real_t depth;
        ccd_vec3_t direction, position;
        // Zero means a penetration was found, so the comparison gives 1 for an overlapping pair.
        // Pairs were chosen by Bullet's test, not libccd's, so a borderline pair may give 0.
        return ccdMPRPenetration(&pairs.peers[2 * i], &pairs.peers[2 * i + 1], &pairs.ccd, &depth,
                                 &direction, &position) == 0;
    });
}

// Cylinders of radius 0.2 to 1 and boxes of sides 0.2 to 2 near the origin, kept while Bullet
// finds them overlapping.
struct CylinderBoxPairs {
    // All five arrays are indexed by the pair number i. The first four own the shapes; the last
    // refers to the Bullet ones.
    std::vector<std::unique_ptr<ShapeCylinder>> cylinders;
    std::vector<std::unique_ptr<ShapeBox>> boxes;
    std::vector<std::unique_ptr<btCylinderShapeZ>> bullet_cylinders;
    std::vector<std::unique_ptr<btBoxShape>> bullet_boxes;
    std::vector<BulletPair> bullet;

    CylinderBoxPairs() {
        std::mt19937 random(1671);
        std::uniform_real_distribution<float> radius(0.2f, 1.0f), side(0.2f, 2.0f);
        while (int(bullet.size()) < NUM_PAIRS) {
            // Radius and height are drawn in this order, as separate declarators, and then used
            // for both libraries' cylinders.
            float r = radius(random), h = side(random);
            vec3 size(side(random), side(random), side(random));
            auto cylinder = std::make_unique<ShapeCylinder>(r, h);
            cylinder->setTransform(randomPose(random, 0.6f));
            auto box = std::make_unique<ShapeBox>(size);
            box->setTransform(randomPose(random, 0.6f));
            // Half extents with the axis along Z: radius 0.5 and height 2 give (0.5, 0.5, 1).
            auto peer_cylinder = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h * 0.5f));
            auto peer_box = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f);
            peer_cylinder->setMargin(0.0f);
            peer_box->setMargin(0.0f);
            BulletPair p{peer_cylinder.get(), peer_box.get(),
                         bulletTransform(cylinder->getTransform()),
                         bulletTransform(box->getTransform())};
            // The same contacts() that BulletCylinderBox times does the filtering, so only pairs
            // with a penetrating point are stored.
            if (p.contacts() == 0)
                continue;
            bullet.push_back(p);
            cylinders.push_back(std::move(cylinder));
            boxes.push_back(std::move(box));
            bullet_cylinders.push_back(std::move(peer_cylinder));
            bullet_boxes.push_back(std::move(peer_box));
        }
    }
};

CylinderBoxPairs &cylinderBoxPairs() {
    static CylinderBoxPairs pairs;
    return pairs;
}

void CollideCylinderBox(benchmark::State &state) {
    CylinderBoxPairs &pairs = cylinderBoxPairs();
    Vector<ShapeContact> contacts;
    runPairs(state, [&](int i) {
        contacts.clear();
        collide_cylinder_box(pairs.cylinders[i].get(), pairs.boxes[i].get(), contacts, IFPS);
        return contacts.size();
    });
}

void BulletCylinderBox(benchmark::State &state) {
    CylinderBoxPairs &pairs = cylinderBoxPairs();
    runPairs(state, [&](int i) { return pairs.bullet[i].contacts(); });
}

std::vector<vec3> groundHullPoints() {
    // Seeded anew on each call, so the two ground benchmarks, which each call this, get the same
    // 32 points.
    std::mt19937 random(1672);
    return spherePoints(random, 0.5f);
}

void CollideConvexGround(benchmark::State &state) {
    auto hull = makeHull(groundHullPoints());
    collideWithGround(state, *hull, 0);
}

void BulletConvexGround(benchmark::State &state) {
    auto hull = makeHull(groundHullPoints());
    // Built from our hull, not from the points, for the same vertices on both sides; addPoint
    // copies them into the Bullet shape.
    auto shape = bulletHull(*hull);
    bulletContactWithGround(state, *shape);
}

BENCHMARK(CollideConvexConvex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletConvexConvex)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibccdConvexConvex)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollideCylinderBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletCylinderBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollideConvexGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletConvexGround)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
