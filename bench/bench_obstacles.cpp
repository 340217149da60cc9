// The world's obstacle query: the nearest hit of 10^4 segments (agent radius 0) among 10^4
// placed obstacles (boxes, spheres and capsules in turn), through the world's spatial index and
// the obstacles' segment tests, next to Bullet's ray test over the same shapes in a collision
// world with a btDbvtBroadphase. The segments start outside the obstacles; both sides report the
// same number of hits.

#include "math/Transform.h"
#include "pathfind/ObstacleBox.h"
#include "pathfind/ObstacleCapsule.h"
#include "pathfind/ObstacleSphere.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NUM_OBSTACLES = 10000;
constexpr int NUM_SEGMENTS = 10000;
// Obstacle centres and segment starts fill a cube of 200 units a side around the origin.
constexpr float EXTENT = 100.0f;

struct Segment {
    vec3 p0, p1;
};

btVector3 bt(const vec3 &v) {
    return btVector3(v.x, v.y, v.z);
}

// Bullet's matrix constructor takes its nine values row by row, and the translation is column 3. A
// btTransform is meant for rotation and translation only, which holds here because placements are
// built without scale.
btTransform btPlacement(const mat4 &m) {
    btMatrix3x3 basis(m.element(0, 0), m.element(0, 1), m.element(0, 2), m.element(1, 0),
                      m.element(1, 1), m.element(1, 2), m.element(2, 0), m.element(2, 1),
                      m.element(2, 2));
    return btTransform(basis, btVector3(m.element(0, 3), m.element(1, 3), m.element(2, 3)));
}

struct Scene {
    // The collision world keeps the pointers it is given, so the configuration, dispatcher and
    // broadphase are declared ahead of it and constructed first.
    Scene() : dispatcher(&configuration), bullet(&dispatcher, &broadphase, &configuration) {
        std::mt19937 random(182);
        std::uniform_real_distribution<float> place(-EXTENT, EXTENT), unit(-1.0f, 1.0f),
            angle(0.0f, 360.0f), size(0.5f, 3.0f), reach(1.0f, 30.0f);
        for (int i = 0; i < NUM_OBSTACLES; i++) {
            mat4 placed = translate(vec3(place(random), place(random), place(random))) *
                          rotate(normalize(vec3(unit(random), unit(random), 1.0f)), angle(random));
            // Three sizes are drawn for every obstacle, even for a sphere that uses only the
            // first, so changing one shape's parameters doesn't shift the random sequence for
            // those after it.
            float a = size(random), b = size(random), c = size(random);
            std::unique_ptr<Obstacle> obstacle;
            std::unique_ptr<btConvexInternalShape> shape;
            switch (i % 3) {
            case 0:
                obstacle = std::make_unique<ObstacleBox>(vec3(a, b, c));
                // Bullet wants half extents where ObstacleBox gets full sizes: (2, 1, 3) becomes
                // (1, 0.5, 1.5).
                shape = std::make_unique<btBoxShape>(btVector3(a, b, c) * 0.5f);
                break;
            case 1:
                obstacle = std::make_unique<ObstacleSphere>(a);
                shape = std::make_unique<btSphereShape>(a);
                break;
            default:
                obstacle = std::make_unique<ObstacleCapsule>(a, b);
                // Bullet's height is the distance between the cap centres, so radius 1 and height
                // 2 make a capsule 4 long along local z. The comparison relies on ObstacleCapsule
                // reading the same pair alike.
                shape = std::make_unique<btCapsuleShapeZ>(a, b);
                break;
            }
            // Bullet gives convex shapes a collision margin by default; zero keeps it out of the
            // comparison.
            shape->setMargin(0.0f);
            obstacle->setWorldTransform(placed);
            auto object = std::make_unique<btCollisionObject>();
            // Bullet stores a raw pointer and takes no ownership of shape or object. The vectors
            // below own both, and moving a unique_ptr leaves its target in place, so the pointers
            // stay valid.
            object->setCollisionShape(shape.get());
            object->setWorldTransform(btPlacement(placed));
            // The transform is set beforehand because adding an object computes its broadphase box
            // from its current placement.
            bullet.addCollisionObject(object.get());
            obstacles.push_back(std::move(obstacle));
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        // Both indices are brought up to date before the rejection loop, which already queries the
        // spatial one.
        spatial.update();
        bullet.updateAabbs();
        // Segments start outside every obstacle, where Bullet's ray test and the query agree (a
        // ray from inside a convex shape reports no hit).
        WorldQueries queries(&spatial);
        while (segments.size() < size_t(NUM_SEGMENTS)) {
            vec3 p0(place(random), place(random), place(random));
            // Probes with a stub about 0.017 long and drops the start if it hits anything. Only
            // the start is tested; the far end may lie inside an obstacle. The loop runs until
            // 10000 starts are accepted.
            if (queries.getObstacleIntersection(p0, p0 + vec3(0.01f), 0.0f, 1, nullptr))
                continue;
            vec3 p1 =
                p0 + normalize(vec3(unit(random), unit(random), unit(random))) * reach(random);
            segments.push_back({p0, p1});
        }
    }

    WorldSpatial spatial;
    std::vector<std::unique_ptr<Obstacle>> obstacles;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld bullet;
    std::vector<std::unique_ptr<btConvexInternalShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<Segment> segments;
};

// Placing the obstacles and choosing the segments happens once, on the first call and outside the
// timed loops; both benchmarks then share the result.
Scene &scene() {
    static Scene *instance = new Scene();
    return *instance;
}

void BM_WorldObstacleIntersection(benchmark::State &state) {
    Scene &s = scene();
    WorldQueries queries(&s.spatial);
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &segment : s.segments) {
            vec3 point;
            // The query returns the obstacle hit or null, and the comparison turns that into 1 or
            // 0 for the count. Asking for the point as well matches Bullet's callback, which also
            // yields one.
            hits += queries.getObstacleIntersection(segment.p0, segment.p1, 0.0f, 1, nullptr,
                                                    &point) != nullptr;
            benchmark::DoNotOptimize(point);
        }
    }
    state.counters["hits"] = hits / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_WorldObstacleIntersection)->Unit(benchmark::kMillisecond);

void BM_BulletRayTest(benchmark::State &state) {
    Scene &s = scene();
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &segment : s.segments) {
            // A fresh callback per segment is required: it holds the closest hit fraction found so
            // far, so a reused one would carry an earlier hit into the next ray.
            btCollisionWorld::ClosestRayResultCallback result(bt(segment.p0), bt(segment.p1));
            s.bullet.rayTest(bt(segment.p0), bt(segment.p1), result);
            hits += result.hasHit();
            benchmark::DoNotOptimize(result.m_hitPointWorld);
        }
    }
    // Hits per pass, comparable with the counter of the obstacle query because both walk the same
    // segments.
    state.counters["hits"] = hits / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
