// The OpenGL back end in a whole run: chosen by name, or as the end of the fallback chain when
// the named back end cannot start, it opens a context (on the surfaceless platform without a
// display), logs what the driver reports and quits cleanly. On plain Linux no Direct3D library
// can be bound: each Direct3D name, and auto, report the libraries that failed in order.

#include "tests/host/Direct3DFallback.h"
#include "tests/host/OpenGLRuns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

const std::vector<std::string> D3D11_UNBOUND = {
    "m Loading \"dxgi.dll\"...", "e D3D11Wrapper::init(): can't load \"dxgi.dll\" library"};
const std::vector<std::string> D3D9_UNBOUND = {
    "m Loading \"d3d9.dll\"...", "e D3D9Wrapper::init(): can't load \"d3d9.dll\" library"};

class HostDirect3DFallback : public testing::TestWithParam<Direct3DFallbackCase> {};

TEST_P(HostDirect3DFallback, EndsAtOpenGLWhichDrawsTheFrame) {
    HostFolder folder;
    OpenGLRunOptions mesa_options;
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProcessResult result = folder.run({"-video_app", GetParam().video_app, "-sound_app", "null",
                                       "-console_command", "video_grab shot.tga && quit"});
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(direct3DReports(folder.logEntries()), GetParam().reports);
    EXPECT_NE(readFile(folder.path + "velorin.cfg")
                  .find("<item name=\"video_app\" type=\"string\">opengl</item>"),
              std::string::npos);
    // The frame that OpenGL drew and read back: every pixel cleared to black.
    EXPECT_EQ(shotColours(folder.path + "screenshots/shot.tga"), "1 srgb(0,0,0)");
}

INSTANTIATE_TEST_SUITE_P(VideoApp, HostDirect3DFallback,
                         testing::ValuesIn(fallbackCases(D3D11_UNBOUND, D3D9_UNBOUND)));

} // namespace
