// The README as a newcomer follows it: the two commands it shows and every tools/ command of its
// table exist, and each hands the options the README names to the program they are meant for.
// Each tool runs in a copy of the tree whose set-up installs nothing, with cmake, ctest and the
// programs the tools start replaced by stand-ins that record their arguments; tools/run starts
// the real host on the bundled data, which stops by itself on the README's console command.
// What the options select is asked of the real programs: ctest's labels, the host tests' cases,
// the fuzz targets and cmake's presets. The README and the documents beside it keep their lines
// within 100 characters and their links to files that exist.

#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Words = std::vector<std::string>;

const std::string SOURCE = VELORIN_SOURCE_DIR "/";

// Records its name and arguments, one a line, a blank line after each call, and likewise its
// name and the GoogleTest settings of its environment in RECORD.environment; fails when FAILING
// names it.
const char *const RECORDER = "#!/bin/sh\n"
                             "{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done;"
                             " echo; } >> \"$RECORD\"\n"
                             "{ basename \"$0\"; env | grep -E '^GTEST_(SHUFFLE|RANDOM_SEED)='"
                             " | sort; echo; } >> \"$RECORD.environment\"\n"
                             "[ \"$(basename \"$0\")\" != \"$FAILING\" ]\n";

// Every package counts as installed, so tools/fuzz installs nothing.
const char *const INSTALLED_QUERY = "#!/bin/sh\necho installed\n";

std::string fileText(const std::string &path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string readmeText() {
    return fileText(SOURCE + "README.md");
}

Words splitWords(const std::string &line) {
    std::istringstream stream(line);
    Words words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

/* The tools/ commands the README shows: the lines of its indented code blocks and the code
 * spans that open a table row.
 */
std::vector<Words> readmeCommands() {
    std::vector<Words> commands;
    std::istringstream text(readmeText());
    const std::regex block("^    (tools/.*)$");
    const std::regex row("^\\| `(tools/[a-z][^`]*)` \\|");
    for (std::string line; std::getline(text, line);) {
        std::smatch match;
        if (std::regex_match(line, match, block) || std::regex_search(line, match, row))
            commands.push_back(splitWords(match[1]));
    }
    return commands;
}

void writeProgram(const std::string &path, const char *text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    chmod(path.c_str(), 0755);
}

// The fuzz targets that fuzz/CMakeLists.txt lists, as tools/fuzz reads them.
std::vector<std::string> fuzzTargets() {
    std::istringstream text(fileText(SOURCE + "fuzz/CMakeLists.txt"));
    std::vector<std::string> targets;
    bool inside = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("set(VELORIN_FUZZ_TARGETS", 0) == 0)
            inside = true;
        else if (inside && line.rfind(")", 0) == 0)
            break;
        else if (inside && line.rfind("  ", 0) == 0)
            targets.push_back(line.substr(2));
    }
    return targets;
}

/* A copy of the tree's tools in a folder of its own, with stand-ins of the programs they start.
 * Its members are public for the checks of each tool below.
 */
class Readme : public testing::Test {
public:
    void SetUp() override {
        folder = testing::TempDir() + "velorin_readme_" + std::to_string(getpid()) + "/";
        fs::remove_all(folder);
        fs::create_directories(folder + "tools");
        for (const char *tool : {"run", "test", "bench", "fuzz", "tsan"})
            fs::copy_file(SOURCE + "tools/" + tool, folder + "tools/" + tool);
        writeProgram(folder + "tools/setup", "#!/bin/sh\nexit 0\n");
        // tools/test makes the Wine tests' prefix beside the build.
        writeProgram(folder + "tools/wine/run", "#!/bin/sh\nexit 0\n");
        for (const char *program : {"cmake", "ctest"})
            writeProgram(folder + "bin/" + program, RECORDER);
        writeProgram(folder + "bin/dpkg-query", INSTALLED_QUERY);
        for (const char *bench : {"bench_first", "bench_second"})
            writeProgram(folder + "build/release/bench/" + bench, RECORDER);
        writeProgram(folder + "build/tsan/tests/host/host_tests", RECORDER);
        writeProgram(folder + "build/tsan/tests/physics/physics_tests", RECORDER);
        writeProgram(folder + "build/tsan/tests/editor/editor_tests", RECORDER);
        writeProgram(folder + "build/tsan/tests/api/api_tests", RECORDER);
        fs::create_directories(folder + "fuzz");
        fs::copy_file(SOURCE + "fuzz/CMakeLists.txt", folder + "fuzz/CMakeLists.txt");
        for (const std::string &target : fuzzTargets())
            writeProgram(folder + "build/fuzz/fuzz/fuzz_" + target, RECORDER);
        fs::copy(SOURCE + "data", folder + "data",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs a tools/ command of the copy, its stand-ins first on the PATH, without a display
    // and without this program's own shuffle; the stand-in that `failing` names fails.
    ProcessResult run(const Words &command, const std::string &failing = "") {
        Words args = {"/usr/bin/env", "-u", "DISPLAY", "-u", "GTEST_SHUFFLE", "-u",
                      "GTEST_RANDOM_SEED", "PATH=" + folder + "bin:" + getenv("PATH"),
                      "RECORD=" + folder + "calls", "FAILING=" + failing, "/bin/bash",
                      folder + command[0]};
        args.insert(args.end(), command.begin() + 1, command.end());
        return runProgram(args, {.directory = folder, .errors_too = true, .timeout_ms = 120000});
    }

    // The host that tools/run starts: the real one, or a stand-in that records its arguments.
    void placeHost(bool real) {
        std::string host = folder + "build/release/host/host";
        fs::remove(host);
        if (real) {
            fs::create_directories(folder + "build/release/host");
            fs::copy_file(HOST_PROGRAM, host);
        } else {
            writeProgram(host, RECORDER);
        }
    }

    // The recorded calls in order, each its program's name followed by its arguments (or, from
    // `record` "calls.environment", by its GoogleTest settings).
    std::vector<Words> calls(const std::string &record = "calls") const {
        std::vector<Words> ret(1);
        std::ifstream file(folder + record);
        for (std::string line; std::getline(file, line);) {
            if (line.empty())
                ret.emplace_back();
            else
                ret.back().push_back(line);
        }
        ret.pop_back();
        return ret;
    }

    std::vector<Words> callsOf(const std::string &program,
                               const std::string &record = "calls") const {
        std::vector<Words> ret;
        for (const Words &call : calls(record))
            if (call[0] == program)
                ret.emplace_back(call.begin() + 1, call.end());
        return ret;
    }

    std::string folder;
};

bool endsWith(const Words &words, const Words &tail) {
    return words.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), words.rbegin());
}

// What a real program reports for the options a README command passes it, after its own.
std::string listing(Words args, const Words &options) {
    args.insert(args.end(), options.begin(), options.end());
    ProcessResult result = runProgram(args, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

/* Runs a README command, which must succeed and call the stand-in `program` `times` times, the
 * first with `args` last.
 */
void passedOn(Readme &readme, const Words &command, const std::string &program, size_t times,
              const Words &args) {
    ProcessResult result = readme.run(command);
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<Words> calls = readme.callsOf(program);
    EXPECT_EQ(calls.size(), times) << result.output;
    if (!calls.empty())
        EXPECT_TRUE(endsWith(calls[0], args)) << testing::PrintToString(calls[0]);
}

using Check = std::function<void(Readme &, const Words &)>;

/* Per tool: what its README command must do. A tool that the README names without a case here
 * fails the test, so that a new row of the table comes with its check.
 */
const std::map<std::string, Check> &toolChecks();

TEST_F(Readme, ShowsRunAndTestAsItsTwoCommands) {
    std::vector<Words> commands = readmeCommands();
    for (const char *tool : {"tools/run", "tools/test"}) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), Words{tool}), commands.end())
            << tool << " alone in a code block";
    }
}

TEST_F(Readme, EveryToolCommandExistsAndPassesItsOptionsOn) {
    std::vector<Words> commands = readmeCommands();
    ASSERT_GE(commands.size(), 6u);
    for (const Words &command : commands) {
        SCOPED_TRACE(command[0]);
        struct stat info = {};
        ASSERT_EQ(stat((SOURCE + command[0]).c_str(), &info), 0);
        EXPECT_TRUE(info.st_mode & S_IXUSR) << "executable";
        auto check = toolChecks().find(command[0]);
        ASSERT_NE(check, toolChecks().end()) << "no check for this tool";
        fs::remove(folder + "calls");
        fs::remove(folder + "calls.environment");
        check->second(*this, command);
    }
}

// A shuffle without a seed that repeats stops tools/test before it builds anything: no seed,
// the clock's seed 0, a word, one past GoogleTest's largest, an option where the seed goes.
TEST_F(Readme, TestRefusesAShuffleWithoutARepeatableSeed) {
    for (const Words &args : {Words{"--shuffle"}, Words{"--shuffle", "0"}, Words{"--shuffle", "x"},
                              Words{"--shuffle", "100000"}, Words{"--shuffle", "-L", "math"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        Words command = {"tools/test"};
        command.insert(command.end(), args.begin(), args.end());
        fs::remove(folder + "calls");
        ProcessResult result = run(command);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.output.find("tools/test: --shuffle needs a seed from 1 to 99999\n"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(calls(), std::vector<Words>{});
    }
}

// Presets in any of the forms `cmake --preset X`, `cmake --build --preset X`, `ctest --preset X`
// (a placeholder in capitals stands for all of them).
TEST_F(Readme, EveryPresetItNamesExists) {
    const std::string text = readmeText();
    const std::regex named("(cmake|cmake --build|ctest) --preset ([a-z]+)");
    std::map<std::string, std::string> kinds = {
        {"cmake", "configure"}, {"cmake --build", "build"}, {"ctest", "test"}};
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
         it != std::sregex_iterator(); ++it, ++found) {
        std::string kind = kinds[(*it)[1]];
        ProcessResult presets = runProgram({"cmake", "--list-presets=" + kind},
                                           {.directory = SOURCE, .errors_too = true});
        EXPECT_NE(presets.output.find("\"" + (*it)[2].str() + "\""), std::string::npos)
            << it->str() << " is no " << kind << " preset:\n" << presets.output;
    }
    EXPECT_GE(found, 5);
}

TEST_F(Readme, DocumentsKeepTheirLinesShortAndTheirLinksWhole) {
    std::vector<std::string> documents = {"README.md"};
    for (const auto &entry : fs::directory_iterator(SOURCE + "docs"))
        if (entry.path().extension() == ".md")
            documents.push_back("docs/" + entry.path().filename().string());
    ASSERT_GE(documents.size(), 4u);
    const std::regex link("\\]\\(([^)#:]+)(#[^)]*)?\\)");
    for (const std::string &document : documents) {
        std::istringstream text(fileText(SOURCE + document));
        int number = 0;
        for (std::string line; std::getline(text, line);) {
            number++;
            // Characters, not bytes: a UTF-8 continuation byte starts none.
            long length = std::count_if(line.begin(), line.end(),
                                        [](char c) { return (c & 0xc0) != 0x80; });
            EXPECT_LE(length, 100) << document << ":" << number;
            for (auto it = std::sregex_iterator(line.begin(), line.end(), link);
                 it != std::sregex_iterator(); ++it) {
                fs::path target = fs::path(SOURCE + document).parent_path() / (*it)[1].str();
                EXPECT_TRUE(fs::exists(target)) << document << ":" << number << ": " << it->str();
            }
        }
    }
}

// The one build a tool makes of the release tree is of its target alone, never of the whole
// tree: its tests stay unbuilt for a run or the benchmarks.
void expectReleaseBuildOf(const Readme &readme, const std::string &target) {
    std::vector<Words> builds;
    for (const Words &call : readme.callsOf("cmake"))
        if (!call.empty() && call[0] == "--build")
            builds.push_back(call);
    ASSERT_EQ(builds.size(), 1u);
    const Words wanted = {"--build", "--preset", "release", "--target", target};
    ASSERT_GE(builds[0].size(), wanted.size());
    EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), builds[0].begin())) << target;
}

/* tools/run alone starts the host on the bundled data with the null graphics back end (there
 * is no display), the engine's default sound and the sample's world_load; with the README's
 * arguments after those, the real host stops by itself, and the log is where the run says.
 */
void checkRun(Readme &readme, const Words &command) {
    bool alone = command.size() == 1;
    readme.placeHost(!alone);
    ProcessResult result = readme.run(command);
    EXPECT_EQ(result.status, 0) << result.output;
    expectReleaseBuildOf(readme, "host");
    std::string log = readme.folder + "build/release/host/log.html";
    EXPECT_NE(result.output.find("Log: " + log + "\n"), std::string::npos) << result.output;
    if (!alone) {
        EXPECT_TRUE(fs::exists(log));
        return;
    }
    std::vector<Words> host = readme.callsOf("host");
    ASSERT_EQ(host.size(), 1u);
    for (const Words &option : {Words{"-data_path", "../../../"}, Words{"-video_app", "null"},
                                Words{"-sound_app", "auto"},
                                Words{"-console_command", "world_load sample/sample"}})
        EXPECT_NE(std::search(host[0].begin(), host[0].end(), option.begin(), option.end()),
                  host[0].end())
            << option[0];
}

/* The GoogleTest settings that tools/test handed ctest: none without a seed; with one, the
 * shuffle, which a real program then reports with that seed.
 */
void checkShuffle(const Readme &readme, const std::string &seed) {
    std::vector<Words> settings = readme.callsOf("ctest", "calls.environment");
    ASSERT_EQ(settings.size(), 1u);
    if (seed.empty()) {
        EXPECT_EQ(settings[0], Words{});
        return;
    }
    ASSERT_EQ(settings[0], (Words{"GTEST_RANDOM_SEED=" + seed, "GTEST_SHUFFLE=1"}));
    Words program = {"/usr/bin/env", settings[0][0], settings[0][1], HOST_TESTS};
    EXPECT_NE(listing(program, {"--gtest_filter=NoSuchCase"})
                  .find("Randomizing tests' orders with a seed of " + seed + " "),
              std::string::npos);
}

// tools/test: `--shuffle SEED` shuffles the GoogleTest programs' cases; the other arguments go
// to the first ctest run, whose labels and names select tests; a failing ctest fails the whole
// run, which still reports its cost last.
void checkTest(Readme &readme, const Words &command) {
    Words args(command.begin() + 1, command.end());
    std::string seed;
    if (auto shuffle = std::find(args.begin(), args.end(), "--shuffle"); shuffle != args.end()) {
        ASSERT_NE(shuffle + 1, args.end()) << "a seed after --shuffle";
        seed = shuffle[1];
        args.erase(shuffle, shuffle + 2);
    }
    passedOn(readme, command, "ctest", 1, args);
    checkShuffle(readme, seed);
    if (!args.empty()) {
        std::string tests = listing({"ctest", "--test-dir", VELORIN_BINARY_DIR, "-N"}, args);
        EXPECT_EQ(tests.find("Total Tests: 0"), std::string::npos) << "selects tests";
    }
    ProcessResult result = readme.run(command, "ctest");
    EXPECT_NE(result.status, 0) << result.output;
    size_t cost = result.output.rfind("tools/test: ");
    ASSERT_NE(cost, std::string::npos) << result.output;
    EXPECT_NE(result.output.find(" s wall; processor time", cost), std::string::npos);
}

// tools/bench: every benchmark program gets the arguments as they are.
void checkBench(Readme &readme, const Words &command) {
    Words args(command.begin() + 1, command.end());
    ProcessResult result = readme.run(command);
    EXPECT_EQ(result.status, 0) << result.output;
    expectReleaseBuildOf(readme, "bench/all");
    for (const char *bench : {"bench_first", "bench_second"})
        EXPECT_EQ(readme.callsOf(bench), std::vector<Words>{args}) << bench;
}

// tools/fuzz [SECONDS] [TARGET...]: each target named runs for the seconds given, no other.
void checkFuzz(Readme &readme, const Words &command) {
    ASSERT_GE(command.size(), 3u) << "seconds and a target";
    ProcessResult result = readme.run(command);
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<Words> calls = readme.calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const Words &call) { return call[0] == "cmake"; }),
                calls.end());
    ASSERT_EQ(calls.size(), command.size() - 2) << result.output;
    for (size_t i = 2; i < command.size(); i++) {
        EXPECT_EQ(calls[i - 2][0], "fuzz_" + command[i]);
        EXPECT_NE(std::find(calls[i - 2].begin(), calls[i - 2].end(),
                            "-max_total_time=" + command[1]),
                  calls[i - 2].end());
    }
}

// tools/tsan: the arguments go to the host tests after the default filter, and select cases
// of the real program.
void checkTsan(Readme &readme, const Words &command) {
    Words args(command.begin() + 1, command.end());
    passedOn(readme, command, "host_tests", 1, args);
    EXPECT_NE(listing({HOST_TESTS, "--gtest_list_tests"}, args).find("\n  "), std::string::npos)
        << "selects cases";
}

// tools/setup takes no arguments; SetupTest runs it.
void checkSetup(Readme &, const Words &command) {
    EXPECT_EQ(command.size(), 1u);
}

const std::map<std::string, Check> &toolChecks() {
    static const std::map<std::string, Check> checks = {
        {"tools/run", checkRun},     {"tools/test", checkTest}, {"tools/bench", checkBench},
        {"tools/fuzz", checkFuzz},   {"tools/tsan", checkTsan}, {"tools/setup", checkSetup}};
    return checks;
}

} // namespace
