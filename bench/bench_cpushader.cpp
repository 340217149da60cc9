// A job split over the sync workers next to the same work on one thread, measured in the same
// run. The work is a sum of square roots over a float array, one partial sum per part; the
// empty job shows what starting and waiting for a synchronous run costs.

#include "corelib/CPUExt.h"
#include "corelib/CPUShader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int Parts = 64;

class Summer {
public:
    explicit Summer(int size) : values(size), sums(Parts) {
        for (int i = 0; i < size; i++)
            values[i] = float(i % 1000) * 0.5f;
    }

    void sum(int part, int num) {
        int size = int(values.size());
        int begin = int(static_cast<long long>(size) * part / num);
        int end = int(static_cast<long long>(size) * (part + 1) / num);
        double total = 0;
        for (int i = begin; i < end; i++)
            total += std::sqrt(values[i]);
        sums[part] = total;
    }

    void nothing(int, int) {}

    double total() const {
        double total = 0;
        for (double sum : sums)
            total += sum;
        return total;
    }

private:
    std::vector<float> values;
    std::vector<double> sums;
};

using SumJob = CPUShaderObject0<Summer, void (Summer::*)(int, int)>;

struct Workers {
    Workers() { CPUExt::init(int(std::thread::hardware_concurrency())); }
    ~Workers() { CPUExt::shutdown(); }
};

void BM_OneThread(benchmark::State &state) {
    Summer summer(int(state.range(0)));
    for (auto _ : state) {
        summer.sum(0, 1);
        benchmark::DoNotOptimize(summer.total());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SyncWorkers(benchmark::State &state) {
    Workers workers;
    Summer summer(int(state.range(0)));
    SumJob job(&summer, &Summer::sum);
    for (auto _ : state) {
        job.runSync(Parts, 0);
        benchmark::DoNotOptimize(summer.total());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["sync_threads"] = CPUExt::getNumSyncThreads();
}

void BM_EmptySyncRun(benchmark::State &state) {
    Workers workers;
    Summer summer(0);
    SumJob job(&summer, &Summer::nothing);
    for (auto _ : state)
        job.runSync(int(state.range(0)), 0);
}

} // namespace

BENCHMARK(BM_OneThread)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 23);
BENCHMARK(BM_SyncWorkers)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 23)->UseRealTime();
BENCHMARK(BM_EmptySyncRun)->Arg(1)->Arg(Parts)->UseRealTime();

BENCHMARK_MAIN();
