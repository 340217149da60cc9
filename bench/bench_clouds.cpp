// One clouds simulation step (all seven stages) at the sky's size, 128 x 128 cells of 16
// layers with 64 steps kept. No peer library simulates the same automaton.
#include "render/resources/Clouds.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CloudsStep(benchmark::State &state) {
    Clouds clouds;
    clouds.setSeed(1);
    clouds.create(128, 128, 16, 64);
    clouds.setHumidity(0.5f);
    clouds.setTransition(0.2f);
    clouds.setLightDirection(vec4(0.3f, 0.2f, 1.0f, 0.0f));
    for (auto _ : state) {
        for (int i = 0; i < 7; i++)
            benchmark::DoNotOptimize(clouds.update(0.016f));
    }
}

}  // namespace

BENCHMARK(BM_CloudsStep);

BENCHMARK_MAIN();
