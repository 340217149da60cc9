// Editor picking: 10^4 segments through the scene of the picking tests (four mesh objects of
// boxes, some surfaces disabled, refractive, deferred or hidden at their distance), through the
// editor (the world's spatial index, each object's visibility update, surface and material
// tests and mesh trees), next to Embree's nearest hit over the pickable triangles.

#include "editor/Editor.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "tests/editor/EditorScene.h"
#include "world/MaterialManager.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int NUM_SEGMENTS = 10000;

struct Segment {
    vec3 p0, p1;
};

// The material library lives in a folder of its own while the scene is made.
std::string pickingLibrary() {
    char pattern[] = "/tmp/velorin-bench-picking-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string name = folder + "/editor.mat";
    std::ofstream(name) << EDITOR_MATERIALS;
    return name;
}

struct PickingBench {
    PickingBench() {
        engine_globals.render_manager = &manager;
        engine_globals.material_manager = &materials;
        std::string library = pickingLibrary();
        materials.load(library.c_str());
        std::filesystem::remove_all(std::filesystem::path(library).parent_path());
        scene = std::make_unique<EditorPickingScene>();
        spatial.update();
        Random random(216);
        segments.resize(NUM_SEGMENTS);
        for (int i = 0; i < NUM_SEGMENTS; i++) {
            auto [p0, p1] = scene->segment(random, i);
            segments[size_t(i)] = {p0, p1};
        }
    }

    NULLRenderManager manager;
    MaterialManager materials;
    EditorNodeWorld node_world;
    WorldSpatial spatial;
    Editor editor;
    std::unique_ptr<EditorPickingScene> scene;
    std::vector<Segment> segments;
};

PickingBench &bench() {
    static PickingBench *instance = new PickingBench();
    return *instance;
}

void BM_EditorPicking(benchmark::State &state) {
    PickingBench &b = bench();
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &s : b.segments) {
            vec3 point;
            vec4 normal;
            int surface = -1;
            hits += b.editor.getIntersection(s.p0, s.p1, point, normal, surface) != nullptr;
            benchmark::DoNotOptimize(point);
        }
    }
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_EditorPicking)->Unit(benchmark::kMillisecond);

void BM_EmbreePicking(benchmark::State &state) {
    PickingBench &b = bench();
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &s : b.segments) {
            float t = 0.0f;
            int triangle = -1;
            unsigned geometry = 0;
            hits += b.scene->embree.intersect(s.p0, s.p1, t, triangle, geometry);
            benchmark::DoNotOptimize(t);
        }
    }
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_EmbreePicking)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
