// The script programs under tests/script/programs run through the velorin_script runner and
// print exactly their golden .out file, optimized and as compiled (-no_optimize), also when their
// state moves to a fresh interpreter between frames and when they load from their compiled-script
// cache; the programs under tests/script/errors fail with exit code 1 and report the line of
// their .err file on standard error.

#include "../support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The .cpp files of a folder of the source tree, sorted.
std::vector<fs::path> programs(const char *folder) {
    std::vector<fs::path> found;
    for (const fs::directory_entry &entry :
         fs::directory_iterator(fs::path(VELORIN_SOURCE_DIR) / "tests/script" / folder)) {
        if (entry.path().extension() == ".cpp")
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

ProcessResult runScript(const fs::path &program, bool errors_too,
                        std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {VELORIN_SCRIPT_RUNNER};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(program.filename().string());
    return runProgram(arguments,
                      {.directory = program.parent_path().string(), .errors_too = errors_too});
}

const std::vector<std::string> noOptimize = {"-no_optimize"};

TEST(ScriptPrograms, PrintTheirGoldenOutput) {
    std::vector<fs::path> found = programs("programs");
    ASSERT_GE(found.size(), 8u);
    for (const fs::path &program : found) {
        fs::path golden = fs::path(program).replace_extension(".out");
        ASSERT_TRUE(fs::exists(golden)) << golden;
        for (bool optimize : {true, false}) {
            ProcessResult result =
                runScript(program, false, optimize ? std::vector<std::string>{} : noOptimize);
            std::string what = program.string() + (optimize ? "" : " -no_optimize");
            EXPECT_EQ(result.status, 0) << what;
            EXPECT_EQ(result.output, readText(golden)) << what;
        }
    }
}

// The whole interpreter moves into a fresh one after the load and before every frame that
// resumes waiting calls, as a saved game restored at that moment would.
TEST(ScriptPrograms, GoOnAlikeAfterTheirStateMovesToAFreshInterpreter) {
    for (const fs::path &program : programs("programs")) {
        ProcessResult result = runScript(program, false, {"--state"});
        EXPECT_EQ(result.status, 0) << program;
        EXPECT_EQ(result.output, readText(fs::path(program).replace_extension(".out"))) << program;
    }
}

// The first load compiles and writes the cache; the second says it uses it and prints the same.
TEST(ScriptPrograms, RunAlikeFromTheirCompiledScriptCache) {
    std::string cache = testing::TempDir() + "velorin_programs.cache";
    for (const fs::path &program : programs("programs")) {
        std::string golden = readText(fs::path(program).replace_extension(".out"));
        fs::remove(cache);
        ProcessResult compiled = runScript(program, false, {"--cache", cache});
        EXPECT_EQ(compiled.output, golden) << program;
        ProcessResult cached = runScript(program, false, {"--cache", cache});
        EXPECT_EQ(cached.status, 0) << program;
        EXPECT_EQ(cached.output,
                  "Interpreter::load(): \"" + cache + "\" cache is used\n" + golden)
            << program;
    }
}

TEST(ScriptPrograms, ErrorsNameTheirFileAndLine) {
    std::vector<fs::path> found = programs("errors");
    ASSERT_GE(found.size(), 8u);
    for (const fs::path &program : found) {
        std::string expected = readText(fs::path(program).replace_extension(".err"));
        ASSERT_FALSE(expected.empty()) << program;
        ProcessResult result = runScript(program, true);
        EXPECT_EQ(result.status, 1) << program;
        EXPECT_NE(result.output.find(expected), std::string::npos) << program << "\n"
                                                                   << result.output;
    }
}

} // namespace
