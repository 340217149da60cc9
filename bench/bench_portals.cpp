// Visibility through sectors and portals on a floor of 8 x 8 sectors (boxes of side 10) with a
// 2 by 2 portal in the middle of every shared wall and 10,000 object boxes (half size 0.2)
// scattered inside them (fixed seed), the camera in a corner sector looking across the floor.
// The pass, with each visible sector replaced by its nodes, next to the plain frustum query of
// the spatial index over the same trees, which culls no node that walls hide. No peer library
// walks portals: this is the engine's own baseline.

#include "math/BoundFrustum.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "world/NodeWorld.h"
#include "world/SpatialTree.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpatial.h"
#include "world/WorldVisibility.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int GRID = 8;
constexpr float SIDE = 10.0f;
constexpr int NUM_NODES = 10000;

class PortalBox : public Node {
public:
    PortalBox() : Node(OBJECT_DUMMY), box(vec3(-0.2f), vec3(0.2f)) {}
    const BoundBox &getBoundBox() const override { return box; }

private:
    BoundBox box;
};

// The world's typed box query, answered by the index.
class PortalWorld : public NodeWorld {
public:
    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) override {
        Vector<Node *> found;
        WorldSpatial::get()->getNodes(bb, found);
        nodes.clear();
        for (Node *node : found) {
            if (node->getType() == type)
                nodes.append(node);
        }
        return nodes.size() != 0;
    }
    int isPhysicsFlushing() const override { return 0; }
};

struct Scene {
    PortalWorld world;
    WorldSpatial spatial;
    std::vector<std::unique_ptr<Node>> nodes;
    BoundFrustum frustum;

    Scene() {
        NodeWorld::set(&world);
        for (int i = 0; i < GRID; i++) {
            for (int j = 0; j < GRID; j++) {
                add(std::make_unique<WorldSector>(vec3(SIDE)), translate(center(i, j)));
                if (i + 1 < GRID)
                    add(std::make_unique<WorldPortal>(2.0f, 2.0f),
                        facingX(center(i, j) + vec3(SIDE * 0.5f, 0.0f, 0.0f)));
                if (j + 1 < GRID)
                    add(std::make_unique<WorldPortal>(2.0f, 2.0f),
                        translate(center(i, j) + vec3(0.0f, 0.0f, SIDE * 0.5f)));
            }
        }
        std::mt19937 rng(77);
        std::uniform_real_distribution<float> inside(0.5f, GRID * SIDE - 0.5f);
        std::uniform_real_distribution<float> height(0.5f, SIDE - 0.5f);
        for (int i = 0; i < NUM_NODES; i++)
            add(std::make_unique<PortalBox>(),
                translate(vec3(inside(rng), height(rng), inside(rng))));
        for (int i = 0; i < 3; i++)
            spatial.update();
        vec3 eye = center(0, 0);
        frustum.set(perspective(60.0f, 1.0f, 0.1f, 200.0f),
                    lookAt(eye, center(GRID - 1, GRID - 1), vec3(0.0f, 1.0f, 0.0f)));
    }
    ~Scene() {
        nodes.clear();
        NodeWorld::set(nullptr);
    }

    static mat4 facingX(const vec3 &position) {
        mat4 m;
        return mul(m, translate(position), rotateY(90.0f));
    }
    static vec3 center(int i, int j) {
        return vec3((i + 0.5f) * SIDE, SIDE * 0.5f, (j + 0.5f) * SIDE);
    }
    void add(std::unique_ptr<Node> node, const mat4 &transform) {
        node->setWorldTransform(transform);
        nodes.push_back(std::move(node));
    }
};

Scene &scene() {
    static Scene instance;
    return instance;
}

void BM_PortalPass(benchmark::State &state) {
    Scene &s = scene();
    WorldVisibility visibility;
    Vector<Node *> out;
    for (auto _ : state) {
        visibility.getVisibleNodes(s.frustum, mat4_identity, 1e9f, out);
        int num = out.size();
        for (int i = 0; i < num; i++) {
            if (const WorldSector *sector = WorldSector::cast(out[i])) {
                for (int j = 0; j < sector->getNumNodes(); j++)
                    out.append(sector->getNode(j));
            }
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["nodes"] = out.size();
}

void BM_PlainFrustum(benchmark::State &state) {
    Scene &s = scene();
    Vector<Node *> out;
    for (auto _ : state) {
        out.clear();
        for (int tree = 0; tree < WorldSpatial::NUM_TREES; tree++) {
            if (const SpatialTree *root = s.spatial.getRoot(tree))
                root->getNodes(s.frustum, s.frustum.getCamera(), 1e9f, out);
        }
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["nodes"] = out.size();
}

BENCHMARK(BM_PortalPass);
BENCHMARK(BM_PlainFrustum);

} // namespace

BENCHMARK_MAIN();
