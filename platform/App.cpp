/*
 * Keeps the frame timer, the engine callbacks and the fallback clipboard and dialogs in one static
 * state record, and names keys, buttons and video modes. The constructor creates the record and
 * the destructor of the App registered in it deletes it. The static setters and get tolerate a
 * missing record; the member operations read it unchecked, so they need a live App. A window calls
 * updateFps once a frame and brackets its waits with stopFps and startFps.
 */
#include "platform/App.h"

#include "corelib/Clamp.h"
#include "corelib/String.h"
#include "corelib/Timer.h"

#include <cstdio>

struct App::State {
    App *app = nullptr;
    Clock clock = Timer::getTime;
    int started = 0;
    // Depth of nested pauses; the timer runs only at 0.
    int stop_count = 0;
    // Clock reading at which the current frame began; a resume moves it forward by the length of
    // the pause.
    long long time = 0;
    // The part of the current frame that had passed when the outermost pause began.
    long long stopped_elapsed = 0;
    float fps = 60.0f;
    float ifps = 1.0f / 60.0f;
    float ftime = 1.0f / 60.0f;
    // Weight of the old value in ifps, from 0 to 1.
    float filter = 0.9f;
    String clipboard;

    VoidFunc destroy_func = nullptr;
    VoidFunc update_func = nullptr;
    VoidFunc render_func = nullptr;
    VoidFunc swap_func = nullptr;
    ButtonFunc button_press_func = nullptr;
    ButtonFunc button_release_func = nullptr;
    KeyFunc key_press_func = nullptr;
    KeyFunc key_release_func = nullptr;
    KeyFunc key_press_unicode_func = nullptr;
};

App::State *App::state;

namespace {

// A frame step longer than this counts as this: a stall must not throw the simulation ahead.
constexpr long long MAX_FRAME_USEC = 1000000;

const char *const KEY_NAMES[] = {
    "ESC",    "TAB",  "BACKSPACE", "RETURN", "DELETE", "INSERT", "HOME", "END", "PGUP",
    "PGDOWN", "LEFT", "RIGHT",     "UP",     "DOWN",   "SHIFT",  "CTRL", "ALT", "CMD",
    "SCROLL", "CAPS", "NUM",       "F1",     "F2",     "F3",     "F4",   "F5",  "F6",
    "F7",     "F8",   "F9",        "F10",    "F11",    "F12",
};
// Ties the table to the key codes: 289 - 256 = 33 names. A key added on one side only stops the
// build.
static_assert(sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0]) == App::NUM_KEYS - App::KEY_ESC);

// Entry i names the button bit 1 << i, so the order must follow the BUTTON_ values.
const char *const BUTTON_NAMES[] = {
    "LEFT",         "MIDDLE", "RIGHT", "WHEEL UP", "WHEEL DOWN",
    "DOUBLE CLICK", "AUX 0",  "AUX 1", "AUX 2",    "AUX 3",
};

} // namespace

// The callbacks and the timer live in the state record, so an App created later starts with
// none installed and a fresh timer.
App::App() {
    delete state;
    state = new State();
    state->app = this;
    FramePause::setTimer(this);
}

App::~App() {
    // When a later App has replaced the record, the older one must leave it and the registered
    // timer alone.
    if (state && state->app == this) {
        FramePause::setTimer(nullptr);
        delete state;
        state = nullptr;
    }
}

App *App::get() {
    return state ? state->app : nullptr;
}

/* Frame timer.
 */

int App::isFpsStarted() {
    return state->stop_count == 0;
}

// A pause keeps the elapsed part of the frame, not the moment it began. With time = 1000, a stop
// at 5000 stores 4000; a resume at 90000 sets time to 86000, and an updateFps at 92000 measures
// 6000: 4000 before the pause and 2000 after it.
void App::stopFps() {
    long long now = state->clock();
    // Before the first frame there is no start to measure from, so the pause begins with 0
    // elapsed.
    if (!state->started) {
        state->started = 1;
        state->time = now;
    }
    if (state->stop_count++ == 0)
        state->stopped_elapsed = now - state->time;
}

// Scripts call this too: a resume without a pause leaves the timer running rather than
// pausing it for the rest of the run.
void App::startFps() {
    if (state->stop_count == 0)
        return;
    if (--state->stop_count == 0)
        state->time = state->clock() - state->stopped_elapsed;
}

void App::updateFps() {
    long long now = state->clock();
    if (!state->started) {
        state->started = 1;
        state->time = now;
    }
    // While paused, the last frame's values stay as they are.
    if (state->stop_count != 0)
        return;
    long long dt = now - state->time;
    // The start moves to the real time before the step is clamped, so what a stall exceeds the
    // limit by is dropped and not carried into the next frame.
    state->time = now;
    dt = dt < 0 ? 0 : (dt > MAX_FRAME_USEC ? MAX_FRAME_USEC : dt);
    state->ftime = float(dt) * 1e-6f;
    // With a filter of 0.9 and ifps at 0.02, a frame of 0.01 s gives 0.001 + 0.018 = 0.019.
    state->ifps = state->ftime * (1.0f - state->filter) + state->ifps * state->filter;
    state->fps = 1.0f / state->ifps;
}

float App::getFps() {
    return state->fps;
}

float App::getIFps() {
    return state->ifps;
}

float App::getFTime() {
    return state->ftime;
}

void App::setFilter(float filter) {
    // At 0 ifps follows each frame exactly; at 1 it no longer changes.
    state->filter = clampRange(filter, 0.0f, 1.0f);
}

void App::setClock(Clock clock) {
    // Null brings back the default clock. The frame start read from the old clock is kept, and the
    // clamp in updateFps bounds the step this causes.
    if (state)
        state->clock = clock ? clock : Timer::getTime;
}

/* Clipboard and dialogs without a window system.
 */

void App::setClipboard(const char *text) {
    state->clipboard = text ? text : "";
}

const char *App::getClipboard() {
    return state->clipboard.get();
}

int App::dialogMessage(const char *title, const char *text) {
    fprintf(stderr, "\n%s\n%s\n", title, text);
    return 0;
}

int App::dialogFile(const char *title, char *name, int) {
    // The name is only printed, so the caller's buffer stays unchanged.
    fprintf(stderr, "\n%s\n%s\n", title, name);
    return 0;
}

/* Callbacks.
 */

void App::destroy() {
    if (state->destroy_func)
        state->destroy_func();
}

void App::update() {
    if (state->update_func)
        state->update_func();
}

void App::render() {
    if (state->render_func)
        state->render_func();
}

void App::swap() {
    if (state->swap_func)
        state->swap_func();
}

void App::buttonPress(int button) {
    if (state->button_press_func)
        state->button_press_func(button);
}

void App::buttonRelease(int button) {
    if (state->button_release_func)
        state->button_release_func(button);
}

void App::keyPress(unsigned int key) {
    if (state->key_press_func)
        state->key_press_func(key);
}

void App::keyRelease(unsigned int key) {
    if (state->key_release_func)
        state->key_release_func(key);
}

void App::keyPressUnicode(unsigned int key) {
    if (state->key_press_unicode_func)
        state->key_press_unicode_func(key);
}

void App::setDestroyFunc(VoidFunc func) {
    // Without an App the function is dropped, not kept for later, so callbacks are installed after
    // the window is constructed. The setters below do the same.
    if (state)
        state->destroy_func = func;
}

void App::setUpdateFunc(VoidFunc func) {
    if (state)
        state->update_func = func;
}

void App::setRenderFunc(VoidFunc func) {
    if (state)
        state->render_func = func;
}

void App::setSwapFunc(VoidFunc func) {
    if (state)
        state->swap_func = func;
}

void App::setButtonPressFunc(ButtonFunc func) {
    if (state)
        state->button_press_func = func;
}

void App::setButtonReleaseFunc(ButtonFunc func) {
    if (state)
        state->button_release_func = func;
}

void App::setKeyPressFunc(KeyFunc func) {
    if (state)
        state->key_press_func = func;
}

void App::setKeyReleaseFunc(KeyFunc func) {
    if (state)
        state->key_release_func = func;
}

void App::setKeyPressUnicodeFunc(KeyFunc func) {
    if (state)
        state->key_press_unicode_func = func;
}

/* Names.
 */

const char *App::getKeyName(int key) {
    if (key == KEY_SPACE)
        return "SPACE";
    if (key >= KEY_ESC && key < NUM_KEYS)
        return KEY_NAMES[key - KEY_ESC];
    // Other codes are taken as one character: 97 gives "a".
    static char name[2];
    name[0] = char(key);
    name[1] = '\0';
    return name;
}

const char *App::getMouseButtonName(int button) {
    for (int i = 0; i < int(sizeof(BUTTON_NAMES) / sizeof(BUTTON_NAMES[0])); i++) {
        // Only a single bit matches: 4 gives "RIGHT", while 0 or a combination such as 5 gives
        // "Unknown".
        if (button == 1 << i)
            return BUTTON_NAMES[i];
    }
    return "Unknown";
}

int App::getMultisample() {
    // When several sample bits are set, the smallest count wins.
    int flags = getFlags();
    if (flags & VIDEO_MULTISAMPLE_2)
        return 2;
    if (flags & VIDEO_MULTISAMPLE_4)
        return 4;
    if (flags & VIDEO_MULTISAMPLE_8)
        return 8;
    if (flags & VIDEO_MULTISAMPLE_16)
        return 16;
    return 0;
}

const char *App::getVideoModeName() {
    static StringStack<256> name;
    int flags = getFlags();
    int samples = getMultisample();
    // For example, 1280 x 720 with flags 0x54 (fullscreen, renderable, 4 samples) gives "1280x720
    // 4xAA fullscreen".
    if ((flags & VIDEO_RENDERABLE) && samples)
        name.printf("%dx%d %dxAA", getWidth(), getHeight(), samples);
    else
        name.printf("%dx%d", getWidth(), getHeight());
    if (flags & VIDEO_FULLSCREEN)
        name += " fullscreen";
    else if (flags & VIDEO_FULLWINDOW)
        name += " fullwindow";
    else
        name += " windowed";
    return name.get();
}
