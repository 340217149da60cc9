// The visibility pass and patch drawing of a 4097 x 4097 terrain from 100 cameras, next to a
// brute-force cull that tests every one of its 65536 patches against the frustum. No library
// does this work, so the brute force is the baseline.

#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainRenderList.h"
#include "render/resources/TerrainSurface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int SIZE = 4097;
constexpr int NUM_CAMERAS = 100;

// A back end that keeps no vertex data: ids, scratch and the stitched table only.
class BenchTerrain : public Terrain {
public:
    BenchTerrain() : Terrain(SIZE, SIZE, 1.0f, 200.0f) {
        // Fills offsets and counts along with the table; the destructor frees all three arrays.
        table = create_patch_indices(total, offsets, counts);
    }
    ~BenchTerrain() override {
        // Called here rather than left to the base destructor, because virtual calls made during
        // it still reach this class, and the tables still exist.
        clear();
        delete[] table;
        delete[] offsets;
        delete[] counts;
    }
    // Hands out ids 0, 1, 2 and so on; the vertex data is dropped.
    int create_vertex_buffer(const void *, int, int) override { return next_id++; }
    unsigned short *render_patch_begin() override { return scratch.data(); }
    void render_patch_end(int, const unsigned short *end) override {
        // The distance from the start of scratch is the number of indices written, three to a
        // triangle: 384 indices add 128 triangles and one draw.
        num_triangles += int(end - scratch.data()) / 3;
        num_dips++;
    }
    const unsigned short *get_patch_indices() override { return table; }
    int get_patch_offset(int code) override { return offsets[code]; }
    int get_patch_num_indices(int code) override { return counts[code]; }

private:
    unsigned short *table;
    int *offsets;
    int *counts;
    int total = 0;
    int next_id = 0;
    // Each batch starts at the front and overwrites the last one, so a single batch may hold at
    // most 175,104 indices, or 58,368 triangles.
    std::vector<unsigned short> scratch = std::vector<unsigned short>(175104);
};

struct Scene {
    BenchTerrain terrain;
    std::vector<vec3> cameras;
    std::vector<BoundFrustum> frusta;
    std::vector<TerrainRenderList> lists;

    Scene() {
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++)
                terrain.setHeight(x, y, 100.0f + 60.0f * std::sin(x * 0.004f) * std::cos(y * 0.003f));
        }
        terrain.update();
        // The brute-force benchmark divides by this same 8; change both together.
        terrain.setLodDistance(8.0f);
        std::mt19937 random(100);
        std::uniform_real_distribution<float> across(0.0f, float(SIZE - 1));
        std::uniform_real_distribution<float> up(50.0f, 300.0f);
        for (int i = 0; i < NUM_CAMERAS; i++) {
            vec3 camera(across(random), across(random), up(random));
            // Targets lie at height 0 and cameras at 50 or more, so every camera looks downwards.
            vec3 target(across(random), across(random), 0.0f);
            cameras.push_back(camera);
            frusta.emplace_back(perspective(70.0f, 1.6f, 1.0f, 5000.0f),
                                lookAt(camera, target, vec3(0.0f, 0.0f, 1.0f)));
        }
        lists.resize(NUM_CAMERAS);
        for (int i = 0; i < NUM_CAMERAS; i++) // every buffer and patch tree made once
            terrain.findVisible(lists[i], cameras[i], 1e9f, frusta[i]);
        // The cameras need not see every surface, but the brute-force benchmark walks the patches
        // of all of them, so each tree is made here.
        for (int row = 0; row < terrain.getSurfacesY(); row++) {
            for (int col = 0; col < terrain.getSurfacesX(); col++) {
                TerrainSurface *surface = terrain.getSurface(col, row);
                surface->create_patch_tree();
                surface->create_patch_buffer();
            }
        }
        // Fills the lists again now that all trees and buffers have been asked for. These lists
        // feed the drawing benchmark and the averages.
        for (int i = 0; i < NUM_CAMERAS; i++)
            terrain.findVisible(lists[i], cameras[i], 1e9f, frusta[i]);
    }
};

Scene &scene() {
    // Built on the first call, before the caller's timed loop, and shared by the three benchmarks.
    static Scene made;
    return made;
}

void TerrainFindVisible(benchmark::State &state) {
    Scene &s = scene();
    // One list serves all cameras, so its storage can be reused from query to query.
    TerrainRenderList list;
    for (auto _ : state) {
        for (int i = 0; i < NUM_CAMERAS; i++) {
            s.terrain.findVisible(list, s.cameras[i], 1e9f, s.frusta[i]);
            benchmark::DoNotOptimize(list.patches.data());
        }
    }
    // An item is one camera view, here and in the two benchmarks below, so their rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * NUM_CAMERAS);
    // What a view holds on average: patch items, surface-level meshes, coarse quads.
    double patches = 0, surfaces = 0, coarse = 0;
    // Averages come from the lists kept by the scene, outside the timed loop: 3000 patches over
    // the 100 lists would show as 30.
    for (const TerrainRenderList &l : s.lists) {
        patches += double(l.patches.size()) / NUM_CAMERAS;
        surfaces += double(l.surfaces.size()) / NUM_CAMERAS;
        coarse += double(l.coarse.size()) / NUM_CAMERAS;
    }
    state.counters["patches"] = patches;
    state.counters["surfaces"] = surfaces;
    state.counters["coarse"] = coarse;
}
BENCHMARK(TerrainFindVisible)->Unit(benchmark::kMillisecond);

void TerrainRenderPatches(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        int triangles = 0;
        for (int i = 0; i < NUM_CAMERAS; i++)
            triangles += s.terrain.renderPatches(s.lists[i]);
        benchmark::DoNotOptimize(triangles);
    }
    state.SetItemsProcessed(state.iterations() * NUM_CAMERAS);
}
BENCHMARK(TerrainRenderPatches)->Unit(benchmark::kMillisecond);

// Every leaf patch of every surface tested on its own, with its distance level.
void TerrainBruteForcePatches(benchmark::State &state) {
    Scene &s = scene();
    std::vector<TerrainPatch *> visible;
    for (auto _ : state) {
        for (int i = 0; i < NUM_CAMERAS; i++) {
            // Keeps the capacity, so after the fullest view has been seen, pushing patches no
            // longer allocates.
            visible.clear();
            const BoundFrustum &frustum = s.frusta[i];
            for (int row = 0; row < s.terrain.getSurfacesY(); row++) {
                for (int col = 0; col < s.terrain.getSurfacesX(); col++) {
                    for (TerrainPatch *patch : s.terrain.getSurface(col, row)->patches) {
                        // The box is tested only for patches whose sphere passes; a patch needs
                        // both to count as visible.
                        if (frustum.inside(patch->bound_sphere) && frustum.inside(patch->bound_box)) {
                            float d = patch->bound_sphere.distance(s.cameras[i]);
                            // One level per 8 units of distance, cut to a whole number and capped
                            // at 4: 20 units gives 2, and 32 or more gives 4. This writes to the
                            // shared scene's patches; being registered last, it runs after the
                            // other two by default.
                            patch->level = (signed char)std::min(int(d / 8.0f), 4);
                            visible.push_back(patch);
                        }
                    }
                }
            }
            benchmark::DoNotOptimize(visible.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_CAMERAS);
}
BENCHMARK(TerrainBruteForcePatches)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
