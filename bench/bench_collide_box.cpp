// The box and cylinder colliders next to peers on the same poses: 10^4 overlapping box pairs
// (collide_box_box against Bullet's btBoxBoxDetector), a box of side 0.8 against the ground of
// 10^4 triangles at its 1000 poses (against btBoxShape on Bullet's btBvhTriangleMeshShape through
// contactTest), and 10^4 overlapping cylinder-capsule pairs (collide_cylinder_capsule against
// libccd's ccdMPRPenetration on the shapes' support functions). The counter "contacts" is the
// contacts (Bullet: points; libccd: penetrations) per pair or pose.

#include "bench/BenchGround.h"
#include "bench/BenchPairs.h"

#include "physics/collision/BoxColliders.h"
#include "physics/collision/CylinderColliders.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCylinder.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <btBulletCollisionCommon.h>
#include <ccd/ccd.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace BenchGround;
using namespace BenchPairs;

// Bullet keeps a shape and its placement apart, so the two are stored together to match one
// ShapeBox.
struct BulletBox {
    btBoxShape shape;
    btTransform transform;
};

struct CountingResult : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    // Counts each reported point without looking at its depth, and discards the point itself.
    void addContactPoint(const btVector3 &, const btVector3 &, btScalar) override { found++; }
    long long found = 0;
};

// Pairs of boxes of sides 0.2 to 2 near the origin, kept while Bullet finds them overlapping.
struct BoxPairs {
    // Parallel arrays: pair i is at 2 * i and 2 * i + 1 in both, so each side of the benchmark
    // tests the same boxes.
    std::vector<std::unique_ptr<ShapeBox>> ours;
    std::vector<std::unique_ptr<BulletBox>> bullet;

    BoxPairs() {
        std::mt19937 random(166);
        std::uniform_real_distribution<float> side(0.2f, 2.0f);
        while (int(ours.size()) < 2 * NUM_PAIRS) {
            std::unique_ptr<ShapeBox> pair[2];
            std::unique_ptr<BulletBox> peers[2];
            for (int k = 0; k < 2; k++) {
                // The order in which the three arguments are drawn is up to the compiler, so sizes
                // may differ between builds. Both libraries are given this one size, so their
                // boxes still match.
                vec3 size(side(random), side(random), side(random));
                mat4 pose = randomPose(random, 0.6f);
                pair[k] = std::make_unique<ShapeBox>(size);
                pair[k]->setTransform(pose);
                // Bullet takes half extents: a side of 2 becomes 1.
                peers[k] = std::make_unique<BulletBox>(BulletBox{
                    btBoxShape(btVector3(size.x, size.y, size.z) * 0.5f), bulletTransform(pose)});
                peers[k]->shape.setMargin(0.0f);
            }
            // Rejecting before anything is stored keeps the two arrays in step and their length
            // even. A rejected pair has still used up its random numbers.
            if (bulletContacts(*peers[0], *peers[1]) == 0)
                continue;
            for (int k = 0; k < 2; k++) {
                ours.push_back(std::move(pair[k]));
                bullet.push_back(std::move(peers[k]));
            }
        }
    }

    // The constructor's filter and the timed Bullet run share this function, so a kept pair gives
    // Bullet at least one point. Building the detector is part of the timed call.
    static long long bulletContacts(const BulletBox &a, const BulletBox &b) {
        btBoxBoxDetector detector(&a.shape, &b.shape);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = a.transform;
        input.m_transformB = b.transform;
        CountingResult result;
        detector.getClosestPoints(input, result, nullptr);
        return result.found;
    }
};

BoxPairs &boxPairs() {
    // Built on first use and shared by both benchmarks, whichever runs first. The callers fetch it
    // before runPairs, outside the per-pair work.
    static BoxPairs pairs;
    return pairs;
}

void CollideBoxBox(benchmark::State &state) {
    BoxPairs &pairs = boxPairs();
    Vector<ShapeContact> contacts;
    runPairs(state, [&](int i) {
        // The vector is reused across pairs and must be emptied for each, or the returned size
        // would add up the contacts of earlier pairs.
        contacts.clear();
        collide_box_box(pairs.ours[2 * i].get(), pairs.ours[2 * i + 1].get(), contacts, IFPS);
        return contacts.size();
    });
}

void BulletBoxBox(benchmark::State &state) {
    BoxPairs &pairs = boxPairs();
    runPairs(state, [&](int i) {
        return BoxPairs::bulletContacts(*pairs.bullet[2 * i], *pairs.bullet[2 * i + 1]);
    });
}

void CollideBoxGround(benchmark::State &state) {
    ShapeBox box(vec3(0.8f));
    collideWithGround(state, box, 0);
}

void BulletBoxGround(benchmark::State &state) {
    // Half extents again: 0.4 matches the side of 0.8 given to ShapeBox.
    btBoxShape box(btVector3(0.4f, 0.4f, 0.4f));
    bulletContactWithGround(state, box);
}

// libccd's view of an axial shape: its ends and radius, a flat cap for the cylinder or a round
// one for the capsule.
struct CcdAxial {
    vec3 end0, end1, center;
    // A shape is the segment from end0 to end1 widened by this radius; the flag below decides how
    // the ends are closed.
    float radius;
    int cylinder;
};

void ccdAxialSupport(const void *object, const ccd_vec3_t *direction, ccd_vec3_t *ret) {
    const CcdAxial &s = *static_cast<const CcdAxial *>(object);
    vec3 d(float(ccdVec3X(direction)), float(ccdVec3Y(direction)), float(ccdVec3Z(direction)));
    vec3 axis = s.end1 - s.end0;
    // Returns the shape's farthest point along the direction: first the end that lies further that
    // way, then a step of one radius from it.
    vec3 p = dot(d, axis) >= 0.0f ? s.end1 : s.end0;
    // For the cylinder the part along the axis is removed, so the step stays in the cap's plane.
    // With axis (0, 0, 2) and d (3, 0, 4), the dot product 8 over 4 gives 2, and d - (0, 0, 4) =
    // (3, 0, 0) points to the rim. The axis must not have zero length.
    vec3 out = s.cylinder ? d - axis * (dot(d, axis) / dot(axis, axis)) : d;
    float l = length(out);
    // When the direction runs along a cylinder's axis nothing is left to normalise. The cap's
    // centre is then returned, as far that way as any other point of the flat cap.
    if (l > 1e-12f)
        p += out * (s.radius / l);
    ccdVec3Set(ret, p.x, p.y, p.z);
}

void ccdAxialCenter(const void *object, ccd_vec3_t *ret) {
    const vec3 &c = static_cast<const CcdAxial *>(object)->center;
    ccdVec3Set(ret, c.x, c.y, c.z);
}

// Cylinders of radius 0.2 to 1 and capsules of radius 0.05 to 0.8 near the origin, kept while
// libccd's MPR finds them overlapping.
struct AxialPairs {
    std::vector<std::unique_ptr<ShapeCylinder>> cylinders;
    std::vector<std::unique_ptr<ShapeCapsule>> capsules;
    std::vector<CcdAxial> peers;
    ccd_t ccd;

    AxialPairs() {
        // Has to come before the callbacks are set, since it resets the whole structure to
        // defaults.
        CCD_INIT(&ccd);
        ccd.support1 = ccdAxialSupport;
        ccd.support2 = ccdAxialSupport;
        ccd.center1 = ccdAxialCenter;
        ccd.center2 = ccdAxialCenter;
        std::mt19937 random(1664);
        std::uniform_real_distribution<float> radius(0.2f, 1.0f), height(0.2f, 2.0f),
            capsule_radius(0.05f, 0.8f);
        while (int(cylinders.size()) < NUM_PAIRS) {
            auto cylinder = std::make_unique<ShapeCylinder>(radius(random), height(random));
            cylinder->setTransform(randomPose(random, 0.5f));
            auto capsule = std::make_unique<ShapeCapsule>(capsule_radius(random), height(random));
            capsule->setTransform(randomPose(random, 1.5f));
            // The ends are read after setTransform and copied by value, along with the radius, so
            // libccd works on these copies and not on the shape objects.
            CcdAxial a{cylinder->getEnd0(), cylinder->getEnd1(), cylinder->getCenter(),
                       cylinder->getRadius(), 1};
            CcdAxial b{capsule->getEnd0(), capsule->getEnd1(), capsule->getCenter(),
                       capsule->getRadius(), 0};
            // Nonzero means the shapes intersect; note that ccdMPRPenetration below reports
            // overlap the other way round, with 0.
            if (!ccdMPRIntersect(&a, &b, &ccd))
                continue;
            cylinders.push_back(std::move(cylinder));
            capsules.push_back(std::move(capsule));
            // Peers hold two entries per pair, cylinder at 2 * i and capsule at 2 * i + 1, while
            // the two shape arrays are indexed by i alone.
            peers.push_back(a);
            peers.push_back(b);
        }
    }
};

AxialPairs &axialPairs() {
    static AxialPairs pairs;
    return pairs;
}

void CollideCylinderCapsule(benchmark::State &state) {
    AxialPairs &pairs = axialPairs();
    Vector<ShapeContact> contacts;
    runPairs(state, [&](int i) {
        contacts.clear();
        collide_cylinder_capsule(pairs.cylinders[i].get(), pairs.capsules[i].get(), contacts, IFPS);
        return contacts.size();
    });
}

void LibccdCylinderCapsule(benchmark::State &state) {
    AxialPairs &pairs = axialPairs();
    runPairs(state, [&](int i) {
        ccd_real_t depth;
        ccd_vec3_t direction, position;
        // Turns the result into a count of 1 or 0. libccd gives one penetration per pair, while
        // our collider may add several contacts, so the counters are not expected to agree.
        return ccdMPRPenetration(&pairs.peers[2 * i], &pairs.peers[2 * i + 1], &pairs.ccd, &depth,
                                 &direction, &position) == 0;
    });
}

BENCHMARK(CollideBoxBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletBoxBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollideBoxGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletBoxGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollideCylinderCapsule)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibccdCylinderCapsule)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
