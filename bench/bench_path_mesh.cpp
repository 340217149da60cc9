// Route searches on a navigation mesh: 10^3 searches in the plane between random points of a
// maze of 35 x 35 rooms (about 4900 triangles, loaded from a mesh file and merged into convex
// polygons), next to Detour's findPath and findStraightPath on a navigation mesh of the same
// triangles, one polygon each, with an agent of radius 0. The counters show how many pairs
// each side joined and the mean length of a route.

#include "bench/BenchRoutes.h"
#include "pathfind/NavigationMesh.h"
#include "tests/pathfind/MeshFloors.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int NUM_SEARCHES = 1000;

struct Scene {
    Scene() : maze(184, 35, 28, 22), detour(maze.soup) {
        std::string file = "/tmp/bench_path_mesh_" + std::to_string(getpid()) + ".mesh";
        writeTriangleMesh(file, maze.soup);
        mesh = std::make_unique<NavigationMesh>(file.c_str());
        unlink(file.c_str());
        spatial.update();
        std::mt19937 random(1105);
        for (int i = 0; i < NUM_SEARCHES; i++) {
            vec3 start = maze.soup.randomPoint(random);
            pairs.push_back({start, maze.soup.randomPoint(random)});
        }
    }

    WorldSpatial spatial;
    Maze maze;
    DetourFloor detour;
    std::unique_ptr<NavigationMesh> mesh;
    BenchRoutes::Pairs pairs;
};

Scene &scene() {
    static Scene *instance = new Scene();
    return *instance;
}

void BM_MeshRoutes(benchmark::State &state) {
    BenchRoutes::runSearches(state, scene().pairs);
}
BENCHMARK(BM_MeshRoutes)->Unit(benchmark::kMillisecond);

void BM_DetourRoutes(benchmark::State &state) {
    Scene &s = scene();
    BenchRoutes::runDetour(state, s.pairs, s.detour);
}
BENCHMARK(BM_DetourRoutes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
