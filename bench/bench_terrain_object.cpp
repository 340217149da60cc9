// The terrain object's surface lists on a 4097 x 4097 terrain (16 x 16 surfaces) of the null
// back end, from 100 cameras: the main pass's first query of a frame, the same pass again in
// the frame (the cached list), and the shadow pass within the main view next to the shadow
// pass alone, which is its baseline. No library does this work.

#include "math/BoundFrustum.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectTerrain.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Terrain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int SIZE = 4097;
constexpr int NUM_CAMERAS = 100;

struct Scene {
    NULLRenderManager manager;
    std::unique_ptr<ObjectTerrain> object;
    std::vector<ObjectTerrainView> views;
    std::vector<ObjectTerrainView> shadows;

    Scene() {
        engine_globals.render_manager = &manager;
        object = std::make_unique<ObjectTerrain>();
        object->create(SIZE, SIZE, 1.0f, 200.0f);
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++)
                object->setHeight(x, y,
                                  100.0f + 60.0f * std::sin(x * 0.004f) * std::cos(y * 0.003f));
        }
        object->getTerrain()->update();
        object->setLodDistance(8.0f);
        object->setShadowDistance(600.0f);
        object->setShadowRadius(20.0f);
        std::mt19937 random(100);
        std::uniform_real_distribution<float> across(0.0f, float(SIZE - 1));
        std::uniform_real_distribution<float> up(50.0f, 300.0f);
        for (int i = 0; i < NUM_CAMERAS; i++) {
            vec3 camera(across(random), across(random), up(random));
            vec3 target(across(random), across(random), 0.0f);
            ObjectTerrainView view;
            view.camera = camera;
            view.modelview = lookAt(camera, target, vec3(0.0f, 0.0f, 1.0f));
            view.frustum.set(perspective(70.0f, 1.6f, 1.0f, 5000.0f), mat4_identity);
            views.push_back(view);
            // A light from above the camera, looking down over a square around it.
            ObjectTerrainView shadow = view;
            shadow.modelview =
                lookAt(camera + vec3(0.0f, 0.0f, 1000.0f), camera, vec3(0.0f, 1.0f, 0.0f));
            shadow.frustum.set(ortho(-700.0f, 700.0f, -700.0f, 700.0f, 1.0f, 3000.0f),
                               mat4_identity);
            shadows.push_back(shadow);
        }
        for (int i = 0; i < NUM_CAMERAS; i++) // every buffer and patch tree made once
            query(i, 1);
    }
    ~Scene() {
        object.reset();
        engine_globals.render_manager = nullptr;
    }

    // A new frame, then the passes asked for; the number of items listed.
    size_t query(int camera, int main, int shadow = 0, int repeats = 1) {
        engine_globals.frame++;
        object->flush(0.0f);
        size_t items = 0;
        for (int r = 0; r < repeats; r++) {
            if (main)
                items += count(object->findSurfaces(Material::PASS_AMBIENT, views[camera]));
            if (shadow)
                items += count(object->findSurfaces(Material::PASS_SHADOW, shadows[camera]));
        }
        return items;
    }

    static size_t count(const TerrainRenderList &list) {
        return list.patches.size() + list.surfaces.size() + list.coarse.size();
    }
};

Scene &scene() {
    static Scene instance;
    return instance;
}

void run(benchmark::State &state, int main, int shadow, int repeats) {
    Scene &s = scene();
    int camera = 0;
    size_t items = 0;
    for (auto _ : state) {
        items += s.query(camera, main, shadow, repeats);
        camera = (camera + 1) % NUM_CAMERAS;
    }
    state.counters["items"] = benchmark::Counter(double(items), benchmark::Counter::kAvgIterations);
}

void BM_MainPassFirstQuery(benchmark::State &state) {
    run(state, 1, 0, 1);
}
BENCHMARK(BM_MainPassFirstQuery)->Unit(benchmark::kMicrosecond);

// Eight passes of one frame, one query.
void BM_MainPassEightPasses(benchmark::State &state) {
    run(state, 1, 0, 8);
}
BENCHMARK(BM_MainPassEightPasses)->Unit(benchmark::kMicrosecond);

void BM_MainThenShadowWithinIt(benchmark::State &state) {
    run(state, 1, 1, 1);
}
BENCHMARK(BM_MainThenShadowWithinIt)->Unit(benchmark::kMicrosecond);

void BM_ShadowAloneBaseline(benchmark::State &state) {
    run(state, 0, 1, 1);
}
BENCHMARK(BM_ShadowAloneBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
