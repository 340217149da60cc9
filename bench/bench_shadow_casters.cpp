// The world light's caster gathering.
//
// RenderLights::intersection_shadow_world over 10^4 single-surface casters of a fake world (every
// test of every surface, the records, the split walk that stops at the first split holding a
// caster with room to spare) against the peer: a loop that tests every caster's sphere against
// every split rectangle (aim: no slower).

#include "render/core/RenderLights.h"

#include "bench/BenchNullRender.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/NULLRender.h"
#include "render/core/RenderRenderer.h"
#include "tests/render/core/CasterWorld.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int CASTERS = 10000;

// The casters' world and its one world light. The update list and the shadow marks are counts,
// as cheap as the engine's: the list is emptied every frame and a mark is a byte of the node.
class SunWorld : public CasterWorld<FakeWorld> {
public:
    void getLightSource(const Light *, RenderLightSource &source) const override { source = sun; }
    void addUpdateNodes(const Vector<Object *> &objects) override { queued = objects.size(); }
    void setShadow(Node *) override { marks++; }
    RenderLightSource sun;
    int queued = 0;
    int marks = 0;
};

// A null render whose camera looks down on CASTERS random casters lit by the sun.
struct CastersBench {
    CastersBench() {
        RenderRenderer *renderer = render->getRenderer();
        renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 1000.0f));
        renderer->setModelview(
            lookAt(vec3(0.0f, 0.0f, 400.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
        material.setCastWorldShadow(1);
        material.setLightMask(1);
        material.setViewportMask(1);
        setCasterSun(world.sun);
        light = reinterpret_cast<Light *>(&world.make(Node::LIGHT_WORLD));
        std::mt19937 random(3);
        std::uniform_real_distribution<float> across(-150.0f, 150.0f);
        std::uniform_real_distribution<float> size(0.25f, 12.0f);
        for (int i = 0; i < CASTERS; i++) {
            FakeNode &o = world.add(Node::OBJECT_MESH, vec3(across(random), across(random), 0.0f));
            float half = size(random);
            o.box = BoundBox(vec3(-half), vec3(half));
            FakeSurface &surface = o.surfaces.emplace_back();
            surface.material = &material;
            surface.box = o.box;
        }
        render->getLights()->set_light_world(light);
    }

    Material material;
    SunWorld world;
    Light *light = nullptr;
    BenchNullRender render{&world};
};

void IntersectionShadowWorld(benchmark::State &state) {
    CastersBench bench;
    RenderLights *lights = bench.render->getLights();
    Vector<Node *> excluded;
    for (auto _ : state)
        benchmark::DoNotOptimize(lights->intersection_shadow_world(bench.light, excluded));
    state.SetItemsProcessed(state.iterations() * CASTERS);
}
BENCHMARK(IntersectionShadowWorld)->Unit(benchmark::kMicrosecond)->UseRealTime();

float light_plane_value(const vec4 &plane, const vec3 &point) {
    return dot(vec3(plane), point) + plane.w;
}

// Peer: every caster's world sphere in the light's plane against every split's rectangle.
void BruteForceSplits(benchmark::State &state) {
    CastersBench bench;
    const RenderLightSource &sun = bench.world.sun;
    BoundFrustum whole(sun.projection, sun.modelview);
    vec4 axis_x = whole.getPlane(0);
    vec4 axis_y = whole.getPlane(2);
    vec4 rects[4];
    for (int i = 0; i < 4; i++) {
        BoundFrustum split(sun.split_projections[i], sun.split_modelviews[i]);
        for (int k = 0; k < 4; k++) {
            const vec4 &plane = split.getPlane(k);
            rects[i][k] = light_plane_value(k < 2 ? axis_x : axis_y, vec3(plane) * -plane.w);
        }
    }
    std::vector<const FakeNode *> lists[4];
    for (auto _ : state) {
        for (std::vector<const FakeNode *> &list : lists)
            list.clear();
        for (const FakeNode *n : bench.world.top) {
            BoundSphere bs = n->worldSphere();
            float x = light_plane_value(axis_x, bs.getCenter());
            float y = light_plane_value(axis_y, bs.getCenter());
            float r = bs.getRadius();
            for (int i = 0; i < 4; i++) {
                const vec4 &rect = rects[i];
                if (x + r >= rect.x && x - r <= rect.y && y + r >= rect.z && y - r <= rect.w)
                    lists[i].push_back(n);
            }
        }
        benchmark::DoNotOptimize(lists[3].data());
    }
    state.SetItemsProcessed(state.iterations() * CASTERS);
}
BENCHMARK(BruteForceSplits)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
