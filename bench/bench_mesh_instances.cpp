// The instance lists of an object that draws one mesh 100,000 times: the approximate 4-wide
// distances next to the exact loop, the collection by the object-space frustum next to the
// brute-force loop over world-space spheres, the distribution into lists, and the rows an
// instanced run writes.
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Simd.h"
#include "math/Transform.h"
#include "objects/MeshInstances.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int INSTANCES = 100000;

struct InstanceScene {
    std::vector<MeshInstance> instances;
    std::vector<const MeshInstance *> pointers;
    Vector<const MeshInstance *> collected;
    mat4 world;
    mat4 view;
    mat4 projection;
    vec3 camera;

    InstanceScene() {
        std::mt19937 engine(20261217);
        std::uniform_real_distribution<float> coordinate(-150.0f, 150.0f), size(0.2f, 3.0f);
        instances.resize(INSTANCES);
        for (MeshInstance &instance : instances) {
            vec3 position(coordinate(engine), coordinate(engine), coordinate(engine) * 0.1f);
            instance.transform = translate(position);
            instance.bound_sphere = BoundSphere(position, size(engine));
            pointers.push_back(&instance);
        }
        world = translate(20.0f, -5.0f, 2.0f) * rotateZ(30.0f);
        camera = vec3(-30.0f, 10.0f, 5.0f);
        view = lookAt(camera, vec3(40.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
        projection = perspective(70.0f, 1.0f, 0.5f, 200.0f);
    }
};

InstanceScene &instanceScene() {
    static InstanceScene scene;
    return scene;
}

void BM_DistancesApproximate4Wide(benchmark::State &state) {
    InstanceScene &scene = instanceScene();
    std::vector<float> distances(INSTANCES);
    for (auto _ : state) {
        getInstanceDistances(distances.data(), scene.pointers.data(), INSTANCES, scene.camera);
        benchmark::DoNotOptimize(distances.data());
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_DistancesApproximate4Wide);

void BM_DistancesExact(benchmark::State &state) {
    InstanceScene &scene = instanceScene();
    std::vector<float> distances(INSTANCES);
    for (auto _ : state) {
        for (int i = 0; i < INSTANCES; i++)
            distances[i] = getInstanceDistance(scene.instances[i], scene.camera);
        benchmark::DoNotOptimize(distances.data());
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_DistancesExact);

// The frustum moved once into the object's space against every copy's own sphere.
void BM_CollectObjectSpace(benchmark::State &state) {
    InstanceScene &scene = instanceScene();
    MeshInstanceCache cache;
    cache.setView(scene.view * scene.world, BoundFrustum(scene.projection, mat4_identity));
    for (auto _ : state) {
        BoundFrustum local = cache.getLocalFrustum();
        scene.collected.clear();
        for (const MeshInstance &instance : scene.instances) {
            if (local.inside(instance.bound_sphere))
                scene.collected.append(&instance);
        }
        benchmark::DoNotOptimize(scene.collected.get());
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_CollectObjectSpace);

// Every sphere carried into the world and tested against the world-space frustum.
void BM_CollectBruteForceWorld(benchmark::State &state) {
    InstanceScene &scene = instanceScene();
    BoundFrustum frustum(scene.projection, scene.view);
    Vector<const MeshInstance *> collected;
    for (auto _ : state) {
        collected.clear();
        for (const MeshInstance &instance : scene.instances) {
            if (frustum.inside(BoundSphere(instance.bound_sphere, scene.world)))
                collected.append(&instance);
        }
        benchmark::DoNotOptimize(collected.get());
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_CollectBruteForceWorld);

// The rows of a run of instanced draws: the first three rows of modelview times each copy's
// transform, 32 copies per batch as the null back end allows.
void BM_InstanceRows(benchmark::State &state) {
    InstanceScene &scene = instanceScene();
    std::vector<const mat4 *> transforms;
    for (const MeshInstance &instance : scene.instances)
        transforms.push_back(&instance.transform);
    mat4 modelview = scene.view * scene.world;
    alignas(16) float rows[32 * 12];
    for (auto _ : state) {
        for (int i = 0; i < INSTANCES; i += 32) {
            Simd::mulMat4Rows(rows, modelview, transforms.data() + i, std::min(32, INSTANCES - i));
            benchmark::DoNotOptimize(rows);
        }
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_InstanceRows);

} // namespace

BENCHMARK_MAIN();
