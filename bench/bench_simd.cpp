// The generic and SSE processors side by side on the loops they exist for: bounding a vertex
// array, transforming positions and a 1-D multiply-add, over 64 Ki records.
#include "math/Simd.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Each benchmark body calls the processor through a pointer to SimdGeneric, so one loop times both
// objects, and the captures at the end differ just in the object passed. Input is built before the
// timed loop from a fixed seed, so both processors read identical records.
constexpr int RECORDS = 65536;

const SimdGeneric GENERIC;
const SimdSSE2 SSE2;

std::vector<vec4> randomRecords() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::vector<vec4> records(RECORDS);
    for (vec4 &r : records)
        r = vec4(value(random), value(random), value(random), 1.0f);
    return records;
}

void bounds(benchmark::State &state, const SimdGeneric *simd) {
    std::vector<vec4> records = randomRecords();
    vec3 min, max;
    for (auto _ : state) {
        simd->minMaxVec3(min, max, records.data(), sizeof(vec4), RECORDS);
        benchmark::DoNotOptimize(min);
        benchmark::DoNotOptimize(max);
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * sizeof(vec4));
}

void transform(benchmark::State &state, const SimdGeneric *simd) {
    std::vector<vec4> records = randomRecords();
    std::vector<vec3> ret(RECORDS);
    mat4 m;
    m.setRotate(vec3(1.0f, 2.0f, 3.0f), 30.0f);
    for (auto _ : state) {
        simd->mulMat4Vec3(ret.data(), sizeof(vec3), m, records.data(), sizeof(vec4), RECORDS);
        benchmark::ClobberMemory();
    }
    // Counts the records read and the results written, each taken as one vec4.
    state.SetBytesProcessed(state.iterations() * RECORDS * 2 * sizeof(vec4));
}

void multiplyAdd(benchmark::State &state, const SimdGeneric *simd) {
    std::vector<vec4> records = randomRecords(), ret(RECORDS);
    const float *a = &records[0].x;
    for (auto _ : state) {
        // The second input is the same array one record further on, so the count stops one record
        // early: 4 * 65535 = 262140 floats, and the last one read is a[262143], the end of the
        // array.
        simd->mad(&ret[0].x, a, 0.5f, a + 4, 4 * (RECORDS - 1));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * RECORDS * 3 * sizeof(vec4));
}

} // namespace

BENCHMARK_CAPTURE(bounds, Generic, &GENERIC);
BENCHMARK_CAPTURE(bounds, SSE2, &SSE2);
BENCHMARK_CAPTURE(transform, Generic, &GENERIC);
BENCHMARK_CAPTURE(transform, SSE2, &SSE2);
BENCHMARK_CAPTURE(multiplyAdd, Generic, &GENERIC);
BENCHMARK_CAPTURE(multiplyAdd, SSE2, &SSE2);

BENCHMARK_MAIN();
