// Route searches over a grid of navigation sectors: 10^3 searches in the plane between random
// cells of a 20 x 20 grid of overlapping unit sectors (15 per cent of the cells missing), next
// to Detour's findPath and findStraightPath on a navigation mesh of the same floor: one square
// polygon per present cell, linked to the cells beside it. Both sides find a route for the same
// pairs (the counters show how many) and the mean length of a route: ours runs in steps along
// the cells, Detour's straight path cuts across them.

#include "math/Transform.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/PathRoute.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int GRID = 20;
constexpr int NUM_SEARCHES = 1000;
constexpr int MAX_POLYS = 512;
constexpr unsigned short NO_POLY = 0xffff;

struct Pair {
    vec3 start, goal;
};

// Detour's meshes are y up: the floor's (x, y) is Detour's (x, z).
void toDetour(const vec3 &p, float *out) {
    out[0] = p.x;
    out[1] = 0.0f;
    out[2] = p.y;
}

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
    ~Scene() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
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
                       ? NO_POLY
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
        std::vector<unsigned short> flags(size_t(count), 1);
        std::vector<unsigned char> areas(size_t(count), 0);
        dtNavMeshCreateParams params = {};
        params.verts = verts.data();
        params.vertCount = int(verts.size() / 3);
        params.polys = polys.data();
        params.polyFlags = flags.data();
        params.polyAreas = areas.data();
        params.polyCount = count;
        params.nvp = 4;
        params.walkableHeight = 1.0f;
        params.walkableRadius = 0.0f;
        params.walkableClimb = 0.1f;
        params.bmin[0] = -0.5f;
        params.bmin[1] = -1.0f;
        params.bmin[2] = -0.5f;
        params.bmax[0] = float(GRID) - 0.5f;
        params.bmax[1] = 1.0f;
        params.bmax[2] = float(GRID) - 0.5f;
        params.cs = 1.0f;
        params.ch = 1.0f;
        params.buildBvTree = true;
        unsigned char *data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&params, &data, &size))
            return;
        mesh = dtAllocNavMesh();
        mesh->init(data, size, DT_TILE_FREE_DATA);
        query = dtAllocNavMeshQuery();
        query->init(mesh, 4096);
    }

    // 1 when Detour finds a whole route between the pair.
    int detour_route(const Pair &pair, float *straight, int &num) const {
        const float extents[3] = {0.1f, 1.0f, 0.1f};
        float start[3], goal[3];
        toDetour(pair.start, start);
        toDetour(pair.goal, goal);
        dtQueryFilter filter;
        dtPolyRef from = 0, to = 0, polys[MAX_POLYS];
        query->findNearestPoly(start, extents, &filter, &from, nullptr);
        query->findNearestPoly(goal, extents, &filter, &to, nullptr);
        int count = 0;
        query->findPath(from, to, start, goal, &filter, polys, &count, MAX_POLYS);
        if (count == 0 || polys[count - 1] != to)
            return 0;
        query->findStraightPath(start, goal, polys, count, straight, nullptr, nullptr, &num,
                                MAX_POLYS);
        return 1;
    }

    WorldSpatial spatial;
    bool present[GRID][GRID];
    std::vector<std::unique_ptr<NavigationSector>> sectors;
    std::vector<Pair> pairs;
    dtNavMesh *mesh = nullptr;
    dtNavMeshQuery *query = nullptr;
};

Scene &scene() {
    static Scene *instance = new Scene();
    return *instance;
}

void BM_SectorRoutes(benchmark::State &state) {
    Scene &s = scene();
    PathRoute route;
    int reached = 0;
    double length = 0.0;
    for (auto _ : state) {
        for (const Pair &pair : s.pairs) {
            route.create2D(pair.start, pair.goal, 0);
            reached += route.isReached();
            length += route.getDistance();
        }
    }
    state.counters["reached"] = reached / double(state.iterations());
    state.counters["length"] = length / double(reached);
    state.SetItemsProcessed(state.iterations() * NUM_SEARCHES);
}
BENCHMARK(BM_SectorRoutes)->Unit(benchmark::kMillisecond);

void BM_DetourRoutes(benchmark::State &state) {
    Scene &s = scene();
    std::vector<float> straight(size_t(MAX_POLYS) * 3);
    int reached = 0;
    double length = 0.0;
    for (auto _ : state) {
        for (const Pair &pair : s.pairs) {
            int num = 0;
            reached += s.detour_route(pair, straight.data(), num);
            for (int i = 1; i < num; i++)
                length += std::hypot(straight[3 * i] - straight[3 * i - 3],
                                     straight[3 * i + 2] - straight[3 * i - 1]);
        }
    }
    state.counters["reached"] = reached / double(state.iterations());
    state.counters["length"] = length / double(reached);
    state.SetItemsProcessed(state.iterations() * NUM_SEARCHES);
}
BENCHMARK(BM_DetourRoutes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
