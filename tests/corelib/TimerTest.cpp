// Time base, scale and sleeps of Timer, checked against std::chrono::steady_clock.

#include "corelib/Timer.h"
#include "corelib/Thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>

#include <sys/resource.h>

namespace {

long long steadyMicroseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

// Both clocks count whole microseconds of the same monotonic clock, so a reading of one that
// lies between two readings of the other may differ from them by rounding only.
constexpr long long ROUNDING = 2;

TEST(Timer, FirstCallStartsTheCountNearZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            long long before = steadyMicroseconds();
            long long first = Timer::getTime();
            long long after = steadyMicroseconds();
            std::exit(first >= 0 && first <= after - before + ROUNDING ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Timer, NeverDecreases) {
    long long last = Timer::getTime();
    for (int i = 0; i < 100000; i++) {
        long long now = Timer::getTime();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Timer, CountsMicrosecondsOfTheSteadyClock) {
    long long a = Timer::getTime();
    long long steady_begin = steadyMicroseconds();
    long long b = Timer::getTime();
    Timer::usleep(20000);
    long long c = Timer::getTime();
    long long steady_end = steadyMicroseconds();
    long long d = Timer::getTime();
    long long steady = steady_end - steady_begin;
    EXPECT_GE(c - b, 20000);
    EXPECT_LE(c - b, steady + ROUNDING);
    EXPECT_GE(d - a, steady - ROUNDING);
}

TEST(Timer, SecondsFollowTheMicrosecondCount) {
    long long before = Timer::getTime();
    double seconds = Timer::getSeconds();
    long long after = Timer::getTime();
    EXPECT_GE(seconds, before * 1e-6);
    EXPECT_LE(seconds, after * 1e-6);
}

TEST(Timer, EndCountsFromBeginOrFromZero) {
    Timer never_begun;
    long long before = Timer::getTime();
    long long whole = never_begun.end();
    long long after = Timer::getTime();
    EXPECT_GE(whole, before);
    EXPECT_LE(whole, after);

    Timer timer;
    timer.begin();
    Timer::usleep(1000);
    EXPECT_GE(timer.end(), 1000);
}

struct Sleep {
    const char *name;
    void (*sleep)(int usec);
};

void PrintTo(const Sleep &sleep, std::ostream *os) {
    *os << sleep.name << "::usleep";
}

class Sleeps : public testing::TestWithParam<Sleep> {};

TEST_P(Sleeps, SleepWholeMilliseconds) {
    long long start = steadyMicroseconds();
    GetParam().sleep(1000);
    EXPECT_GE(steadyMicroseconds() - start, 1000);
}

long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A sleep blocks the thread, which the kernel counts as a voluntary context switch; a yield
// leaves it runnable, so even when another thread takes the processor the switch counts as
// involuntary. Counting switches instead of timing keeps the check true on a loaded machine.
TEST_P(Sleeps, LessThanOneMillisecondOnlyYields) {
    for (int usec : {999, 1, 0, -1000}) {
        long before = voluntarySwitches();
        for (int call = 0; call < 10; call++)
            GetParam().sleep(usec);
        EXPECT_EQ(voluntarySwitches(), before) << usec;
    }
    long before = voluntarySwitches();
    GetParam().sleep(1000);
    EXPECT_GE(voluntarySwitches(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Timer, Sleeps,
                         testing::Values(Sleep{"Thread", Thread::usleep},
                                         Sleep{"Timer", Timer::usleep}),
                         [](const testing::TestParamInfo<Sleep> &info) { return info.param.name; });

} // namespace
