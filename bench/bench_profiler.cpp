// Timing sections with the frame profiler: 100,000 begin/end pairs over 50 names, each name's
// counter found by its text. The peer times the same pairs with the same clock and adds the
// same tenth of the milliseconds to a float kept by name in a std::unordered_map.

#include "corelib/Timer.h"
#include "engine/Profiler.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int PAIRS = 100000;
constexpr int NAMES = 50;

std::vector<std::string> sectionNames() {
    std::vector<std::string> names;
    for (int i = 0; i < NAMES; i++)
        names.push_back("Section " + std::to_string(i) + ": ");
    return names;
}

void BM_ProfilerSections(benchmark::State &state) {
    std::vector<std::string> names = sectionNames();
    NULLGui gui;
    Profiler profiler(&gui, "", 13);
    profiler.setEnabled(1);
    for (auto _ : state) {
        for (int i = 0; i < PAIRS; i++) {
            profiler.begin(names[size_t(i % NAMES)].c_str());
            benchmark::DoNotOptimize(profiler.end());
        }
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
}
BENCHMARK(BM_ProfilerSections)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapSections(benchmark::State &state) {
    std::vector<std::string> names = sectionNames();
    std::unordered_map<std::string, float> values;
    for (auto _ : state) {
        for (int i = 0; i < PAIRS; i++) {
            const std::string &name = names[size_t(i % NAMES)];
            long long start = Timer::getTime();
            float &value = values[name];
            value += float(Timer::getTime() - start) * 0.001f * 0.1f;
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * PAIRS);
}
BENCHMARK(BM_UnorderedMapSections)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
