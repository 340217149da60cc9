// The visibility pass and the surface sort.
//
// RenderScene::intersection over 10^5 objects of 3 surfaces each (a fake world that returns
// every object), the surfaces tested in 8 parts on the CPU workers, against the peer: one
// thread testing the box of every surface against the frustum (aim: at most half its time).
// RenderScene::sortSurfaces of 10^4 records against std::sort of the same keys with the same
// comparator (aim: no slower on random order, at most half the time on last frame's order).

#include "render/core/RenderScene.h"

#include "bench/BenchNullRender.h"
#include "corelib/CPUExt.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/NULLRender.h"
#include "render/core/RenderRenderer.h"
#include "tests/render/core/FakeScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int OBJECTS = 100000;
constexpr int SURFACES = 3;
constexpr int SORTED = 10000;

// A null render whose camera looks along +y, and a world of OBJECTS random objects.
struct SceneBench {
    SceneBench() {
        CPUExt::init(int(std::thread::hardware_concurrency()));
        RenderRenderer *renderer = render->getRenderer();
        renderer->setProjection(perspective(90.0f, 1.0f, 0.1f, 1000.0f));
        renderer->setModelview(lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
        world.cull = 0;
        std::mt19937 random(1);
        std::uniform_real_distribution<float> across(-500.0f, 500.0f);
        for (int i = 0; i < OBJECTS; i++) {
            FakeNode &o = world.add(Node::OBJECT_DUMMY, vec3(across(random), across(random),
                                                             across(random) * 0.1f));
            o.box = BoundBox(vec3(-4.0f), vec3(4.0f));
            for (int s = 0; s < SURFACES; s++) {
                FakeSurface &surface = o.surfaces.emplace_back();
                surface.material = &material;
                surface.box = BoundBox(vec3(float(s) * 2.0f - 4.0f, -1.0f, -1.0f),
                                       vec3(float(s) * 2.0f - 2.0f, 1.0f, 1.0f));
            }
        }
    }
    ~SceneBench() {
        CPUExt::shutdown();
    }

    Material material;
    FakeWorld world;
    BenchNullRender render{&world};
};

void Intersection(benchmark::State &state) {
    SceneBench bench;
    RenderScene scene;
    BoundFrustum frustum = bench.render->getRenderer()->getFrustum();
    Vector<Node *> excluded;
    for (auto _ : state) {
        scene.intersection(frustum, &bench.render->getRenderer()->getOccluder(), excluded);
        benchmark::DoNotOptimize(scene.opaqueSurfaces.size());
    }
    state.counters["surfaces"] = scene.opaqueSurfaces.size();
    state.SetItemsProcessed(state.iterations() * OBJECTS * SURFACES);
}
BENCHMARK(Intersection)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: every surface's box moved into camera space and tested on one thread.
void BruteForceBoxes(benchmark::State &state) {
    SceneBench bench;
    const BoundFrustum &frustum = bench.render->getRenderer()->getFrustum();
    const mat4 &modelview = bench.render->getRenderer()->getModelview();
    std::vector<const FakeSurface *> visible;
    for (auto _ : state) {
        visible.clear();
        for (const FakeNode *n : bench.world.top) {
            mat4 transform;
            mul(transform, modelview, n->transform);
            for (const FakeSurface &surface : n->surfaces) {
                if (frustum.inside(BoundBox(surface.box, transform)))
                    visible.push_back(&surface);
            }
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["surfaces"] = visible.size();
    state.SetItemsProcessed(state.iterations() * OBJECTS * SURFACES);
}
BENCHMARK(BruteForceBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();

// SORTED records over 64 materials and 256 geometries, in random order or in the order the
// previous frame's sort left them.
struct SortBench {
    explicit SortBench(int presorted) : materials(64) {
        std::mt19937 random(2);
        records.resize(SORTED);
        for (RenderSurface &record : records) {
            record.material = &materials[random() % materials.size()];
            record.type = int8_t(Node::OBJECT_DUMMY);
            record.resource = int(random() % 256);
            record.surface = int16_t(random() % 4);
            list.append(&record);
        }
        if (presorted)
            RenderScene::sortSurfaces(list, Material::PASS_AMBIENT);
        saved = list;
    }

    std::vector<Material> materials;
    std::vector<RenderSurface> records;
    Vector<RenderSurface *> list;
    Vector<RenderSurface *> saved;
};

void SortSurfaces(benchmark::State &state) {
    RenderScene::reserveKeys();
    SortBench bench(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.list = bench.saved;
        state.ResumeTiming();
        RenderScene::sortSurfaces(bench.list, Material::PASS_AMBIENT);
    }
    RenderScene::freeKeys();
}
BENCHMARK(SortSurfaces)->Arg(0)->Arg(1);

// Peer: std::sort of the same keys (material, geometry) with the same comparator.
void StdSortKeys(benchmark::State &state) {
    struct Key {
        int key;
        int group;
        RenderSurface *record;
    };
    SortBench bench(int(state.range(0)));
    std::vector<Key> keys;
    for (auto _ : state) {
        state.PauseTiming();
        keys.clear();
        for (RenderSurface *record : bench.saved)
            keys.push_back({(record->material->getOrder() << 24) |
                                (record->material->getID() & 0xfff),
                            (record->resource << 16) | (record->surface & 0xffff), record});
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end(), [](const Key &x, const Key &y) {
            return x.key != y.key ? x.key < y.key : x.group < y.group;
        });
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(StdSortKeys)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
