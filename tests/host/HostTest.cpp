// The host program: start-up, the main loop and shutdown, run as a child process.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> QUIT = {"-video_app", "null", "-sound_app", "null",
                                       "-console_command", "quit"};

// Every entry of a class ("e", "w", ...).
std::vector<std::string> entriesOf(const std::vector<std::string> &entries, char level) {
    std::vector<std::string> found;
    for (const std::string &entry : entries) {
        if (entry[0] == level)
            found.push_back(entry);
    }
    return found;
}

TEST(Host, QuitOnTheCommandLineStartsAndShutsDownInOrder) {
    HostFolder folder;
    ProcessResult result = folder.run(QUIT);
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> log = folder.logEntries();
    EXPECT_EQ(inOrder(log, {"=m Set 1280x720 windowed video mode",
                            "=m Set 1.00 gamma value",
                            "=m Velorin engine",
                            "m Binary: Linux 64bit",
                            "=m Features: OpenGL Direct3D9 Direct3D11 OpenAL XAudio2 XPad360 "
                            "Joystick Flash Editor",
                            "=m App path:  " + folder.path,
                            "=m Data path: " + folder.path + "data/",
                            "=m Save path: " + folder.path + "\n",
                            "=m ---- System ----",
                            "m System: Linux",
                            "m CPU: ",
                            "m GPU: ",
                            "m System memory: ",
                            "m Video memory:  ",
                            "m Sync threads:  ",
                            "m Async threads: ",
                            "=m ",
                            "=m ---- MathLib ----",
                            "m Set ",
                            "=m ",
                            "m ---- Render ----",
                            "=m NULL",
                            "=m ",
                            "=m ---- Interpreter ----",
                            "=m Version: 2.52\n",
                            "m Velorin~# quit",
                            "m Loading \"core/velorin.cpp\" ",
                            "m Memory usage: ",
                            "=m Shutdown"}),
              "");
    EXPECT_EQ(log.back(), "m Shutdown");
    // A first run has no configuration yet; nothing else goes wrong.
    EXPECT_EQ(entriesOf(log, 'w'), std::vector<std::string>());
    EXPECT_EQ(entriesOf(log, 'e'),
              (std::vector<std::string>{
                  "e Xml::load(): can't open \"" + folder.path + "velorin.cfg\" file",
                  "e Config::load(): can't open \"" + folder.path + "velorin.cfg\" file"}));
    EXPECT_TRUE(folder.exists("velorin.cfg"));
    // The compiled system script is made by the run, so a checkout need not carry it.
    EXPECT_TRUE(folder.exists("data/velorin.cache"));
    EXPECT_NE(result.output.find("Shutdown\n"), std::string::npos);
}

TEST(Host, ASecondRunReadsTheSavedConfigurationWithoutErrors) {
    HostFolder folder;
    ASSERT_EQ(folder.run(QUIT).status, 0);
    ProcessResult result = folder.run(QUIT);
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> log = folder.logEntries();
    EXPECT_EQ(entriesOf(log, 'e'), std::vector<std::string>());
    EXPECT_EQ(entriesOf(log, 'w'), std::vector<std::string>());
}

// The frames run until the plugin quits in the update of the third one; every frame's steps
// reach it in their order (with no world loaded physics takes no step, so its hook is silent).
TEST(Host, RunsFramesUntilQuitAndPassesTheCommandLineOnUnchanged) {
    HostFolder folder;
    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "null", "-extern_plugin", TEST_PLUGIN,
                    "unknown", "--", "-", "two words"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::string frame = "plugin: update\nplugin: render\nplugin: gui\nplugin: swap\n";
    // A run that loads a test plugin starts the host linked as the plugin is (HostFolder.h).
    std::string args = "plugin: arg 0 [" + folder.path + "plugin_host]\n" +
                       "plugin: arg 1 [-video_app]\nplugin: arg 2 [null]\n"
                       "plugin: arg 3 [-sound_app]\nplugin: arg 4 [null]\n"
                       "plugin: arg 5 [-extern_plugin]\nplugin: arg 6 [" TEST_PLUGIN "]\n"
                       "plugin: arg 7 [unknown]\nplugin: arg 8 [--]\nplugin: arg 9 [-]\n"
                       "plugin: arg 10 [two words]\n";
    EXPECT_EQ(pluginCalls(result.output), "plugin: create\nplugin: version\nplugin: init\n" + args + frame + frame +
                         frame + "plugin: shutdown\nplugin: release\n");
}

// An application that brings its own window keeps it: the engine runs in it and leaves it.
TEST(Host, AnApplicationsOwnWindowIsUsedAndKept) {
    HostFolder folder;
    std::vector<std::string> args = {"own_app"};
    args.insert(args.end(), QUIT.begin(), QUIT.end());
    ProcessResult result = folder.run(args, "engine_driver");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("window kept, current 1\n"), std::string::npos) << result.output;
    EXPECT_TRUE(contains(folder.logEntries(), "=m Set 1280x720 windowed video mode"));
}

} // namespace
