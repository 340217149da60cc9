// Bulk half <-> float conversion: the engine's truncating conversion next to Imath's half
// (a table for half -> float, rounding to nearest for float -> half) and the processor's F16C
// instructions (eight values at a time, round-toward-zero like ours), on the same arrays.

#include "math/Half.h"

#include <Imath/half.h>
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Times bulk conversion between 16-bit and 32-bit floats in both directions, with three converters
// for each. Input builders make the same arrays on every call, and two timing templates run a
// converter over the whole array once an iteration, so the rows differ only in the converter
// passed in. The count covers each 16-bit pattern once and must stay a multiple of 8, since the
// vector loops have no tail.
constexpr int COUNT = 1 << 16;

// Every half pattern once, in a shuffled order.
std::vector<uint16_t> halves() {
    std::vector<uint16_t> values(COUNT);
    for (int i = 0; i < COUNT; i++)
        values[i] = uint16_t(i);
    std::shuffle(values.begin(), values.end(), std::mt19937(16));
    return values;
}

// Floats over the whole half range, small magnitudes included.
std::vector<float> floats() {
    // Fixed seeds give the three converters of a direction identical input.
    std::mt19937 random(32);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    // The ends pass the half range on purpose: 0.75 at exponent 17 is 98304, above the largest
    // finite half, 65504, and 0.5 at -26 is 2^-27, below the smallest subnormal, 2^-24.
    std::uniform_int_distribution<int> exponent(-26, 17);
    std::vector<float> values(COUNT);
    for (float &value : values)
        value = std::ldexp(mantissa(random), exponent(random));
    return values;
}

template <class Convert>
void halfToFloat(benchmark::State &state, Convert convert) {
    const std::vector<uint16_t> in = halves();
    std::vector<float> out(COUNT);
    for (auto _ : state) {
        convert(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        // Makes the stores to the output count as observed, so the compiler can't drop a pass.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

template <class Convert>
void floatToHalf(benchmark::State &state, Convert convert) {
    const std::vector<float> in = floats();
    std::vector<uint16_t> out(COUNT);
    for (auto _ : state) {
        convert(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

// The attribute enables these instructions for this function alone; the processor running it must
// have them.
__attribute__((target("f16c,avx"))) void f16cWiden(const uint16_t *in, float *out) {
    for (int i = 0; i < COUNT; i += 8) {
        __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(h));
    }
}

__attribute__((target("f16c,avx"))) void f16cNarrow(const float *in, uint16_t *out) {
    for (int i = 0; i < COUNT; i += 8) {
        // Rounding toward zero also governs overflow: 70000 becomes 65504, where rounding to
        // nearest gives infinity.
        __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_ZERO);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), h);
    }
}

void HalfToFloat(benchmark::State &state) {
    halfToFloat(state, [](const uint16_t *in, float *out) {
        for (int i = 0; i < COUNT; i++)
            out[i] = half_to_float(in[i]);
    });
}
BENCHMARK(HalfToFloat);

void ImathHalfToFloat(benchmark::State &state) {
    // FromBits takes the integer as a raw pattern: 0x3C00 reads as 1.0, not as the number 15360.
    halfToFloat(state, [](const uint16_t *in, float *out) {
        for (int i = 0; i < COUNT; i++)
            out[i] = float(Imath::half(Imath::half::FromBits, in[i]));
    });
}
BENCHMARK(ImathHalfToFloat);

void F16CHalfToFloat(benchmark::State &state) {
    // Passed as a function pointer, so any call cost falls once on a whole pass, not on each
    // value.
    halfToFloat(state, f16cWiden);
}
BENCHMARK(F16CHalfToFloat);

void FloatToHalf(benchmark::State &state) {
    floatToHalf(state, [](const float *in, uint16_t *out) {
        for (int i = 0; i < COUNT; i++)
            out[i] = float_to_half(in[i]);
    });
}
BENCHMARK(FloatToHalf);

// bits() yields the stored pattern, 0x3C00 for 1.0; assigning the half itself would convert its
// value to the integer 1.
void ImathFloatToHalf(benchmark::State &state) {
    floatToHalf(state, [](const float *in, uint16_t *out) {
        for (int i = 0; i < COUNT; i++)
            out[i] = Imath::half(in[i]).bits();
    });
}
BENCHMARK(ImathFloatToHalf);

void F16CFloatToHalf(benchmark::State &state) {
    floatToHalf(state, f16cNarrow);
}
BENCHMARK(F16CFloatToHalf);

} // namespace

BENCHMARK_MAIN();
