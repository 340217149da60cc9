// Ctrl+C and SIGTERM on a running host: the first one ends the run through the whole shutdown,
// a second one ends the process at once.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {

// The first frame and the shutdown are logged, so the test knows when the frames run.
const std::string FRAMES = "int frames = 0;\n"
                           "int init() { return 1; }\n"
                           "int update() {\n"
                           "\tif(frames++ == 0) log.message(\"first frame\\n\");\n"
                           "\treturn 1;\n"
                           "}\n";

const std::string SCRIPT = FRAMES + "int shutdown() {\n"
                                    "\tlog.message(\"system shutdown\\n\");\n"
                                    "\treturn 1;\n"
                                    "}\n";

// A shutdown that never ends.
const std::string STUCK_SCRIPT = FRAMES + "int shutdown() {\n"
                                          "\tlog.message(\"stuck\\n\");\n"
                                          "\twhile(1) { }\n"
                                          "\treturn 1;\n"
                                          "}\n";

const std::vector<std::string> RUN = {"-video_app", "null", "-sound_app",
                                      "null",       "-system_script", "game/main.cpp"};

// Bounds every wait on the host: far beyond what a loaded machine needs.
constexpr int LIMIT_MS = 120000;

class HostInterrupt : public testing::TestWithParam<int> {};

// Sends the signal, or fails at once when the host ignores it and the wait for its effect could
// only run out.
void sendTo(HostRun &host, int number) {
    ASSERT_FALSE(host.ignores(number)) << "the host ignores signal " << number << " ("
                                       << strsignal(number) << "): it cannot end the run";
    host.signal(number);
}

TEST_P(HostInterrupt, TheFirstSignalShutsTheRunDownInOrder) {
    HostFolder folder;
    folder.write("data/game/main.cpp", SCRIPT);
    HostRun *host = folder.start(RUN);
    ASSERT_TRUE(host->isStarted());
    ASSERT_TRUE(folder.waitForEntry("m first frame", LIMIT_MS)) << "the host ran no frame";
    ASSERT_NO_FATAL_FAILURE(sendTo(*host, GetParam()));
    std::string output = host->readAll(LIMIT_MS);
    ASSERT_EQ(host->wait(LIMIT_MS), 0) << "the host did not end by itself:\n" << output;
    EXPECT_EQ(inOrder(folder.logEntries(),
                      {"=m first frame", "=m system shutdown", "=m Shutdown"}),
              "");
    EXPECT_EQ(folder.logEntries().back(), "m Shutdown");
    EXPECT_TRUE(folder.exists("velorin.cfg"));
}

TEST_P(HostInterrupt, ASecondSignalEndsTheProcessAtOnce) {
    HostFolder folder;
    folder.write("data/game/main.cpp", STUCK_SCRIPT);
    HostRun *host = folder.start(RUN);
    ASSERT_TRUE(folder.waitForEntry("m first frame", LIMIT_MS)) << "the host ran no frame";
    ASSERT_NO_FATAL_FAILURE(sendTo(*host, GetParam()));
    ASSERT_TRUE(folder.waitForEntry("m stuck", LIMIT_MS)) << "the shutdown did not start";
    ASSERT_NO_FATAL_FAILURE(sendTo(*host, SIGINT));
    EXPECT_EQ(host->wait(LIMIT_MS), -1);
    EXPECT_EQ(host->endSignal(), SIGINT) << strsignal(host->endSignal());
}

INSTANTIATE_TEST_SUITE_P(Signals, HostInterrupt, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

} // namespace
