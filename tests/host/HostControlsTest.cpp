// The application controls driven through the engine's own X11 window, on a private X server:
// xdotool presses keys and buttons and moves the pointer, the controls plugin reports what the
// controls hold after each frame. The bindings come from the configuration file; keys do
// nothing while the splash shows, for the console key, while the console is open or while a
// focused edit line claims them; the pointer's moves give the deltas that a numpy model of them
// predicts, with the cursor put back in the middle; a rebinding made with a key is in the
// configuration file written at shutdown.

#include "corelib/Config.h"
#include "platform/App.h"
#include "tests/host/HostFolder.h"
#include "tests/host/HostWindow.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Seconds where a sanitized run on a loaded machine takes a few.
const int CONTROLS_LIMIT_MS = 240000;

const int AUX_0 = 16;

std::string controlsItem(const std::string &name, const char *type, const std::string &value) {
    return "    <item name=\"" + name + "\" type=\"" + type + "\">" + value + "</item>\n";
}

std::string controlsKey(int state, int key) {
    return controlsItem("controls_key_" + std::to_string(state), "int", std::to_string(key));
}

// Forward on w, state 2 on the console's key, fire on the left button, the plugin's six
// actions on F1 to F6; the mouse at 0.7, inverted.
std::string controlsConfig() {
    std::string items = controlsKey(0, 'w') + controlsKey(2, '`') +
                        controlsItem("controls_button_12", "int", "1") +
                        controlsItem("controls_mouse_sensitivity", "float", "0.7") +
                        controlsItem("controls_mouse_inverse", "bool", "1");
    for (int action = 0; action < 6; action++)
        items += controlsKey(AUX_0 + action, App::KEY_F1 + action);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\">\n" + items +
           "</config>\n";
}

class HostControls : public testing::Test {
public:
    // Held keys do not repeat: a key held down is one press.
    static void SetUpTestSuite() { server.start({"-r"}); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    void xdotool(const std::vector<std::string> &args) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), args.begin(), args.end());
        ProcessResult done = hostWindowTool(command);
        EXPECT_EQ(done.status, 0) << done.output;
    }

    // "X=... Y=..." of the pointer at the middle of the 160 x 120 window, as getmouselocation
    // gives it.
    std::string windowCentre(const std::string &window) {
        ProcessResult geometry = hostWindowTool({"xdotool", "getwindowgeometry", "--shell", window});
        int x = 0, y = 0;
        EXPECT_EQ(std::sscanf(geometry.output.substr(geometry.output.find("X=")).c_str(),
                              "X=%d\nY=%d", &x, &y),
                  2)
            << geometry.output;
        return "X=" + std::to_string(x + 80) + "\nY=" + std::to_string(y + 60) + "\n";
    }

    void waitForPointer(const std::string &position) {
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(CONTROLS_LIMIT_MS);
        while (std::chrono::steady_clock::now() < deadline) {
            ProcessResult where = hostWindowTool({"xdotool", "getmouselocation", "--shell"});
            if (where.output.rfind(position, 0) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the pointer never came to " << position;
    }

    // Holds the key down until the report that it caused; the reports before it.
    std::vector<std::string> hold(const std::string &key, const std::string &report) {
        xdotool({"keydown", key});
        std::vector<std::string> before = until(report);
        xdotool({"keyup", key});
        return before;
    }

    // Waits for the next report that starts with the text after the ones seen so far; the
    // reports in between are kept for the test to look at.
    std::vector<std::string> until(const std::string &start) {
        std::string entry = "m controls: " + start;
        std::vector<std::string> between;
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(CONTROLS_LIMIT_MS);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<std::string> entries = reports();
            for (; seen < entries.size(); seen++) {
                if (entries[seen].rfind(entry, 0) == 0)
                    return seen++, between;
                between.push_back(entries[seen]);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no report " << start;
        return between;
    }

    std::vector<std::string> reports() const {
        std::vector<std::string> entries;
        for (const std::string &entry : folder.logEntries()) {
            if (entry.rfind("m controls: ", 0) == 0)
                entries.push_back(entry);
        }
        return entries;
    }

    static XvfbServer server;
    HostFolder folder;
    HostRun *host = nullptr;
    size_t seen = 0;
};

XvfbServer HostControls::server;

bool anyState(const std::vector<std::string> &reports) {
    return std::any_of(reports.begin(), reports.end(), [](const std::string &report) {
        return report.rfind("m controls: state", 0) == 0;
    });
}

// The deltas of each move, as float32 arithmetic: pixels * sensitivity * 0.2, y negated.
std::vector<std::string> numpyDeltas(const std::vector<std::pair<int, int>> &moves) {
    std::string script = "import numpy as np\n"
                         "f = np.float32\n"
                         "for dx, dy in [";
    for (const auto &[dx, dy] : moves)
        script += "(" + std::to_string(dx) + ", " + std::to_string(dy) + "), ";
    script += "]:\n"
              "    x = f(dx) * f(0.7) * f(0.2)\n"
              "    y = -(f(dy) * f(0.7) * f(0.2))\n"
              "    print('mouse %.9g %.9g' % (x, y))\n";
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> lines;
    size_t at = 0, end;
    while ((end = result.output.find('\n', at)) != std::string::npos) {
        lines.push_back(result.output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST_F(HostControls, KeysButtonsAndTheMouseThroughTheWindow) {
    folder.write("velorin.cfg", controlsConfig());
    {
        OpenGLRunOptions options;
        host = folder.start({"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1",
                             "-video_width", "160", "-video_height", "120", "-extern_plugin",
                             CONTROLS_PLUGIN});
    }
    std::string window = pointIntoHostWindow(CONTROLS_LIMIT_MS);
    ASSERT_TRUE(folder.waitForEntry("m controls: ready", CONTROLS_LIMIT_MS));
    until("ready");

    // A key and a button drive their states.
    xdotool({"keydown", "w"});
    EXPECT_TRUE(until("state 0 1").empty());
    xdotool({"keyup", "w"});
    EXPECT_TRUE(until("state 0 0").empty());
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(until("state 12 1").empty());
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(until("state 12 0").empty());

    // The console's key opens the console, whatever it is bound to; while it is open, keys are
    // the console's. The console closes only once it has been open for a moment.
    hold("grave", "console 1");
    xdotool({"keydown", "w"});
    xdotool({"keyup", "w"});
    EXPECT_FALSE(anyState(until("console 1 settled")));
    EXPECT_FALSE(anyState(hold("grave", "console 0")));

    // A focused edit line takes the keys it claims.
    hold("F2", "line on");
    xdotool({"keydown", "w"});
    xdotool({"keyup", "w"});
    EXPECT_FALSE(anyState(hold("F2", "line off \"w\"")));

    // While the splash shows, the window still sees the key, the controls do not.
    hold("F1", "splash");
    xdotool({"keydown", "w"});
    until("splash saw w");
    folder.write("splash_done", "");
    std::vector<std::string> during = until("splash done");
    xdotool({"keyup", "w"});
    xdotool({"keydown", "w"});
    std::vector<std::string> after = until("state 0 1");
    EXPECT_FALSE(anyState(during));
    EXPECT_FALSE(anyState(after));
    xdotool({"keyup", "w"});
    until("state 0 0");

    // The pointer's moves, each in the delta of one frame. While the window grabs the mouse the
    // cursor goes back to the middle at every frame (so a move made between a frame's look at
    // the pointer and its recentring is lost, and the moves are made before the grab).
    hold("F3", "mouse on");
    const std::vector<std::pair<int, int>> moves = {{12, 5}, {-20, 8}, {7, -15}, {1, 0}};
    std::vector<std::string> deltas;
    for (const auto &[dx, dy] : moves) {
        xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
        EXPECT_TRUE(until("mouse ").empty());
        std::vector<std::string> entries = reports();
        deltas.push_back(entries[seen - 1].substr(std::string("m controls: ").size()));
        until("cursor");
    }
    EXPECT_EQ(deltas, numpyDeltas(moves));
    hold("F6", "grab on");
    waitForPointer(windowCentre(window));

    // A rebinding takes the next key; quitting writes it to the configuration.
    hold("F4", "rebinding");
    xdotool({"key", "k"});
    until("rebound key K");
    xdotool({"keydown", "F5"});
    std::string output = host->readAll(CONTROLS_LIMIT_MS);
    ASSERT_EQ(host->wait(CONTROLS_LIMIT_MS), 0) << output;
    std::vector<std::string> all = reports();
    EXPECT_EQ(std::count(all.begin(), all.end(), "m controls: state 2 1"), 0);

    Config config((folder.path + "velorin.cfg").c_str());
    EXPECT_EQ(config.getInt("controls_key_5"), 'k');
    EXPECT_EQ(config.getInt("controls_key_0"), 'w');
    EXPECT_EQ(config.getInt("controls_button_12"), 1);
    EXPECT_EQ(config.getInt("controls_key_20"), App::KEY_F5);
    EXPECT_EQ(config.getFloat("controls_mouse_sensitivity"), 0.7f);
    EXPECT_EQ(config.getBool("controls_mouse_inverse"), 1);
    EXPECT_EQ(config.getBool("controls_always_run"), 0);
    EXPECT_EQ(config.isExist("controls_key_1"), 0);
}

} // namespace
