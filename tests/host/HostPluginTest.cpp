// Plugins named on the command line: loading, the version check, and what a failed plugin
// leaves running.

#include "engine/EnginePlugins.h"
#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

namespace {

// Runs the host to its end with null video and sound, so no window or audio device is needed. The
// plugins argument is one comma-separated list, tried in that order. The exit status comes back
// unchecked in result, so each test asserts it before trusting the log.
std::vector<std::string> pluginRun(const HostFolder &folder, const std::string &plugins,
                                   ProcessResult &result) {
    result = folder.run({"-video_app", "null", "-sound_app", "null", "-extern_plugin", plugins});
    return folder.logEntries();
}

std::string file(const std::string &name) {
    return name + "_x86.so";
}

// The old plugin is refused and released; the engine runs on with the other one, whose third
// update quits.
TEST(HostPlugin, AnotherVersionIsRefusedAndReleasedWithoutHooks) {
    HostFolder folder;
    ProcessResult result;
    std::vector<std::string> log = pluginRun(folder, OLD_PLUGIN "," TEST_PLUGIN, result);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(inOrder(log, {"=m Loading \"" + file(OLD_PLUGIN) + "\"...",
                            "=e EnginePlugins::addPlugin(): bad \"" OLD_PLUGIN
                            "\" plugin version 4003",
                            "=m Loading \"" + file(TEST_PLUGIN) + "\"..."}),
              "");
    std::string calls = pluginCalls(result.output);
    // Position 0 pins the start of the trace: the first plugin goes from version straight to
    // release, and only then is the second one created and initialised.
    EXPECT_EQ(calls.find("plugin: create\nplugin: version\nplugin: release\n"
                         "plugin: create\nplugin: version\nplugin: init\n"),
              0u)
        << calls;
    // First and last match coincide, so init ran once, for the accepted plugin alone.
    EXPECT_EQ(calls.find("plugin: init"), calls.rfind("plugin: init"));
    EXPECT_NE(calls.find("plugin: swap"), std::string::npos);
}

TEST(HostPlugin, TheSameNameTwiceIsLoadedOnce) {
    HostFolder folder;
    ProcessResult result;
    std::vector<std::string> log = pluginRun(folder, TEST_PLUGIN "," TEST_PLUGIN, result);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(log, "=e EnginePlugins::addPlugin(): \"" TEST_PLUGIN
                              "\" plugin is already loaded"));
    // A second create anywhere in the output would move the last match away from the first.
    EXPECT_EQ(result.output.find("plugin: create"), result.output.rfind("plugin: create"));
}

TEST(HostPlugin, AMissingLibraryIsReportedAndTheEngineRunsOn) {
    HostFolder folder;
    ProcessResult result;
    // The missing library comes first, so the valid plugin is reached only if the failed load
    // doesn't end the list.
    std::vector<std::string> log = pluginRun(folder, "missing," TEST_PLUGIN, result);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(log, "e EnginePlugins::addPlugin(): can't load \"./missing_x86.so\" "
                              "library "));
    EXPECT_NE(result.output.find("plugin: swap"), std::string::npos);
}

struct FileNameCase {
    const char *name;
    const char *file;
};

class PluginFileName : public testing::TestWithParam<FileNameCase> {};

TEST_P(PluginFileName, IsTheFolderThenTheNameWithItsSuffix) {
    // The pointer from get() is used only within this expression, while the returned temporary is
    // still alive.
    EXPECT_STREQ(EnginePlugins::getFileName(GetParam().name).get(), GetParam().file);
}

// A bare name gains "./", an absolute path keeps its root, and redundant parts collapse:
// "a/./b//word" becomes "a/b/word_x86.so".
INSTANTIATE_TEST_SUITE_P(Names, PluginFileName,
                         testing::Values(FileNameCase{"word", "./word_x86.so"},
                                         FileNameCase{"plugins/word", "plugins/word_x86.so"},
                                         FileNameCase{"a/./b//word", "a/b/word_x86.so"},
                                         FileNameCase{"/abs/word", "/abs/word_x86.so"}));

} // namespace
