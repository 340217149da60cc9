// The host inside Wine (host_wine.so through tools/wine/run), where the Direct3D libraries are
// there to bind: with Direct3D 11's and Direct3D 9's libraries withheld from the process
// (WINEDLLOVERRIDES), each Direct3D name and auto report the libraries that failed in order and
// end at OpenGL, which draws the frame inside the Wine process (on EGL's surfaceless platform, as
// the host tests run without a display: the X window of a host without a window manager could
// wait for a focus that Wine's desktop keeps). With every library there, Direct3D 11 is chosen
// and its window shown on the harness's X server; with Direct3D 11's withheld, Direct3D 9.

#include "tests/host/Direct3DFallback.h"
#include "tests/host/HostFolder.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// dxgi.dll is there: Direct3D 11's own library is the one that fails, and dxgi is freed again.
const std::vector<std::string> D3D11_WITHHELD = {
    "m Loading \"dxgi.dll\"...", "e D3D11Wrapper::init(): can't load \"d3d11.dll\" library"};
const std::vector<std::string> D3D9_WITHHELD = {
    "m Loading \"d3d9.dll\"...", "e D3D9Wrapper::init(): can't load \"d3d9.dll\" library"};

class HostWineFallback : public testing::TestWithParam<Direct3DFallbackCase> {};

// The host run with the overrides, its video app's log entries read back; headless unless it
// is to show a window of its own.
ProcessResult runHost(HostFolder &folder, const char *video_app, const char *overrides,
                      bool headless = true) {
    std::filesystem::copy_file(HOST_WINE_PROGRAM, folder.path + "host_wine.so");
    WineProgram::Environment environment;
    if (headless)
        environment.push_back({"VELORIN_WINE_HEADLESS", "1"});
    return folder.withHome([&] {
        return WineProgram::run({folder.path + "host_wine.so", "-video_app", video_app,
                                 "-sound_app", "null", "-console_command",
                                 "video_grab shot.tga && quit"},
                                overrides, environment);
    });
}

TEST_P(HostWineFallback, EndsAtOpenGLWhichDrawsInsideWine) {
    HostFolder folder;
    ProcessResult result = runHost(folder, GetParam().video_app, "d3d11,d3d9=");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(direct3DReports(folder.logEntries()), GetParam().reports);
    EXPECT_TRUE(contains(folder.logEntries(), "m OpenGL renderer: llvmpipe"));
    EXPECT_EQ(shotColours(folder.path + "screenshots/shot.tga"), "1 srgb(0,0,0)");
}

// Without the shader compiler Direct3D 11 is given up before any shader is loaded.
TEST(HostWineCompiler, AWithheldCompilerEndsAtOpenGLBeforeAnyShader) {
    HostFolder folder;
    ProcessResult result = runHost(folder, "direct3d11", "d3dcompiler_42,d3d9=");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(direct3DReports(folder.logEntries()),
              inSequence({{"m Loading \"dxgi.dll\"...",
                           "e D3D11Wrapper::init(): can't load \"d3dcompiler_42.dll\" library",
                           D3D11_WRAPPER_REPORT},
                          D3D9_WITHHELD,
                          {OPENGL_CHOSEN_REPORT}}));
    for (const std::string &entry : folder.logEntries())
        EXPECT_EQ(entry.find("D3D11Shader"), std::string::npos) << entry;
    EXPECT_EQ(shotColours(folder.path + "screenshots/shot.tga"), "1 srgb(0,0,0)");
}

INSTANTIATE_TEST_SUITE_P(VideoApp, HostWineFallback,
                         testing::ValuesIn(fallbackCases(D3D11_WITHHELD, D3D9_WITHHELD)));

// With its libraries there, Direct3D 11 is the engine's choice for its own name and for auto.
class HostWineDirect3D11 : public testing::TestWithParam<const char *> {};

TEST_P(HostWineDirect3D11, IsChosenWhenItsLibrariesBind) {
    HostFolder folder;
    ProcessResult result = runHost(folder, GetParam(), "", false);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(folder.logEntries(), "m Direct3D11 desc: NVIDIA GeForce GTX 470"))
        << result.output;
    EXPECT_FALSE(contains(folder.logEntries(), OPENGL_CHOSEN_REPORT)) << result.output;
}

INSTANTIATE_TEST_SUITE_P(VideoApp, HostWineDirect3D11, testing::Values("direct3d11", "auto"));

// Direct3D 9 is chosen for its own name, and for auto and direct3d11 once Direct3D 11 is
// withheld.
struct Direct3D9Case {
    const char *video_app;
    const char *overrides;
};

class HostWineDirect3D9 : public testing::TestWithParam<Direct3D9Case> {};

TEST_P(HostWineDirect3D9, IsChosenWhenItsLibrariesBind) {
    HostFolder folder;
    ProcessResult result = runHost(folder, GetParam().video_app, GetParam().overrides, false);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(folder.logEntries(), "m Direct3D9 desc:   NVIDIA GeForce GTX 470"))
        << result.output;
    EXPECT_FALSE(contains(folder.logEntries(), OPENGL_CHOSEN_REPORT)) << result.output;
}

INSTANTIATE_TEST_SUITE_P(VideoApp, HostWineDirect3D9,
                         testing::Values(Direct3D9Case{"direct3d9", ""},
                                         Direct3D9Case{"auto", "d3d11="},
                                         Direct3D9Case{"direct3d11", "d3d11="}));
} // namespace
