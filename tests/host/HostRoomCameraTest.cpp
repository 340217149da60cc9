// The room as tools/run shows it, on a private X server through OpenGL (llvmpipe): the host
// loads it with tools/run's console command, and its world script makes the room's own camera
// the game's. After 60 frames the window's screenshot (ImageMagick's import) is mostly the
// room: fewer than half of its pixels have the colour a frame without a camera clears to.

#include "tests/host/HostFolder.h"
#include "tests/host/HostWindow.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int ROOM_CAMERA_LIMIT_MS = 240000;

class HostRoomCamera : public testing::Test {
public:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    static XvfbServer server;
    HostFolder folder;
};

XvfbServer HostRoomCamera::server;

// The background colour the plugin reported, as 8-bit channels.
bool roomBackground(const std::vector<std::string> &entries, int rgb[3]) {
    const std::string start = "m frame: 60 background ";
    for (const std::string &entry : entries) {
        float r, g, b, a;
        if (entry.rfind(start, 0) == 0 &&
            std::sscanf(entry.c_str() + start.size(), "%f %f %f %f", &r, &g, &b, &a) == 4) {
            float channels[3] = {r, g, b};
            for (int i = 0; i < 3; i++)
                rgb[i] = int(std::lround(std::fmin(std::fmax(channels[i], 0.0f), 1.0f) * 255.0f));
            return true;
        }
    }
    return false;
}

TEST_F(HostRoomCamera, TheRoomIsSeenThroughItsOwnCamera) {
    folder.copyEngineData("core");
    folder.copyEngineData("core_render");
    std::unique_ptr<ChildProcess> host;
    {
        OpenGLRunOptions options;
        host = folder.start({"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1",
                             "-video_width", "320", "-video_height", "240", "-extern_plugin",
                             FRAME_PLUGIN, "-console_command",
                             "world_load core_render/core_render"});
    }
    std::string window = pointIntoHostWindow(ROOM_CAMERA_LIMIT_MS);
    ASSERT_TRUE(folder.waitForEntry("m frame: 60 background", ROOM_CAMERA_LIMIT_MS));
    std::string shot = folder.path + "room.rgb";
    ProcessResult taken = hostWindowTool({"import", "-window", window, "-depth", "8", "rgb:" + shot});
    EXPECT_EQ(taken.status, 0) << taken.output;
    host->signal(SIGTERM);
    std::string output = host->readAll(ROOM_CAMERA_LIMIT_MS);
    EXPECT_EQ(host->wait(ROOM_CAMERA_LIMIT_MS), 0) << output;

    int background[3];
    ASSERT_TRUE(roomBackground(folder.logEntries(), background));
    std::string pixels;
    {
        FILE *file = std::fopen(shot.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char buffer[4096];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            pixels.append(buffer, read);
        std::fclose(file);
    }
    ASSERT_EQ(pixels.size(), size_t(320 * 240 * 3));
    size_t cleared = 0;
    for (size_t at = 0; at < pixels.size(); at += 3) {
        bool same = true;
        for (int i = 0; i < 3; i++)
            same = same && std::abs(int((unsigned char)pixels[at + i]) - background[i]) <= 1;
        cleared += same;
    }
    EXPECT_LT(cleared, pixels.size() / 3 / 2)
        << cleared << " pixels of the background " << background[0] << " " << background[1]
        << " " << background[2];
}

} // namespace
