// String append and format next to std::string and snprintf, measured in the same run.

#include "corelib/String.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The string is made anew in each iteration, so the cost of growing it from empty to count
// characters is part of the time.
void StringAppendChar(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < count; i++) {
            // The low four bits cycle through the sixteen letters 'a' to 'p'.
            s.append(static_cast<char>('a' + (i & 15)));
        }
        benchmark::DoNotOptimize(s.get());
    }
    // Items are characters, so the rates for 16, 1024 and 65536 can be compared directly.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(StringAppendChar)->Arg(16)->Arg(1024)->Arg(65536);

void StdStringAppendChar(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Constructed inside the loop as in the benchmark above, so growth and release are counted
        // on both sides.
        std::string s;
        for (int i = 0; i < count; i++) {
            s.push_back(static_cast<char>('a' + (i & 15)));
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(StdStringAppendChar)->Arg(16)->Arg(1024)->Arg(65536);

void StringAppendWord(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < count; i++) {
            s += "word ";
        }
        benchmark::DoNotOptimize(s.get());
    }
    // Items are appends, not characters: 4096 of them make a string of 20,480 characters.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(StringAppendWord)->Arg(16)->Arg(4096);

void StdStringAppendWord(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < count; i++) {
            s += "word ";
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(StdStringAppendWord)->Arg(16)->Arg(4096);

// A typical engine message: a name, an index and a float.
void StringFormatMessage(benchmark::State &state) {
    int i = 0;
    for (auto _ : state) {
        // The index rises with each iteration, so the text differs every time and its number
        // slowly gets longer.
        StringStack<256> text = String::format("Node \"%s\" %d at %.3f\n", "camera", i++, 1.25);
        benchmark::DoNotOptimize(text.get());
    }
}
BENCHMARK(StringFormatMessage);

void SnprintfMessage(benchmark::State &state) {
    int i = 0;
    // The same 256 characters as the StringStack above, but one buffer outside the loop,
    // overwritten by each call.
    char buffer[256];
    for (auto _ : state) {
        snprintf(buffer, sizeof(buffer), "Node \"%s\" %d at %.3f\n", "camera", i++, 1.25);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(SnprintfMessage);

void StringFormatVector(benchmark::State &state) {
    for (auto _ : state) {
        StringStack<256> text = String::format("%g %g %g", 1.5, -2.25, 1e-3);
        benchmark::DoNotOptimize(text.get());
    }
}
BENCHMARK(StringFormatVector);

void SnprintfVector(benchmark::State &state) {
    char buffer[256];
    for (auto _ : state) {
        // Writes "1.5 -2.25 0.001", since %g keeps plain decimals down to an exponent of -4. The
        // scan benchmarks below read this same text.
        snprintf(buffer, sizeof(buffer), "%g %g %g", 1.5, -2.25, 1e-3);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(SnprintfVector);

void StringScanVector(benchmark::State &state) {
    float x = 0, y = 0, z = 0;
    for (auto _ : state) {
        String::sscanf("1.5 -2.25 0.001", "%f %f %f", &x, &y, &z);
        // The sum depends on all three outputs, so each parsed value counts as used.
        benchmark::DoNotOptimize(x + y + z);
    }
}
BENCHMARK(StringScanVector);

void SscanfVector(benchmark::State &state) {
    float x = 0, y = 0, z = 0;
    for (auto _ : state) {
        sscanf("1.5 -2.25 0.001", "%f %f %f", &x, &y, &z);
        benchmark::DoNotOptimize(x + y + z);
    }
}
BENCHMARK(SscanfVector);

} // namespace

BENCHMARK_MAIN();
