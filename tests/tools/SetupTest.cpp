// tools/setup while another apt holds the package locks: it tries again until the lock is free,
// for a bounded time, and stops at once on any other failure. apt-get, dpkg-query and sudo are
// stand-ins on the PATH; apt-get records its calls and fails on a lock as often as told.

#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char *const APT_GET =
    "#!/bin/sh\n"
    "echo \"$1\" >> \"$FAKE_APT/calls\"\n"
    "if [ \"$(wc -l < \"$FAKE_APT/calls\")\" -le \"$FAKE_APT_LOCKED\" ]; then\n"
    "  echo \"E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 42 "
    "(apt-get)\" >&2\n"
    "  exit 100\n"
    "fi\n"
    "if [ -n \"$FAKE_APT_BROKEN\" ]; then\n"
    "  echo \"E: Unable to locate package libvelorin\" >&2\n"
    "  exit 100\n"
    "fi\n";

// Nothing is installed, so the set-up asks apt for every package.
const char *const DPKG_QUERY = "#!/bin/sh\nexit 1\n";
const char *const SUDO = "#!/bin/sh\nexec \"$@\"\n";

class Setup : public testing::Test {
protected:
    void SetUp() override {
        folder = testing::TempDir() + "velorin_setup_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "bin");
        for (auto [name, text] : {std::pair{"apt-get", APT_GET}, std::pair{"dpkg-query", DPKG_QUERY},
                                  std::pair{"sudo", SUDO}}) {
            std::string path = folder + "bin/" + name;
            std::ofstream(path) << text;
            chmod(path.c_str(), 0755);
        }
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the set-up with apt-get failing on a lock in its first `locked` calls.
    ProcessResult setup(int locked, const char *wait, const char *broken = "") {
        std::vector<std::pair<std::string, std::string>> environment = {
            {"PATH", folder + "bin:" + getenv("PATH")},
            {"FAKE_APT", folder},
            {"FAKE_APT_LOCKED", std::to_string(locked)},
            {"FAKE_APT_BROKEN", broken},
            {"VELORIN_APT_LOCK_WAIT", wait}};
        std::vector<std::string> saved;
        for (const auto &[name, value] : environment) {
            saved.push_back(getenv(name.c_str()) ? getenv(name.c_str()) : "");
            setenv(name.c_str(), value.c_str(), 1);
        }
        ProcessResult result = runProgram({"/bin/bash", VELORIN_SOURCE_DIR "/tools/setup"},
                                          {.errors_too = true, .timeout_ms = 120000});
        for (size_t i = 0; i < environment.size(); i++)
            setenv(environment[i].first.c_str(), saved[i].c_str(), 1);
        return result;
    }

    // The first word of every apt-get call, in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> words;
        std::ifstream file(folder + "calls");
        for (std::string line; std::getline(file, line);)
            words.push_back(line);
        return words;
    }

    std::string folder;
};

TEST_F(Setup, WaitsForAnotherAptToReleaseItsLock) {
    ProcessResult result = setup(3, "600");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(calls(), (std::vector<std::string>{"update", "update", "update", "update", "install"}));
    std::string waiting = "tools/setup: waiting for another apt to release its lock\n";
    size_t first = result.output.find(waiting);
    ASSERT_NE(first, std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(waiting, first + 1), std::string::npos) << "said only once";
    EXPECT_EQ(result.output.find("Could not get lock"), std::string::npos) << result.output;
}

TEST_F(Setup, GivesUpWhenTheLockStaysHeld) {
    ProcessResult result = setup(1000000, "2");
    EXPECT_NE(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("E: Could not get lock"), std::string::npos) << result.output;
    std::vector<std::string> tried = calls();
    EXPECT_GE(tried.size(), 2u);
    EXPECT_LE(tried.size(), 5u);
    EXPECT_EQ(std::count(tried.begin(), tried.end(), "update"), long(tried.size()));
}

TEST_F(Setup, AnyOtherFailureEndsAtOnce) {
    ProcessResult result = setup(0, "600", "broken");
    EXPECT_NE(result.status, 0) << result.output;
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    EXPECT_NE(result.output.find("E: Unable to locate package libvelorin"), std::string::npos)
        << result.output;
}

} // namespace
