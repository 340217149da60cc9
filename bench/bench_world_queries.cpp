// World segment queries: the nearest surface hit of 10^5 segments over a scene of 400 placed
// meshes (boxes, spheres and dodecahedra), through the world's spatial index and the objects'
// mesh trees, next to Embree over the same triangles in world space.

#include "math/Transform.h"
#include "render/core/Material.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshObject.h"
#include "world/Property.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NUM_OBJECTS = 400;
constexpr int NUM_SEGMENTS = 100000;
// Half the side of the cube: object and segment starts are drawn from -40 to 40 on each axis, so
// the cube is 80 across.
constexpr float EXTENT = 40.0f;

struct Segment {
    vec3 p0, p1;
};

struct Scene {
    Scene() {
        property.setIntersection(1);
        shapes.addBoxSurface(vec3(1.0f, 2.0f, 0.5f));
        shapes.addSphereSurface(0.7f, 12, 18);
        shapes.addDodecahedronSurface(0.9f);
        // The fixed seed repeats the same scene on each run of one build, so timings and hit
        // counts can be compared between runs.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-EXTENT, EXTENT), unit(-1.0f, 1.0f),
            angle(0.0f, 360.0f), reach(1.0f, 30.0f);
        for (int i = 0; i < NUM_OBJECTS; i++) {
            auto object = std::make_unique<MeshObject>(&shapes, &material, &property);
            mat4 placed;
            // The axis has a z of 1 before normalizing, so its length is at least 1 and it can't
            // degenerate to zero.
            mul(placed, translate(place(random), place(random), place(random)),
                rotate(normalize(vec3(unit(random), unit(random), 1.0f)), angle(random)));
            object->setWorldTransform(placed);
            // Every object uses the one shared mesh, so all its surfaces go to Embree under the
            // same matrix the object got; a different matrix here would make the two hit counts
            // incomparable.
            for (int s = 0; s < shapes.getNumSurfaces(); s++)
                embree.add(shapes.getSurfacePoints(s), shapes.getNumSurfacePoints(s),
                           shapes.getSurfaceTriangles(s), shapes.getNumSurfaceTriangles(s),
                           placed);
            objects.push_back(std::move(object));
        }
        // Embree answers rays only from committed geometry, so this follows the last add.
        embree.commit();
        spatial.update();
        segments.resize(NUM_SEGMENTS);
        for (Segment &s : segments) {
            s.p0 = vec3(place(random), place(random), place(random));
            // A unit direction times 1 to 30 gives the length, so a segment starting at x = 40 can
            // end as far out as x = 70.
            s.p1 = s.p0 + normalize(vec3(unit(random), unit(random), unit(random))) * reach(random);
        }
    }

    // Declared ahead of the objects built from their addresses; members are destroyed in reverse
    // order, so these outlast the objects.
    Material material;
    Property property;
    Mesh shapes;
    WorldSpatial spatial;
    std::vector<std::unique_ptr<MeshObject>> objects;
    EmbreeScene embree;
    std::vector<Segment> segments;
};

Scene &scene() {
    // Built on the first call, which both benchmarks make before their timed loop, and never
    // deleted, so no teardown runs at exit.
    static Scene *instance = new Scene();
    return *instance;
}

void BM_WorldNearestIntersection(benchmark::State &state) {
    Scene &s = scene();
    WorldQueries queries(&s.spatial);
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &segment : s.segments) {
            vec3 point;
            int surface = -1;
            // The comparison binds tighter than the addition, so each segment adds 1 for a
            // returned object and 0 for null.
            hits += queries.getIntersection(segment.p0, segment.p1, 1, nullptr, &point, nullptr,
                                            nullptr, &surface) != nullptr;
        }
    }
    // Hits pile up over all iterations; dividing gives one pass's count, e.g. 75,000 over 3
    // iterations reports 25,000.
    state.counters["hits"] = hits / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_WorldNearestIntersection)->Unit(benchmark::kMillisecond);

void BM_EmbreeIntersect1(benchmark::State &state) {
    Scene &s = scene();
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &segment : s.segments) {
            float t = 0.0f;
            int triangle = -1;
            hits += s.embree.intersect(segment.p0, segment.p1, t, triangle);
        }
    }
    // Averaged the same way as the world query's counter, so the two can be read side by side.
    state.counters["hits"] = hits / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_EmbreeIntersect1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
