// The engine's options as the host passes them on: both passes over the command line, the
// back-end choice, projects and screenshots.

#include "tests/host/HostFolder.h"

#include <gtest/gtest.h>

namespace {

// The caller's options follow the defaults, so a repeated option reaches the engine after the
// default one and overrides it, as the case with two -video_mode options shows. Arguments holding
// their own -console_command therefore displace the quit and must end with one themselves, as
// "config_save saved.cfg && quit" does.
std::vector<std::string> withQuit(std::vector<std::string> args) {
    std::vector<std::string> all = {"-video_app", "null", "-sound_app", "null",
                                    "-console_command", "quit"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

struct OptionCase {
    std::vector<std::string> args;
    // Written as a pattern: the log entry itself starts with its type letter (m, w or e), and a
    // leading "=" belongs to the pattern alone. The last entry of a run is "m Shutdown" where the
    // pattern says "=m Shutdown".
    std::string entry; // an entry the log must hold
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of OptionCase. The brackets show where each argument ends: {"-video_mode", "0"}
// prints as "[-video_mode] [0] ", and the outer spaces of a console command stay visible.
void PrintTo(const OptionCase &c, std::ostream *os) {
    for (const std::string &arg : c.args)
        *os << "[" << arg << "] ";
}

class HostOption : public testing::TestWithParam<OptionCase> {};

TEST_P(HostOption, SetsWhatTheEngineUses) {
    HostFolder folder;
    ProcessResult result = folder.run(withQuit(GetParam().args));
    // A failed run stops the test here and shows the host's output, which tells more than the
    // missing entry would.
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(folder.logEntries(), GetParam().entry)) << result.output;
}

// Without an option the mode is 1280x720, so the cases that expect it show an option being
// ignored: no dash, capital letters, no value, or a zero width. One, two or three dashes all work.
// Mode -1 takes the size from -video_width and -video_height. The sound cases put a second
// -sound_app after the "null" of withQuit, and the last case shows the outer spaces of a command
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Options, HostOption,
    testing::Values(
        OptionCase{{"-video_mode", "0"}, "=m Set 640x360 windowed video mode"},
        OptionCase{{"--video_mode", "0"}, "=m Set 640x360 windowed video mode"},
        OptionCase{{"---video_mode", "1"}, "=m Set 960x540 windowed video mode"},
        OptionCase{{"video_mode", "0"}, "=m Set 1280x720 windowed video mode"},
        OptionCase{{"-VIDEO_MODE", "0"}, "=m Set 1280x720 windowed video mode"},
        OptionCase{{"-video_mode"}, "=m Set 1280x720 windowed video mode"},
        OptionCase{{"-video_mode", "40"}, "=m Set 2048x1536 windowed video mode"},
        OptionCase{{"-video_mode", "0", "-video_mode", "1"}, "=m Set 960x540 windowed video mode"},
        OptionCase{{"-video_mode", "-1", "-video_width", "64", "-video_height", "32"},
                   "=m Set 64x32 windowed video mode"},
        OptionCase{{"-video_mode", "-1", "-video_width", "0"},
                   "=m Set 1280x720 windowed video mode"},
        OptionCase{{"-video_fullscreen", "2"}, "=m Set 1280x720 fullwindow video mode"},
        OptionCase{{"-video_gamma", "9"}, "=m Set 3.50 gamma value"},
        OptionCase{{"-sound_app", "null"}, "=m NULL"},
        OptionCase{{"-sound_app", "xaudio2"}, "=w Warning \"null\" sound app is used"},
        OptionCase{{"-sound_app", "openal"}, "=w Warning \"null\" sound app is used"},
        OptionCase{{"-sound_app", "bogus"}, "=e Engine::init(): unknown sound app \"bogus\""},
        OptionCase{{"-sound_app", "playstation3"},
                   "=e Engine::init(): this binary is built without PlayStation3 support"},
        OptionCase{{"-console_command", "  video_restart gamma && quit  "},
                   "=m Velorin~# video_restart gamma && quit"}));

// The engine's console commands, run as the initial console command.
struct CommandCase {
    // The test appends " && quit", so the command must not bring a quit of its own.
    std::string command;
    std::vector<std::string> entries; // in order
};

class HostCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(HostCommand, RunsAtStartUp) {
    HostFolder folder;
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null",
                                       "-console_command", GetParam().command + " && quit"});
    // This holds for the failing commands too: a missing configuration, a wrong argument or a save
    // without a world is logged and the run still ends with status 0.
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(inOrder(folder.logEntries(), GetParam().entries), "") << result.output;
}

// Where start-up logs the same text as the command, the entry is listed twice. For system_reload
// the first Loading entry is the start-up's and the second the command's. For video_restart the
// "Velorin engine" entry stands between the two gamma entries, so the start-up's gamma cannot
// count as the command's.
INSTANTIATE_TEST_SUITE_P(
    Commands, HostCommand,
    testing::Values(
        CommandCase{"system_reload",
                    {"m Loading \"core/velorin.cpp\" ", "m Loading \"core/velorin.cpp\" "}},
        CommandCase{"config_load missing.cfg",
                    {"=e Engine::config_load(): can't load \"missing.cfg\" config"}},
        CommandCase{"video_restart gamma mode", {"=m Set 1.00 gamma value", "=m Velorin engine",
                                                 "=m Set 1.00 gamma value"}},
        CommandCase{"video_restart size", {"=w Available arguments are: mode, gamma"}},
        CommandCase{"state_save", {"=w Engine::state_save(): world is not loaded"}},
        CommandCase{"sound_manager_info",
                    {"=m SampleStatic:   0/0   0B", "=m SampleStream:   0/0   0B"}},
        CommandCase{"world_manager_info",
                    {"=m ImageManaged:    0/0   0B", "=m SplineManaged:   0/0   0B",
                     "=m ImageStream:     0/0   0B"}}));

// A relative name is written through the file system, into the data folder.
TEST(HostOptions, ConfigSaveWritesTheNamedFile) {
    HostFolder folder;
    ProcessResult result = folder.run(withQuit({"-console_command", "config_save saved.cfg && quit"}));
    ASSERT_EQ(result.status, 0) << result.output;
    // No -video_mode is given, so the saved 3 is the default, the mode that the option cases see
    // logged as 1280x720.
    EXPECT_NE(readFile(folder.path + "data/saved.cfg").find("<item name=\"video_mode\" type=\"int\">3</item>"),
              std::string::npos);
}

TEST(HostOptions, AutoNeverWarnsOfAFallback) {
    HostFolder folder;
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "auto",
                                       "-console_command", "quit"});
    ASSERT_EQ(result.status, 0) << result.output;
    // The first character of an entry is its type, and only 'w' fails here; an 'e' entry passes.
    // An empty entry is harmless, because entry[0] of an empty constant string is the null
    // character.
    for (const std::string &entry : folder.logEntries())
        EXPECT_NE(entry[0], 'w') << entry;
}

// The data path names the folder that holds "data/": relative to the application's folder or
// absolute, with or without its closing slash.
struct DataPathCase {
    bool absolute;
    // Used as it stands, with its spaces, dots and slashes; the test adds nothing between it and
    // the absolute folder, whose path already ends with a slash.
    std::string given; // after the absolute folder's path, or alone
};

void PrintTo(const DataPathCase &c, std::ostream *os) {
    *os << (c.absolute ? "absolute " : "relative ") << "[" << c.given << "]";
}

class HostDataPath : public testing::TestWithParam<DataPathCase> {};

TEST_P(HostDataPath, NamesTheFolderHoldingTheData) {
    HostFolder folder;
    // The process id keeps test processes that run side by side out of each other's folder. Within
    // one process the cases run in turn, and each removes the folder before the next begins.
    std::string outside = testing::TempDir() + "velorin_data_" + std::to_string(getpid()) + "/";
    std::string root = GetParam().absolute ? outside : folder.path;
    // Only games/one is made, never games/x. A path such as "games/x/../one" can thus not be
    // opened as given, since the system would look up the absent games/x first; the case passes
    // only if the ".." is resolved in the text of the path.
    std::filesystem::create_directories(root + "games/one/data/core");
    // The start-up script is looked up in the data folder, so the new one needs its own copy.
    std::filesystem::copy_file(SYSTEM_SCRIPT, root + "games/one/data/core/velorin.cpp");
    std::string given = (GetParam().absolute ? outside : "") + GetParam().given;
    ProcessResult result = folder.run(withQuit({"-data_path", given}));
    // Removed before the first assertion, because a failing ASSERT leaves the test at once and
    // would leave the folder behind. In the relative cases it was never created, and remove_all
    // accepts a missing path.
    std::filesystem::remove_all(outside);
    ASSERT_EQ(result.status, 0) << result.output;
    // Every case must come out in the same clean form: "games/one/." and " games/x/../one/ " both
    // give the root followed by "games/one/data/".
    EXPECT_TRUE(contains(folder.logEntries(), "=m Data path: " + root + "games/one/data/"))
        << result.output;
}

INSTANTIATE_TEST_SUITE_P(DataPaths, HostDataPath,
                         testing::Values(DataPathCase{false, " games/x/../one/ "},
                                         DataPathCase{false, "games/one"},
                                         DataPathCase{false, "games/one/."},
                                         DataPathCase{true, "games/one/./"},
                                         DataPathCase{true, "games/one"},
                                         DataPathCase{true, "games/x/../one"}));

TEST(HostOptions, EngineLogAndConfigNameTheFilesInTheSavePath) {
    HostFolder folder;
    ProcessResult result =
        folder.run(withQuit({"-engine_log", "run.html", "-engine_config", "run.cfg"}));
    ASSERT_EQ(result.status, 0) << result.output;
    // The default name must be absent, or the option would only have added a second log.
    EXPECT_FALSE(folder.exists("log.html"));
    EXPECT_TRUE(contains(folder.logEntries("run.html"), "=m Shutdown"));
    EXPECT_TRUE(folder.exists("run.cfg"));
}

// Mode 1 differs from the default 3, so a logged 960x540 proves that this file was read.
const char *const CONFIG_MODE_1 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<config version=\"1.00\">\n"
                                  "\t<item name=\"video_mode\" type=\"int\">1</item>\n"
                                  "</config>\n";

// The log, the configuration and the screenshots go to the project's folder in the home folder;
// the application's configuration seeds the project's first run.
TEST(HostOptions, AProjectKeepsItsFilesInTheHomeFolder) {
    HostFolder folder;
    folder.write("velorin.cfg", CONFIG_MODE_1);
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null",
                                       "-project_name", "game", "-extern_plugin", TEST_PLUGIN,
                                       "-console_command", "video_grab"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::string project = folder.path + "home/game/";
    EXPECT_FALSE(folder.exists("log.html"));
    std::vector<std::string> log = folder.logEntries("home/game/log.html");
    EXPECT_EQ(inOrder(log, {"=m Set 960x540 windowed video mode", "=m Save path: " + project + "\n",
                            "=m Saving " + project + "screenshots/00000.tga", "=m Shutdown"}),
              "");
    EXPECT_TRUE(folder.exists("home/game/velorin.cfg"));
    // The comparison is byte for byte: the project's run may read the application's configuration
    // but must not save over it.
    EXPECT_EQ(readFile(folder.path + "velorin.cfg"), CONFIG_MODE_1);
}

TEST(HostOptions, AProjectsOwnConfigurationComesFirst) {
    HostFolder folder;
    folder.write("velorin.cfg", CONFIG_MODE_1);
    // Mode 0 here against mode 1 in the application's file makes the size in the log tell which
    // one won: 640x360 is the project's, 960x540 the application's, and 1280x720 would mean that
    // neither was read.
    folder.write("home/game/velorin.cfg",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\">\n"
                 "\t<item name=\"video_mode\" type=\"int\">0</item>\n</config>\n");
    ProcessResult result = folder.run(withQuit({"-project_name", "game"}));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(folder.logEntries("home/game/log.html"),
                         "=m Set 640x360 windowed video mode"));
}

struct ScreenshotCase {
    std::string command;
    // File names in the screenshots folder, written before the run.
    std::vector<std::string> existing;
    // File names in the order the log reports them, without their folder.
    std::vector<std::string> saved;
};

class HostScreenshot : public testing::TestWithParam<ScreenshotCase> {};

TEST_P(HostScreenshot, TakesTheNextFreeNumberOnce) {
    HostFolder folder;
    for (const std::string &name : GetParam().existing)
        folder.write("screenshots/" + name, "taken");
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null", "-video_mode",
                                       "-1", "-video_width", "16", "-video_height", "8",
                                       "-extern_plugin", TEST_PLUGIN, "-console_command",
                                       GetParam().command});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> saved;
    for (const std::string &entry : folder.logEntries()) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix. The cut then drops the 9 characters of "m Saving ", the folder's path and the 12
        // of "screenshots/", leaving for example "00001.tga". substr throws if an entry is shorter
        // than that.
        if (entry.rfind("m Saving ", 0) == 0)
            saved.push_back(entry.substr(9 + folder.path.size() + 12));
    }
    // The whole list is compared, so a grab too many fails as well as a missing one.
    EXPECT_EQ(saved, GetParam().saved);
}

// A number counts as taken whatever the extension: 00000.png pushes a .tga grab to 00001, and
// 00000.tga with 00001.jpg pushes a .png one to 00002. Two grabs asked for in one command line
// give one file. A named grab takes its name and its format as given.
INSTANTIATE_TEST_SUITE_P(
    Grabs, HostScreenshot,
    testing::Values(ScreenshotCase{"video_grab", {}, {"00000.tga"}},
                    ScreenshotCase{"video_grab && video_grab", {}, {"00000.tga"}},
                    ScreenshotCase{"video_grab", {"00000.png"}, {"00001.tga"}},
                    ScreenshotCase{"video_extension 2 && video_grab", {"00000.tga", "00001.jpg"},
                                   {"00002.png"}},
                    ScreenshotCase{"video_grab shot.png", {}, {"shot.png"}},
                    // Asked before the first frame: the quit waits for the first swap's grab.
                    ScreenshotCase{"video_grab && quit", {}, {"00000.tga"}},
                    ScreenshotCase{"video_grab shot.png && quit", {}, {"shot.png"}}));

// A splash shown from the first frame grabs nothing: the waiting quit gives the grab up and
// says so instead of waiting for the splash to close.
TEST(HostOptions, AQuitWaitingForAGrabUnderTheSplashSaysItSavedNothing) {
    HostFolder folder;
    // The script's init() runs before the first frame, so the splash is already up when the grab
    // would be taken.
    folder.write("data/game/main.cpp", "int init() { engine.splash.setEnabled(1); return 1; }\n");
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null",
                                       "-system_script", "game/main.cpp", "-console_command",
                                       "video_grab && quit"});
    // Getting here at all shows that the quit was not held up for good by a grab that could not
    // happen.
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> log = folder.logEntries();
    EXPECT_TRUE(contains(
        log, "=e Engine::save_screenshot(): can't grab the screen while the splash is shown"))
        << result.output;
    EXPECT_FALSE(folder.exists("screenshots/00000.tga"));
}

// With all 65536 numbers taken the grab saves nothing and says why.
TEST(HostOptions, AScreenshotWithoutAFreeNumberIsAnError) {
    HostFolder folder;
    // An ofstream creates no folders and reports nothing when it fails to open, so without this
    // line no name would be taken.
    std::filesystem::create_directories(folder.path + "screenshots");
    // The names run from 00000 to 65535 with alternating extensions, none of them .tga, so it is
    // the number alone that blocks the grab. The longest, "screenshots/65535.jpg", needs 22 bytes
    // of the buffer with its terminator.
    for (int num = 0; num <= 65535; num++) {
        char name[32];
        snprintf(name, sizeof(name), "screenshots/%05d.%s", num, num % 2 ? "jpg" : "dds");
        // The unnamed stream makes an empty file and closes it at the end of the statement, so the
        // loop never holds more than one open.
        std::ofstream(folder.path + name);
    }
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null",
                                       "-extern_plugin", TEST_PLUGIN, "-console_command",
                                       "video_grab"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> log = folder.logEntries();
    EXPECT_TRUE(contains(log, "=e Engine::save_screenshot(): every screenshot name in \"" +
                                  folder.path + "screenshots/\" is taken"));
    for (const std::string &entry : log)
        EXPECT_NE(entry.rfind("m Saving", 0), 0u) << entry;
}

TEST(HostOptions, ANamedScreenshotIsWrittenInItsFormat) {
    HostFolder folder;
    ProcessResult result = folder.run({"-video_app", "null", "-sound_app", "null", "-video_mode",
                                       "-1", "-video_width", "16", "-video_height", "8",
                                       "-extern_plugin", TEST_PLUGIN, "-console_command",
                                       "video_grab shot.png"});
    ASSERT_EQ(result.status, 0) << result.output;
    // ImageMagick's identify prints the format and the size. The window is set to 16x8, so a size
    // of 4x4 can only come from the grabbed image.
    ProcessResult identify =
        runProgram({"identify", "-format", "%m %wx%h", folder.path + "screenshots/shot.png"},
                   {.errors_too = true});
    // The null back end has no back buffer to read: the render's grab is its 4 x 4 image.
    EXPECT_EQ(identify.output, "PNG 4x4");
}

// A world file whose XML is broken names its line; its control byte reaches neither the log
// file nor standard error raw, and the log stays well-formed.
TEST(HostOptions, ABrokenWorldIsReportedWithItsLineAndWithoutRawBytes) {
    HostFolder folder;
    folder.write("data/broken.cpp", "int init() { return 1; }\n");
    folder.write("data/broken.world", "<world version=\"1.17\">\n</\x01>\n");
    ProcessResult result = folder.run(withQuit({"-console_command", "world_load broken && quit"}));
    ASSERT_EQ(result.status, 0) << result.output;
    std::string world = "broken.world";
    // The first three literals have no commas between them and form one entry of three lines; the
    // second entry begins after the comma. The doubled backslash stands for the four visible
    // characters \x01, the form in which the log must show the byte.
    EXPECT_EQ(inOrder(folder.logEntries(),
                      {"=e Xml::do_parse(): bad xml close tag \"</\\x01>\" must be \"</world>\"\n"
                       "Xml::load(): error at line 2 of \"" + world + "\" file\n"
                       "Xml::load(): can't load \"" + world + "\" file",
                       "=e World::loadWorld(): can't open \"" + world + "\" file"}),
              "")
        << result.output;
    EXPECT_NE(result.output.find("close tag \"</\\x01>\""), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\x01'), std::string::npos);
    // XML 1.0 does not allow the byte 0x01 even inside text, so a raw one in the log would make
    // xmllint complain.
    EXPECT_EQ(xmllint(folder.path + "log.html"), "");
}

/* A system script other than the default one is compiled without a cache file. */
TEST(HostOptions, AnotherSystemScriptRunsWithoutACache) {
    HostFolder folder;
    folder.write("data/game/main.cpp", "int init() { return 1; }\n");
    ProcessResult result = folder.run(withQuit({"-system_script", "game/main.cpp"}));
    ASSERT_EQ(result.status, 0) << result.output;
    // Shows that the named script was really loaded; without it the absent cache file would prove
    // nothing.
    EXPECT_TRUE(contains(folder.logEntries(), "m Loading \"game/main.cpp\" "));
    EXPECT_FALSE(folder.exists("data/velorin.cache"));
}

} // namespace
