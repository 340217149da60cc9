// The half conversion against two outside references: Imath's half for every one of the 65,536
// patterns, and the processor's own F16C conversion with round-toward-zero for floats of every
// exponent. The F16C instructions are used in this file only, through a target attribute.
#include "math/Half.h"

#include <Imath/half.h>
#include <gtest/gtest.h>
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

__attribute__((target("f16c"))) uint16_t f16cTruncate(float f) {
    return uint16_t(_mm_extract_epi16(_mm_cvtps_ph(_mm_set_ss(f), _MM_FROUND_TO_ZERO), 0));
}

TEST(Half, EveryPatternWidensAsImathDoes) {
    for (uint32_t h = 0; h < 65536; h++) {
        Imath::half reference;
        reference.setBits(uint16_t(h));
        uint32_t expected = std::bit_cast<uint32_t>(float(reference));
        uint32_t actual = std::bit_cast<uint32_t>(half_to_float(uint16_t(h)));
        ASSERT_EQ(actual, expected) << "pattern 0x" << std::hex << h;
    }
}

TEST(Half, NarrowsAsF16cTruncatingOnEveryExponent) {
    ASSERT_TRUE(__builtin_cpu_supports("f16c")) << "the reference conversion needs F16C";
    std::mt19937 random(29);
    for (uint32_t sign = 0; sign < 2; sign++) {
        for (uint32_t exponent = 0; exponent < 256; exponent++) {
            for (int n = 0; n < 600; n++) {
                // The first mantissas are the extremes and the half rounding boundaries.
                const uint32_t fixed[] = {0, 1, 0x1000, 0x1fff, 0x2000, 0x7fe000, 0x7fffff};
                uint32_t mantissa = n < 7 ? fixed[n] : random() & 0x7fffff;
                uint32_t bits = sign << 31 | exponent << 23 | mantissa;
                float f = std::bit_cast<float>(bits);
                ASSERT_EQ(float_to_half(f), f16cTruncate(f)) << "float 0x" << std::hex << bits;
            }
        }
    }
}

// The bulk conversion over floats of every exponent and sign, the extremes and NaNs among them,
// in runs whose lengths leave every remainder of four; each value as the single conversion
// gives it.
TEST(Half, BulkNarrowsAsOneAtATime) {
    std::mt19937 random(31);
    std::vector<float> in;
    for (uint32_t sign = 0; sign < 2; sign++) {
        for (uint32_t exponent = 0; exponent < 256; exponent++) {
            for (uint32_t mantissa : {0u, 1u, 0x1fffu, 0x2000u, 0x7fffffu, uint32_t(random() & 0x7fffffu)})
                in.push_back(std::bit_cast<float>(sign << 31 | exponent << 23 | mantissa));
        }
    }
    for (int count : {0, 1, 3, 4, 7, 20, int(in.size())}) {
        std::vector<uint16_t> out(size_t(count) + 1, 0xabcd);
        floats_to_halves(in.data(), out.data(), count);
        for (int i = 0; i < count; i++)
            ASSERT_EQ(out[size_t(i)], float_to_half(in[size_t(i)])) << count << " values, " << i;
        EXPECT_EQ(out.back(), 0xabcd) << count << " values";
    }
}

// Every half survives the trip through a float, NaNs included (their payload stays).
TEST(Half, RoundTripKeepsEveryPattern) {
    for (uint32_t h = 0; h < 65536; h++)
        ASSERT_EQ(float_to_half(half_to_float(uint16_t(h))),
                  h | ((h & 0x7fff) > 0x7c00 ? 0x200 : 0))
            << "pattern 0x" << std::hex << h;
}

TEST(Half, EdgeValues) {
    struct Case {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {65504.0f, 0x7bff},
        {65535.0f, 0x7bff},
        {65536.0f, 0x7bff},
        {-131072.0f, 0xfbff},
        {3.0e38f, 0x7bff},
        {INFINITY, 0x7c00},
        {-INFINITY, 0xfc00},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000},
        {-std::ldexp(1.0f, -30), 0x8000},
        {-0.0f, 0x8000},
        {std::ldexp(1.0f, -46), 0x0000},
        {1e-45f, 0x0000},
        {0.7f, 0x3999}, // rounding would give 0x399a
        {-0.7f, 0xb999},
    };
    for (const Case &c : cases)
        EXPECT_EQ(float_to_half(c.value), c.half) << c.value;
    EXPECT_EQ(half_to_float(15360), 1.0f);
    EXPECT_EQ(half_to_float(1), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(half_to_float(0x7c00)));
    EXPECT_TRUE(std::isnan(half_to_float(0xfe01)));
    EXPECT_TRUE(std::signbit(half_to_float(0x8000)));
}

} // namespace
