// Start-up failures that leave the engine unusable, and misuse of the entry points: each ends
// the process with exit code 1, its message on standard error after "Velorin fatal error" and
// as the log's fatal entry.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

namespace {

// One failing start: the program, its arguments and the message expected. The message is held
// without the log's "=f " prefix, because the test looks for it in the plain output as well as in
// the log.
struct FatalCase {
    std::string program;
    std::vector<std::string> args;
    std::string message;
    std::string error;  // an error reported before, or empty
    bool logged = true; // false: the log was closed before
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter, so a
// failing case reads like "engine_driver [get]" rather than a dump of bytes.
void PrintTo(const FatalCase &c, std::ostream *os) {
    *os << c.program;
    for (const std::string &arg : c.args)
        *os << " [" << arg << "]";
}

class HostFatal : public testing::TestWithParam<FatalCase> {};

TEST_P(HostFatal, EndsWithExitCodeOneAndTheMessage) {
    HostFolder folder;
    std::vector<std::string> args = GetParam().args;
    // Added at the end, so that a case's leading word, such as "get" or "twice", stays first in
    // the list.
    args.insert(args.end(), {"-sound_app", "null"});
    ProcessResult result = folder.run(args, GetParam().program);
    EXPECT_EQ(result.status, 1) << result.output;
    // The newlines on both sides require the title to fill a line of its own.
    EXPECT_NE(result.output.find("\nVelorin fatal error\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(GetParam().message + "\n"), std::string::npos) << result.output;
    std::vector<std::string> log = folder.logEntries();
    // An empty log passes here, and such a case rests on the exit code and the output alone.
    if (!log.empty() && GetParam().logged) {
        // An empty string from inOrder means that the entries were found in the order given.
        EXPECT_EQ(inOrder(log, {"=f " + GetParam().message, "=m Shutdown"}), "");
        if (!GetParam().error.empty()) {
            EXPECT_EQ(inOrder(log, {"=e " + GetParam().error, "=f " + GetParam().message}), "");
        }
    }
}

const std::vector<std::string> NULL_VIDEO = {"-video_app", "null"};

// Puts the video options first: {"-system_script", "a.cpp"} becomes {"-video_app", "null",
// "-system_script", "a.cpp"}. The list is taken by value, so the caller's own is unchanged.
std::vector<std::string> nullVideo(std::vector<std::string> args) {
    args.insert(args.begin(), NULL_VIDEO.begin(), NULL_VIDEO.end());
    return args;
}

// The one case with an earlier error: the interpreter's "=e" entry has to come before the engine's
// "=f" entry.
INSTANTIATE_TEST_SUITE_P(StartUp, HostFatal,
                         testing::Values(FatalCase{
                             "host", nullVideo({"-system_script", "core/missing.cpp"}),
                             "Engine::init(): can't load \"core/missing.cpp\" system script",
                             "Interpreter::load(): can't open \"core/missing.cpp\" file"}));

// The first argument names the misuse. The cases that list "-video_app" "null" need it in their
// own arguments, since the test body adds only the sound option.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, HostFatal,
    testing::Values(
        FatalCase{"engine_driver", {"version"}, "Velorin::Engine::init(): bad version", ""},
        FatalCase{"engine_driver", {"get"}, "Velorin::Engine::get(): is not initialized", ""},
        FatalCase{"engine_driver", {"app"}, "Velorin::Engine::init(): App is not initialized", ""},
        FatalCase{
            "engine_driver", {"shutdown"}, "Velorin::Engine::shutdown(): is not initialized", ""},
        FatalCase{"engine_driver",
                  {"twice", "-video_app", "null"},
                  "Velorin::Engine::init(): is already initialized",
                  ""},
        FatalCase{"engine_driver",
                  {"running_version", "-video_app", "null"},
                  "Velorin::Engine::init(): bad version",
                  ""},
        FatalCase{"engine_driver",
                  {"shutdown_twice", "-video_app", "null"},
                  "Velorin::Engine::shutdown(): is not initialized",
                  "",
                  false}));

/* A data folder without files is fatal, and the message names the folder that was tried: a
 * relative path from the application's folder, an absolute one as given. */
TEST(HostFatalDataPath, NamesTheFolderTried) {
    HostFolder folder;
    // Both expected folders end in "data/", added to the option's path. In the absolute one
    // "x/../" also cancels out, leaving "/velorin-nowhere/data/".
    struct {
        std::string option;
        std::string tried;
    } cases[] = {{"nowhere/", folder.path + "nowhere/data/"},
                 {"/velorin-nowhere/x/../", "/velorin-nowhere/data/"}};
    for (const auto &c : cases) {
        ProcessResult result =
            folder.run(nullVideo({"-sound_app", "null", "-data_path", c.option}));
        std::string message =
            "Engine::init(): can't initialize filesystem in \"" + c.tried + "\" folder";
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find("\nVelorin fatal error\n"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find(message + "\n"), std::string::npos) << result.output;
        // Unlike in HostFatal, the log entries are required here, whether or not the log is empty.
        EXPECT_EQ(inOrder(folder.logEntries(), {"=f " + message, "=m Shutdown"}), "");
    }
}

/* A system script whose "init" returns 0 is fatal. */
TEST(HostFatalScript, AnInitThatReturnsZeroIsFatal) {
    HostFolder folder;
    // Written under "data/" but passed to the option as "game/main.cpp", since script names are
    // relative to the data folder.
    folder.write("data/game/main.cpp", "int init() { return 0; }\n");
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "null", "-system_script", "game/main.cpp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Engine::init(): system init function return 0 in "
                                 "\"game/main.cpp\" file\n"),
              std::string::npos);
}

} // namespace
