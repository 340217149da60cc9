// A real window on a private Xvfb server, driven with xdotool: the App callbacks that keys,
// text, buttons, the wheel, double clicks, focus loss and closing produce, in their order.

#include "platform/AppWindow.h"

#include "tests/platform/AppWindowEventCases.h"
#include "tests/support/Deadline.h"
#include "tests/support/Process.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The callbacks in order ("press 1", "char 97", "key 97", "up 97", "release 1"), and what the
// update callbacks saw of the states the tests watch.
std::vector<std::string> window_calls;
int updates;
int watched_key;
int watched_button;
std::vector<int> key_seen;
std::vector<int> button_seen;

void recordCall(const char *what, unsigned int value) {
    window_calls.push_back(std::string(what) + " " + std::to_string(value));
}

void onUpdate() {
    updates++;
    App *app = App::get();
    key_seen.push_back(app->getKeyState(watched_key));
    button_seen.push_back(app->getMouseButtonState(watched_button));
}

// A window that records when its back buffers would be resized.
class ResizingWindow : public AppWindow {
public:
    void resize_window(unsigned long) override {
        window_calls.push_back("resize " + std::to_string(getWidth()) + "x" +
                               std::to_string(getHeight()));
    }
};

// xdotool and the like: a tool that hangs fails its test instead of stalling the suite.
ProcessResult runTool(const std::vector<std::string> &args) {
    return runProgram(args, {.timeout_ms = 10000});
}

void installCallbacks() {
    App::setUpdateFunc(onUpdate);
    App::setButtonPressFunc([](int button) { recordCall("press", unsigned(button)); });
    App::setButtonReleaseFunc([](int button) { recordCall("release", unsigned(button)); });
    App::setKeyPressFunc([](unsigned int key) { recordCall("key", key); });
    App::setKeyReleaseFunc([](unsigned int key) { recordCall("up", key); });
    App::setKeyPressUnicodeFunc([](unsigned int key) { recordCall("char", key); });
}

class Xvfb : public testing::Test {
public:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    void SetUp() override {
        window_calls.clear();
        key_seen.clear();
        button_seen.clear();
        updates = 0;
        watched_key = 'a';
        watched_button = App::BUTTON_LEFT;
        app = std::make_unique<ResizingWindow>();
        ASSERT_NE(app->getDisplay(), nullptr) << "no X connection";
        app->setTitle(title.c_str());
        ASSERT_EQ(app->setVideoMode(320, 240, App::VIDEO_DEFAULT, 0), 1);
        // Frames never wait for events, so no test can hang on a focus it did not get; the
        // test of the waiting turns this off.
        app->setUpdate(1);
        installCallbacks();
        findWindow();
        ASSERT_EQ(xdotool({"mousemove", "--window", id, "50", "50"}), 0);
        settle();
    }

    // Each video mode makes a new window: its id.
    void findWindow() {
        ProcessResult found = runTool({"xdotool", "search", "--name", title});
        ASSERT_EQ(found.status, 0);
        id = found.output.substr(0, found.output.find('\n'));
    }

    std::string geometry() {
        std::string text = runTool({"xdotool", "getwindowgeometry", id}).output;
        return text.substr(text.find('\n') + 1);
    }

    void TearDown() override { app.reset(); }

    static int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return runTool(args).status;
    }

    void frame() {
        app->runUpdate();
        app->runRender();
        app->runSwap();
    }

    // Frames until the window calls hold count entries; the events of one xdotool run may reach the
    // window over several reads.
    void framesUntil(size_t count) {
        for (int i = 0; i < 500 && window_calls.size() < count; i++) {
            frame();
            usleep(2000);
        }
        frame();
    }

    // Lets the events of the set-up arrive and forgets them.
    void settle() {
        for (int i = 0; i < 20; i++) {
            frame();
            usleep(2000);
        }
        window_calls.clear();
        key_seen.clear();
        button_seen.clear();
    }

    static XvfbServer server;
    const std::string title = "Velorin window test";
    std::unique_ptr<AppWindow> app;
    std::string id;
};

XvfbServer Xvfb::server;

using Calls = WindowCalls;

class XvfbKeys : public Xvfb, public testing::WithParamInterface<WindowKeyCase> {};

TEST_P(XvfbKeys, GiveCharacterThenKeyThenRelease) {
    const WindowKeyCase &c = GetParam();
    ASSERT_EQ(xdotool({"key", c.keys}), 0);
    framesUntil(c.expected.size());
    EXPECT_EQ(window_calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, XvfbKeys, testing::ValuesIn(WINDOW_KEY_CASES));

// Only characters of the keyboard's map: xdotool types others by remapping a key for a moment,
// and the window may look the key up after the map is back.
TEST_F(Xvfb, TypedTextArrivesAsCharacters) {
    ASSERT_EQ(xdotool({"type", "Hi, 5! [x]"}), 0);
    const std::vector<unsigned> expected = {'H', 'i', ',', ' ', '5', '!', ' ', '[', 'x', ']'};
    std::vector<unsigned> typed;
    for (int i = 0; i < 500 && typed != expected; i++) {
        frame();
        typed.clear();
        for (const std::string &call : window_calls) {
            unsigned code = unsigned(atoi(call.c_str() + 5));
            if (call.rfind("char ", 0) == 0 && (code < App::KEY_ESC || code >= App::NUM_KEYS))
                typed.push_back(code);
        }
        usleep(2000);
    }
    EXPECT_EQ(typed, expected);
}

// A key tapped within one frame reads pressed in that frame and released in the next.
TEST_F(Xvfb, TappedKeyIsSeenForOneFrame) {
    ASSERT_EQ(xdotool({"key", "a"}), 0);
    framesUntil(3);
    frame();
    ASSERT_EQ(window_calls, (Calls{"char 97", "key 97", "up 97"}));
    ASSERT_GE(key_seen.size(), 2u);
    EXPECT_EQ(key_seen[key_seen.size() - 3], 1);
    EXPECT_EQ(key_seen.back(), 0);
}

class XvfbButtons : public Xvfb, public testing::WithParamInterface<WindowButtonCase> {};

TEST_P(XvfbButtons, PressThenRelease) {
    const WindowButtonCase &c = GetParam();
    ASSERT_EQ(xdotool({"click", c.button}), 0);
    framesUntil(c.expected.size());
    EXPECT_EQ(window_calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, XvfbButtons, testing::ValuesIn(WINDOW_BUTTON_CASES));

TEST_F(Xvfb, WheelLastsOneFrame) {
    watched_button = App::BUTTON_UP;
    ASSERT_EQ(xdotool({"click", "4"}), 0);
    framesUntil(2);
    frame();
    ASSERT_EQ(window_calls, (Calls{"press 8", "release 8"}));
    int frames_pressed = 0;
    for (int seen : button_seen)
        frames_pressed += seen;
    EXPECT_EQ(frames_pressed, 1);
}

// The second click reports a double click instead of a second left press, for one frame.
TEST_F(Xvfb, DoubleClickReplacesTheSecondPress) {
    ASSERT_EQ(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}), 0);
    framesUntil(4);
    EXPECT_EQ(window_calls, (Calls{"press 1", "release 1", "press 32", "release 32"}));
    EXPECT_EQ(app->getMouseButton() & App::BUTTON_DCLICK, 0);
}

TEST_F(Xvfb, ClicksFarApartInTimeAreSingle) {
    ASSERT_EQ(xdotool({"click", "--repeat", "2", "--delay", "700", "1"}), 0);
    framesUntil(4);
    EXPECT_EQ(window_calls, (Calls{"press 1", "release 1", "press 1", "release 1"}));
}

// A release that the server has made but whose event is still queued when the next frame looks
// at the pointer comes with that event: the frame that took the press and the next read the
// button down, as for a release within one frame.
TEST_F(Xvfb, AQueuedReleaseComesWithItsEvent) {
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    for (int i = 0; i < 500 && window_calls.empty(); i++) {
        frame();
        usleep(2000);
    }
    ASSERT_EQ(window_calls, Calls{"press 1"});
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    frame();
    frame();
    EXPECT_EQ(window_calls, (Calls{"press 1", "release 1"}));
    ASSERT_GE(button_seen.size(), 3u);
    EXPECT_EQ(button_seen[button_seen.size() - 3], 1) << "the frame that took the press";
    EXPECT_EQ(button_seen[button_seen.size() - 2], 1) << "the frame that took the release";
    EXPECT_EQ(button_seen.back(), 0);
}

// Clicks that reach the window before its next frame are presses of their own: a press waits
// until a frame has seen its button up, however many frames the clicks came within.
TEST_F(Xvfb, ClicksBeforeOneFrameArePressesOfTheirOwn) {
    ASSERT_EQ(xdotool({"click", "--repeat", "3", "--delay", "700", "1"}), 0);
    framesUntil(6);
    frame();
    EXPECT_EQ(window_calls,
              (Calls{"press 1", "release 1", "press 1", "release 1", "press 1", "release 1"}));
    int presses = 0;
    for (size_t at = 0; at < button_seen.size(); at++)
        presses += button_seen[at] && (at == 0 || !button_seen[at - 1]);
    EXPECT_EQ(presses, 3) << testing::PrintToString(button_seen);
}

TEST_F(Xvfb, PointerPositionIsInClientPixels) {
    ASSERT_EQ(xdotool({"mousemove", "--window", id, "17", "23"}), 0);
    for (int i = 0; i < 500 && app->getMouseX() != 17; i++)
        frame();
    EXPECT_EQ(app->getMouseX(), 17);
    EXPECT_EQ(app->getMouseY(), 23);
    app->setMouse(40, 30);
    ProcessResult result = runTool({"xdotool", "getmouselocation"});
    ASSERT_EQ(result.status, 0);
    std::string location = result.output;
    EXPECT_EQ(location.rfind("x:40 y:30 ", 0), 0u) << location;
}

TEST_F(Xvfb, TitleReachesTheServer) {
    app->setTitle("Velorin \xc3\xa9 title");
    ProcessResult name = runTool({"xdotool", "getwindowname", id});
    ASSERT_EQ(name.status, 0);
    EXPECT_EQ(name.output, "Velorin \xc3\xa9 title\n");
}

// A grabbed pointer stays inside the window; released, it goes where it is sent.
TEST_F(Xvfb, GrabConfinesThePointer) {
    app->setMouseGrab(1);
    EXPECT_EQ(app->getMouseGrab(), 1);
    ASSERT_EQ(xdotool({"mousemove", "700", "600"}), 0);
    frame();
    EXPECT_LT(app->getMouseX(), 320);
    EXPECT_LT(app->getMouseY(), 240);
    app->setMouseGrab(0);
    ASSERT_EQ(xdotool({"mousemove", "700", "600"}), 0);
    frame();
    EXPECT_EQ(app->getMouseX(), 700);
    EXPECT_EQ(app->getMouseY(), 600);
}

// Cursors, icons, pointer visibility and gamma are accepted by the server; the window still
// takes input afterwards.
TEST_F(Xvfb, CursorIconAndGammaRequestsSucceed) {
    std::vector<unsigned char> pixels(16 * 16 * 4, 0x80);
    EXPECT_EQ(app->setMouseCursor(pixels.data(), 16, 3, 4), 1);
    EXPECT_EQ(app->setIcon(pixels.data(), 16), 1);
    app->setMouseShow(0);
    EXPECT_EQ(app->getMouseShow(), 0);
    app->setMouseShow(1);
    EXPECT_EQ(app->setMouseCursor(nullptr, 0, 0, 0), 1);
    EXPECT_EQ(app->setIcon(nullptr, 0), 1);
    EXPECT_EQ(app->setGamma(1.8f), 1);
    EXPECT_EQ(app->setGamma(1.0f), 1);
    ASSERT_EQ(xdotool({"key", "x"}), 0);
    framesUntil(3);
    EXPECT_EQ(window_calls, (Calls{"char 120", "key 120", "up 120"}));
}

std::string rootWindow() {
    std::string found = runTool({"xdotool", "search", "--maxdepth", "0", ""}).output;
    return found.substr(0, found.find('\n'));
}

// Losing the focus releases the held keys through keyRelease.
TEST_F(Xvfb, FocusLossReleasesHeldKeys) {
    ASSERT_EQ(xdotool({"keydown", "a"}), 0);
    framesUntil(2);
    ASSERT_EQ(window_calls, (Calls{"char 97", "key 97"}));
    EXPECT_EQ(app->getKeyState('a'), 1);
    ASSERT_EQ(xdotool({"windowfocus", rootWindow()}), 0);
    framesUntil(3);
    EXPECT_EQ(window_calls, (Calls{"char 97", "key 97", "up 97"}));
    EXPECT_EQ(app->getKeyState('a'), 0);
    ASSERT_EQ(xdotool({"keyup", "a"}), 0);
}

// An inactive window waits in runUpdate until something happens, here the focus coming back
// 0.3 s later. Regaining the focus clears the key states, so a state set before the call and
// gone after it shows that the one call took in the focus change.
TEST_F(Xvfb, InactiveWindowWaitsForEvents) {
    ASSERT_EQ(xdotool({"keydown", "a"}), 0);
    framesUntil(2);
    ASSERT_EQ(xdotool({"windowfocus", rootWindow()}), 0);
    framesUntil(3);
    ASSERT_EQ(window_calls, (Calls{"char 97", "key 97", "up 97"}));
    ASSERT_EQ(xdotool({"keyup", "a"}), 0);

    app->setUpdate(0);
    app->setKeyState('b', 1);
    ChildProcess later({"xdotool", "sleep", "0.3", "windowfocus", id});
    ASSERT_TRUE(later.isStarted());
    finishes([&] { app->runUpdate(); });
    EXPECT_EQ(app->getKeyState('b'), 0);
    EXPECT_EQ(later.wait(10000), 0);
}

TEST_F(Xvfb, DestroyedWindowEndsTheMainLoop) {
    ASSERT_EQ(xdotool({"windowclose", id}), 0);
    finishes([&] { app->runMainLoop(); });
    EXPECT_TRUE(app->isDone());
    EXPECT_FALSE(app->isInitialized());
}

TEST_F(Xvfb, ClipboardRoundTripsThroughTheServer) {
    EXPECT_STREQ(app->getClipboard(), "");
    app->setClipboard("h\xc3\xa9llo clipboard");
    EXPECT_STREQ(app->getClipboard(), "h\xc3\xa9llo clipboard");
    std::string lengthy(5000, 'x');
    app->setClipboard(lengthy.c_str());
    EXPECT_EQ(std::string(app->getClipboard()), lengthy.substr(0, 4095));
}

// Only a resizable window takes the size it is given, and then the back end hears of it.
TEST_F(Xvfb, ResizableWindowFollowsItsSize) {
    ASSERT_EQ(xdotool({"windowsize", id, "500", "400"}), 0);
    framesUntil(1);
    EXPECT_EQ(app->getWidth(), 320);
    EXPECT_TRUE(window_calls.empty());
    ASSERT_EQ(app->setVideoMode(320, 240, App::VIDEO_DEFAULT | App::VIDEO_RESIZABLE, 0), 1);
    findWindow();
    ASSERT_EQ(xdotool({"windowsize", id, "500", "400"}), 0);
    framesUntil(1);
    EXPECT_EQ(window_calls, Calls{"resize 500x400"});
    EXPECT_EQ(app->getHeight(), 400);
}

TEST_F(Xvfb, FullWindowIsAtTheDesktopOrigin) {
    ASSERT_EQ(app->setVideoMode(400, 300, App::VIDEO_DEFAULT | App::VIDEO_FULLWINDOW, 0), 1);
    findWindow();
    EXPECT_EQ(geometry(), "  Position: 0,0 (screen: 0)\n  Geometry: 400x300\n");
    EXPECT_STREQ(app->getVideoModeName(), "400x300 fullwindow");
}

// The nearest display mode is taken, and the desktop mode comes back afterwards.
TEST_F(Xvfb, FullscreenTakesTheDisplaysMode) {
    ASSERT_EQ(app->setVideoMode(800, 600, App::VIDEO_DEFAULT | App::VIDEO_FULLSCREEN, 0), 1);
    EXPECT_EQ(app->getWidth(), 1024);
    EXPECT_EQ(app->getHeight(), 768);
    EXPECT_EQ(app->restoreVideoMode(), 1);
    EXPECT_FALSE(app->isInitialized());
    EXPECT_EQ(app->getFlags() & App::VIDEO_FULLSCREEN, 0);
}

} // namespace
