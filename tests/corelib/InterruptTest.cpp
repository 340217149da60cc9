// Ctrl+C and SIGTERM while caught: the first raises the flag and nothing else, a second ends
// the process as the signal would, an ignored signal stays ignored, and releasing puts the
// previous handlers back.

#include "corelib/Interrupt.h"
#include "tests/support/DefaultSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

class InterruptTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // The catching under test starts from the defaults, also in a runner started in the
    // background, and hands them on to the death tests' children.
    DefaultSignals defaults;
};

TEST_P(InterruptTest, TheFirstSignalOnlyRaisesTheFlag) {
    struct sigaction before;
    sigaction(GetParam(), nullptr, &before);
    Interrupt::catchSignals();
    EXPECT_EQ(Interrupt::isRequested(), 0);
    raise(GetParam());
    EXPECT_EQ(Interrupt::isRequested(), 1);
    Interrupt::releaseSignals();
    struct sigaction after;
    sigaction(GetParam(), nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    Interrupt::catchSignals();
    EXPECT_EQ(Interrupt::isRequested(), 0);
    Interrupt::releaseSignals();
}

TEST_P(InterruptTest, ASecondSignalEndsTheProcess) {
    int number = GetParam();
    EXPECT_EXIT(
        {
            Interrupt::catchSignals();
            raise(number);
            raise(SIGINT);
            std::exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

TEST_P(InterruptTest, AnIgnoredSignalStaysIgnored) {
    int number = GetParam();
    EXPECT_EXIT(
        {
            signal(number, SIG_IGN);
            Interrupt::catchSignals();
            raise(number);
            raise(number);
            std::exit(Interrupt::isRequested() ? 2 : 3);
        },
        testing::ExitedWithCode(3), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

} // namespace
