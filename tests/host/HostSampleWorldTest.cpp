// The sample world of data/core_render on screen: the host opens its window on a private X
// server and draws the room through OpenGL (llvmpipe) with the camera plugin's fixed camera.
// One run of the null back end and one OpenGL run give the same frame statistics; the OpenGL
// run logs nothing but messages, draws frame 31 as frame 30 and frame 30 as the kept picture
// of the room, and its console, opened with the grave key, grabs a named screenshot. A traced
// OpenGL run shows what its second frame sends to OpenGL again.

#include "tests/host/HostFolder.h"
#include "tests/host/HostWindow.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/ImageMagickCount.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string SAMPLE_WORLD_LOAD = "world_load core_render/core_render";
// Frame 30 of the OpenGL run as it was last looked at and found right: a change of the picture
// is a change someone must look at.
const std::string SAMPLE_WORLD_PICTURE =
    std::string(VELORIN_SOURCE_DIR) + "/tests/data/core_render/room.png";
// Seconds where a sanitized run on a loaded machine takes a few.
const int SAMPLE_WORLD_LIMIT_MS = 240000;

// The whole engine data: the core library with its shaders, and the room.
void sampleWorldCopyData(const HostFolder &folder) {
    folder.copyEngineData("core");
    folder.copyEngineData("core_render");
}

std::vector<std::string> sampleWorldArgs(const char *video_app, const char *plugin,
                                         const std::string &command = SAMPLE_WORLD_LOAD) {
    return {"-video_app",       video_app,
            "-sound_app",       "null",
            "-video_mode",      "-1",
            "-video_width",     "160",
            "-video_height",    "120",
            "-extern_plugin",   plugin,
            "-console_command", command};
}

// The OpenGL back end draws the sun's scattering in one pass with dual-source blending where
// the null back end draws the base's two: the run whose draw calls are compared takes the two.
const std::string SAMPLE_WORLD_TWO_PASS_LOAD =
    "gl_render_use_arb_blend_func_extended 0 && render_restart && " + SAMPLE_WORLD_LOAD;

// The surface programs of the room's materials that are not written yet. A file named here
// that is no longer missing fails the test as one that is missing and not named does: the
// list stays exact, and the frames are compared with the null back end's once it is empty.
const std::set<std::string> SAMPLE_WORLD_PENDING = {};

// The camera plugin's statistics lines, in order, without their triangle counts: the null
// back end's meshes draw none.
std::vector<std::string> sampleWorldStatistics(const std::vector<std::string> &entries) {
    std::vector<std::string> lines;
    for (const std::string &entry : entries) {
        if (entry.rfind("m camera: frame ", 0) == 0)
            lines.push_back(entry.substr(0, entry.find(" triangles ")));
    }
    return lines;
}

class HostSampleWorld : public testing::Test {
public:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    void SetUp() override { sampleWorldCopyData(folder); }

    // Each step is an xdotool command ("key" or "type") and its argument, or "wait" and an
    // entry of the log to wait for: the console opens at the engine's next frame, and keys that
    // arrive before it do not reach it.
    void typeSteps(const std::vector<std::array<std::string, 2>> &steps) {
        for (const auto &[command, argument] : steps) {
            if (command == "wait") {
                EXPECT_TRUE(folder.waitForEntry(argument, SAMPLE_WORLD_LIMIT_MS)) << argument;
                continue;
            }
            ProcessResult typed = hostWindowTool({"xdotool", command, "--delay", "30", argument});
            EXPECT_EQ(typed.status, 0) << typed.output;
        }
    }

    /* The pixels of a screenshot that differ from a kept picture by more than 2% in a channel
     * (a rounding step on another build of the same Mesa); -1 when compare failed.
     */
    long sampleWorldDifference(const std::string &screenshot, const std::string &kept) {
        // compare exits with 1 when the pictures differ at all, 2 on a failure.
        return imageMagickCount({"compare", "-metric", "AE", "-fuzz", "2%",
                                 folder.path + "screenshots/" + screenshot, kept, "null:"},
                                1);
    }

    bool screenshotsEqual(const std::string &first, const std::string &second) {
        ProcessResult compared =
            hostWindowTool({"compare", "-metric", "AE", folder.path + "screenshots/" + first,
                             folder.path + "screenshots/" + second, "null:"});
        // The count of differing pixels, on standard error.
        return compared.status == 0 && compared.output == "0";
    }

    static XvfbServer server;
    HostFolder folder;
};

XvfbServer HostSampleWorld::server;

TEST_F(HostSampleWorld, OpenGLDrawsTheRoomAsTheNullBackEndCountsIt) {
    std::string display = getenv("DISPLAY");
    unsetenv("DISPLAY");
    ProcessResult null_run = folder.run(sampleWorldArgs("null", CAMERA_PLUGIN));
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_EQ(null_run.status, 0) << null_run.output;
    std::vector<std::string> null_statistics = sampleWorldStatistics(folder.logEntries());
    ASSERT_EQ(null_statistics.size(), 4u);
    EXPECT_EQ(null_statistics[2].find(" dips 0 "), std::string::npos) << "nothing drawn";

    HostRun *host = nullptr;
    {
        OpenGLRunOptions options;
        host = folder.start(sampleWorldArgs("opengl", STAY_PLUGIN, SAMPLE_WORLD_TWO_PASS_LOAD));
    }
    pointIntoHostWindow(SAMPLE_WORLD_LIMIT_MS);
    ASSERT_TRUE(folder.waitForEntry("m camera: frame 31:", SAMPLE_WORLD_LIMIT_MS));
    typeSteps({{{"key", "grave"}, {"wait", "m camera: console 1"}, {"type", "video_grab typed.png"},
               {"key", "Return"}}});
    EXPECT_TRUE(folder.waitForEntry("m Saving " + folder.path + "screenshots/typed.png"));
    typeSteps({{{"type", "quit"}, {"key", "Return"}}});
    std::string output = host->readAll(SAMPLE_WORLD_LIMIT_MS);
    ASSERT_EQ(host->wait(SAMPLE_WORLD_LIMIT_MS), 0) << output;

    std::vector<std::string> log = folder.logEntries();
    EXPECT_TRUE(contains(log, "=m Set 160x120 windowed video mode"));
    std::vector<std::string> statistics = sampleWorldStatistics(log);
    ASSERT_EQ(statistics.size(), 4u);
    if (SAMPLE_WORLD_PENDING.empty()) {
        EXPECT_EQ(statistics, null_statistics);
    }
    EXPECT_EQ(openGLRunProblems(log,
                                {SAMPLE_WORLD_TWO_PASS_LOAD, "video_grab frame30.png",
                                 "video_grab frame31.png", "video_grab typed.png", "quit"},
                                SAMPLE_WORLD_PENDING),
              std::vector<std::string>{});
    EXPECT_TRUE(screenshotsEqual("frame30.png", "frame31.png"));
    if (sampleWorldDifference("frame30.png", SAMPLE_WORLD_PICTURE) > 160 * 120 / 200) {
        // The host's folder goes with the test: the frame stays in the shard's own folder.
        std::string frame = testing::TempDir() + "frame30.png";
        std::filesystem::copy_file(folder.path + "screenshots/frame30.png", frame,
                                   std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << "the room's picture changed: look at " << frame << " and keep it as "
                      << SAMPLE_WORLD_PICTURE << " if it is right";
    }
    ProcessResult identify =
        hostWindowTool({"identify", "-format", "%m %wx%h", folder.path + "screenshots/typed.png"});
    EXPECT_EQ(identify.output, "PNG 160x120");
}

// Ten frames traced by apitrace, on EGL's surfaceless platform: the calls of the second frame
// that set a program, a texture binding or a uniform to what it already was.
TEST(HostSampleWorldTrace, TheSecondFrameSetsNoValueAgain) {
    HostFolder folder;
    sampleWorldCopyData(folder);
    expectSecondFrameSetsNoValueAgain(folder, sampleWorldArgs("opengl", TRACED_PLUGIN));
}

} // namespace
