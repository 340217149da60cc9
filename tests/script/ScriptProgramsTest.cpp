// The script programs under tests/script/programs run through the velorin_script runner and
// print exactly their golden .out file, optimized and as compiled (-no_optimize), also when their
// state moves to a fresh interpreter between frames and when they load from their compiled-script
// cache, and compile to exactly the code of their line in compiled.golden; the programs under
// tests/script/errors fail with exit code 1 and report the line of
// their .err file on standard error.

#include "../support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// A test name for a program: its file name without the extension.
std::string programName(const testing::TestParamInfo<fs::path> &info) {
    return info.param.stem().string();
}

// FNV-1a over the bytes of a file: the compiled code of a program in one word.
std::string fileHash(const fs::path &path) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : readText(path)) {
        hash = (hash ^ c) * 0x100000001b3u;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The line of compiled.golden for a program: its name, then the hashes of its compiled-script
// cache optimized and as compiled.
std::string goldenCode(const fs::path &program) {
    std::ifstream file(program.parent_path() / "compiled.golden");
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with(program.stem().string() + " ")) {
            return line;
        }
    }
    return "";
}

std::string goldenOutput(const fs::path &program) {
    fs::path golden = fs::path(program).replace_extension(".out");
    EXPECT_TRUE(fs::exists(golden)) << golden;
    return readText(golden);
}

// One instance per golden program, so that the test shards share the programs out.
class ScriptProgram : public testing::TestWithParam<fs::path> {};

// A program prints exactly its golden output, optimized and as compiled (-no_optimize), and
// compiles to the code of its line in compiled.golden: the hashes of its compiled-script cache
// optimized and as compiled. The cache holds the state right after compiling: the code words,
// constants, scopes and declarations. Changes that only speed the compiler up leave every byte
// of it alone; a change meant to alter the code updates the program's line with the one printed
// here.
//
// The first load compiles and writes the cache; the second says it uses it (on standard error:
// standard output is the program's own) and prints the same. The cache keys the optimization
// too: the code optimized for one run never serves a run without the optimizer, which then
// compiles and rewrites the cache (had it run the optimized code, the cache would keep that
// code's hash) and uses it next time. A load from the cache compiles nothing, so its report is
// the only text on standard error, and it comes before the program runs. Each run of the runner
// checks all it shows, as every start of the sanitized runner costs a quarter of a
// processor-second.
TEST_P(ScriptProgram, PrintsItsGoldenOutputAndCompilesToItsGoldenCode) {
    const fs::path &program = GetParam();
    std::string cache = testing::TempDir() + "velorin_" + program.stem().string() + ".cache";
    std::string used = "Interpreter::load(): \"" + cache + "\" cache is used\n";
    std::string golden = goldenOutput(program);
    std::string code = program.stem().string();
    fs::remove(cache);
    for (bool optimize : {true, false}) {
        std::vector<std::string> options = {"--cache", cache};
        if (!optimize) {
            options.insert(options.begin(), noOptimize.begin(), noOptimize.end());
        }
        std::string what = program.string() + (optimize ? "" : " -no_optimize");
        ProcessResult compiled = runScript(program, false, options);
        EXPECT_EQ(compiled.status, 0) << what;
        EXPECT_EQ(compiled.output, golden) << what;
        code += " " + fileHash(cache);
        ProcessResult cached = runScript(program, true, options);
        EXPECT_EQ(cached.status, 0) << what;
        EXPECT_EQ(cached.output, used + golden) << what;
    }
    EXPECT_EQ(code, goldenCode(program));
    fs::remove(cache);
}

// The whole interpreter moves into a fresh one after the load and before every frame that
// resumes waiting calls, as a saved game restored at that moment would.
TEST_P(ScriptProgram, GoesOnAlikeAfterItsStateMovesToAFreshInterpreter) {
    const fs::path &program = GetParam();
    ProcessResult result = runScript(program, false, {"--state"});
    EXPECT_EQ(result.status, 0) << program;
    EXPECT_EQ(result.output, goldenOutput(program)) << program;
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptProgram, testing::ValuesIn(programs("programs")),
                         programName);

TEST(ScriptPrograms, TheCorpusIsThere) {
    EXPECT_GE(programs("programs").size(), 8u);
    EXPECT_GE(programs("errors").size(), 8u);
}

// A library call that logs an error and gives the script its failure value does not fail the
// run: only a failed load, compile or run does. main goes on with the failure value, its result
// is the last line, and the exit code is 0.
TEST(ScriptPrograms, LibraryCallsThatLogAnErrorDoNotFailTheRun) {
    struct Case {
        const char *source;
        const char *error; // what the library call logs
        const char *output;
    };
    const Case cases[] = {
        {"int main() { return get_function(\"nosuch\", 0) + 7; }",
         "Interpreter::getFunction(): can't find \"nosuch\" function\n", "7\n"},
        {"int main() { RegExp r = new RegExp(\"(a\"); printf(\"after\\n\"); return 8; }",
         "RegExp::compile(): can't compile \"(a\" pattern", "after\n8\n"},
        {"int main() { Expression e = new Expression(\"1 +\"); return 9; }",
         "Interpreter::parse_expression(): can't parse \"1 +\" expression\n", "9\n"},
        {"int main() { int text = preprocessor(\"no_such_file.h\"); return text + 10; }",
         "preprocessor(): can't open \"no_such_file.h\" file\n", "10\n"},
    };
    fs::path program = fs::path(testing::TempDir()) / "velorin_library_failure.cpp";
    for (const Case &c : cases) {
        std::ofstream(program, std::ios::binary) << c.source << "\n";
        ProcessResult result = runScript(program, false);
        EXPECT_EQ(result.status, 0) << c.source;
        EXPECT_EQ(result.output, c.output) << c.source;
        ProcessResult reported = runScript(program, true);
        EXPECT_EQ(reported.status, 0) << c.source;
        EXPECT_NE(reported.output.find(c.error), std::string::npos) << reported.output;
    }
}

// One instance per program that must fail.
class ScriptError : public testing::TestWithParam<fs::path> {};

TEST_P(ScriptError, NamesItsFileAndLine) {
    const fs::path &program = GetParam();
    std::string expected = readText(fs::path(program).replace_extension(".err"));
    ASSERT_FALSE(expected.empty()) << program;
    ProcessResult result = runScript(program, true);
    EXPECT_EQ(result.status, 1) << program;
    EXPECT_NE(result.output.find(expected), std::string::npos) << program << "\n"
                                                               << result.output;
}

INSTANTIATE_TEST_SUITE_P(Errors, ScriptError, testing::ValuesIn(programs("errors")), programName);

} // namespace
