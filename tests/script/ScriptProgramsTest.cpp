// The script programs under tests/script/programs run through the velorin_script runner and
// print exactly their golden .out file, optimized and as compiled (-no_optimize); the programs under tests/script/errors fail with exit
// code 1 and report the line of their .err file on standard error.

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

ProcessResult runScript(const fs::path &program, bool errors_too, bool optimize = true) {
    std::vector<std::string> command = {VELORIN_SCRIPT_RUNNER, program.filename().string()};
    if (!optimize)
        command.insert(command.begin() + 1, "-no_optimize");
    return runProgram(command,
                      {.directory = program.parent_path().string(), .errors_too = errors_too});
}

TEST(ScriptPrograms, PrintTheirGoldenOutput) {
    std::vector<fs::path> found = programs("programs");
    ASSERT_GE(found.size(), 8u);
    for (const fs::path &program : found) {
        fs::path golden = fs::path(program).replace_extension(".out");
        ASSERT_TRUE(fs::exists(golden)) << golden;
        for (bool optimize : {true, false}) {
            ProcessResult result = runScript(program, false, optimize);
            EXPECT_EQ(result.status, 0) << program << (optimize ? "" : " -no_optimize");
            EXPECT_EQ(result.output, readText(golden))
                << program << (optimize ? "" : " -no_optimize");
        }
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
