// The Win32 form of the window inside Wine, on the harness's X server, driven with xdotool as
// the X11 form is: the same table of keys and clicks gives the same App calls; the client area
// has the requested size; a resize reaches resize_window once; closing ends the loop; focus loss
// releases held keys; a window can be shown minimised.

#include "platform/AppWindow.h"
#include "platform/Win32Bridge.h"

#include "tests/platform/AppWindowEventCases.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

WindowCalls win32_calls;

void recordWin32Call(const char *what, unsigned int value) {
    win32_calls.push_back(std::string(what) + " " + std::to_string(value));
}

class ResizingWin32Window : public AppWindow {
public:
    ResizingWin32Window() : AppWindow(FORM_WIN32) {}
    int create_context(unsigned long window) override {
        handle = reinterpret_cast<HWND>(window);
        return 1;
    }
    void resize_window(unsigned long) override {
        win32_calls.push_back("resize " + std::to_string(getWidth()) + "x" +
                              std::to_string(getHeight()));
    }
    void minimize() { showMinimized(); }

    HWND handle = nullptr;
};

// The most frames a test waits for what xdotool or the window does: events pass through
// Wine's server as well as the X server, which a loaded machine delays.
constexpr int FRAMES = 2500;

ProcessResult runWin32Tool(const std::vector<std::string> &args) {
    return runProgram(args, {.timeout_ms = 10000});
}

template <class Function>
Function user32Function(const char *name) {
    return reinterpret_cast<Function>(Win32Bridge::findUser32(name));
}

class Win32Window : public testing::Test {
protected:
    void SetUp() override { open(App::VIDEO_DEFAULT); }
    void TearDown() override { app.reset(); }

    void open(int flags) {
        win32_calls.clear();
        app = std::make_unique<ResizingWin32Window>();
        app->setTitle(title.c_str());
        ASSERT_EQ(app->setVideoMode(320, 240, flags, 0), 1);
        ASSERT_NE(app->handle, nullptr);
        app->setUpdate(1);
        App::setButtonPressFunc([](int button) { recordWin32Call("press", unsigned(button)); });
        App::setButtonReleaseFunc(
            [](int button) { recordWin32Call("release", unsigned(button)); });
        App::setKeyPressFunc([](unsigned int key) { recordWin32Call("key", key); });
        App::setKeyReleaseFunc([](unsigned int key) { recordWin32Call("up", key); });
        App::setKeyPressUnicodeFunc([](unsigned int key) { recordWin32Call("char", key); });
        findWindow();
        ASSERT_EQ(xdotool({"windowfocus", "--sync", id}), 0);
        ASSERT_EQ(xdotool({"mousemove", "--window", id, "50", "50"}), 0);
        // Clicks go where Wine has seen the pointer: inside the client area.
        for (int i = 0; i < FRAMES && !(app->getMouseX() > 0 && app->getMouseX() < 320 &&
                                        app->getMouseY() > 0 && app->getMouseY() < 240);
             i++)
            frame();
        settle();
    }

    // The X window that Wine made for it, found by its title.
    void findWindow() {
        for (int i = 0; i < FRAMES && id.empty(); i++) {
            frame();
            ProcessResult found = runWin32Tool({"xdotool", "search", "--name", title});
            id = found.output.substr(0, found.output.find('\n'));
        }
        ASSERT_FALSE(id.empty()) << "no X window named " << title;
    }

    static int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return runWin32Tool(args).status;
    }

    void frame() {
        app->runUpdate();
        app->runRender();
        app->runSwap();
    }

    void framesUntil(size_t count) {
        for (int i = 0; i < FRAMES && win32_calls.size() < count; i++) {
            frame();
            usleep(2000);
        }
        frame();
    }

    void settle() {
        for (int i = 0; i < 20; i++) {
            frame();
            usleep(2000);
        }
        win32_calls.clear();
    }

    const std::string title = "Velorin Win32 window test";
    std::unique_ptr<ResizingWin32Window> app;
    std::string id;
};

class Win32WindowKeys : public Win32Window, public testing::WithParamInterface<WindowKeyCase> {};

TEST_P(Win32WindowKeys, GiveTheX11FormsCalls) {
    ASSERT_EQ(xdotool({"key", GetParam().keys}), 0);
    framesUntil(GetParam().expected.size());
    EXPECT_EQ(win32_calls, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32WindowKeys, testing::ValuesIn(WINDOW_KEY_CASES));

class Win32WindowButtons : public Win32Window,
                           public testing::WithParamInterface<WindowButtonCase> {};

TEST_P(Win32WindowButtons, GiveTheX11FormsCalls) {
    ASSERT_EQ(xdotool({"click", GetParam().button}), 0);
    framesUntil(GetParam().expected.size());
    EXPECT_EQ(win32_calls, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32WindowButtons, testing::ValuesIn(WINDOW_BUTTON_CASES));

TEST_F(Win32Window, TheClientAreaHasTheRequestedSize) {
    RECT client = {};
    ASSERT_TRUE(user32Function<decltype(&GetClientRect)>("GetClientRect")(app->handle, &client));
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 240);
    EXPECT_EQ(app->getWidth(), 320);
    EXPECT_EQ(app->getHeight(), 240);
}

// The X window of a windowed form holds Wine's frame as well: a full window's is its client.
TEST_F(Win32Window, APointerPositionIsInClientPixels) {
    app.reset();
    id.clear();
    open(App::VIDEO_FULLWINDOW);
    ASSERT_EQ(xdotool({"mousemove", "--window", id, "17", "23"}), 0);
    for (int i = 0; i < FRAMES && app->getMouseX() != 17; i++)
        frame();
    POINT client = {app->getMouseX(), app->getMouseY()};
    EXPECT_EQ(client.x, 17);
    EXPECT_EQ(client.y, 23);
}

// Wine keeps the geometry of its windows (another X client's resize does not reach them): the
// window is resized as an application would, and follows its new client size.
TEST_F(Win32Window, AResizeReachesResizeWindowOnce) {
    app.reset();
    id.clear();
    open(App::VIDEO_FULLWINDOW | App::VIDEO_RESIZABLE);
    auto set_position = user32Function<decltype(&SetWindowPos)>("SetWindowPos");
    ASSERT_TRUE(set_position(app->handle, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER));
    framesUntil(1);
    for (int i = 0; i < 10; i++)
        frame();
    EXPECT_EQ(win32_calls, WindowCalls{"resize 500x400"});
    EXPECT_EQ(app->getWidth(), 500);
}

TEST_F(Win32Window, ClosingEndsTheLoop) {
    auto post = user32Function<decltype(&PostMessageA)>("PostMessageA");
    ASSERT_TRUE(post(app->handle, WM_CLOSE, 0, 0));
    for (int i = 0; i < FRAMES && !app->isDone(); i++)
        frame();
    EXPECT_EQ(app->isDone(), 1);
    EXPECT_EQ(app->isInitialized(), 1);
}

TEST_F(Win32Window, FocusLossReleasesHeldKeys) {
    ASSERT_EQ(xdotool({"keydown", "a"}), 0);
    framesUntil(2);
    EXPECT_EQ(app->getKeyState('a'), 1);
    auto focus = user32Function<decltype(&SetFocus)>("SetFocus");
    focus(nullptr);
    framesUntil(3);
    ASSERT_EQ(xdotool({"keyup", "a"}), 0);
    EXPECT_EQ(win32_calls, (WindowCalls{"char 97", "key 97", "up 97"}));
    EXPECT_EQ(app->getKeyState('a'), 0);
}

TEST_F(Win32Window, ShowMinimizedIconifiesTheWindow) {
    app->minimize();
    frame();
    auto iconic = user32Function<decltype(&IsIconic)>("IsIconic");
    EXPECT_TRUE(iconic(app->handle));
}

// There is no display mode to change on Wine's X server: fullscreen is a popup of the size at
// the origin, as a full window is, which the window says once.
TEST_F(Win32Window, FullscreenIsAFullWindowSaidOnce) {
    int said = 0;
    auto window_rect = user32Function<decltype(&GetWindowRect)>("GetWindowRect");
    for (int flags : {App::VIDEO_FULLWINDOW, App::VIDEO_FULLSCREEN, App::VIDEO_FULLSCREEN}) {
        LogRecorder log;
        app.reset();
        id.clear();
        open(flags);
        RECT frame = {};
        ASSERT_TRUE(window_rect(app->handle, &frame));
        EXPECT_EQ(std::vector<LONG>({frame.left, frame.top, frame.right, frame.bottom}),
                  (std::vector<LONG>{0, 0, 320, 240}));
        said += int(std::count(log.reports.begin(), log.reports.end(),
                               "mAppWindow::setVideoMode(): fullscreen is shown as a full window\n"));
    }
    EXPECT_EQ(said, 1);
}

} // namespace
