// Moving the root of a tree of 10,000 nodes (a root, 10 children, 100 grandchildren, 1000 and
// then 8889 nodes on the last level), which places every node again: world = parent's world x
// local and the inverse world. Next to it, in the same run, the same propagation over flat
// arrays of Eigen matrices in parent-first order (world product and general inverse), which is
// all the matrix work and none of what a node does besides: its hook, its children's list and
// the refresh of its spatial item's world bounds, which for a plain node holds its subtree.

#include "math/Transform.h"
#include "world/Node.h"

#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <memory>
#include <vector>

namespace {

constexpr int NUM_NODES = 10000;
constexpr int BRANCHING = 10;

int parentOf(int i) {
    return (i - 1) / BRANCHING;
}

mat4 localOf(int i) {
    return translate(0.1f * float(i % 7), 1.0f, 0.0f) * rotateZ(float(i % 13)) *
           scale(1.0f, 1.0f + 0.01f * float(i % 5), 1.0f);
}

mat4 rootOf(int step) {
    return translate(float(step % 100), 0.0f, 0.0f) * rotateY(float(step % 360));
}

void BM_NodeMoveRoot(benchmark::State &state) {
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < NUM_NODES; i++) {
        nodes.push_back(std::make_unique<Node>(Node::NODE_DUMMY));
        nodes[i]->setTransform(localOf(i));
        if (i > 0)
            nodes[parentOf(i)]->addChild(nodes[i].get());
    }
    int step = 0;
    for (auto _ : state) {
        nodes[0]->setTransform(rootOf(step++));
        benchmark::DoNotOptimize(nodes.back()->getIWorldTransform().mat[12]);
    }
    state.SetItemsProcessed(state.iterations() * NUM_NODES);
}

void BM_EigenMoveRoot(benchmark::State &state) {
    std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> local(NUM_NODES),
        world(NUM_NODES), iworld(NUM_NODES);
    for (int i = 0; i < NUM_NODES; i++)
        local[i] = Eigen::Map<const Eigen::Matrix4f>(localOf(i).mat);
    int step = 0;
    for (auto _ : state) {
        local[0] = Eigen::Map<const Eigen::Matrix4f>(rootOf(step++).mat);
        world[0] = local[0];
        iworld[0] = world[0].inverse();
        for (int i = 1; i < NUM_NODES; i++) {
            world[i] = world[parentOf(i)] * local[i];
            iworld[i] = world[i].inverse();
        }
        benchmark::DoNotOptimize(iworld.back()(0, 3));
    }
    state.SetItemsProcessed(state.iterations() * NUM_NODES);
}

} // namespace

BENCHMARK(BM_NodeMoveRoot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EigenMoveRoot)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
