// Traces of programs that drive GLExt (GLStateCacheProgram.cpp) and the render state
// (GLRenderStateProgram.cpp), taken and read back by apitrace: the calls that reach OpenGL
// through the context's entry points.

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The traced calls of the functions, one line each without call numbers.
std::vector<std::string> tracedCalls(const char *program, const std::string &regex) {
    // Named by the process, so that test runs side by side never share a trace.
    std::string trace = testing::TempDir() + "gl_program_" + std::to_string(getpid()) + ".trace";
    std::remove(trace.c_str());
    // apitrace's wrapper is preloaded ahead of the sanitizer's run time, and the blocks that
    // Mesa keeps to the end are not the program's.
    const char *saved = getenv("ASAN_OPTIONS");
    std::string options = saved ? saved : "";
    setenv("ASAN_OPTIONS", (options + ":verify_asan_link_order=0:detect_leaks=0").c_str(), 1);
    ProcessResult traced = runProgram({"apitrace", "trace", "--api", "egl", "-o", trace, program},
                                      {.errors_too = true});
    if (saved)
        setenv("ASAN_OPTIONS", saved, 1);
    else
        unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(traced.status, 0) << traced.output;
    ProcessResult dumped = runProgram(
        {"apitrace", "dump", "--call-nos=no", "--arg-names=no", "--grep=" + regex, trace});
    EXPECT_EQ(dumped.status, 0) << dumped.output;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < dumped.output.size()) {
        size_t end = dumped.output.find('\n', start);
        if (end == std::string::npos)
            end = dumped.output.size();
        if (end > start)
            lines.push_back(dumped.output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(GLTrace, OnlyChangedProgramsAndUnitsReachOpenGL) {
    std::vector<std::string> calls =
        tracedCalls(GL_STATE_CACHE_PROGRAM, "^gl(ActiveTexture|UseProgram|CreateProgram)$");
    // The program names as the driver gave them.
    std::vector<std::string> programs;
    std::vector<std::string> cache_calls;
    const std::string created = "glCreateProgram() = ";
    for (const std::string &line : calls) {
        if (line.compare(0, created.size(), created) == 0)
            programs.push_back(line.substr(created.size()));
        else
            cache_calls.push_back(line);
    }
    ASSERT_EQ(programs.size(), 2u);
    std::vector<std::string> expected = {
        "glActiveTexture(GL_TEXTURE0)", // the start of GLExt
        "glActiveTexture(GL_TEXTURE1)", // the first texture on unit 1
        "glActiveTexture(GL_TEXTURE0)", // the second texture on unit 0
        "glUseProgram(" + programs[0] + ")", "glUseProgram(" + programs[1] + ")", "glUseProgram(0)",
    };
    EXPECT_EQ(cache_calls, expected);
}

// The frame sets every value twice; the calls of the second time never reach OpenGL. (The
// switches, glEnable among them, are counted by the recording driver's cases.)
TEST(GLTrace, StateAndParametersSetTwiceReachOpenGLOnce) {
    std::vector<std::string> calls = tracedCalls(
        GL_RENDER_STATE_PROGRAM, "^gl(BindVertexArray|BlendFuncSeparate|UseProgram|Uniform.*)$");
    std::vector<std::string> frame;
    bool inside = false;
    for (const std::string &line : calls) {
        if (line.rfind("glBindVertexArray(", 0) == 0)
            inside = line != "glBindVertexArray(0)";
        else if (inside)
            frame.push_back(line.substr(0, line.find('(')));
    }
    std::vector<std::string> expected = {"glBlendFuncSeparate", "glUseProgram", "glUniform4fv",
                                         "glUniform1fv"};
    EXPECT_EQ(frame, expected);
}

} // namespace
