// Hull of 100,000 random points in a box: Convex against libqhull (reentrant API) in the same
// run. The box keeps the hull to a few hundred vertices, well inside Convex's step limit.
#include "math/Convex.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <random>
#include <vector>

namespace {

// Both benchmarks build a hull from the one point set that cloud() makes on its first call, before
// any timing starts. Each publishes its vertex count as a counter, so a reader can check that the
// two hulls are comparable and not just the times.
constexpr int NUM_POINTS = 100000;

const std::vector<dvec3> &cloud() {
    static const std::vector<dvec3> points = [] {
        std::mt19937 engine(20240601);
        std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
        std::vector<dvec3> ret;
        for (int i = 0; i < NUM_POINTS; i++)
            ret.push_back(dvec3(coordinate(engine), coordinate(engine), coordinate(engine)));
        return ret;
    }();
    return points;
}

void BM_Convex(benchmark::State &state) {
    const std::vector<dvec3> &points = cloud();
    // Lives outside the loop so that the last hull is still there for the vertex counter; each
    // create() call works on the same object.
    Convex convex;
    for (auto _ : state) {
        if (!convex.create(points.data(), NUM_POINTS, 0.0f))
            state.SkipWithError("Convex::create failed");
        benchmark::DoNotOptimize(convex.getVolume());
    }
    state.counters["vertices"] = convex.getNumVertices();
    state.SetItemsProcessed(state.iterations() * NUM_POINTS);
}

void BM_Qhull(benchmark::State &state) {
    // Flattened once, untimed, to the layout qhull reads: point k starts at index 3 * k.
    std::vector<coordT> coordinates;
    for (const dvec3 &p : cloud()) {
        coordinates.push_back(p.x);
        coordinates.push_back(p.y);
        coordinates.push_back(p.z);
    }
    char options[] = "qhull";
    int vertices = 0;
    for (auto _ : state) {
        qhT qh;
        // qh is uninitialised stack memory, and qhull requires it to be zeroed before its first
        // use.
        qh_zero(&qh, stderr);
        if (qh_new_qhull(&qh, 3, NUM_POINTS, coordinates.data(), False, options, nullptr, stderr) !=
            0)
            state.SkipWithError("qh_new_qhull failed");
        // Must be read before the hull is freed below. Passing False above leaves the coordinates
        // owned by the vector, so they serve every iteration.
        vertices = qh.num_vertices;
        int curlong, totlong;
        // This frees the long memory blocks and qh_memfreeshort then frees the short ones, so the
        // order matters.
        qh_freeqhull(&qh, !qh_ALL);
        qh_memfreeshort(&qh, &curlong, &totlong);
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * NUM_POINTS);
}

} // namespace

BENCHMARK(BM_Convex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qhull)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
