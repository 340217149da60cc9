// The App layer without a window system: the frame timer on an injected clock, the names, the
// callbacks, and the headless window's handling of the events a window system would send.

#include "platform/AppWindow.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Counts microseconds: a step of 20000 is expected to read as 0.02 s. It is global because the
// clock is a plain function, and it keeps its value from one test to the next, so a test that
// measures time has to set it first.
long long now;

long long testClock() {
    return now;
}

// A headless window whose events the tests send themselves.
class HeadlessWindow : public AppWindow {
public:
    HeadlessWindow() : AppWindow(1) { setClock(testClock); }

    using AppWindow::focusIn;
    using AppWindow::focusOut;
    using AppWindow::keyDown;
    using AppWindow::keyUp;
    using AppWindow::pressButton;
    using AppWindow::releaseButton;
    using AppWindow::resized;

    // Runs the three parts of a frame in order. Deferred key releases take effect in the update
    // and wheel and double click bits are released at the swap, so tests of either need the whole
    // frame.
    void frame() {
        runUpdate();
        runRender();
        runSwap();
    }
};

class FrameTimer : public testing::Test {
protected:
    // The window is constructed before the clock gets its start value, so this first updateFps()
    // sets the point from which step() measures. Starting at 5 s also keeps the clock positive
    // when a test turns it back.
    void SetUp() override {
        now = 5000000;
        app.updateFps();
    }

    // Advances the clock and measures the frame.
    void step(long long usec) {
        now += usec;
        app.updateFps();
    }

    HeadlessWindow app;
};

TEST_F(FrameTimer, StartsAtSixtyFramesPerSecond) {
    // The fixture's window has already measured a frame in SetUp(), so the initial values can only
    // be seen on a second window.
    HeadlessWindow fresh;
    EXPECT_FLOAT_EQ(fresh.getFps(), 60.0f);
    EXPECT_FLOAT_EQ(fresh.getIFps(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(fresh.getFTime(), 1.0f / 60.0f);
    EXPECT_TRUE(fresh.isFpsStarted());
}

// The clock step is in microseconds, the expected frame time in seconds.
struct ClampCase {
    long long step;
    float ftime;
};

class FrameTimerClamp : public FrameTimer, public testing::WithParamInterface<ClampCase> {};

TEST_P(FrameTimerClamp, StepsAreClampedToOneSecond) {
    // A filter of 0 gives the previous frame no weight, so getIFps() must equal the unsmoothed
    // getFTime().
    app.setFilter(0.0f);
    step(GetParam().step);
    EXPECT_FLOAT_EQ(app.getFTime(), GetParam().ftime);
    EXPECT_FLOAT_EQ(app.getIFps(), GetParam().ftime);
}

// The values sit on both sides of the one second limit. An hour, 3600000000, does not fit a signed
// 32-bit integer, so it also catches a difference that is narrowed before it is clamped.
INSTANTIATE_TEST_SUITE_P(Table, FrameTimerClamp,
                         testing::Values(ClampCase{20000, 0.02f}, ClampCase{1000000, 1.0f},
                                         ClampCase{1000001, 1.0f}, ClampCase{3600000000LL, 1.0f},
                                         ClampCase{-250000, 0.0f}, ClampCase{0, 0.0f}));

// The clock going back counts as an empty frame, and the next frame is measured from there.
TEST_F(FrameTimer, ClockGoingBackIsAnEmptyFrame) {
    app.setFilter(0.0f);
    step(-100000);
    EXPECT_FLOAT_EQ(app.getFTime(), 0.0f);
    // The clock now reads 4910000. Had the timer kept 5000000 as its last reading, the difference
    // would be -90000 and this frame would be empty too.
    step(10000);
    EXPECT_FLOAT_EQ(app.getFTime(), 0.01f);
}

TEST_F(FrameTimer, FilterWeighsThePreviousFrameTime) {
    app.setFilter(0.9f);
    float previous = app.getIFps();
    step(100000);
    // The first 0.1 is the weight left to the new frame, 1 - 0.9; the second is its length, 100000
    // microseconds in seconds. Only getIFps() and getFps() are smoothed. With a filter of 1 they
    // stay as they were, while getFTime() still reports the raw 0.5 s.
    float expected = 0.1f * 0.1f + 0.9f * previous;
    EXPECT_FLOAT_EQ(app.getIFps(), expected);
    EXPECT_FLOAT_EQ(app.getFps(), 1.0f / expected);
    app.setFilter(1.0f);
    step(500000);
    EXPECT_FLOAT_EQ(app.getIFps(), expected);
    EXPECT_FLOAT_EQ(app.getFTime(), 0.5f);
}

TEST_F(FrameTimer, FilterIsClampedToZeroOne) {
    // -3 counts as 0, so the new 0.04 is taken whole; 7 counts as 1, so the following 0.01 frame
    // leaves 0.04 standing.
    app.setFilter(-3.0f);
    step(40000);
    EXPECT_FLOAT_EQ(app.getIFps(), 0.04f);
    app.setFilter(7.0f);
    step(10000);
    EXPECT_FLOAT_EQ(app.getIFps(), 0.04f);
    // A NaN filter would turn every later frame time into NaN: it counts as 0.
    app.setFilter(NAN);
    step(20000);
    EXPECT_FLOAT_EQ(app.getIFps(), 0.02f);
}

// Nested pauses need as many resumes; the paused time does not count in the next frame.
TEST_F(FrameTimer, NestedPausesAreNotCounted) {
    app.setFilter(0.0f);
    // These 10000 microseconds pass before the pause and still belong to the frame. With the 20000
    // after the last resume they make the 0.03 expected at the end; the 5000000 and 3000000 in
    // between are dropped.
    now += 10000;
    app.stopFps();
    app.stopFps();
    now += 5000000;
    app.startFps();
    EXPECT_FALSE(app.isFpsStarted());
    float before = app.getFTime();
    // One pause is still open, so updateFps() leaves the frame time alone.
    step(3000000);
    EXPECT_FLOAT_EQ(app.getFTime(), before);
    app.startFps();
    EXPECT_TRUE(app.isFpsStarted());
    step(20000);
    EXPECT_FLOAT_EQ(app.getFTime(), 0.03f);
}

// A script may resume more often than it paused: the extra resumes are lost, so the next
// pause still pauses and its resume lets the frames count again.
TEST_F(FrameTimer, ResumeWithoutAPauseKeepsTheTimerRunning) {
    app.setFilter(0.0f);
    app.startFps();
    app.startFps();
    EXPECT_TRUE(app.isFpsStarted());
    step(40000);
    EXPECT_FLOAT_EQ(app.getFTime(), 0.04f);
    // If the two surplus resumes had been stored, this pause would only use up one of them and the
    // timer would go on running.
    app.stopFps();
    EXPECT_FALSE(app.isFpsStarted());
    now += 2000000;
    app.startFps();
    EXPECT_TRUE(app.isFpsStarted());
    step(10000);
    EXPECT_FLOAT_EQ(app.getFTime(), 0.01f);
}

TEST_F(FrameTimer, PauseBeforeTheFirstFrameStartsTheTimer) {
    HeadlessWindow fresh;
    // No updateFps() has run on this window yet, so the pause has no earlier frame to refer to.
    // Only the 50000 after the resume count; including the pause from 100 to 900000 would give
    // about 0.95 s.
    now = 100;
    fresh.stopFps();
    now = 900000;
    fresh.startFps();
    fresh.setFilter(0.0f);
    now += 50000;
    fresh.updateFps();
    EXPECT_FLOAT_EQ(fresh.getFTime(), 0.05f);
}

TEST_F(FrameTimer, PauseScopeWithAndWithoutApp) {
    {
        // FramePause takes no argument and finds the running App itself. The inner braces matter:
        // its destructor does the resuming.
        FramePause pause;
        EXPECT_FALSE(app.isFpsStarted());
    }
    EXPECT_TRUE(app.isFpsStarted());
}

TEST(AppNames, Keys) {
    struct {
        // Printable characters are named by themselves, except the space, and upper and lower case
        // are separate codes. Code 0 must give an empty string, which EXPECT_STREQ tells apart
        // from a null pointer.
        int key;
        const char *name;
    } cases[] = {{97, "a"},       {65, "A"},     {288, "F12"},   {277, "F1"},
                 {256, "ESC"},    {32, "SPACE"}, {270, "SHIFT"}, {273, "CMD"},
                 {265, "PGDOWN"}, {0, ""},       {43, "+"}};
    for (const auto &c : cases)
        EXPECT_STREQ(App::getKeyName(c.key), c.name) << c.key;
}

TEST(AppNames, Buttons) {
    // Each button is one bit, with AUX n at 64 << n, so AUX 3 is 512. A combination such as 3 has
    // no name, nor does 0 or the bit after AUX 3.
    struct {
        int button;
        const char *name;
    } cases[] = {{1, "LEFT"},        {2, "MIDDLE"},        {4, "RIGHT"},     {8, "WHEEL UP"},
                 {16, "WHEEL DOWN"}, {32, "DOUBLE CLICK"}, {64, "AUX 0"},    {512, "AUX 3"},
                 {3, "Unknown"},     {0, "Unknown"},       {1024, "Unknown"}};
    for (const auto &c : cases)
        EXPECT_STREQ(App::getMouseButtonName(c.button), c.name) << c.button;
}

TEST(AppNames, VideoModes) {
    // The sample count and the name are checked apart, since the name shows antialiasing only when
    // bit 0x10 is set and there are samples: 0x45 has 4 samples but no 4xAA, and 0x19 has the bit
    // but no samples. With both 0x80 and 0x100 set, 0x191 gives 8; 0x100 alone, in 0x111, gives
    // 16.
    struct {
        int flags;
        int samples;
        const char *name;
    } cases[] = {{0x55, 4, "1280x720 4xAA fullscreen"}, {0x45, 4, "1280x720 fullscreen"},
                 {0x3, 0, "1280x720 windowed"},         {0x19, 0, "1280x720 fullwindow"},
                 {0x31, 2, "1280x720 2xAA windowed"},   {0x191, 8, "1280x720 8xAA windowed"},
                 {0x111, 16, "1280x720 16xAA windowed"}};
    LogRecorder log;
    HeadlessWindow app;
    for (const auto &c : cases) {
        log.clear();
        ASSERT_EQ(app.setVideoMode(1280, 720, c.flags, 0), 1);
        EXPECT_EQ(app.getMultisample(), c.samples);
        EXPECT_STREQ(app.getVideoModeName(), c.name);
        EXPECT_EQ(log.messages, "Set " + std::string(c.name) + " video mode\n");
    }
}

TEST(App, OneAtATime) {
    EXPECT_EQ(App::get(), nullptr);
    {
        HeadlessWindow app;
        EXPECT_EQ(App::get(), &app);
        EXPECT_STREQ(app.getClipboard(), "");
        app.setClipboard("copied");
        EXPECT_STREQ(app.getClipboard(), "copied");
    }
    EXPECT_EQ(App::get(), nullptr);
    // There is no assertion here: the test passes if construction and destruction get through
    // while App::get() is null.
    FramePause nothing_to_pause;
}

TEST(App, DialogsWriteToStandardError) {
    HeadlessWindow app;
    char name[64] = "start/path";
    testing::internal::CaptureStderr();
    // Both dialogs return 0 and print an empty line, the title and then their text; for the file
    // dialog that is the path passed in.
    EXPECT_EQ(app.dialogMessage("Title", "Text"), 0);
    EXPECT_EQ(app.dialogFile("Open", name, sizeof(name)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nTitle\nText\n\nOpen\nstart/path\n");
}

TEST(App, GammaRampEntries) {
    EXPECT_EQ(AppWindow::getGammaEntry(0, 1.0f), 0);
    EXPECT_EQ(AppWindow::getGammaEntry(1, 1.0f), 255);
    EXPECT_EQ(AppWindow::getGammaEntry(255, 1.0f), 65025);
    // The value is cut to a whole number before it is scaled by 255: 255 * sqrt(128 / 255) is
    // about 180.7, so the entry is 180 * 255 = 45900. The largest entry is therefore 65025, not
    // 65535.
    EXPECT_EQ(AppWindow::getGammaEntry(128, 2.0f), int(255.0 * sqrt(128.0 / 255.0)) * 255);
    EXPECT_EQ(AppWindow::getGammaEntry(255, 2.2f), 65025);
}

// The sum of the differences decides; an equal one wins only on the primary display.
TEST(App, FullscreenModeChoice) {
    Vector<AppWindow::VideoMode> modes;
    EXPECT_EQ(AppWindow::findVideoMode(modes, 1280, 720), -1);
    // Against 1280x720 this mode differs by 0 + 48 = 48 and the next by 80 + 48 = 128. The result
    // is an index into the list, not the mode's first number, which is why the entry starting with
    // 2 is expected as 3.
    modes.append({0, 1280, 768, 0});
    modes.append({0, 1360, 768, 0});
    EXPECT_EQ(AppWindow::findVideoMode(modes, 1280, 720), 0);
    modes.append({1, 1280, 768, 0});
    EXPECT_EQ(AppWindow::findVideoMode(modes, 1280, 720), 0);
    modes.append({2, 1280, 768, 1});
    EXPECT_EQ(AppWindow::findVideoMode(modes, 1280, 720), 3);
    // An exact match differs by 0 and beats the primary display's 48.
    modes.append({3, 1280, 720, 0});
    EXPECT_EQ(AppWindow::findVideoMode(modes, 1280, 720), 4);
}

// A back end whose context cannot be made in fullscreen.
class WindowedOnly : public AppWindow {
public:
    WindowedOnly() : AppWindow(1) {}
    // Reads the flags of the mode being set, so it relies on setVideoMode() storing them before it
    // asks for a context.
    int create_context(unsigned long) override { return !(getFlags() & VIDEO_FULLSCREEN); }
};

// A failed switch goes back to the previous mode; without one it fails.
TEST(App, FailedModeChangeReturnsToThePreviousMode) {
    LogRecorder log;
    WindowedOnly app;
    EXPECT_EQ(app.setVideoMode(640, 480, App::VIDEO_FULLSCREEN, 0), 0);
    EXPECT_FALSE(app.isInitialized());
    ASSERT_EQ(app.setVideoMode(800, 600, App::VIDEO_RESIZABLE, 0), 1);
    log.clear();
    // The call returns 1 although the requested mode was not reached, so a caller has to read the
    // size and flags back to know what it got. The log names both modes because the message for
    // the failed one is written before its context is tried.
    EXPECT_EQ(app.setVideoMode(1280, 720, App::VIDEO_FULLSCREEN, 0), 1);
    EXPECT_TRUE(app.isInitialized());
    EXPECT_EQ(app.getWidth(), 800);
    EXPECT_EQ(app.getFlags(), App::VIDEO_RESIZABLE);
    EXPECT_EQ(log.messages,
              "Set 1280x720 fullscreen video mode\nSet 800x600 windowed video mode\n");
}

/* The headless window's event handling.
 */

using Calls = std::vector<std::string>;
// The callbacks are lambdas without captures and can reach only global state, so they write here
// in the order they are called.
Calls calls;

void record(const char *what, unsigned int value) {
    calls.push_back(std::string(what) + " " + std::to_string(value));
}

class Headless : public testing::Test {
protected:
    // The callbacks are installed again for each test, because a test may replace one, as the main
    // loop test does with the update function. The window starts out resizable for the resize
    // test.
    void SetUp() override {
        calls.clear();
        ASSERT_EQ(app.setVideoMode(320, 240, App::VIDEO_DEFAULT | App::VIDEO_RESIZABLE, 0), 1);
        App::setButtonPressFunc([](int button) { record("press", unsigned(button)); });
        App::setButtonReleaseFunc([](int button) { record("release", unsigned(button)); });
        App::setKeyPressFunc([](unsigned int key) { record("key", key); });
        App::setKeyReleaseFunc([](unsigned int key) { record("up", key); });
        App::setKeyPressUnicodeFunc([](unsigned int key) { record("char", key); });
        App::setUpdateFunc([] { calls.push_back("update"); });
    }

    HeadlessWindow app;
};

TEST_F(Headless, WindowExistsWithoutServer) {
    EXPECT_TRUE(app.isInitialized());
    EXPECT_EQ(app.getDisplay(), nullptr);
    EXPECT_EQ(app.getVideoApp(), nullptr);
    EXPECT_EQ(app.setGamma(1.5f), 1);
    EXPECT_EQ(app.setMouseCursor(nullptr, 0, 0, 0), 1);
    app.setMouse(12, 34);
    EXPECT_EQ(app.getMouseX(), 12);
    EXPECT_EQ(app.getMouseY(), 34);
    app.frame();
    EXPECT_EQ(calls, Calls{"update"});
    EXPECT_EQ(app.restoreVideoMode(), 1);
    EXPECT_FALSE(app.isInitialized());
    // The same call returned 1 above; once restoreVideoMode() has closed the window it reports
    // failure.
    EXPECT_EQ(app.setMouseCursor(nullptr, 0, 0, 0), 0);
}

// A key of 0 is one without a code, and a unicode of 0 is a press without a character.
struct CharacterCase {
    int key;
    unsigned int unicode;
    Calls expected;
};

class HeadlessCharacters : public Headless, public testing::WithParamInterface<CharacterCase> {};

// Named keys give their code as the character; others the character when there is one, else
// a code below 256; a key without a code gives no keyPress.
TEST_P(HeadlessCharacters, PrecedeTheKey) {
    app.keyDown(GetParam().key, GetParam().unicode, 0);
    EXPECT_EQ(calls, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessCharacters,
    testing::Values(CharacterCase{App::KEY_F5, 0, {"char 281", "key 281"}},
                    CharacterCase{App::KEY_SHIFT, 'x', {"char 270", "key 270"}},
                    CharacterCase{'a', 'A', {"char 65", "key 97"}},
                    CharacterCase{'e', 0x20ac, {"char 8364", "key 101"}},
                    CharacterCase{'q', 0, {"char 113", "key 113"}},
                    CharacterCase{0, 0xe9, {"char 233"}}, CharacterCase{0, 0, {}}));

TEST_F(Headless, RepeatsCallAgainWithoutChangingTheState) {
    app.keyDown('w', 'w', 0);
    // Clearing the state by hand stands for a script that has used up the press. The repeat,
    // marked by the last argument of keyDown(), calls both callbacks again but must not make the
    // key look newly pressed.
    app.clearKeyState('w');
    app.keyDown('w', 'w', 1);
    EXPECT_EQ(app.getKeyState('w'), 0);
    EXPECT_EQ(calls, (Calls{"char 119", "key 119", "char 119", "key 119"}));
}

// A released key stays pressed until the next frame; pressing it again in between keeps it.
TEST_F(Headless, ReleasedKeysClearAtTheNextUpdate) {
    app.keyDown('a', 'a', 0);
    app.keyUp('a');
    // Code that polls once a frame thus still sees a key tapped between two updates.
    EXPECT_EQ(app.getKeyState('a'), 1);
    app.keyDown('b', 'b', 0);
    app.keyUp('b');
    app.keyDown('b', 'b', 0);
    app.frame();
    EXPECT_EQ(app.getKeyState('a'), 0);
    EXPECT_EQ(app.getKeyState('b'), 1);
}

TEST_F(Headless, DeferredReleasesBeyondSixtyFourClearAtOnce) {
    const int first = 128;
    // The loop includes MAX_DEFERRED itself, so it releases one key more than the list of pending
    // releases can hold.
    for (int i = 0; i <= AppWindow::MAX_DEFERRED; i++) {
        app.keyDown(first + i, 0, 0);
        app.keyUp(first + i);
    }
    // The last release found the list full.
    EXPECT_EQ(app.getKeyState(first + AppWindow::MAX_DEFERRED), 0);
    EXPECT_EQ(app.getKeyState(first + AppWindow::MAX_DEFERRED - 1), 1);
    app.frame();
    EXPECT_EQ(app.getKeyState(first + AppWindow::MAX_DEFERRED - 1), 0);
}

TEST_F(Headless, KeyStatesAboveTheLastCodeAreZero) {
    // Codes outside 0 to NUM_KEYS - 1 are ignored when written and read as 0. The state is a
    // number rather than a flag: clearing F12 hands back the 3 that was stored.
    app.setKeyState(App::NUM_KEYS, 1);
    app.setKeyState(-1, 1);
    EXPECT_EQ(app.getKeyState(App::NUM_KEYS), 0);
    EXPECT_EQ(app.clearKeyState(App::NUM_KEYS), 0);
    app.setKeyState(App::KEY_F12, 3);
    EXPECT_EQ(app.clearKeyState(App::KEY_F12), 3);
    EXPECT_EQ(app.getKeyState(App::KEY_F12), 0);
}

TEST_F(Headless, FocusLossReleasesHeldKeysAndButtons) {
    app.keyDown('a', 'a', 0);
    app.keyDown(App::KEY_CTRL, 0, 0);
    app.pressButton(App::BUTTON_RIGHT);
    calls.clear();
    app.focusOut();
    // The keys are reported as released and cleared at once, without waiting for a frame. The
    // right button is cleared as well, but no release callback is made for it.
    EXPECT_EQ(calls, (Calls{"up 97", "up 271"}));
    EXPECT_EQ(app.getKeyState('a'), 0);
    EXPECT_EQ(app.getMouseButton(), 0);
}

// Wheel and double click bits last until the swap; a button released twice in one frame is
// reported once, and a button pressed again after its release is released again.
TEST_F(Headless, ButtonsReleaseOncePerPress) {
    app.pressButton(App::BUTTON_LEFT);
    app.releaseButton(App::BUTTON_LEFT);
    app.pressButton(App::BUTTON_DCLICK);
    // The first release is still pending, so this one is not reported again. The left button's
    // state stays 1 until the frame has run.
    app.releaseButton(App::BUTTON_LEFT);
    app.pressButton(App::BUTTON_UP);
    EXPECT_EQ(app.getMouseButtonState(App::BUTTON_LEFT), 1);
    app.frame();
    EXPECT_EQ(calls, (Calls{"press 1", "release 1", "press 32", "press 8", "update", "release 8",
                            "release 32"}));
    EXPECT_EQ(app.getMouseButton(), 0);
    calls.clear();
    app.pressButton(App::BUTTON_MIDDLE);
    app.releaseButton(App::BUTTON_MIDDLE);
    app.pressButton(App::BUTTON_MIDDLE);
    app.releaseButton(App::BUTTON_MIDDLE);
    // The right button was never pressed, so its release leaves no entry in the calls.
    app.releaseButton(App::BUTTON_RIGHT);
    EXPECT_EQ(calls, (Calls{"press 2", "release 2", "press 2", "release 2"}));
    EXPECT_EQ(app.clearMouseButtonState(App::BUTTON_MIDDLE), 1);
    EXPECT_EQ(app.clearMouseButtonState(App::BUTTON_MIDDLE), 0);
}

TEST_F(Headless, ResizeFollowsOnlyResizableWindows) {
    // A width of 0 is raised to 1, while the height is taken as given.
    app.resized(0, 500);
    EXPECT_EQ(app.getWidth(), 1);
    EXPECT_EQ(app.getHeight(), 500);
    ASSERT_EQ(app.setVideoMode(320, 240, App::VIDEO_DEFAULT, 0), 1);
    app.resized(640, 480);
    EXPECT_EQ(app.getWidth(), 320);
}

TEST_F(Headless, MainLoopRunsUntilQuit) {
    // The update callback cannot capture, so it reaches the window and the counter through
    // statics. The counter is set to 0 separately because a static's initialiser runs only once,
    // even if the test is repeated.
    static HeadlessWindow *running;
    running = &app;
    static int frames;
    frames = 0;
    App::setUpdateFunc([] {
        if (++frames == 3)
            running->quit();
    });
    app.runMainLoop();
    // quit() is called inside the third update, and no fourth one may start.
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(app.isDone());
}

// Without the Win32 bridge (plain Linux) the Win32 form is a record only, like the headless
// form, after one warning.
TEST(AppWindowForms, TheWin32FormWithoutTheBridgeIsARecord) {
    // The recorder has to exist before the window, since the warning comes from the constructor.
    LogRecorder log;
    AppWindow app(AppWindow::FORM_WIN32);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{
                                   "AppWindow::AppWindow(): can't reach user32, no window system\n"});
    EXPECT_EQ(app.getDisplay(), nullptr);
    ASSERT_EQ(app.setVideoMode(64, 48, App::VIDEO_FULLSCREEN, 0), 1);
    EXPECT_EQ(app.isInitialized(), 1);
    EXPECT_EQ(app.getWidth(), 64);
    app.runUpdate();
    app.runSwap();
    EXPECT_EQ(app.restoreVideoMode(), 1);
}

} // namespace
