// The tests' runner of outside programs: a program that does not end in time is killed and the
// test learns why, instead of waiting for it or reading a bare failure.

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(Process, AProgramPastItsTimeoutIsKilledAndNamed) {
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = runProgram({"sleep", "60"}, {.timeout_ms = 300});
    auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, -1);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output, "\nsleep was still running after 300 ms and was killed\n");
    EXPECT_LT(spent, std::chrono::seconds(30));
}

TEST(Process, AProgramThatEndsInTimeIsNotMarked) {
    ProcessResult result = runProgram({"echo", "done"}, {.timeout_ms = TOOL_TIMEOUT_MS});
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.output, "done\n");
}

// Every run is bounded unless a test asks otherwise, generously.
TEST(Process, RunsAreBoundedByDefault) {
    EXPECT_EQ(ProcessOptions().timeout_ms, TOOL_TIMEOUT_MS);
    EXPECT_GE(TOOL_TIMEOUT_MS, 120000);
}

} // namespace
