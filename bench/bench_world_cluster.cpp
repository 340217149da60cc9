// Refilling a world cluster of 1,000,000 instances for a view, frame after frame: the tree walk
// with the seen instances' clones kept, next to the brute-force loop that tests every instance's
// sphere against the frustum. The argument is the field of view in degrees, so the visible share
// (counter "visible") grows from run to run; every visible instance holds a clone of a small
// node file, so the shares stay low.
#include "corelib/Xml.h"
#include "math/BoundFrustum.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "world/NodeWorld.h"
#include "world/WorldCluster.h"
#include "world/WorldSpacer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr int CLUSTER_INSTANCES = 1000000;

// "rock.node" is a 2 x 2 x 2 spacer.
class ClusterBenchWorld : public NodeWorld {
public:
    ClusterBenchWorld() { NodeWorld::set(this); }
    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }
    Node *loadNode(const char *) override {
        auto *rock = new WorldSpacer();
        rock->setSize(vec3(2.0f));
        return rock;
    }
};

struct ClusterScene {
    ClusterBenchWorld world;
    WorldCluster *cluster = new WorldCluster();
    mat4 view = lookAt(vec3(0.0f, 0.0f, 2.0f), vec3(100.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));

    // Positions in the element keep the set-up far lighter than a live reference per instance.
    ClusterScene() {
        std::mt19937 engine(20261217);
        std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
        std::string text = "<node><reference name=\"rock.node\">";
        for (int i = 0; i < CLUSTER_INSTANCES; i++) {
            text += "<position>1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(coordinate(engine)) +
                    " " + std::to_string(coordinate(engine)) + " 0 1</position>";
        }
        text += "</reference></node>";
        Xml xml;
        xml.parse(text.c_str());
        cluster->loadWorld(&xml);
    }

    BoundFrustum frustum(float fov) const {
        return BoundFrustum(perspective(fov, 1.0f, 0.5f, 5000.0f), mat4_identity);
    }
};

ClusterScene &clusterScene() {
    static ClusterScene scene;
    return scene;
}

void BM_WorldClusterRefill(benchmark::State &state) {
    ClusterScene &scene = clusterScene();
    BoundFrustum frustum = scene.frustum(float(state.range(0)));
    for (auto _ : state) {
        engine_globals.frame++;
        scene.cluster->update(frustum, scene.view, 1e9f);
    }
    state.counters["visible"] =
        float(scene.cluster->getVisibleNodes().size()) / float(CLUSTER_INSTANCES);
    state.SetItemsProcessed(state.iterations() * CLUSTER_INSTANCES);
}
BENCHMARK(BM_WorldClusterRefill)->Arg(5)->Arg(20);

void BM_WorldClusterBruteForce(benchmark::State &state) {
    ClusterScene &scene = clusterScene();
    const WorldCluster &cluster = *scene.cluster;
    BoundFrustum local = scene.frustum(float(state.range(0)));
    local.setTransform(scene.view);
    Vector<int> out;
    for (auto _ : state) {
        out.clear();
        for (int i = 0; i < cluster.getNumNodes(); i++) {
            vec3 center = cluster.getNodeTransform(i).getColumn3(3);
            if (local.inside(center, 1.7320508f))
                out.append(i);
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["visible"] = float(out.size()) / float(CLUSTER_INSTANCES);
    state.SetItemsProcessed(state.iterations() * CLUSTER_INSTANCES);
}
BENCHMARK(BM_WorldClusterBruteForce)->Arg(5)->Arg(20);

} // namespace

BENCHMARK_MAIN();
