// Random against the recurrence computed in 64-bit arithmetic, and its range mappings at the
// states that decide their edges.

#include "math/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <set>

namespace {

constexpr uint64_t MULTIPLIER = 1664525;
constexpr uint64_t INCREMENT = 1013904223;

uint32_t nextState(uint32_t state) {
    return static_cast<uint32_t>((state * MULTIPLIER + INCREMENT) % 4294967296u) & 0x7fffffffu;
}

// The multiplier is odd, so it has an inverse modulo 2^32; with it a test picks the seed whose
// next draw sees exactly the state it wants to examine.
constexpr uint32_t INVERSE = 4276115653u;
static_assert(static_cast<uint32_t>(MULTIPLIER * INVERSE) == 1u);

Random drawingNext(uint32_t state) {
    return Random(static_cast<int>((state - static_cast<uint32_t>(INCREMENT)) * INVERSE));
}

uint32_t stateOf(const Random &random) {
    return static_cast<uint32_t>(random.getSeed());
}

TEST(Random, SeedZeroPassesThroughTheKnownStates) {
    Random random(0);
    random.getFloat(0.0f, 1.0f);
    EXPECT_EQ(random.getSeed(), 1013904223);
    random.getFloat(0.0f, 1.0f);
    EXPECT_EQ(random.getSeed(), 1196435762);
}

TEST(Random, EveryDrawStepsTheRecurrenceOnce) {
    for (int seed : {0, 1, -1, 12345, INT_MIN, INT_MAX}) {
        Random random;
        random.setSeed(seed);
        ASSERT_EQ(random.getSeed(), seed);
        uint32_t expected = static_cast<uint32_t>(seed);
        for (int i = 0; i < 1000; i++) {
            expected = nextState(expected);
            switch (i % 3) {
            case 0:
                random.getFloat(-1.0f, 1.0f);
                break;
            case 1:
                random.getDouble(0.0, 10.0);
                break;
            default:
                // The largest range below the rejection limit never rejects a state.
                random.getInt(0, INT_MAX);
            }
            ASSERT_EQ(stateOf(random), expected) << "seed " << seed << ", draw " << i;
        }
    }
}

TEST(Random, SavedSeedContinuesTheSequence) {
    Random random(4711);
    for (int i = 0; i < 10; i++)
        random.getInt(0, 100);
    Random restored(-99);
    restored.setSeed(random.getSeed());
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(random.getInt(-50, 50000), restored.getInt(-50, 50000));
        ASSERT_EQ(random.getFloat(0.0f, 3.0f), restored.getFloat(0.0f, 3.0f));
        ASSERT_EQ(random.getDouble(-1.0, 1.0), restored.getDouble(-1.0, 1.0));
    }
}

TEST(Random, DefaultSeedIsTheCalendarTime) {
    uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    Random random;
    uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_GE(stateOf(random), before);
    EXPECT_LE(stateOf(random), after);
}

TEST(Random, RangesUpToOneReturnFromWithoutDrawing) {
    struct Case {
        int from, to;
    };
    // The last span does not fit in an int: it must neither hang nor overflow.
    for (Case c :
         {Case{5, 6}, Case{5, 5}, Case{5, 4}, Case{INT_MIN, INT_MIN + 1}, Case{INT_MIN, INT_MAX}}) {
        Random random(777);
        EXPECT_EQ(random.getInt(c.from, c.to), c.from) << c.from << ".." << c.to;
        EXPECT_EQ(random.getSeed(), 777);
    }
}

// Ranges up to 32767 take the state's upper 15 bits, larger ones all 31 bits; both accept the
// value equal to the last whole multiple of the range below their limit.
struct IntCase {
    int from, to;
    uint32_t state;
    int expected;
};

class RandomInt : public testing::TestWithParam<IntCase> {};

TEST_P(RandomInt, MapsTheAcceptedState) {
    const IntCase &c = GetParam();
    Random random = drawingNext(c.state);
    EXPECT_EQ(random.getInt(c.from, c.to), c.expected);
    EXPECT_EQ(stateOf(random), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Random, RandomInt,
    testing::Values(IntCase{0, 10, (7u << 16) | 0xffffu, 7}, IntCase{0, 10, 0x0000ffffu, 0},
                    IntCase{-5000, 5000, 30000u << 16, -5000},
                    IntCase{-5000, 5000, (29999u << 16) | 0x1234u, 4999},
                    IntCase{100, 32867, (32767u << 16) | 0x1234u, 100},
                    IntCase{0, 2, 32766u << 16, 0}, IntCase{0, 40000, 39999u, 39999},
                    IntCase{0, 40000, 40001u, 1}, IntCase{0, 40000, 2147480000u, 0},
                    IntCase{-7, 32761, 2147450880u, -7}, IntCase{0, INT_MAX, 0x7fffffffu, 0},
                    IntCase{INT_MIN, -1, 0x7ffffffeu, -2}));

struct RejectCase {
    int from, to;
    uint32_t state;
};

class RandomIntRejection : public testing::TestWithParam<RejectCase> {};

// A rejected state is skipped: the result is what the following state gives, and two steps
// have been taken.
TEST_P(RandomIntRejection, DrawsAgain) {
    const RejectCase &c = GetParam();
    Random rejected = drawingNext(c.state);
    Random following(static_cast<int>(c.state));
    EXPECT_EQ(rejected.getInt(c.from, c.to), following.getInt(c.from, c.to));
    EXPECT_EQ(rejected.getSeed(), following.getSeed());
    EXPECT_NE(stateOf(rejected), c.state);
}

INSTANTIATE_TEST_SUITE_P(Random, RandomIntRejection,
                         testing::Values(RejectCase{-5000, 5000, 30001u << 16},
                                         RejectCase{0, 2, 32767u << 16},
                                         RejectCase{0, 40000, 2147480001u},
                                         RejectCase{0, 40000, 0x7fffffffu},
                                         RejectCase{-7, 32761, 2147450881u}));

TEST(Random, IntsCoverTheirRange) {
    Random random(2024);
    std::set<int> seen;
    for (int i = 0; i < 5000; i++) {
        int value = random.getInt(-3, 4);
        ASSERT_GE(value, -3);
        ASSERT_LT(value, 4);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 7u);
    int above = 0;
    for (int i = 0; i < 5000; i++) {
        int value = random.getInt(0, 100000);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 100000);
        above += value >= 65536;
    }
    EXPECT_GT(above, 1000);
}

// getFloat uses the low 23 bits of the state as the mantissa of a float in [1, 2).
struct FloatCase {
    float from, to;
    uint32_t state;
    float expected;
};

class RandomFloat : public testing::TestWithParam<FloatCase> {};

TEST_P(RandomFloat, MapsTheLow23Bits) {
    const FloatCase &c = GetParam();
    Random random = drawingNext(c.state);
    EXPECT_EQ(random.getFloat(c.from, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Random, RandomFloat,
                         testing::Values(FloatCase{0.0f, 1.0f, 0x7f800000u, 0.0f},
                                         FloatCase{0.0f, 1.0f, 0x007fffffu, 1.0f - 0x1p-23f},
                                         FloatCase{0.0f, 1.0f, 0x7fffffffu, 1.0f - 0x1p-23f},
                                         FloatCase{2.0f, 4.0f, 0x12400000u, 3.0f},
                                         FloatCase{-1.0f, 1.0f, 0x00200000u, -0.5f},
                                         FloatCase{10.0f, -10.0f, 0x00600000u, -5.0f}));

// getDouble divides the whole state by 2^31 - 1, so both ends are reachable.
struct DoubleCase {
    double from, to;
    uint32_t state;
    double expected;
};

class RandomDouble : public testing::TestWithParam<DoubleCase> {};

TEST_P(RandomDouble, MapsTheWholeState) {
    const DoubleCase &c = GetParam();
    Random random = drawingNext(c.state);
    EXPECT_DOUBLE_EQ(random.getDouble(c.from, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Random, RandomDouble,
                         testing::Values(DoubleCase{0.0, 1.0, 0x7fffffffu, 1.0},
                                         DoubleCase{0.0, 1.0, 0u, 0.0},
                                         DoubleCase{-2.0, 2.0, 0x7fffffffu, 2.0},
                                         DoubleCase{-2.0, 2.0, 0u, -2.0},
                                         DoubleCase{0.0, 2147483647.0, 1073741824u, 1073741824.0},
                                         DoubleCase{5.0, 6.0, 1u, 5.0 + 1.0 / 2147483647.0}));

TEST(Random, DoubleReachesExactlyOne) {
    Random random = drawingNext(0x7fffffffu);
    EXPECT_EQ(random.getDouble(0.0, 1.0), 1.0);
}

} // namespace
