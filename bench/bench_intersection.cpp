// Ray-triangle and segment-box tests per second over arrays of random primitives.
#include "math/Intersection.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Measures how many intersection tests run per second on pseudo-random input. Scene fills its
// arrays before timing starts, from a constant seed, so both benchmarks work on the same points;
// element i of origins and directions goes with the three vertices from 3 * i. Each pass sums the
// hits into one result.
struct Scene {
    std::vector<vec3> vertices, origins, directions;

    explicit Scene(int num) {
        std::mt19937 engine(20240601);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        auto random = [&] {
            return vec3(coordinate(engine), coordinate(engine), coordinate(engine));
        };
        for (int i = 0; i < 3 * num; i++)
            vertices.push_back(random());
        for (int i = 0; i < num; i++) {
            origins.push_back(random());
            directions.push_back(random());
        }
    }
};

constexpr int SCENE_SIZE = 4096;

void RayTriangle(benchmark::State &state) {
    Scene scene(SCENE_SIZE);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < SCENE_SIZE; i++) {
            const vec3 *v = &scene.vertices[3 * i];
            hits +=
                rayTriangleIntersection(scene.origins[i], scene.directions[i], v[0], v[1], v[2]);
        }
        // Handing the sum to the benchmark library keeps the compiler from dropping the loop.
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * SCENE_SIZE);
}
BENCHMARK(RayTriangle);

void SegmentBox(benchmark::State &state) {
    Scene scene(SCENE_SIZE);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < SCENE_SIZE; i++) {
            const vec3 *v = &scene.vertices[3 * i];
            // min and max turn two arbitrary vertices into ordered box corners, and this work is
            // timed with the test; the third vertex takes no part.
            hits += rayBoundBoxIntersection(scene.origins[i], scene.directions[i], min(v[0], v[1]),
                                            max(v[0], v[1]));
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * SCENE_SIZE);
}
BENCHMARK(SegmentBox);

} // namespace

BENCHMARK_MAIN();
