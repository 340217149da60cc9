// One frame of the world's node passes: update and flush of 10,000 and 100,000 listed dummy
// nodes in hierarchies of ten, on the CPU workers and on the calling thread. There is no peer to
// compare with: the numbers are the world's own baseline.

#include "corelib/CPUExt.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/SystemInfo.h"
#include "tests/support/WorldEngine.h"
#include "world/NodeDummy.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

void setThreaded(int threaded) {
    for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
        if (strcmp(v->getName(), "world_threaded") == 0)
            static_cast<ConsoleVariableBool *>(v)->set(threaded);
    }
}

// A loaded world with an empty script over the engine parts it reaches, and its nodes.
class Scene {
public:
    explicit Scene(int num) {
        char pattern[] = "/tmp/velorin-bench-world-XXXXXX";
        root = std::string(mkdtemp(pattern)) + "/";
        std::ofstream(root + "w.cpp") << "int init() { return 1; }\n";
        std::ofstream(root + "w.world") << "<world version=\"1.17\"/>\n";
        engine.world->loadWorld((root + "w").c_str(), nullptr);
        for (int i = 0; i < num; i++) {
            nodes.push_back(std::make_unique<NodeDummy>());
            if (i % 10 != 0)
                nodes[size_t(i - 1)]->addChild(nodes.back().get());
        }
    }
    ~Scene() {
        nodes.clear();
        std::filesystem::remove_all(root);
    }

    void frame() {
        for (auto &node : nodes)
            engine.world->addUpdateNode(node.get());
        engine_globals.frame++;
        engine.world->update();
        engine.world->flush();
    }

private:
    std::string root;
    WorldEngine engine;
    std::vector<std::unique_ptr<NodeDummy>> nodes;
};

void BM_WorldUpdateFlush(benchmark::State &state) {
    CPUExt::init(System::getCPUCount());
    setThreaded(int(state.range(1)));
    {
        Scene scene(int(state.range(0)));
        for (auto _ : state)
            scene.frame();
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    CPUExt::shutdown();
}
BENCHMARK(BM_WorldUpdateFlush)
    ->ArgNames({"nodes", "threaded"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
