// The main function of benchmarks that compare against std::shared_ptr. A process that never
// started a second thread lets libstdc++ count shared_ptr references without atomic
// instructions; the engine always runs worker threads, so one thread is started (and joined)
// before anything is measured.
#pragma once

#include <benchmark/benchmark.h>

#include <thread>

#define VELORIN_BENCHMARK_MAIN_WITH_THREADS()                                                      \
    int main(int argc, char **argv) {                                                              \
        std::thread([] {}).join();                                                                 \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
