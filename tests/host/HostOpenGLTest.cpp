// The OpenGL back end in a whole run: chosen by name, or as the end of the fallback chain when
// the named back end cannot start, it opens a context (on the surfaceless platform without a
// display), logs what the driver reports and quits cleanly.

#include "tests/host/OpenGLRuns.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct OpenGLCase {
    const char *video_app;
    std::string error; // reported before the fallback, or empty
};

void PrintTo(const OpenGLCase &c, std::ostream *os) {
    *os << c.video_app;
}

class HostOpenGL : public testing::TestWithParam<OpenGLCase> {};

TEST_P(HostOpenGL, StartsLogsTheDriverAndQuits) {
    HostFolder folder;
    OpenGLRunOptions mesa_options;
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProcessResult result = folder.run(
        {"-video_app", GetParam().video_app, "-sound_app", "null", "-console_command", "quit"});
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> log = folder.logEntries();
    EXPECT_EQ(inOrder(log, {"m OpenGL vendor:   ", "m OpenGL renderer: ", "m OpenGL version:  ",
                            "=m Found required GL_ARB_map_buffer_range",
                            "=m Found required GL_ARB_geometry_shader4",
                            "m Shading language: ", "m Maximum texture renders: ", "=m Shutdown"}),
              "");
    if (!GetParam().error.empty()) {
        EXPECT_EQ(inOrder(log, {"=e " + GetParam().error, "m OpenGL vendor:"}), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    VideoApp, HostOpenGL,
    testing::Values(OpenGLCase{"opengl", ""}, OpenGLCase{"auto", ""}, OpenGLCase{"direct3d11", ""},
                    OpenGLCase{"opengles",
                               "Engine::init(): this binary is built without OpenGLES support"},
                    OpenGLCase{"direct3d119",
                               "Engine::init(): this binary is built without Direct3D119 support"},
                    OpenGLCase{"bogus", "Engine::init(): unknown video app \"bogus\""}));

} // namespace
