// Route searches over a grid of navigation sectors: 10^3 searches in the plane between random
// cells of a 20 x 20 grid of overlapping unit sectors (15 per cent of the cells missing), next
// to Detour's findPath and findStraightPath on a navigation mesh of the same floor: one square
// polygon per present cell, linked to the cells beside it. Both sides find a route for the same
// pairs (the counters show how many) and the mean length of a route: ours runs in steps along
// the cells, Detour's straight path cuts across them.

#include "bench/BenchRoutes.h"
#include "math/Transform.h"
#include "pathfind/NavigationSector.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int GRID = 20;
constexpr int NUM_SEARCHES = 1000;

struct Scene {
    Scene() {
        std::mt19937 random(183);
        std::uniform_real_distribution<float> draw(0.0f, 1.0f), offset(-0.3f, 0.3f);
        std::uniform_int_distribution<int> cell(0, GRID - 1);
        for (int i = 0; i < GRID; i++) {
            for (int j = 0; j < GRID; j++) {
                present[i][j] = draw(random) >= 0.15f;
                if (!present[i][j])
                    continue;
                auto sector = std::make_unique<NavigationSector>(vec3(1.125f, 1.125f, 2.0f));
                sector->setWorldTransform(translate(vec3(float(i), float(j), 1.0f)));
                sectors.push_back(std::move(sector));
            }
        }
        spatial.update();
        Navigation::relinkNavigations();
        while (pairs.size() < size_t(NUM_SEARCHES)) {
            int i0 = cell(random), j0 = cell(random), i1 = cell(random), j1 = cell(random);
            if (!present[i0][j0] || !present[i1][j1])
                continue;
            pairs.push_back({vec3(float(i0) + offset(random), float(j0) + offset(random), 0.0f),
                             vec3(float(i1) + offset(random), float(j1) + offset(random), 0.0f)});
        }
        build_detour();
    }
    // Vertices on the cells' corners; each present cell a square whose edges name the cells
    // beside it.
    void build_detour() {
        std::vector<unsigned short> verts, polys;
        for (int x = 0; x <= GRID; x++) {
            for (int z = 0; z <= GRID; z++) {
                verts.insert(verts.end(), {(unsigned short)x, 0, (unsigned short)z});
            }
        }
        int index[GRID][GRID];
        int count = 0;
        for (int i = 0; i < GRID; i++) {
            for (int j = 0; j < GRID; j++)
                index[i][j] = present[i][j] ? count++ : -1;
        }
        auto vertex = [](int x, int z) { return (unsigned short)(x * (GRID + 1) + z); };
        auto neighbour = [&](int i, int j) {
            return i < 0 || j < 0 || i >= GRID || j >= GRID || index[i][j] < 0
                       ? DetourFloor::NO_POLY
                       : (unsigned short)index[i][j];
        };
        for (int i = 0; i < GRID; i++) {
            for (int j = 0; j < GRID; j++) {
                if (index[i][j] < 0)
                    continue;
                // Corners in Detour's order, each edge followed by the cell across it.
                polys.insert(polys.end(),
                             {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j + 1),
                              vertex(i + 1, j), neighbour(i - 1, j), neighbour(i, j + 1),
                              neighbour(i + 1, j), neighbour(i, j - 1)});
            }
        }
        detour = std::make_unique<DetourFloor>(verts, polys, 4, 1.0f, vec3(-0.5f, -1.0f, -0.5f),
                                               vec3(float(GRID) - 0.5f, 1.0f, float(GRID) - 0.5f));
    }

    WorldSpatial spatial;
    bool present[GRID][GRID];
    std::vector<std::unique_ptr<NavigationSector>> sectors;
    BenchRoutes::Pairs pairs;
    std::unique_ptr<DetourFloor> detour;
};

Scene &scene() {
    static Scene *instance = new Scene();
    return *instance;
}

void BM_SectorRoutes(benchmark::State &state) {
    BenchRoutes::runSearches(state, scene().pairs);
}
BENCHMARK(BM_SectorRoutes)->Unit(benchmark::kMillisecond);

void BM_DetourRoutes(benchmark::State &state) {
    Scene &s = scene();
    BenchRoutes::runDetour(state, s.pairs, *s.detour);
}
BENCHMARK(BM_DetourRoutes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
