// Programs that the tests start see the stop signals as a user's shell would give them, even
// from a test runner started in the background with SIGINT and SIGQUIT ignored: the kernel's
// own account of the child (its /proc status) is the oracle.

#include "tests/support/DefaultSignals.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace {

// The mask on the status line that starts with key ("SigIgn:", "SigBlk:").
uint64_t statusMask(const std::string &status, const std::string &key) {
    size_t at = status.find(key);
    if (at == std::string::npos)
        return ~uint64_t(0);
    return std::stoull(status.substr(at + key.size()), nullptr, 16);
}

bool inMask(uint64_t mask, int number) {
    return (mask >> (number - 1)) & 1;
}

TEST(ProcessSignals, ChildrenStartWithTheStopSignalsAtTheirDefaults) {
    // Restores the runner's own dispositions and mask at the end.
    DefaultSignals saved;
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    ProcessResult result = runProgram({"grep", "-E", "^Sig(Ign|Blk):", "/proc/self/status"});
    ASSERT_EQ(result.status, 0) << result.output;
    for (int number : DefaultSignals::NUMBERS) {
        SCOPED_TRACE(strsignal(number));
        EXPECT_FALSE(inMask(statusMask(result.output, "SigIgn:"), number)) << result.output;
        EXPECT_FALSE(inMask(statusMask(result.output, "SigBlk:"), number)) << result.output;
    }
}

TEST(ProcessSignals, TheDefaultsLastAsLongAsTheirGuard) {
    DefaultSignals outer;
    signal(SIGINT, SIG_IGN);
    {
        DefaultSignals defaults;
        EXPECT_EQ(signal(SIGINT, SIG_DFL), SIG_DFL);
    }
    EXPECT_EQ(signal(SIGINT, SIG_IGN), SIG_IGN);
}

} // namespace
