// The frame driver's mono frame.
//
// RenderRenderer::renderWorld (the mono frame: visibility, sort, deferred, screen, post and
// composite passes with their pool targets) over a world of 10^3 objects of 3 surfaces each
// under the null back end, against the peer: the same scene's RenderScene::intersection alone
// (aim: the whole frame at most 4 times the intersection).

#include "render/core/RenderRenderer.h"

#include "bench/BenchNullRender.h"
#include "corelib/CPUExt.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/NULLRender.h"
#include "render/core/RenderScene.h"
#include "tests/render/core/FakeScene.h"

#include <benchmark/benchmark.h>

#include <random>
#include <thread>

namespace {

constexpr int FRAME_OBJECTS = 1000;
constexpr int FRAME_SURFACES = 3;

// A null render whose camera looks along +y over FRAME_OBJECTS random objects.
struct FrameBench {
    FrameBench() {
        CPUExt::init(int(std::thread::hardware_concurrency()));
        renderer = render->getRenderer();
        world.cull = 0;
        std::mt19937 random(1);
        std::uniform_real_distribution<float> across(-50.0f, 50.0f);
        for (int i = 0; i < FRAME_OBJECTS; i++) {
            FakeNode &o = world.add(Node::OBJECT_DUMMY, vec3(across(random), across(random),
                                                             across(random) * 0.1f));
            o.box = BoundBox(vec3(-1.0f), vec3(1.0f));
            for (int s = 0; s < FRAME_SURFACES; s++) {
                FakeSurface &surface = o.surfaces.emplace_back();
                surface.material = &material;
                surface.box = BoundBox(vec3(float(s) * 0.5f - 1.0f, -0.5f, -0.5f),
                                       vec3(float(s) * 0.5f - 0.5f, 0.5f, 0.5f));
            }
        }
    }
    ~FrameBench() {
        CPUExt::shutdown();
    }

    void setView() {
        renderer->setProjection(perspective(90.0f, 1.0f, 0.1f, 1000.0f));
        renderer->setModelview(lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    }

    RenderRenderer *renderer = nullptr;
    Material material;
    FakeWorld world;
    BenchNullRender render{&world};
};

void MonoFrame(benchmark::State &state) {
    FrameBench bench;
    for (auto _ : state) {
        bench.renderer->begin();
        bench.setView();
        bench.renderer->renderWorld("", -1, -1, 1);
        bench.renderer->end();
        bench.render->endFrame();
    }
    state.SetItemsProcessed(state.iterations() * FRAME_OBJECTS * FRAME_SURFACES);
}
BENCHMARK(MonoFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Peer: the visibility job of the same view alone.
void IntersectionAlone(benchmark::State &state) {
    FrameBench bench;
    bench.setView();
    RenderScene scene;
    BoundFrustum frustum = bench.renderer->getFrustum();
    Vector<Node *> excluded;
    for (auto _ : state) {
        scene.intersection(frustum, &bench.renderer->getOccluder(), excluded);
        benchmark::DoNotOptimize(scene.opaqueSurfaces.size());
    }
    state.counters["surfaces"] = scene.opaqueSurfaces.size();
    state.SetItemsProcessed(state.iterations() * FRAME_OBJECTS * FRAME_SURFACES);
}
BENCHMARK(IntersectionAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
