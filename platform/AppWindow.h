/* AppWindow: the App on an X11 window, or on no window system at all.
 *
 * The window connects to the X server named by DISPLAY. It creates its window in one of three
 * modes (windowed; full window, a borderless window of the requested size at the desktop
 * origin; fullscreen, which changes the display's mode with XRandR to the nearest size and
 * restores it when the window goes or loses the focus), pumps the events in runUpdate (waiting
 * for them while the window is inactive or minimized, unless setUpdate keeps the frame
 * running), and turns them into key and button states and the App callbacks:
 * - a key press sets the key's state and gives keyPressUnicode (the character, or the code of
 *   a named key) and keyPress; a release gives keyRelease, but the state stays set until the
 *   next runUpdate, so a key tapped within one frame reads pressed during that frame;
 * - buttons likewise; the wheel (X buttons 4 and 5) and the double click (a second left press
 *   within 500 ms and 2 pixels of the first, which the window synthesises) press
 *   BUTTON_UP, BUTTON_DOWN or BUTTON_DCLICK, and runSwap releases them: they last one frame;
 * - a press of a button comes only once a frame has seen it up after its release: until then
 *   it waits in the queue with the events after it, so that clicks quicker than the frames
 *   are never merged into one press; a release found by the poll of the pointer at the start
 *   of a frame counts at once only for a button not pressed since the poll before (else its
 *   queued event brings it);
 * - losing the focus releases every held key through keyRelease;
 * - closing the window (WM_DELETE_WINDOW, or another client destroying it) ends the loop.
 * The clipboard is CLIPBOARD as UTF8_STRING: the window serves other clients' requests from
 * its event pump, and getClipboard waits at most one second for the owner's answer. Gamma
 * ramps go to every XRandR CRTC that has one; the desktop's ramps are restored at the end.
 * While the window has the focus the screen saver does not start. There are no system
 * dialogs: the App fallbacks write to standard error.
 *
 * Without an X server, or when created headless, the window is a record only: setVideoMode
 * succeeds with the requested size, runUpdate never waits, and input comes only through the
 * event operations below, which the X event pump calls as well.
 *
 * Inside Wine, with the Win32 bridge bound, the window can be a user32 window instead (the
 * Win32 form, which the Direct3D back ends choose: their devices need a window handle). Its
 * message pump feeds the same event operations with the same codes: WM_SIZE the client size,
 * WM_CLOSE the end of the loop, key and character messages (a key's character is the one its
 * translation gives), buttons (the system's double click), the wheel and focus changes. Windowed
 * mode sizes the frame so that the client area has the requested size; full window and
 * fullscreen are a popup at the desktop's origin (there is no mode to change on the X server
 * Wine draws to, so fullscreen is a full window, which is said once). The window's title is its
 * text; the clipboard, gamma ramps and cursor images are the App fallbacks there.
 *
 * Rules of use:
 * - Main thread only; one AppWindow at a time, like every App.
 * - Graphics back ends derive from it and implement the context operations; they receive the
 *   X window (0 in the headless form, the window handle in the Win32 form) and reach the
 *   connection through getDisplay.
 * - X11 headers stay in AppWindowX11.cpp, Windows headers in AppWindowWin32.cpp.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "platform/App.h"

class AppWindow : public App {
public:
    enum {
        MAX_DEFERRED = 64,
        DOUBLE_CLICK_MSEC = 500,
        DOUBLE_CLICK_PIXELS = 2,
    };

    // One display mode that fullscreen may choose; device is the display's index.
    struct VideoMode {
        int device;
        int width;
        int height;
        int primary;
    };

    // The forms of the window: on the X server of DISPLAY, a record only, or a user32 window
    // (when the Win32 bridge is not bound, the Win32 form is a record only as well).
    enum {
        FORM_X11 = 0,
        FORM_HEADLESS = 1,
        FORM_WIN32 = 2,
    };

    explicit AppWindow(int form = FORM_X11);
    ~AppWindow() override;

    int isInitialized() override;
    const char *getVideoApp() override;
    int setVideoMode(int width, int height, int flags, int refresh) override;
    int restoreVideoMode() override;
    int setUpdate(int update) override;
    int setGamma(float gamma) override;
    int setTitle(const char *title) override;
    int setIcon(const unsigned char *pixels, int size) override;
    int getWidth() override;
    int getHeight() override;
    int getFlags() override;
    int getUpdate() override;

    void setMouse(int x, int y) override;
    void setMouseGrab(int grab) override;
    void setMouseShow(int show) override;
    int setMouseCursor(const unsigned char *pixels, int size, int x, int y) override;
    int getMouseX() override;
    int getMouseY() override;
    int getMouseGrab() override;
    int getMouseShow() override;

    void setMouseButton(int buttons) override;
    int getMouseButton() override;
    int getMouseButtonState(int button) override;
    int clearMouseButtonState(int button) override;
    void setKeyState(int key, int state) override;
    int getKeyState(int key) override;
    int clearKeyState(int key) override;

    int isDone() override;
    void runUpdate() override;
    void runRender() override;
    void runSwap() override;
    void runMainLoop() override;
    void quit() override;

    void setClipboard(const char *text) override;
    const char *getClipboard() override;

    // The graphics context of a new window (called again after every mode change), its
    // release, and the frame steps; a back end implements them.
    virtual int create_context(unsigned long window);
    virtual int destroy_context(unsigned long window);
    virtual void resize_window(unsigned long window);
    virtual void render_window(unsigned long window);
    virtual void swap_window(unsigned long window);

    // The ramp entry of one level (0 to 255) at a gamma: int(255 (i / 255)^(1 / gamma)) x 255.
    static int getGammaEntry(int level, float gamma);
    // The mode nearest to the size (sum of the width and height differences); among equals a
    // later one wins only on the primary display. -1 when there are none.
    static int findVideoMode(const Vector<VideoMode> &modes, int width, int height);

    // The X display connection (a Display *), null in the headless form.
    void *getDisplay() const;
    // The visual id of the windows this App creates (the screen's default), 0 when headless.
    unsigned long getVisual() const;

protected:
    // The window system's events. X11 events come through here; tests of the headless form
    // call them directly. unicode is the key's character, 0 when it has none.
    void keyDown(int key, unsigned int unicode, int repeat);
    void keyUp(int key);
    void pressButton(int button);
    void releaseButton(int button);
    void focusIn();
    void focusOut();
    void resized(int width, int height);
    void minimizedChanged(int minimized);
    // Shows the Win32 form's window minimised (a lost Direct3D 9 device waits so).
    void showMinimized();
    // Sleeps with the frame timer paused, so that the wait does not count as frame time (a
    // lost or hidden Direct3D device waits so).
    void sleepPaused(int usec);

private:
    struct Native;
    struct Win32;

    static Win32 *openWin32();
    static void closeWin32(Win32 *win32);
    int createWin32Window();
    void destroyWin32Window();
    void pumpWin32Messages();
    void applyWin32Title();
    void readWin32Pointer();
    void moveWin32Pointer();

    void clearInput();
    void releaseDeferred();
    int createWindow();
    void destroyWindow();
    void pumpEvents();
    void pollButtons();
    void readPointer();
    void movePointer();
    void moveWindow(int x, int y);
    void applyGrab();
    void applyCursor();
    void applyTitle();
    void applyIcon();
    void restoreDesktopMode();
    int changeDisplayMode(int &x, int &y);

    Native *native;
    Win32 *win32;
    unsigned long window = 0;
    int created = 0;
    String title;
    Vector<unsigned char> icon;
    int icon_size = 0;
    int width = 0;
    int height = 0;
    int flags = 0;
    int refresh = 0;
    int update_always = 0;
    int minimized = 0;
    int active = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    int buttons = 0;
    int released = 0;
    int mouse_grab = 0;
    int mouse_show = 1;
    int keys[NUM_KEYS] = {};
    int num_deferred = 0;
    int deferred[MAX_DEFERRED] = {};
    int done = 0;
};
