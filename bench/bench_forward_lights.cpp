// The forward omni light's lit test.
//
// RenderLights::render_forward_omni over 10^4 surfaces of random boxes (the light's setup, the
// mask and box tests of every surface and the object's own test, drawing nothing) under the null
// back end, against the peer: a plain glm loop of the same mask and box tests over the same
// boxes held in arrays (aim: at most 1.2 times the peer).

#include "render/core/RenderLights.h"

#include "bench/BenchNullRender.h"
#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/NULLRender.h"
#include "render/core/RenderRenderer.h"
#include "tests/render/core/FakeScene.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int LIT_SURFACES = 10000;

// Objects of one surface that keep its world box, as the engine's objects do: an object is
// its box.
class LitWorld : public FakeWorld {
public:
    BoundBox getSurfaceWorldBoundBox(const Object *o, int) const override {
        return *reinterpret_cast<const BoundBox *>(o);
    }
    int getSurfaceLightMask(const Object *, int) const override { return 1; }
    std::vector<BoundBox> boxes;
};

// The lit list is counted, not drawn.
class CountingLights : public RenderLights {
public:
    using RenderLights::RenderLights;
    void render_shadow_nonreceivers(Light *, Vector<RenderSurface *> &list, int) override {
        lit = list.size();
    }
    int lit = 0;
};

struct PeerSurface {
    glm::vec3 min;
    glm::vec3 max;
    int mask;
    int material_mask;
};

struct LitBench {
    LitBench() {
        RenderRenderer *renderer = render->getRenderer();
        renderer->setProjection(perspective(90.0f, 1.0f, 0.1f, 1000.0f));
        renderer->setModelview(lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
        lights = std::make_unique<CountingLights>(render.get());
        FakeNode &node = world.add(Node::LIGHT_OMNI, vec3(0.0f, 30.0f, 0.0f));
        node.box = BoundBox(vec3(-15.0f), vec3(15.0f));
        light = reinterpret_cast<Light *>(&node);
        light_min = glm::vec3(-15.0f, 15.0f, -15.0f);
        light_max = glm::vec3(15.0f, 45.0f, 15.0f);
        Xml xml;
        xml.parse("<material name=\"lit\"><shader pass=\"light_omni\" vertex=\"a.vert\"/>"
                  "</material>");
        material.load(&xml);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> across(-50.0f, 50.0f);
        std::uniform_real_distribution<float> size(0.2f, 2.0f);
        world.boxes.reserve(LIT_SURFACES);
        for (int i = 0; i < LIT_SURFACES; i++) {
            vec3 c(across(random), across(random) + 30.0f, across(random));
            float r = size(random);
            BoundBox &box = world.boxes.emplace_back(c - vec3(r), c + vec3(r));
            RenderSurface &record = records.emplace_back();
            record.type = Node::OBJECT_DUMMY;
            record.surface = 0;
            record.object = reinterpret_cast<Object *>(&box);
            record.material = &material;
            surfaces.append(&record);
            peer.push_back({glm::vec3(c.x - r, c.y - r, c.z - r),
                            glm::vec3(c.x + r, c.y + r, c.z + r), 1, material.getLightMask()});
        }
    }

    LitWorld world;
    Material material;
    Light *light = nullptr;
    std::deque<RenderSurface> records;
    Vector<RenderSurface *> surfaces;
    Vector<Node *> excluded;
    std::vector<PeerSurface> peer;
    glm::vec3 light_min;
    glm::vec3 light_max;
    BenchNullRender render{&world};
    // Made over the render, and gone before it.
    std::unique_ptr<CountingLights> lights;
};

void OmniLitTest(benchmark::State &state) {
    LitBench bench;
    for (auto _ : state) {
        bench.lights->render_forward_omni(bench.light, bench.surfaces, bench.excluded, 1, 0);
        benchmark::DoNotOptimize(bench.lights->lit);
    }
    state.counters["lit"] = bench.lights->lit;
    state.SetItemsProcessed(state.iterations() * LIT_SURFACES);
}
BENCHMARK(OmniLitTest);

void PeerGlmLoop(benchmark::State &state) {
    LitBench bench;
    std::vector<const PeerSurface *> lit;
    lit.reserve(LIT_SURFACES);
    const int light_mask = 1;
    for (auto _ : state) {
        lit.clear();
        for (const PeerSurface &s : bench.peer) {
            if (!(light_mask & s.mask) || !(light_mask & s.material_mask))
                continue;
            if (glm::any(glm::lessThan(s.max, bench.light_min)) ||
                glm::any(glm::lessThan(bench.light_max, s.min)))
                continue;
            lit.push_back(&s);
        }
        benchmark::DoNotOptimize(lit.data());
    }
    state.counters["lit"] = double(lit.size());
    state.SetItemsProcessed(state.iterations() * LIT_SURFACES);
}
BENCHMARK(PeerGlmLoop);

} // namespace

BENCHMARK_MAIN();
