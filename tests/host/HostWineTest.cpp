// The host inside Wine (host_wine.so through tools/wine/run), where the Direct3D libraries are
// there to bind: with Direct3D 11's and Direct3D 9's libraries withheld from the process
// (WINEDLLOVERRIDES), each Direct3D name and auto report the libraries that failed in order and
// end at OpenGL, which draws the frame inside the Wine process (on EGL's surfaceless platform, as
// the host tests run without a display: the X window of a host without a window manager could
// wait for a focus that Wine's desktop keeps).

#include "tests/host/HostFolder.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct WineFallbackCase {
    const char *video_app;
    std::vector<std::string> reports; // the entries about the Direct3D back ends, in order
};

void PrintTo(const WineFallbackCase &c, std::ostream *os) {
    *os << c.video_app;
}

// dxgi.dll is there: Direct3D 11's own library is the one that fails, and dxgi is freed again.
const std::vector<std::string> D3D11_WITHHELD = {
    "m Loading \"dxgi.dll\"...", "e D3D11Wrapper::init(): can't load \"d3d11.dll\" library"};
const std::vector<std::string> D3D9_WITHHELD = {
    "m Loading \"d3d9.dll\"...", "e D3D9Wrapper::init(): can't load \"d3d9.dll\" library"};
const std::string D3D11_WRAPPER = "e Can't initialize Direct3D11 wrapper. Install latest DirectX.";
const std::string D3D9_WRAPPER = "e Can't initialize Direct3D9 wrapper. Install latest DirectX.";
const std::string OPENGL_CHOSEN = "w Warning \"opengl\" video app is used";

std::vector<std::string> inSequence(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class HostWineFallback : public testing::TestWithParam<WineFallbackCase> {};

TEST_P(HostWineFallback, EndsAtOpenGLWhichDrawsInsideWine) {
    HostFolder folder;
    std::filesystem::copy_file(HOST_WINE_PROGRAM, folder.path + "host_wine.so");
    ProcessResult result = folder.withHome([&] {
        return WineProgram::run({folder.path + "host_wine.so", "-video_app", GetParam().video_app,
                                 "-sound_app", "null", "-console_command",
                                 "video_grab shot.tga && quit"},
                                "d3d11,d3d9=", {{"VELORIN_WINE_HEADLESS", "1"}});
    });
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> reports;
    for (const std::string &entry : folder.logEntries()) {
        if (entry.find(".dll") != std::string::npos || entry.find("DirectX") != std::string::npos ||
            entry.find("video app is used") != std::string::npos)
            reports.push_back(entry.substr(0, entry.find_last_not_of('\n') + 1));
    }
    EXPECT_EQ(reports, GetParam().reports);
    EXPECT_TRUE(contains(folder.logEntries(), "m OpenGL renderer: llvmpipe"));
    ProcessResult colors = runProgram({"convert", folder.path + "screenshots/shot.tga", "-format",
                                       "%k %[pixel:p{0,0}]", "info:"});
    EXPECT_EQ(colors.output, "1 srgb(0,0,0)");
}

INSTANTIATE_TEST_SUITE_P(
    VideoApp, HostWineFallback,
    testing::Values(WineFallbackCase{"auto", inSequence({D3D11_WITHHELD, D3D9_WITHHELD})},
                    WineFallbackCase{"direct3d11", inSequence({D3D11_WITHHELD, {D3D11_WRAPPER},
                                                               D3D9_WITHHELD, {OPENGL_CHOSEN}})},
                    WineFallbackCase{"direct3d9", inSequence({D3D9_WITHHELD, {D3D9_WRAPPER},
                                                              D3D11_WITHHELD, {OPENGL_CHOSEN}})}));

} // namespace
