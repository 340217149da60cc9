// The window's state and its handling of events, whatever the window system.

#include "platform/AppWindow.h"

#include "corelib/Log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

int AppWindow::isInitialized() {
    return created;
}

const char *AppWindow::getVideoApp() {
    return nullptr;
}

/* Video mode.
 */

int AppWindow::setVideoMode(int new_width, int new_height, int new_flags, int new_refresh) {
    // The old mode is saved before the members are overwritten, for the fallback at the end. When
    // that fallback succeeds the answer is 1 as well, so a caller that needs the exact mode must
    // read the size and flags back.
    int old_width = width;
    int old_height = height;
    int old_flags = flags;
    int existed = created;
    width = new_width;
    height = new_height;
    flags = new_flags;
    refresh = new_refresh;
    // The name is built from the members, so they must hold the new mode by now.
    Log::message("Set %s video mode\n", getVideoModeName());
    clearInput();
    if (existed) {
        destroyWindow();
        // The bit differs both on entering and on leaving fullscreen; a change between two
        // fullscreen sizes skips this.
        if ((old_flags ^ flags) & VIDEO_FULLSCREEN)
            restoreDesktopMode();
    }
    if (createWindow())
        return 1;
    // A failed change leaves the previous mode, when there was one; that call cannot recurse
    // further, as no window exists any more.
    if (existed)
        return setVideoMode(old_width, old_height, old_flags, 0);
    return 0;
}

int AppWindow::restoreVideoMode() {
    if (created) {
        // The back end lets go of its context while the window still exists.
        destroy_context(window);
        destroyWindow();
    }
    if (flags & VIDEO_FULLSCREEN) {
        // With the bit cleared, a second call does not restore the desktop again.
        flags &= ~VIDEO_FULLSCREEN;
        restoreDesktopMode();
    }
    return 1;
}

int AppWindow::setUpdate(int value) {
    update_always = value;
    return 1;
}

int AppWindow::getWidth() {
    return width;
}

int AppWindow::getHeight() {
    return height;
}

int AppWindow::getFlags() {
    return flags;
}

int AppWindow::getUpdate() {
    return update_always;
}

int AppWindow::getGammaEntry(int level, float gamma) {
    // The cut to int comes before the scaling, so entries are multiples of 255: level 128 at gamma
    // 2 gives 180 * 255 = 45900, and level 255 gives 65025.
    return int(255.0 * pow(level / 255.0, 1.0 / gamma)) * 255;
}

int AppWindow::findVideoMode(const Vector<VideoMode> &modes, int request_width,
                             int request_height) {
    int found = -1;
    int best = 1000000;
    for (int i = 0; i < modes.size(); i++) {
        const VideoMode &mode = modes[i];
        int distance = abs(mode.width - request_width) + abs(mode.height - request_height);
        // For a request of 1920 x 1000, a mode of 1920 x 1080 is at distance 80 and one of 1680 x
        // 1050 at 290, so the first is taken.
        if (distance < best || (distance == best && mode.primary)) {
            best = distance;
            found = i;
        }
    }
    return found;
}

/* Mouse and keys.
 */

void AppWindow::setMouse(int x, int y) {
    if (!created)
        return;
    mouse_x = x;
    mouse_y = y;
    movePointer();
}

void AppWindow::setMouseGrab(int grab) {
    if (!created || mouse_grab == grab)
        return;
    mouse_grab = grab;
    applyGrab();
}

void AppWindow::setMouseShow(int show) {
    if (!created || mouse_show == show)
        return;
    mouse_show = show;
    applyCursor();
}

int AppWindow::getMouseX() {
    return mouse_x;
}

int AppWindow::getMouseY() {
    return mouse_y;
}

int AppWindow::getMouseGrab() {
    return mouse_grab;
}

int AppWindow::getMouseShow() {
    return mouse_show;
}

void AppWindow::setMouseButton(int value) {
    buttons = value;
}

int AppWindow::getMouseButton() {
    return buttons;
}

int AppWindow::getMouseButtonState(int button) {
    return (buttons & button) != 0;
}

int AppWindow::clearMouseButtonState(int button) {
    // Reads and consumes the press. With the bit gone, a later releaseButton returns early and
    // gives no buttonRelease.
    int pressed = (buttons & button) != 0;
    buttons &= ~button;
    return pressed;
}

void AppWindow::setKeyState(int key, int state) {
    if (key >= 0 && key < NUM_KEYS)
        keys[key] = state;
}

int AppWindow::getKeyState(int key) {
    return key >= 0 && key < NUM_KEYS ? keys[key] : 0;
}

int AppWindow::clearKeyState(int key) {
    if (key < 0 || key >= NUM_KEYS)
        return 0;
    // Unlike a button, a key consumed here still gets its keyRelease, as keyUp does not look at
    // the state.
    int state = keys[key];
    keys[key] = 0;
    return state;
}

int AppWindow::isDone() {
    return done;
}

void AppWindow::quit() {
    // The loop tests this only between frames, so a quit during update still renders and swaps
    // that frame.
    done = 1;
    setMouseGrab(0);
}

/* Events.
 */

void AppWindow::clearInput() {
    // States are dropped without release callbacks.
    buttons = 0;
    memset(keys, 0, sizeof(keys));
}

void AppWindow::releaseDeferred() {
    for (int i = 0; i < num_deferred; i++)
        keys[deferred[i]] = 0;
    num_deferred = 0;
}

void AppWindow::keyDown(int key, unsigned int unicode, int repeat) {
    // A new press cancels the key's pending release; otherwise the next releaseDeferred would
    // clear a key that is held down. The list is compacted in place: pressing 97 turns {97, 98}
    // into {98}.
    int kept = 0;
    for (int i = 0; i < num_deferred; i++) {
        if (deferred[i] != key)
            deferred[kept++] = deferred[i];
    }
    num_deferred = kept;
    // A repeat gives the callbacks but does not set the state, so a key consumed by clearKeyState
    // stays clear while it is held.
    if (key >= 0 && key < NUM_KEYS && !repeat)
        keys[key] = 1;
    // A named key reports its own code even when it comes with a character: KEY_RETURN gives 259.
    // Other keys prefer the character and fall back to their code.
    if (key >= KEY_ESC && key < NUM_KEYS)
        keyPressUnicode(unsigned(key));
    else if (unicode)
        keyPressUnicode(unicode);
    else if (key >= 1 && key <= 255)
        keyPressUnicode(unsigned(key));
    // Key 0 stands for input with a character but no key code, which gives no keyPress.
    if (key)
        keyPress(unsigned(key));
}

void AppWindow::keyUp(int key) {
    if (key < 0 || key >= NUM_KEYS)
        return;
    // With the list full the state is cleared at once: a short tap may go unseen, but the key does
    // not stick.
    if (num_deferred < MAX_DEFERRED)
        deferred[num_deferred++] = key;
    else
        keys[key] = 0;
    if (key)
        keyRelease(unsigned(key));
}

void AppWindow::pressButton(int button) {
    buttons |= button;
    // Without this, a button pressed again after its release would be cleared by the next
    // runUpdate.
    released &= ~button;
    buttonPress(button);
}

// A button already released in this frame is not released again (its bit stays set until the
// next runUpdate), so every press gets exactly one release: the left button after a double
// click, or one that the poll finds up after its release event.
void AppWindow::releaseButton(int button) {
    if (!(buttons & button) || (released & button))
        return;
    released |= button;
    buttonRelease(button);
}

void AppWindow::focusIn() {
    active = 1;
    clearInput();
    applyCursor();
    applyGrab();
    int x = 0;
    int y = 0;
    // Fullscreen takes its display mode again, since focusOut gave it back.
    if ((flags & VIDEO_FULLSCREEN) && changeDisplayMode(x, y))
        moveWindow(x, y);
}

void AppWindow::focusOut() {
    active = 0;
    buttons = 0;
    // The states are cleared only after the loop, so a callback that asks for the key still reads
    // it as pressed.
    for (int key = 0; key < NUM_KEYS; key++) {
        if (keys[key])
            keyRelease(unsigned(key));
    }
    memset(keys, 0, sizeof(keys));
    applyCursor();
    applyGrab();
    if (flags & VIDEO_FULLSCREEN)
        restoreDesktopMode();
}

void AppWindow::resized(int new_width, int new_height) {
    // Only the size is stored here; runUpdate compares it after the pump and calls resize_window
    // once, however many events came. The minimum of 1 keeps a collapsed window from giving a zero
    // size.
    if (flags & VIDEO_RESIZABLE) {
        width = new_width < 1 ? 1 : new_width;
        height = new_height < 1 ? 1 : new_height;
    }
    applyGrab();
}

void AppWindow::minimizedChanged(int value) {
    minimized = value;
}

/* The frame.
 */

void AppWindow::runUpdate() {
    if (!created)
        return;
    // The poll comes before the released bits are dropped, so a button it finds up is cleared in
    // this same frame.
    pollButtons();
    buttons &= ~released;
    released = 0;
    // This must precede the pump: keys released by the new events have to stay set through the
    // coming update.
    releaseDeferred();
    int old_width = width;
    int old_height = height;
    // The pump may wait for events, and that wait must not count as frame time.
    stopFps();
    pumpEvents();
    startFps();
    readPointer();
    if (width != old_width || height != old_height)
        resize_window(window);
    // Follows startFps, because updateFps measures nothing while the timer is paused.
    updateFps();
    update();
}

void AppWindow::runRender() {
    if (created && (update_always || !minimized))
        render_window(window);
}

void AppWindow::runSwap() {
    if (!created)
        return;
    swap_window(window);
    // These have no lasting pressed state, so they end here, after update and render have seen
    // them. The bit is cleared before the callback, not at the next runUpdate as for other
    // buttons.
    for (int button : {BUTTON_UP, BUTTON_DOWN, BUTTON_DCLICK}) {
        if (buttons & button) {
            buttons &= ~button;
            buttonRelease(button);
        }
    }
}

void AppWindow::runMainLoop() {
    // The window can go during a frame, so the render and swap steps check created again.
    while (created && !isDone()) {
        runUpdate();
        runRender();
        runSwap();
    }
}

/* What a graphics back end adds.
 */

int AppWindow::create_context(unsigned long) {
    // The default hooks report success and do nothing, so a window without a graphics back end
    // still runs its loop.
    return 1;
}

int AppWindow::destroy_context(unsigned long) {
    return 1;
}

void AppWindow::resize_window(unsigned long) {}

void AppWindow::render_window(unsigned long) {}

void AppWindow::swap_window(unsigned long) {}
