/* What the tests of the back-end fallback share, on plain Linux (HostOpenGLTest) and inside
 * Wine (HostWineTest): a case is a video_app and the log entries about the Direct3D back ends
 * that its run must give, in order ("m Loading \"dxgi.dll\"...", ...; direct3DReports picks
 * them from a log), and the run ends at OpenGL, whose frame shotColours reads back.
 */

#pragma once

#include "tests/support/Process.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

struct Direct3DFallbackCase {
    const char *video_app;
    std::vector<std::string> reports;
};

inline void PrintTo(const Direct3DFallbackCase &c, std::ostream *os) {
    *os << c.video_app;
}

inline const std::string D3D11_WRAPPER_REPORT =
    "e Can't initialize Direct3D11 wrapper. Install latest DirectX.";
inline const std::string D3D9_WRAPPER_REPORT =
    "e Can't initialize Direct3D9 wrapper. Install latest DirectX.";
inline const std::string OPENGL_CHOSEN_REPORT = "w Warning \"opengl\" video app is used";

inline std::vector<std::string> inSequence(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// auto, direct3d11 and direct3d9, whose Direct3D 11 and Direct3D 9 loaders report what is
// given: each Direct3D name reports its wrapper and tries the other one before OpenGL.
inline std::vector<Direct3DFallbackCase> fallbackCases(const std::vector<std::string> &d3d11,
                                                        const std::vector<std::string> &d3d9) {
    return {{"auto", inSequence({d3d11, d3d9})},
            {"direct3d11",
             inSequence({d3d11, {D3D11_WRAPPER_REPORT}, d3d9, {OPENGL_CHOSEN_REPORT}})},
            {"direct3d9",
             inSequence({d3d9, {D3D9_WRAPPER_REPORT}, d3d11, {OPENGL_CHOSEN_REPORT}})}};
}

// The entries that name a library, DirectX or the video app the fallback chose, without their
// trailing newlines.
inline std::vector<std::string> direct3DReports(const std::vector<std::string> &entries) {
    std::vector<std::string> reports;
    for (const std::string &entry : entries) {
        if (entry.find(".dll") != std::string::npos || entry.find("DirectX") != std::string::npos ||
            entry.find("video app is used") != std::string::npos)
            reports.push_back(entry.substr(0, entry.find_last_not_of('\n') + 1));
    }
    return reports;
}

// ImageMagick's count of colours and first pixel of a screenshot: a cleared OpenGL frame is one
// colour, black.
inline std::string shotColours(const std::string &path) {
    return runProgram({"convert", path, "-format", "%k %[pixel:p{0,0}]", "info:"}).output;
}
