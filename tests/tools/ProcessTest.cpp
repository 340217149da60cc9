// The tests' runner of outside programs: a program that does not end in time is killed and the
// test learns why, instead of waiting for it or reading a bare failure.

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// A program that prints far more than a pipe holds, to a file that nobody reads meanwhile,
// ends; its standard error joins the file when asked.
TEST(Process, AnOutputFileTakesWhatNoPipeWouldHold) {
    const std::string file = testing::TempDir() + "process_output.txt";
    ChildProcess child({"python3", "-c",
                        "import sys\nsys.stdout.write('x' * 1000000)\nsys.stdout.flush()\n"
                        "sys.stderr.write('end')"},
                       {.errors_too = true, .output_file = file});
    ASSERT_TRUE(child.isStarted());
    EXPECT_EQ(child.readAll(), "") << "nothing comes through a pipe";
    EXPECT_EQ(child.wait(TOOL_TIMEOUT_MS), 0);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), std::string(1000000, 'x') + "end");
    std::filesystem::remove(file);
}

// The end of a program is seen without waiting for it, and its exit code stays.
TEST(Process, AnEndedProgramKeepsItsExitCode) {
    ChildProcess sleeper({"sleep", "60"});
    EXPECT_FALSE(sleeper.hasEnded());
    ChildProcess child({"python3", "-c", "raise SystemExit(3)"});
    EXPECT_EQ(child.wait(TOOL_TIMEOUT_MS), 3);
    EXPECT_TRUE(child.hasEnded());
    EXPECT_EQ(child.wait(), 3);
    EXPECT_EQ(child.endSignal(), 0);
}

} // namespace
