// A Flash movie in a WidgetFlash in a whole OpenGL run on a private X server: the flash plugin
// shows a 550 x 400 movie in a widget of 1100 x 800, which draws it at twice its size as
// cairo draws the same shapes at twice the scale (tests/render/gl/flash_pixels.py: 4% per
// channel outside a one-pixel ring around the outlines), and the real mouse at widget
// (550, 400) reaches the movie as (275, 200). The real pointer's moves, presses and releases
// and a key over a clip reach its handlers in the order Ruffle gives them. A movie's button in
// a script's widget reaches the script.

#include "tests/host/HostFolder.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const int HOST_FLASH_LIMIT_MS = 120000;
#define HOST_FLASH_PIXELS VELORIN_SOURCE_DIR "/tests/render/gl/flash_pixels.py"

class HostFlash : public testing::Test {
public:
    // A screen that holds the 1100 x 800 window.
    static void SetUpTestSuite() { server.start({"-screen", "0", "1280x900x24"}); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    // A host run of the flash plugin showing the movie, once it drew ten frames; its window.
    void startMovie(const std::string &movie, HostRun *&host,
                    std::string &window);

    static XvfbServer server;
    HostFolder folder;
};

XvfbServer HostFlash::server;

ProcessResult hostFlashTool(const std::vector<std::string> &args) {
    return runProgram(args, {.errors_too = true, .timeout_ms = HOST_FLASH_LIMIT_MS});
}

void HostFlash::startMovie(const std::string &movie, HostRun *&host,
                           std::string &window) {
    folder.write("velorin.cfg",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n");
    setenv("VELORIN_FLASH_MOVIE", movie.c_str(), 1);
    // The pointer away from the window's middle, so that the move there is a change.
    hostFlashTool({"xdotool", "mousemove", "10", "10"});
    OpenGLRunOptions options;
    host = folder.start({"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1",
                         "-video_width", "1100", "-video_height", "800", "-extern_plugin",
                         FLASH_PLUGIN});
    unsetenv("VELORIN_FLASH_MOVIE");
    ProcessResult found = hostFlashTool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "Velorin"});
    ASSERT_EQ(found.status, 0) << found.output;
    window = found.output.substr(0, found.output.find('\n'));
    ASSERT_TRUE(folder.waitForEntry("=m flash: frames 10", HOST_FLASH_LIMIT_MS));
}

TEST_F(HostFlash, WidgetShowsTheMovieTwiceItsSize) {
    std::string movie = folder.path + "widget.swf";
    ProcessResult written = hostFlashTool({"/usr/bin/python3", HOST_FLASH_PIXELS, "widget", movie});
    ASSERT_EQ(written.status, 0) << written.output;
    HostRun *host = nullptr;
    std::string window;
    startMovie(movie, host, window);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(folder.waitForEntry("=m flash: ready 550 400", HOST_FLASH_LIMIT_MS));

    // The picture, taken until a frame shows it (bounded).
    std::string verdict;
    folder.eventually([&] {
        std::string shot = folder.path + "shot.png";
        ProcessResult taken = hostFlashTool({"import", "-window", window, shot});
        EXPECT_EQ(taken.status, 0) << taken.output;
        verdict = hostFlashTool({"/usr/bin/python3", HOST_FLASH_PIXELS, "shown", shot}).output;
        return verdict == "ok\n" || taken.status != 0;
    }, HOST_FLASH_LIMIT_MS);
    EXPECT_EQ(verdict, "ok\n");

    ProcessResult moved = hostFlashTool(
        {"xdotool", "mousemove", "--window", window, "--sync", "550", "400"});
    ASSERT_EQ(moved.status, 0) << moved.output;
    EXPECT_TRUE(folder.waitForEntry("=m flash: mouse 275 200", HOST_FLASH_LIMIT_MS));
    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_FLASH_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_FLASH_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

// A 100-pixel square clip at movie (200, 150), window (400, 300) to (600, 500), whose pointer
// handlers trace their names, and a Key listener that traces the key's codes.
const char *const HOST_FLASH_POINTER_MOVIE = R"(
pointer_movie('pointer.swf', (4000, 3000), prefix='clip ', keys='clip key ', rate=30.0)
)";

TEST_F(HostFlash, PointerAndKeysReachTheClips) {
    runSwfWriter(folder.path, "sys.path.insert(0, '" VELORIN_SOURCE_DIR "/tests/flash')\n"
                              "from script_actions import *\nA = w.Actions\n" +
                                  std::string(HOST_FLASH_POINTER_MOVIE));
    std::string movie = folder.path + "pointer.swf";
    ASSERT_TRUE(std::filesystem::exists(movie));
    HostRun *host = nullptr;
    std::string window;
    startMovie(movie, host, window);
    if (HasFatalFailure())
        return;
    // Each step waits for the event it causes before the next; the second press comes after
    // the window's double-click time, so that it is a press of its own.
    const struct {
        std::vector<std::string> command;
        const char *event;
    } steps[] = {
        {{"mousemove", "--window", window, "--sync", "500", "400"}, "e clip onRollOver"},
        {{"mousedown", "1"}, "e clip onPress"},
        {{"mouseup", "1"}, "e clip onRelease"},
        {{"sleep", "0.7", "mousedown", "1"}, "e clip onPress"},
        {{"mousemove", "--window", window, "--sync", "1000", "700"}, "e clip onDragOut"},
        {{"mouseup", "1"}, "e clip onReleaseOutside"},
        {{"key", "--window", window, "a"}, "e clip key 65 97"},
    };
    std::vector<std::string> expected;
    for (const auto &step : steps) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), step.command.begin(), step.command.end());
        ProcessResult done = hostFlashTool(command);
        ASSERT_EQ(done.status, 0) << done.output;
        expected.push_back(step.event);
        std::vector<std::string> clips;
        folder.eventually([&] {
            clips.clear();
            for (const std::string &entry : folder.logEntries()) {
                if (entry.rfind("e clip ", 0) == 0)
                    clips.push_back(entry);
            }
            return clips.size() >= expected.size();
        }, HOST_FLASH_LIMIT_MS);
        ASSERT_EQ(clips, expected) << step.event;
    }
    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_FLASH_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_FLASH_LIMIT_MS), 0) << output;
}

/* A button of a movie that a script shows (tests/host/scripts/flash_button.cpp) under the real
 * mouse: the 550 x 400 movie in the script's widget of 1100 x 800, a click at the window's
 * (600, 500), the movie's (300, 250) inside the button's square, runs the button's release
 * actions, whose engine.systemCall reaches the system script with the movie's argument; the
 * widget's activity follows the pointer over the button and away.
 */
const char *const HOST_FLASH_BUTTON_MOVIE = R"(
square = w.define_shape(2, (0, 2000, 0, 2000), [w.solid((0, 0, 255))], [],
                        w.rectangle_records(0, 0, 2000, 2000))
released = call(A(), 'engine', 'systemCall', 'clicked', 7)
button = w.define_button2(3, [w.button_record(w.BUTTON_UP | w.BUTTON_OVER | w.BUTTON_DOWN |
                                              w.BUTTON_HIT, 2, 1, version=2)],
                          [(w.COND_OVER_DOWN_TO_OVER_UP, released)])
tags = [w.file_attributes(), square, button,
        w.place_object2(1, 3, name='b', matrix_bytes=w.matrix(translate=(5000, 4000))),
        w.show_frame(), w.end()]
open('flash_button.swf', 'wb').write(w.movie(tags, version=8, rate=30.0))
)";

TEST_F(HostFlash, AScriptMovieButtonReachesTheScript) {
    const std::string scripts = folder.path + "data/scripts/";
    std::filesystem::create_directories(scripts);
    std::filesystem::copy_file(std::string(SCRIPTS_DIR) + "/flash_button.cpp",
                               scripts + "flash_button.cpp");
    runSwfWriter(scripts, "sys.path.insert(0, '" VELORIN_SOURCE_DIR "/tests/flash')\n"
                          "from script_actions import *\nA = w.Actions\n" +
                              std::string(HOST_FLASH_BUTTON_MOVIE));
    ASSERT_TRUE(std::filesystem::exists(scripts + "flash_button.swf"));
    folder.write("velorin.cfg",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n");
    hostFlashTool({"xdotool", "mousemove", "10", "10"});
    OpenGLRunOptions options;
    HostRun *host = folder.start(
        {"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1", "-video_width",
         "1100", "-video_height", "800", "-system_script", "scripts/flash_button.cpp"});
    ProcessResult found = hostFlashTool(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "Velorin"});
    ASSERT_EQ(found.status, 0) << found.output;
    std::string window = found.output.substr(0, found.output.find('\n'));
    ASSERT_TRUE(folder.waitForEntry("m script: ready 550 400 1100 800", HOST_FLASH_LIMIT_MS));

    const struct {
        std::vector<std::string> command;
        const char *entry;
    } steps[] = {
        {{"mousemove", "--window", window, "--sync", "600", "500"}, "m script: activity 1"},
        // The release waits for a frame that saw the press: a slow frame would read both.
        {{"mousedown", "1"}, "m script: buttons 1"},
        {{"mouseup", "1"}, "m script: clicked 7"},
        {{"mousemove", "--window", window, "--sync", "100", "100"}, "m script: activity 0"},
    };
    for (const auto &step : steps) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), step.command.begin(), step.command.end());
        ProcessResult done = hostFlashTool(command);
        ASSERT_EQ(done.status, 0) << done.output;
        if (step.entry != nullptr)
            ASSERT_TRUE(folder.waitForEntry(step.entry, HOST_FLASH_LIMIT_MS)) << step.entry;
    }
    int clicks = 0;
    for (const std::string &entry : folder.logEntries())
        clicks += entry.rfind("m script: clicked", 0) == 0;
    EXPECT_EQ(clicks, 1);
    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_FLASH_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_FLASH_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

} // namespace
