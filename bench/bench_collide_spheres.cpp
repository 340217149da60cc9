// A sphere and a capsule against a static mesh of 10^4 triangles (a bumpy ground of 71 x 71
// quads) at 1000 poses near it: the narrow phase's way (the shape carried into the object's
// space, collide_shape_object, the shape put back), discrete and swept over a step of 1/60 s,
// against Bullet's btBvhTriangleMeshShape with btSphereShape and btCapsuleShapeZ: contactTest
// for the discrete poses, convexSweepTest along the same motion for the swept ones. The counter
// "contacts" is the contacts (Bullet: points, or hits) per pose.

#include "bench/BenchGround.h"

#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeSphere.h"

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>

namespace {

using namespace BenchGround;

constexpr float SPHERE_RADIUS = 0.4f;
constexpr float CAPSULE_RADIUS = 0.3f, CAPSULE_HEIGHT = 1.0f;

std::unique_ptr<Shape> makeShape(int capsule) {
    if (capsule)
        return std::make_unique<ShapeCapsule>(CAPSULE_RADIUS, CAPSULE_HEIGHT);
    return std::make_unique<ShapeSphere>(SPHERE_RADIUS);
}

std::unique_ptr<btConvexShape> makeBulletShape(int capsule) {
    if (capsule)
        return std::make_unique<btCapsuleShapeZ>(CAPSULE_RADIUS, CAPSULE_HEIGHT);
    return std::make_unique<btSphereShape>(SPHERE_RADIUS);
}

void Collide(benchmark::State &state, int capsule, int swept) {
    std::unique_ptr<Shape> shape = makeShape(capsule);
    collideWithGround(state, *shape, swept);
}

void BulletContactTest(benchmark::State &state, int capsule) {
    std::unique_ptr<btConvexShape> shape = makeBulletShape(capsule);
    bulletContactWithGround(state, *shape);
}

void BulletSweepTest(benchmark::State &state, int capsule) {
    GroundScene &scene = groundScene();
    std::unique_ptr<btConvexShape> shape = makeBulletShape(capsule);
    long long found = 0;
    for (auto _ : state) {
        for (const Pose &pose : scene.poses) {
            btTransform from = bulletTransform(pose.transform), to = from;
            vec3 step = pose.velocity * IFPS;
            to.setOrigin(from.getOrigin() + btVector3(step.x, step.y, step.z));
            btCollisionWorld::ClosestConvexResultCallback closest(from.getOrigin(), to.getOrigin());
            scene.world.convexSweepTest(shape.get(), from, to, closest);
            found += closest.hasHit();
        }
    }
    state.counters["contacts"] = double(found) / double(state.iterations() * NUM_POSES);
    state.SetItemsProcessed(state.iterations() * NUM_POSES);
}

BENCHMARK_CAPTURE(Collide, Sphere, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletContactTest, Sphere, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Collide, Capsule, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletContactTest, Capsule, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Collide, SphereSwept, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletSweepTest, Sphere, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Collide, CapsuleSwept, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletSweepTest, Capsule, 1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
