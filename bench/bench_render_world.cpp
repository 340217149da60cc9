// One headless frame of the render passes' room.
//
// The engine runs in this process on the null back ends with the room of data/core_render grown
// over 50 x 50 rooms to 10^4 objects (BenchWorld: the mirror ball and the lights stay alone, as
// each mirror would add six views). A whole frame (update, render, swap) against the
// peer: RenderScene::intersection of the same view alone (aim: the frame at most 4 times the
// intersection). The frame also reports its draw calls and its time per draw call (aim: below
// 1 microsecond); that time holds the frame's visibility jobs too (the main view and the two
// cube faces of the mirror that a frame renders), so it bounds the cost of a draw from above.

#include "bench/BenchWorld.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "world/Node.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int WORLD_ROOMS = 50; // 2,499 copied rooms of four objects beside the room itself

std::vector<std::string> worldVideoArgs() {
    return {"-video_app", "null"};
}

void WorldFrame(benchmark::State &state) {
    BenchWorld bench(worldVideoArgs(), WORLD_ROOMS);
    const Render *render = engine_globals.render;
    // The mirror's faces see more or less of the grid: the draw calls change from frame to frame.
    double dips = 0.0;
    for (auto _ : state) {
        bench.frame();
        dips += render->getNumDips();
    }
    state.counters["nodes"] = double(Node::getNumNodes());
    state.counters["dips"] = benchmark::Counter(dips, benchmark::Counter::kAvgIterations);
    // The frame time per draw call.
    state.counters["per_dip"] =
        benchmark::Counter(dips, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WorldFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Peer: the visibility job of the main view alone, over the same world.
void WorldIntersection(benchmark::State &state) {
    BenchWorld bench(worldVideoArgs(), WORLD_ROOMS);
    RenderRenderer *renderer = engine_globals.render->getRenderer();
    renderer->setProjection(perspective(60.0f, 1280.0f / 720.0f, 0.1f, 200.0f));
    renderer->setModelview(bench.camera.getModelview());
    BoundFrustum frustum = renderer->getFrustum();
    RenderScene scene;
    Vector<Node *> excluded;
    for (auto _ : state) {
        scene.intersection(frustum, &renderer->getOccluder(), excluded);
        benchmark::DoNotOptimize(scene.opaqueSurfaces.size());
    }
    state.counters["surfaces"] = scene.opaqueSurfaces.size() + scene.transparentSurfaces.size();
}
BENCHMARK(WorldIntersection)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
