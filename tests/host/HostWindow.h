/* The host's window on the test's X server, driven by xdotool as a user would.
 *
 * Rules of use: the suite runs its own XvfbServer; one host window at a time. A tool that hangs
 * fails the test; the search for the window waits as long as a start may take.
 */

#pragma once

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline ProcessResult hostWindowTool(const std::vector<std::string> &args, int timeout_ms = 20000) {
    return runProgram(args, {.errors_too = true, .timeout_ms = timeout_ms});
}

// Finds the engine window once it is mapped. Keys go to the window under the pointer (no window
// manager gives focus here), so the pointer moves into it at once: the engine has long taken the
// focus when the test types. Gives the window's id.
inline std::string pointIntoHostWindow(int timeout_ms) {
    ProcessResult found = hostWindowTool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "Velorin"}, timeout_ms);
    EXPECT_EQ(found.status, 0) << found.output;
    std::string window = found.output.substr(0, found.output.find('\n'));
    // A synchronous move waits for a motion, which a move to where the pointer already is (a
    // window before this one at the same place) never makes: the pointer leaves for the
    // screen's corner first.
    ProcessResult moved = hostWindowTool(
        {"xdotool", "mousemove", "0", "0", "mousemove", "--sync", "--window", window, "20", "20"});
    EXPECT_EQ(moved.status, 0) << moved.output;
    return window;
}
