/* What the host tests that draw through OpenGL (llvmpipe) share: the sanitizer's options for
 * those runs, the check of what a run logs, and the count of the calls that a traced run's
 * second frame sends to OpenGL again.
 *
 * Rules of use:
 * - Start the OpenGL run while an OpenGLRunOptions lives; the options are back when it ends.
 * - openGLRunProblems is given every console line the run was given, and the shader files
 *   still missing on purpose (usually none).
 */

#pragma once

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

/* The sanitizer's options for the OpenGL runs while the object lives: Mesa keeps small blocks
 * of its own to the end of a run, from eglInitialize on (they are not the engine's: its
 * allocator counts nothing left), and apitrace's wrapper is preloaded ahead of the sanitizer's
 * run time.
 */
class OpenGLRunOptions {
public:
    OpenGLRunOptions() : saved(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") {
        setenv("ASAN_OPTIONS", (saved + ":detect_leaks=0:verify_asan_link_order=0").c_str(), 1);
    }
    ~OpenGLRunOptions() { setenv("ASAN_OPTIONS", saved.c_str(), 1); }
    OpenGLRunOptions(const OpenGLRunOptions &) = delete;
    OpenGLRunOptions &operator=(const OpenGLRunOptions &) = delete;

private:
    std::string saved;
};

/* What a clean run logs besides messages: nothing but llvmpipe's unknown GPU. The shader files
 * that could not be opened are named once each, ahead of the other entries, unless pending;
 * pending ones that no run asked for are named too. The console lines are the ones the run was
 * given: any other is a fallback the engine queued.
 */
inline std::vector<std::string> openGLRunProblems(const std::vector<std::string> &entries,
                                                  const std::set<std::string> &given,
                                                  const std::set<std::string> &pending = {}) {
    std::set<std::string> missing;
    std::vector<std::string> problems;
    const std::string cant_open = "e Shader::load(): can't open \"";
    for (const std::string &entry : entries) {
        size_t prompt = entry.find("~# ");
        if (entry.rfind(cant_open, 0) == 0)
            missing.insert(entry.substr(cant_open.size(),
                                        entry.find('"', cant_open.size()) - cant_open.size()));
        else if (entry[0] != 'm' && entry != "e GLRender::GLRender(): Unknown GPU")
            problems.push_back(entry);
        else if (prompt != std::string::npos &&
                 !given.count(entry.substr(prompt + 3, entry.find('\n') - prompt - 3)))
            problems.push_back("queued: " + entry);
    }
    std::vector<std::string> files;
    for (const std::string &file : missing) {
        if (!pending.count(file))
            files.push_back("missing shader file: " + file);
    }
    for (const std::string &file : pending) {
        if (!missing.count(file))
            files.push_back("pending shader file no longer missing: " + file);
    }
    problems.insert(problems.begin(), files.begin(), files.end());
    return problems;
}

/* Runs the host in the folder with the arguments under apitrace, on EGL's surfaceless platform,
 * and fails the test for each call of its second frame that sets a program, a texture binding
 * or a uniform to what it already was, or when that frame set none of them.
 */
inline void expectSecondFrameSetsNoValueAgain(const HostFolder &folder,
                                              std::vector<std::string> args) {
    std::string trace = folder.path + "frames.trace";
    args.insert(args.begin(), {"env", "-u", "DISPLAY", "apitrace", "trace", "--api", "egl", "-o",
                               trace, folder.path + HostFolder::hostFor(args)});
    OpenGLRunOptions options;
    ProcessResult traced = folder.withHome([&] { return runProgram(args, {.errors_too = true}); });
    ASSERT_EQ(traced.status, 0) << traced.output;
    // Pickled, the calls keep their exact values.
    ProcessResult pickled = runProgram({"apitrace", "pickle", trace});
    ASSERT_EQ(pickled.status, 0) << pickled.output;
    ProcessResult counted =
        runProgram({"python3", REDUNDANT_CALLS_SCRIPT, "2"}, {.input = pickled.output});
    ASSERT_EQ(counted.status, 0) << counted.output;
    // The last line counts; the lines before it are the repeated calls.
    std::string summary =
        counted.output.substr(counted.output.rfind('\n', counted.output.size() - 2) + 1);
    EXPECT_EQ(counted.output.rfind("0 of ", 0), 0u) << counted.output;
    EXPECT_EQ(summary.find(" of 0 "), std::string::npos) << "the frame drew nothing";
}
