// The application's own window without a graphics context: what the engine's window answers
// through an application object (multisampling and video-mode names over flags, the clipboard
// kept in the engine window, the input calls), its hand-over when the object goes, the fatal
// misuses, the graphics bindings this library does not have, and App::get before any window.

#include "ClientEngine.h"
#include "ClientWindowBase.h"

#include "Velorin/App.h"
#include "Velorin/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window that answers its size and flags, keeps the button and key states, and keeps the
// default clipboard and dialogs.
class PlainWindow : public ClientWindowBase {
public:
    PlainWindow(int width, int height, int flags) : width(width), height(height), flags(flags) {}

    int isInitialized() override { return 1; }
    const char *getName() override { return "null"; }
    int setVideoMode(int w, int h, int f, int) override {
        width = w;
        height = h;
        flags = f;
        return 1;
    }
    int restoreVideoMode() override { return 1; }
    int setUpdate(int) override { return 1; }
    int setGamma(float) override { return 1; }
    int setTitle(const char *) override { return 1; }
    int setIcon(const unsigned char *, int) override { return 1; }
    int getWidth() override { return width; }
    int getHeight() override { return height; }
    int getFlags() override { return flags; }
    int getUpdate() override { return 0; }
    void setMouse(int, int) override {}
    void setMouseGrab(int) override {}
    void setMouseShow(int) override {}
    int setMouseCursor(const unsigned char *, int, int, int) override { return 1; }
    int getMouseX() override { return 3; }
    int getMouseY() override { return 4; }
    int getMouseGrab() override { return 0; }
    int getMouseShow() override { return 1; }
    int isDone() override { return 0; }
    void doUpdate() override {}
    void doRender() override {}
    void doSwap() override {}
    void exit() override {}

    int width, height, flags;
    using ClientWindowBase::buttons;
};

TEST(ClientApp, MultisampleAndVideoModeNamesFollowTheFlags) {
    PlainWindow window(1280, 720, 0);
    Velorin::App *current = Velorin::App::get();
    ASSERT_EQ(current->getWidth(), 1280);
    const struct {
        int width, height, flags;
        int samples;
        const char *name;
    } cases[] = {
        {1280, 720, 0x44, 4, "1280x720 4xAA fullscreen"},
        {800, 600, 0, 0, "800x600 windowed"},
        {640, 480, 0x60, 2, "640x480 2xAA windowed"},
        {1920, 1080, 0x104, 16, "1920x1080 16xAA fullscreen"},
        {1024, 768, 0x88, 8, "1024x768 8xAA fullwindow"},
        {320, 240, 0x0C, 0, "320x240 fullscreen"},
        {100, 50, 0x208, 0, "100x50 fullwindow"},
        {100000000, 100000000, 0x100, 16, "100000000x100000000 16xAA windowed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.setVideoMode(c.width, c.height, c.flags, 0);
        EXPECT_EQ(window.getMultisample(), c.samples);
        EXPECT_STREQ(window.getVideoModeName(), c.name);
        // The same through the singleton, which reaches the engine's window, the wrapper.
        EXPECT_EQ(current->getFlags(), c.flags);
        EXPECT_STREQ(current->getVideoModeName(), c.name);
    }
    // One buffer for all.
    EXPECT_EQ(window.getVideoModeName(), current->getVideoModeName());
}

TEST(ClientApp, TheEngineWindowKeepsTheClipboardAndForwardsInput) {
    {
        // No window yet: the input calls and the clipboard do nothing.
        Velorin::App *none = Velorin::App::get();
        none->buttonPress(1);
        none->keyPress('a');
        none->update();
        EXPECT_EQ(none->getWidth(), 0);
        EXPECT_STREQ(none->getClipboard(), "");
        EXPECT_EQ(none->isDone(), 0);
    }
    PlainWindow window(64, 32, 0);
    Velorin::App *current = Velorin::App::get();
    EXPECT_STREQ(window.getClipboard(), "");
    window.setClipboard("short");
    EXPECT_STREQ(window.getClipboard(), "short");
    std::string long_text(1000, 'x');
    current->setClipboard(long_text.c_str());
    EXPECT_EQ(window.getClipboard(), long_text);
    EXPECT_EQ(current->getClipboard(), long_text);
    EXPECT_EQ(window.dialogMessage("title", "text"), 0);
    char name[16] = "start";
    EXPECT_EQ(current->dialogFile("file", name, sizeof(name)), 0);

    // The singleton reaches the application's slots through the engine's window.
    const struct {
        const char *what;
        int answer, expected;
    } answers[] = {
        {"isInitialized", current->isInitialized(), 1},
        {"width", current->getWidth(), 64},
        {"height", current->getHeight(), 32},
        {"mouse x", current->getMouseX(), 3},
        {"mouse y", current->getMouseY(), 4},
        {"mouse show", current->getMouseShow(), 1},
        {"isDone", current->isDone(), 0},
    };
    for (const auto &a : answers)
        EXPECT_EQ(a.answer, a.expected) << a.what;
    EXPECT_STREQ(current->getName(), "null");
    current->setMouseButton(5);
    EXPECT_EQ(window.buttons, 5);
    EXPECT_EQ(current->clearMouseButtonState(4), 1);
    EXPECT_EQ(current->getMouseButtonState(4), 0);
    current->setKeyState('k', 1);
    EXPECT_EQ(window.getKeyState('k'), 1);
    EXPECT_EQ(current->clearKeyState('k'), 1);
    EXPECT_EQ(window.getKeyState('k'), 0);
    current->setKeyState(100000, 1);
    EXPECT_EQ(current->getKeyState(100000), 0);
    // The frame timer before the first measured step, then after one step, filtered by 0.9.
    EXPECT_FLOAT_EQ(window.getFps(), 60.0f);
    EXPECT_FLOAT_EQ(window.getIFps(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(window.getFTime(), 1.0f / 60.0f);
    // Without an engine no callback is installed: the frame and input calls reach only the
    // timer.
    window.update();
    EXPECT_GE(window.getFTime(), 0.0f);
    EXPECT_FLOAT_EQ(window.getIFps(), window.getFTime() * 0.1f + 0.9f / 60.0f);
    EXPECT_FLOAT_EQ(window.getFps(), 1.0f / window.getIFps());
    // A filter beyond 1 is 1: the smoothed step stays.
    float ifps = window.getIFps();
    current->setFilter(2.0f);
    window.update();
    EXPECT_FLOAT_EQ(current->getIFps(), ifps);
    window.buttonPress(1);
    window.keyPressUnicode(0x263A);

}

TEST(ClientApp, DeletingTheWindowHandsItBackForTheNext) {
    auto *first = new PlainWindow(10, 10, 0);
    EXPECT_EQ(Velorin::App::get()->getWidth(), 10);
    // A copy is not a second window.
    PlainWindow *copy = new PlainWindow(*first);
    delete first;
    EXPECT_EQ(Velorin::App::get()->getWidth(), 0);
    EXPECT_EQ(Velorin::App::get()->isInitialized(), 0);
    PlainWindow second(20, 10, 0);
    EXPECT_EQ(Velorin::App::get()->getWidth(), 20);
    // The copy shares nothing with the window it was copied from; deleting it lets the current
    // window go, as deleting any application window does.
    delete copy;
    EXPECT_EQ(Velorin::App::get()->getWidth(), 0);
}

TEST(ClientApp, MisusesEndTheProcess) {
    const struct {
        const char *what;
        void (*run)();
        const char *message;
    } cases[] = {
        {"second window",
         [] {
             PlainWindow first(1, 1, 0);
             PlainWindow second(1, 1, 0);
         },
         "Velorin::App::App\\(\\): is already created"},
        {"setVideoMode through get",
         [] {
             PlainWindow window(1, 1, 0);
             Velorin::App::get()->setVideoMode(2, 2, 0, 0);
         },
         "Velorin::AppInterface::setVideoMode\\(\\): called"},
        {"restoreVideoMode through get",
         [] {
             PlainWindow window(1, 1, 0);
             Velorin::App::get()->restoreVideoMode();
         },
         "Velorin::AppInterface::restoreVideoMode\\(\\): called"},
        {"set without a window", [] { Velorin::App::set(nullptr); },
         "Velorin::App::set\\(\\): App is not initialized"},
        {"set twice",
         [] {
             PlainWindow window(1, 1, 0);
             Velorin::App::set(&window);
             Velorin::App::set(&window);
         },
         "Velorin::App::set\\(\\): App is not NULL"},
        {"init with a window that went",
         [] {
             auto *window = new PlainWindow(1, 1, 0);
             PlainWindow copy(*window);
             delete window;
             Velorin::Engine::init(Velorin::Engine::VERSION, &copy, 0, nullptr);
         },
         "Velorin::Engine::init\\(\\): App is not initialized"},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message) << c.what;
}

TEST(ClientApp, GraphicsThisLibraryCannotBindAnswerZero) {
    PlainWindow window(8, 8, 0);
    const struct {
        const char *what;
        int (*call)(Velorin::App &app);
        int expected;
        const char *message;
    } cases[] = {
        {"initD3D9", [](Velorin::App &a) { return a.initD3D9(nullptr, nullptr); }, 0,
         "Can't initialize Direct3D9 wrapper. Install latest DirectX.\n"},
        {"initD3D11", [](Velorin::App &a) { return a.initD3D11(nullptr, nullptr, nullptr); }, 0,
         "Can't initialize Direct3D11 wrapper. Install latest DirectX.\n"},
        {"initGLES", [](Velorin::App &a) { return a.initGLES(); }, 0,
         "Velorin::App::initGLES(): this binary is built without OpenGLES support\n"},
        {"shutdownGLES", [](Velorin::App &a) { return a.shutdownGLES(); }, 0,
         "Velorin::App::shutdownGLES(): this binary is built without OpenGLES support\n"},
        {"isGLESInitialized", [](Velorin::App &a) { return a.isGLESInitialized(); }, 0,
         "Velorin::App::isGLESInitialized(): this binary is built without OpenGLES support\n"},
        {"isD3D9Initialized", [](Velorin::App &a) { return a.isD3D9Initialized(); }, 0, ""},
        {"isD3D11Initialized", [](Velorin::App &a) { return a.isD3D11Initialized(); }, 0, ""},
        {"isGLInitialized", [](Velorin::App &a) { return a.isGLInitialized(); }, 0, ""},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(window), c.expected) << c.what;
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
    }
    EXPECT_EQ(window.getD3D9D3D(), nullptr);
    EXPECT_EQ(window.getD3D9Device(), nullptr);
    EXPECT_EQ(window.getD3D11Device(), nullptr);
    EXPECT_EQ(window.getD3D11Context(), nullptr);
}

// App::get before any window makes no wrapper: the engine then creates its own window, which
// the singleton reaches from then on; an application window made meanwhile stays the
// application's (the engine already has one).
TEST(ClientApp, GetBeforeAnyWindowLeavesTheEngineItsOwn) {
    Velorin::App *early = Velorin::App::get();
    EXPECT_EQ(early->getWidth(), 0);
    EXPECT_EQ(early->getName(), nullptr);
    ClientEngineFolder folder;
    ASSERT_NE(folder.start(), nullptr);
    Velorin::App *current = Velorin::App::get();
    EXPECT_EQ(current, early);
    EXPECT_STREQ(current->getName(), "null");
    EXPECT_GT(current->getWidth(), 0);
    {
        PlainWindow late(7, 7, 0);
        EXPECT_NE(Velorin::App::get()->getWidth(), 7);
    }
    // The engine's own window stays after the late object went.
    EXPECT_STREQ(Velorin::App::get()->getName(), "null");
    Velorin::Engine::shutdown();
    EXPECT_EQ(Velorin::App::get()->getWidth(), 0);
}

} // namespace
