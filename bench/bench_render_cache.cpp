// The two frame-time paths of the render manager's caches, each next to its plain peer: a warm
// RenderSharedPtr::get (the result cached for this frame, read without a lock) against a
// std::shared_ptr dereference, and the eviction walk over a mesh table of 10,000 entries
// against calling the same entries' update from a std::vector.

#include "bench/BenchThreadedMain.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderCacheTable.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SLOTS = 10000;

void BM_RenderSharedPtrGetWarm(benchmark::State &state) {
    NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    {
        RenderSharedPtr<MeshDynamic> handle = manager.loadMeshDynamic("object_decal", 0);
        handle.get();
        for (auto _ : state)
            benchmark::DoNotOptimize(handle.get());
    }
    engine_globals.render_manager = nullptr;
}
BENCHMARK(BM_RenderSharedPtrGetWarm);

void BM_SharedPtrDereference(benchmark::State &state) {
    NULLRenderManager manager;
    std::shared_ptr<MeshDynamic> pointer(manager.createMeshDynamic(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pointer);
        benchmark::DoNotOptimize(&*pointer);
    }
}
BENCHMARK(BM_SharedPtrDereference);

// Unique mesh entries: no stand-in, nothing read, never evicted, as the walk finds most slots.
std::string meshName(int i) {
    return "mesh_" + std::to_string(i) + ".mesh";
}

void BM_EvictionWalk(benchmark::State &state) {
    RenderCacheTable<RenderManagedMesh> table;
    for (int i = 0; i < SLOTS; i++)
        table.getEntries().append(meshName(i).c_str(), 1);
    int frame = 0;
    for (auto _ : state)
        table.update(UINT64_MAX / 2, frame++);
}
BENCHMARK(BM_EvictionWalk)->Unit(benchmark::kMicrosecond);

void BM_VectorWalk(benchmark::State &state) {
    std::vector<std::unique_ptr<RenderManagedMesh>> entries;
    for (int i = 0; i < SLOTS; i++)
        entries.push_back(std::make_unique<RenderManagedMesh>(meshName(i).c_str(), 1));
    int frame = 0;
    for (auto _ : state) {
        uint64_t total = 0;
        for (auto &entry : entries)
            total += entry->get_memory();
        int i = 0;
        for (auto &entry : entries)
            entry->update(&total, UINT64_MAX / 2, (frame % 128) == (i++ % 128));
        frame++;
    }
}
BENCHMARK(BM_VectorWalk)->Unit(benchmark::kMicrosecond);

} // namespace

VELORIN_BENCHMARK_MAIN_WITH_THREADS()
