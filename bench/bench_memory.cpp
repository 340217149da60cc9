// The engine allocator (global operator new and delete after Memory::init) next to glibc's
// malloc and mimalloc, on the same workloads in the same run.
//
// Debian's libmimalloc replaces malloc, free and operator new for the whole process when it is
// linked, which would leave nothing to compare. It is therefore loaded with dlopen and kept
// local, and only its own mi_malloc and mi_free are called; without it its benchmarks are
// skipped.
//
// The threaded replays measure contention only when the threads run at once: they are
// registered up to as many threads as the process may run on, so a run pinned to one core has
// none of them.

#include "corelib/Memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <random>
#include <sched.h>
#include <vector>

namespace {

struct EngineAllocator {
    static void *allocate(size_t size) { return ::operator new(size); }
    static void release(void *ptr, size_t size) { ::operator delete(ptr, size); }
    static bool ready() { return true; }
};

struct GlibcMalloc {
    static void *allocate(size_t size) { return malloc(size); }
    static void release(void *ptr, size_t) { free(ptr); }
    static bool ready() { return true; }
};

struct Mimalloc {
    static void *allocate(size_t size) { return mallocFunction(size); }
    static void release(void *ptr, size_t) { freeFunction(ptr); }
    static bool ready() { return mallocFunction != nullptr && freeFunction != nullptr; }

    static void load() {
        void *library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) {
            mallocFunction = reinterpret_cast<void *(*)(size_t)>(dlsym(library, "mi_malloc"));
            freeFunction = reinterpret_cast<void (*)(void *)>(dlsym(library, "mi_free"));
        }
    }

    static inline void *(*mallocFunction)(size_t) = nullptr;
    static inline void (*freeFunction)(void *) = nullptr;
};

// One step of a replayed trace: allocate `size` bytes into `slot`, or free the slot (size 0).
struct Step {
    int slot;
    size_t size;
};

// Mostly small blocks, a third up to 1 KB, some up to 16 KB and a few larger ones, with a
// working set of about `slots` live blocks; the same trace for every allocator.
std::vector<Step> makeTrace(int slots, int steps, unsigned int seed) {
    std::mt19937 random(seed);
    std::vector<bool> used(slots);
    std::vector<Step> trace;
    trace.reserve(steps);
    for (int i = 0; i < steps; i++) {
        int slot = static_cast<int>(random() % slots);
        if (used[slot]) {
            trace.push_back({slot, 0});
            used[slot] = false;
            continue;
        }
        unsigned int kind = random() % 100;
        size_t size = kind < 50   ? random() % 64 + 1
                      : kind < 85 ? random() % 960 + 65
                      : kind < 99 ? random() % 15360 + 1025
                                  : random() % 245760 + 16385;
        trace.push_back({slot, size});
        used[slot] = true;
    }
    return trace;
}

// A running engine holds memory for its whole life, so each allocator keeps a few resident
// blocks of every size class while it is measured: pools then stay reserved between iterations.
template <class Allocator>
class Resident {
public:
    Resident() {
        for (size_t size : {16, 48, 512, 8192, 65536}) {
            blocks.push_back({Allocator::allocate(size), size});
        }
    }
    ~Resident() {
        for (const auto &[ptr, size] : blocks) {
            Allocator::release(ptr, size);
        }
    }

private:
    std::vector<std::pair<void *, size_t>> blocks;
};

template <class Allocator>
void replay(const std::vector<Step> &trace, std::vector<void *> &ptrs, std::vector<size_t> &sizes) {
    for (const Step &step : trace) {
        if (step.size == 0) {
            Allocator::release(ptrs[step.slot], sizes[step.slot]);
            ptrs[step.slot] = nullptr;
        } else {
            ptrs[step.slot] = Allocator::allocate(step.size);
            sizes[step.slot] = step.size;
            static_cast<char *>(ptrs[step.slot])[0] = 1;
        }
    }
    for (size_t slot = 0; slot < ptrs.size(); slot++) {
        if (ptrs[slot] != nullptr) {
            Allocator::release(ptrs[slot], sizes[slot]);
            ptrs[slot] = nullptr;
        }
    }
}

// Many small blocks: 10000 blocks of 8 to 64 bytes allocated, then freed in the same order.
template <class Allocator>
void SmallBlocks(benchmark::State &state) {
    if (!Allocator::ready()) {
        state.SkipWithError("allocator not available");
        return;
    }
    const int count = 10000;
    std::vector<void *> blocks(count);
    Resident<Allocator> resident;
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            blocks[i] = Allocator::allocate(8 + (i % 8) * 8);
        }
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < count; i++) {
            Allocator::release(blocks[i], 8 + (i % 8) * 8);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Mixed sizes, allocations and frees interleaved; with several threads each replays its own
// trace at the same time.
template <class Allocator>
void MixedSizes(benchmark::State &state) {
    if (!Allocator::ready()) {
        state.SkipWithError("allocator not available");
        return;
    }
    const int slots = 1000;
    const std::vector<Step> trace = makeTrace(slots, 20000, 1 + state.thread_index());
    std::vector<void *> ptrs(slots);
    std::vector<size_t> sizes(slots);
    Resident<Allocator> resident;
    for (auto _ : state) {
        replay<Allocator>(trace, ptrs, sizes);
    }
    state.SetItemsProcessed(state.iterations() * trace.size());
}

BENCHMARK(SmallBlocks<EngineAllocator>);
BENCHMARK(SmallBlocks<GlibcMalloc>);
BENCHMARK(SmallBlocks<Mimalloc>);

BENCHMARK(MixedSizes<EngineAllocator>)->UseRealTime();
BENCHMARK(MixedSizes<GlibcMalloc>)->UseRealTime();
BENCHMARK(MixedSizes<Mimalloc>)->UseRealTime();

template <class Allocator>
void registerThreads(const char *name, int threads) {
    benchmark::RegisterBenchmark(name, MixedSizes<Allocator>)->Threads(threads)->UseRealTime();
}

// 2 and 4 threads, those that the cores this process may run on can hold at once.
void registerThreaded() {
    cpu_set_t cores;
    int count = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
    for (int threads = 2; threads <= std::min(count, 4); threads *= 2) {
        registerThreads<EngineAllocator>("MixedSizes<EngineAllocator>", threads);
        registerThreads<GlibcMalloc>("MixedSizes<GlibcMalloc>", threads);
        registerThreads<Mimalloc>("MixedSizes<Mimalloc>", threads);
    }
}

} // namespace

int main(int argc, char **argv) {
    Memory::init();
    Mimalloc::load();
    registerThreaded();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
