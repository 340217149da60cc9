/* App: the application window as the engine sees it.
 *
 * One App stands for the window: it sets the video mode, reports the window size, the mouse
 * and the keyboard, pumps the window system's events, measures the frame time, offers the
 * clipboard and two simple dialogs, and drives the frame through nine engine callbacks
 * (destroy, update, render, swap; button press and release; key press, release and
 * character). Nothing above it talks to the window system.
 *
 * Key codes: a printable character is its own code, letters always in lower case; the named
 * keys are KEY_SPACE (32) and KEY_ESC (256) to KEY_F12 (288). Mouse buttons are the bits
 * BUTTON_LEFT (1) to BUTTON_AUX_3 (512); several can be pressed at once. Video-mode flags are
 * the VIDEO_* bits below.
 *
 * The frame timer counts microseconds: updateFps measures one frame, clamps the step to
 * 0..1 s and filters the frame time, ifps = ftime * (1 - filter) + ifps * filter. stopFps
 * and startFps pause it, nested, so that modal phases (waiting for events, loading) do not
 * count as frame time; a startFps without a pending stopFps does nothing.
 *
 * Rules of use:
 * - One App at a time: its constructor registers it for App::get and as the FramePause timer,
 *   its destructor clears both.
 * - Main thread only. getKeyName and getVideoModeName return static buffers that the next
 *   call overwrites.
 * - A window derives from App and implements the pure operations; the frame-time, clipboard,
 *   dialog and callback operations are App's own, and a window may override the clipboard
 *   and dialogs. Without a system dialog the dialogs write their text to standard error and
 *   answer 0.
 */

#pragma once

#include "corelib/FramePause.h"

class App : public FrameTimer {
public:
    enum {
        KEY_SPACE = 32,
        KEY_ESC = 256,
        KEY_TAB,
        KEY_BACKSPACE,
        KEY_RETURN,
        KEY_DELETE,
        KEY_INSERT,
        KEY_HOME,
        KEY_END,
        KEY_PGUP,
        KEY_PGDOWN,
        KEY_LEFT,
        KEY_RIGHT,
        KEY_UP,
        KEY_DOWN,
        KEY_SHIFT,
        KEY_CTRL,
        KEY_ALT,
        KEY_CMD,
        KEY_SCROLL,
        KEY_CAPS,
        KEY_NUM,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
        NUM_KEYS,
    };

    enum {
        BUTTON_LEFT = 1 << 0,
        BUTTON_MIDDLE = 1 << 1,
        BUTTON_RIGHT = 1 << 2,
        BUTTON_UP = 1 << 3,
        BUTTON_DOWN = 1 << 4,
        BUTTON_DCLICK = 1 << 5,
        BUTTON_AUX_0 = 1 << 6,
        BUTTON_AUX_1 = 1 << 7,
        BUTTON_AUX_2 = 1 << 8,
        BUTTON_AUX_3 = 1 << 9,
    };

    enum {
        VIDEO_DEFAULT = 0x1,
        VIDEO_RESIZABLE = 0x2,
        VIDEO_FULLSCREEN = 0x4,
        VIDEO_FULLWINDOW = 0x8,
        VIDEO_RENDERABLE = 0x10,
        VIDEO_MULTISAMPLE_2 = 0x20,
        VIDEO_MULTISAMPLE_4 = 0x40,
        VIDEO_MULTISAMPLE_8 = 0x80,
        VIDEO_MULTISAMPLE_16 = 0x100,
        VIDEO_VSYNC = 0x200,
    };

    using VoidFunc = void (*)();
    using ButtonFunc = void (*)(int button);
    using KeyFunc = void (*)(unsigned int key);
    // The frame timer's clock, microseconds; Timer::getTime unless set otherwise.
    using Clock = long long (*)();

    App();
    virtual ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    virtual int isInitialized() = 0;
    virtual const char *getVideoApp() = 0;
    virtual int setVideoMode(int width, int height, int flags, int refresh) = 0;
    virtual int restoreVideoMode() = 0;
    virtual int setUpdate(int update) = 0;
    virtual int setGamma(float gamma) = 0;
    virtual int setTitle(const char *title) = 0;
    // RGBA pixels, rows top to bottom, of a size x size image.
    virtual int setIcon(const unsigned char *pixels, int size) = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getFlags() = 0;
    virtual int getUpdate() = 0;

    virtual void setMouse(int x, int y) = 0;
    virtual void setMouseGrab(int grab) = 0;
    virtual void setMouseShow(int show) = 0;
    virtual int setMouseCursor(const unsigned char *pixels, int size, int x, int y) = 0;
    virtual int getMouseX() = 0;
    virtual int getMouseY() = 0;
    virtual int getMouseGrab() = 0;
    virtual int getMouseShow() = 0;

    virtual void setMouseButton(int buttons) = 0;
    virtual int getMouseButton() = 0;
    virtual int getMouseButtonState(int button) = 0;
    virtual int clearMouseButtonState(int button) = 0;
    virtual void setKeyState(int key, int state) = 0;
    virtual int getKeyState(int key) = 0;
    virtual int clearKeyState(int key) = 0;

    virtual int isDone() = 0;
    virtual void runUpdate() = 0;
    virtual void runRender() = 0;
    virtual void runSwap() = 0;
    virtual void runMainLoop() = 0;
    virtual void quit() = 0;

    virtual int isFpsStarted();
    void stopFps() override;
    void startFps() override;
    virtual void updateFps();
    virtual float getFps();
    virtual float getIFps();
    virtual float getFTime();
    virtual void setFilter(float filter);

    virtual void setClipboard(const char *text);
    virtual const char *getClipboard();
    virtual int dialogMessage(const char *title, const char *text);
    // name holds the start path and receives the chosen one; size is its capacity.
    virtual int dialogFile(const char *title, char *name, int size);

    virtual void destroy();
    virtual void update();
    virtual void render();
    virtual void swap();
    virtual void buttonPress(int button);
    virtual void buttonRelease(int button);
    virtual void keyPress(unsigned int key);
    virtual void keyRelease(unsigned int key);
    virtual void keyPressUnicode(unsigned int key);

    static App *get();

    static void setDestroyFunc(VoidFunc func);
    static void setUpdateFunc(VoidFunc func);
    static void setRenderFunc(VoidFunc func);
    static void setSwapFunc(VoidFunc func);
    static void setButtonPressFunc(ButtonFunc func);
    static void setButtonReleaseFunc(ButtonFunc func);
    static void setKeyPressFunc(KeyFunc func);
    static void setKeyReleaseFunc(KeyFunc func);
    static void setKeyPressUnicodeFunc(KeyFunc func);
    static void setClock(Clock clock);

    static const char *getKeyName(int key);
    static const char *getMouseButtonName(int button);

    // Samples of the current flags (0 without multisampling) and "WxH[ nxAA] mode".
    int getMultisample();
    const char *getVideoModeName();

    // An application that owns its window and OpenGL context hands the context to the OpenGL
    // back end, which defines these: initGL starts it on the current context (1, or 0 when
    // OpenGL cannot be loaded), shutdownGL stops it; isGLInitialized is 1 in between. Stopping
    // needs no window: the application stops the back end after the engine let its window go.
    int initGL();
    static int shutdownGL();
    static int isGLInitialized();

    // The same for an application's Direct3D 9 object and device, and for its Direct3D 11
    // adapter, device and immediate context (the Direct3D back ends define them); the getters
    // answer the adopted objects or null.
    int initD3D9(void *d3d, void *device);
    static int shutdownD3D9();
    static int isD3D9Initialized();
    static void *getD3D9D3D();
    static void *getD3D9Device();
    int initD3D11(void *adapter, void *device, void *context);
    static int shutdownD3D11();
    static int isD3D11Initialized();
    static void *getD3D11Device();
    static void *getD3D11Context();

private:
    struct State;
    static State *state;
};
