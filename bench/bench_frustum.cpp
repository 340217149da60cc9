// Frustum culling of 100,000 random spheres and boxes per iteration, with the plane tests alone,
// through two portals, and with the frustum first moved into each object's space.
#include "math/BoundFrustum.h"
#include "math/Projection.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Generates a scene of random volumes with one camera frustum, then counts how many volumes the
// frustum accepts. The scene exists in two cached forms, without and with portals, and one
// template times spheres or boxes against either. The last benchmark goes the other way and brings
// the frustum to the object, using the scene's transforms instead of its volumes.
constexpr int SCENE_SIZE = 100000;

struct Scene {
    std::vector<BoundSphere> spheres;
    std::vector<BoundBox> boxes;
    std::vector<mat4> transforms;
    mat4 modelview;
    BoundFrustum frustum;

    Scene() {
        std::mt19937 engine(20240601);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f), size(0.1f, 5.0f);
        for (int i = 0; i < SCENE_SIZE; i++) {
            vec3 centre(coordinate(engine), coordinate(engine), coordinate(engine));
            vec3 half(size(engine), size(engine), size(engine));
            // The sphere shares the box's centre but draws its own radius, so the two sets need
            // not give the same visible count.
            spheres.emplace_back(centre, size(engine));
            boxes.emplace_back(centre - half, centre + half);
            mat4 transform;
            transform.setTranslate(centre);
            transforms.push_back(transform);
        }
        // Must be set before the frustum is built from it; addPortals later inverts this same
        // matrix.
        modelview.setRotateY(30.0f);
        frustum.set(perspective(70.0f, 16.0f / 9.0f, 0.1f, 150.0f), modelview);
    }

    // Two nested openings given in eye space.
    void addPortals() {
        // Seen from the eye, the second opening lies within the first: x / depth runs from -0.08
        // to 0.42 inside -0.67 to 0.67, and y / depth from -0.25 to 0.08 inside -0.33 to 0.33.
        const vec3 quads[2][4] = {
            {vec3(-20, -10, -30), vec3(20, -10, -30), vec3(20, 10, -30), vec3(-20, 10, -30)},
            {vec3(-5, -15, -60), vec3(25, -15, -60), vec3(25, 5, -60), vec3(-5, 5, -60)},
        };
        mat4 world;
        // The inverse of the modelview takes eye-space corners to the space the volumes are placed
        // in.
        inverse(world, modelview);
        for (const vec3 *quad : quads)
            frustum.addPortal(quad, 4, world);
    }
};

const Scene &scene() {
    static const Scene plain;
    return plain;
}

const Scene &portalScene() {
    // A second scene from the same seed holds the same volumes, so only the portals set its
    // results apart from the plain scene's.
    static const Scene portals = [] {
        Scene s;
        s.addPortals();
        return s;
    }();
    return portals;
}

// The volume type picks the overload of inside, and the sum keeps each result in use. Each list
// must hold SCENE_SIZE volumes for the item rate to be right.
template <class Volume>
void cull(benchmark::State &state, const Scene &s, const std::vector<Volume> &volumes) {
    for (auto _ : state) {
        int visible = 0;
        for (const Volume &volume : volumes)
            visible += s.frustum.inside(volume);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * SCENE_SIZE);
}

void Spheres(benchmark::State &state) {
    cull(state, scene(), scene().spheres);
}
BENCHMARK(Spheres);

void Boxes(benchmark::State &state) {
    cull(state, scene(), scene().boxes);
}
BENCHMARK(Boxes);

void SpheresThroughPortals(benchmark::State &state) {
    cull(state, portalScene(), portalScene().spheres);
}
BENCHMARK(SpheresThroughPortals);

void BoxesThroughPortals(benchmark::State &state) {
    state.counters["portals"] = portalScene().frustum.getNumPortals();
    cull(state, portalScene(), portalScene().boxes);
}
BENCHMARK(BoxesThroughPortals);

// Each box tested in its own space: the frustum is copied and transformed per object.
void BoxesInObjectSpace(benchmark::State &state) {
    const Scene &s = scene();
    // One fixed cube stands for every object, not the random boxes. With a translation to (10, 0,
    // 0) it covers x from 9 to 11 in the world.
    BoundBox local(vec3(-1.0f), vec3(1.0f));
    for (auto _ : state) {
        int visible = 0;
        for (const mat4 &transform : s.transforms) {
            BoundFrustum bf(s.frustum, transform);
            visible += bf.inside(local);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * SCENE_SIZE);
}
BENCHMARK(BoxesInObjectSpace);

} // namespace

BENCHMARK_MAIN();
