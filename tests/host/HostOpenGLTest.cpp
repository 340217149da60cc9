// The OpenGL back end in a whole run: chosen by name, or as the end of the fallback chain when
// the named back end cannot start, it opens a context (on the surfaceless platform without a
// display), logs what the driver reports and quits cleanly. On plain Linux no Direct3D library
// can be bound: each Direct3D name, and auto, report the libraries that failed in order.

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

struct FallbackCase {
    const char *video_app;
    std::vector<std::string> reports; // the entries about the Direct3D back ends, in order
};

void PrintTo(const FallbackCase &c, std::ostream *os) {
    *os << c.video_app;
}

const std::vector<std::string> D3D11_UNBOUND = {
    "m Loading \"dxgi.dll\"...", "e D3D11Wrapper::init(): can't load \"dxgi.dll\" library"};
const std::vector<std::string> D3D9_UNBOUND = {
    "m Loading \"d3d9.dll\"...", "e D3D9Wrapper::init(): can't load \"d3d9.dll\" library"};
const std::string D3D11_REPORT = "e Can't initialize Direct3D11 wrapper. Install latest DirectX.";
const std::string D3D9_REPORT = "e Can't initialize Direct3D9 wrapper. Install latest DirectX.";
const std::string OPENGL_USED = "w Warning \"opengl\" video app is used";

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class HostDirect3DFallback : public testing::TestWithParam<FallbackCase> {};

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
    std::vector<std::string> reports;
    for (const std::string &entry : folder.logEntries()) {
        if (entry.find(".dll") != std::string::npos || entry.find("DirectX") != std::string::npos ||
            entry.find("video app is used") != std::string::npos)
            reports.push_back(entry.substr(0, entry.find_last_not_of('\n') + 1));
    }
    EXPECT_EQ(reports, GetParam().reports);
    EXPECT_NE(readFile(folder.path + "velorin.cfg")
                  .find("<item name=\"video_app\" type=\"string\">opengl</item>"),
              std::string::npos);
    // The frame that OpenGL drew and read back: every pixel cleared to black.
    ProcessResult colors = runProgram({"convert", folder.path + "screenshots/shot.tga",
                                       "-format", "%k %[pixel:p{0,0}]", "info:"});
    EXPECT_EQ(colors.output, "1 srgb(0,0,0)");
}

INSTANTIATE_TEST_SUITE_P(
    VideoApp, HostDirect3DFallback,
    testing::Values(FallbackCase{"auto", joined({D3D11_UNBOUND, D3D9_UNBOUND})},
                    FallbackCase{"direct3d11",
                                 joined({D3D11_UNBOUND, {D3D11_REPORT}, D3D9_UNBOUND,
                                         {OPENGL_USED}})},
                    FallbackCase{"direct3d9", joined({D3D9_UNBOUND, {D3D9_REPORT}, D3D11_UNBOUND,
                                                      {OPENGL_USED}})}));

} // namespace
