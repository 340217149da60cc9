// A Flash movie in a WidgetFlash in a whole OpenGL run on a private X server: the flash plugin
// shows a 550 x 400 movie in a widget of 1100 x 800, which draws it at twice its size as
// cairo draws the same shapes at twice the scale (tests/render/gl/flash_pixels.py: 4% per
// channel outside a one-pixel ring around the outlines), and the real mouse at widget
// (550, 400) reaches the movie as (275, 200).

#include "tests/host/HostFolder.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

const int HOST_FLASH_LIMIT_MS = 120000;
#define HOST_FLASH_PIXELS VELORIN_SOURCE_DIR "/tests/render/gl/flash_pixels.py"

class HostFlash : public testing::Test {
public:
    // A screen that holds the 1100 x 800 window.
    static void SetUpTestSuite() { server.start({"-screen", "0", "1280x900x24"}); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    static XvfbServer server;
    HostFolder folder;
};

XvfbServer HostFlash::server;

ProcessResult hostFlashTool(const std::vector<std::string> &args) {
    return runProgram(args, {.errors_too = true, .timeout_ms = HOST_FLASH_LIMIT_MS});
}

TEST_F(HostFlash, WidgetShowsTheMovieTwiceItsSize) {
    std::string movie = folder.path + "widget.swf";
    ProcessResult written = hostFlashTool({"/usr/bin/python3", HOST_FLASH_PIXELS, "widget", movie});
    ASSERT_EQ(written.status, 0) << written.output;
    folder.write("velorin.cfg",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n");
    setenv("VELORIN_FLASH_MOVIE", movie.c_str(), 1);
    // The pointer away from the window's middle, so that the move there is a change.
    hostFlashTool({"xdotool", "mousemove", "10", "10"});
    OpenGLRunOptions options;
    auto host = folder.start({"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1",
                              "-video_width", "1100", "-video_height", "800", "-extern_plugin",
                              FLASH_PLUGIN});
    unsetenv("VELORIN_FLASH_MOVIE");
    ProcessResult found = hostFlashTool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "Velorin"});
    ASSERT_EQ(found.status, 0) << found.output;
    std::string window = found.output.substr(0, found.output.find('\n'));
    ASSERT_TRUE(folder.waitForEntry("=m flash: ready 550 400", HOST_FLASH_LIMIT_MS));
    ASSERT_TRUE(folder.waitForEntry("=m flash: frames 10", HOST_FLASH_LIMIT_MS));

    // The picture, taken until a frame shows it (bounded).
    std::string verdict;
    for (int attempt = 0; attempt < 50 && verdict != "ok\n"; attempt++) {
        std::string shot = folder.path + "shot.png";
        ProcessResult taken = hostFlashTool({"import", "-window", window, shot});
        ASSERT_EQ(taken.status, 0) << taken.output;
        verdict = hostFlashTool({"/usr/bin/python3", HOST_FLASH_PIXELS, "shown", shot}).output;
        if (verdict != "ok\n")
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(verdict, "ok\n");

    ProcessResult moved = hostFlashTool(
        {"xdotool", "mousemove", "--window", window, "--sync", "550", "400"});
    ASSERT_EQ(moved.status, 0) << moved.output;
    EXPECT_TRUE(folder.waitForEntry("=m flash: mouse 275 200", HOST_FLASH_LIMIT_MS));
    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_FLASH_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_FLASH_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

} // namespace
