// Culling a mesh cluster of 1,000,000 copies: the tree walk next to the brute-force loop that
// tests every copy's sphere against the frustum's planes (four planes a step). The argument is
// the field of view in degrees, so the visible share (counter "visible") grows from run to run;
// the walk should win while that share stays below about 30 %.
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int CLUSTER_COPIES = 1000000;

struct ClusterScene {
    NULLRenderManager manager;
    ObjectMesh *keeper = nullptr;
    ObjectMeshCluster *cluster = nullptr;
    vec3 camera = vec3(0.0f, 0.0f, 2.0f);
    mat4 view;

    ClusterScene() {
        engine_globals.render_manager = &manager;
        Mesh *mesh = manager.createMesh();
        mesh->addBoxSurface(vec3(2.0f));
        keeper = new ObjectMesh("box.mesh", mesh);
        cluster = new ObjectMeshCluster("box.mesh");
        std::mt19937 engine(20261217);
        std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
        Vector<mat4> transforms;
        transforms.allocate(CLUSTER_COPIES);
        for (int i = 0; i < CLUSTER_COPIES; i++)
            transforms.append(translate(coordinate(engine), coordinate(engine), 0.0f));
        cluster->createMeshes(transforms);
        view = lookAt(camera, vec3(100.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
    }

    BoundFrustum frustum(float fov) const {
        return BoundFrustum(perspective(fov, 1.0f, 0.5f, 5000.0f), view);
    }
};

ClusterScene &clusterScene() {
    static ClusterScene scene;
    return scene;
}

void BM_ClusterTreeWalk(benchmark::State &state) {
    ClusterScene &scene = clusterScene();
    BoundFrustum frustum = scene.frustum(float(state.range(0)));
    Vector<const MeshInstance *> out;
    for (auto _ : state) {
        scene.cluster->get_instances(frustum, nullptr, scene.camera, 1e9f, out);
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["visible"] = float(out.size()) / float(CLUSTER_COPIES);
    state.SetItemsProcessed(state.iterations() * CLUSTER_COPIES);
}
BENCHMARK(BM_ClusterTreeWalk)->Arg(5)->Arg(20)->Arg(45)->Arg(90)->Arg(150);

void BM_ClusterBruteForce(benchmark::State &state) {
    ClusterScene &scene = clusterScene();
    BoundFrustum frustum = scene.frustum(float(state.range(0)));
    Vector<const MeshInstance *> out;
    for (auto _ : state) {
        out.clear();
        for (const MeshInstance &instance : scene.cluster->getInstances()) {
            if (frustum.inside(instance.bound_sphere))
                out.append(&instance);
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["visible"] = float(out.size()) / float(CLUSTER_COPIES);
    state.SetItemsProcessed(state.iterations() * CLUSTER_COPIES);
}
BENCHMARK(BM_ClusterBruteForce)->Arg(5)->Arg(20)->Arg(45)->Arg(90)->Arg(150);

} // namespace

BENCHMARK_MAIN();
