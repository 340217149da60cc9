// Dynamic reflections.
//
// RenderRenderer::renderWorld over a world of 10^3 objects under the null back end, with one
// planar and one cube reflection (seven reflection views besides the main one), against the
// peer: the same eight views of the world without mirrors, each through renderView (aim: the
// reflected frame at most 1.2 times the eight views).

#include "render/core/RenderRenderer.h"

#include "bench/BenchNullRender.h"
#include "corelib/CPUExt.h"
#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/NULLRender.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/MirrorMaterials.h"

#include <benchmark/benchmark.h>

#include <random>
#include <thread>

namespace {

constexpr int REFLECTION_OBJECTS = 1000;
constexpr int REFLECTION_VIEWS = 8;

// A null render whose camera looks along +y over the objects; the last two show the mirrors.
struct ReflectionBench {
    explicit ReflectionBench(int mirrors) {
        CPUExt::init(int(std::thread::hardware_concurrency()));
        Material::setExpressions(&expressions);
        renderer = render->getRenderer();
        world.cull = 0;
        MirrorSetup cube;
        cube.kind = "reflection_cube";
        load(planar, MirrorSetup());
        load(sphere, cube);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> across(-50.0f, 50.0f);
        for (int i = 0; i < REFLECTION_OBJECTS; i++) {
            vec3 position(across(random), across(random), across(random) * 0.1f);
            world.add(Node::OBJECT_DUMMY, position).surfaces.emplace_back().material = &material;
        }
        // In front of the camera, the mirror below it.
        world.add(Node::OBJECT_DUMMY, vec3(0.0f, 10.0f, -2.0f)).surfaces.emplace_back().material =
            mirrors ? &planar : &material;
        world.add(Node::OBJECT_DUMMY, vec3(3.0f, 10.0f, 0.0f)).surfaces.emplace_back().material =
            mirrors ? &sphere : &material;
    }
    ~ReflectionBench() {
        world.releaseInherited();
        Material::setExpressions(nullptr);
        CPUExt::shutdown();
    }

    static void load(Material &mirror, const MirrorSetup &setup) {
        Xml xml;
        xml.parse(mirrorMaterialText("mirror", setup).c_str());
        mirror.load(&xml);
        // As the library does after loading: the reflection flags come with the bindings.
        mirror.update();
    }
    void setView() {
        renderer->setProjection(perspective(90.0f, 1.0f, 0.1f, 1000.0f));
        renderer->setModelview(lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    }

    NumberExpressions expressions;
    RenderRenderer *renderer = nullptr;
    Material material;
    Material planar;
    Material sphere;
    FakeWorld world;
    BenchNullRender render{&world};
};

void ReflectedFrame(benchmark::State &state) {
    ReflectionBench bench(1);
    for (auto _ : state) {
        bench.renderer->begin();
        bench.setView();
        bench.renderer->renderWorld("", -1, -1, 1);
        bench.renderer->end();
        bench.render->endFrame();
    }
    // The statistics are never cleared here: they add up over the iterations.
    state.counters["reflections"] =
        benchmark::Counter(bench.render->getNumReflections(), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * REFLECTION_VIEWS);
}
BENCHMARK(ReflectedFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Peer: as many views of the world without mirrors, each a view of its own.
void EightViews(benchmark::State &state) {
    ReflectionBench bench(0);
    for (auto _ : state) {
        bench.renderer->begin();
        for (int i = 0; i < REFLECTION_VIEWS; i++) {
            bench.setView();
            bench.renderer->renderView("", -1, -1, 1);
        }
        bench.renderer->end();
        bench.render->endFrame();
    }
    state.SetItemsProcessed(state.iterations() * REFLECTION_VIEWS);
}
BENCHMARK(EightViews)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
