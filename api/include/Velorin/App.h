/* Velorin::App: an application's own window, in which the engine draws.
 *
 * An application that owns its window derives from App and implements the window's operations
 * (isInitialized to exit). Constructing the object makes it the engine's window, if the engine
 * has none yet: from then on every part of the engine that asks its window for the size, the
 * flags, the mouse, the keys, the clipboard or the video mode reaches the application's
 * operations. The application then binds the engine's graphics back end to its own context
 * (initGL, 1 on success), starts the engine with Velorin::Engine::init taking the object, and
 * drives each frame itself: update, render, swap, and the input calls (buttonPress ... keyPress
 * Unicode) from its own event handling. Once Velorin::Engine::shutdown has run it calls
 * shutdownGL and deletes its object.
 *
 * setClipboard, getClipboard, dialogMessage and dialogFile have bodies: the clipboard is kept in
 * the engine's window (getClipboard is "" before any text), the dialogs write their title and
 * text to standard error and answer 0. An application overrides them for the system's own.
 *
 * Video-mode flags (getFlags): 4 full screen, 8 full window, 0x20, 0x40, 0x80 and 0x100
 * multisampling with 2, 4, 8 and 16 samples. Keys are the engine's codes: a printable character
 * is its own code, letters in lower case, space 32, and escape, tab, backspace, return, delete,
 * insert, home, end, page up, page down, left, right, up, down, shift, control, alt, command,
 * scroll lock, caps lock, num lock, F1 ... F12 are 256 onwards in that order. Mouse buttons are
 * the bits 1 left, 2 middle, 4 right, 8 wheel up, 16 wheel down.
 *
 * get returns the engine's current window, whichever it is (the engine's own or the
 * application's): its setVideoMode and restoreVideoMode end the process, isDone answers 0 and
 * the frame steps do nothing; before the engine has any window it answers 0 everywhere.
 *
 * Rules of use:
 * - One application window at a time: a second one while the first is the engine's window ends
 *   the process. Deleting the object hands the window back; a later one becomes it again.
 * - The non-virtual operations (from getMultisample on) act on the engine's current window and
 *   do nothing (answer 0) while there is none.
 * - This library has no Direct3D and no OpenGL ES: initD3D9, initD3D11 and initGLES log an
 *   error and answer 0.
 * - Main thread only: the thread that owns the window and drives the frames. getVideoModeName
 *   returns one buffer that the next call overwrites.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API App {
public:
    App();
    App(const App &app);
    virtual ~App();
    App &operator=(const App &) = delete;

    static void set(App *app);
    static App *get();

    virtual int isInitialized() = 0;
    virtual const char *getName() = 0;
    virtual int setVideoMode(int width, int height, int flags, int refresh) = 0;
    virtual int restoreVideoMode() = 0;
    virtual int setUpdate(int update) = 0;
    virtual int setGamma(float gamma) = 0;
    virtual int setTitle(const char *title) = 0;
    // A square 32-bit image of size x size pixels; null removes the icon.
    virtual int setIcon(const unsigned char *pixels, int size) = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getFlags() = 0;
    virtual int getUpdate() = 0;
    virtual void setMouse(int x, int y) = 0;
    virtual void setMouseGrab(int grab) = 0;
    virtual void setMouseShow(int show) = 0;
    virtual int setMouseCursor(const unsigned char *pixels, int size, int x_hotspot,
                               int y_hotspot) = 0;
    virtual int getMouseX() = 0;
    virtual int getMouseY() = 0;
    virtual int getMouseGrab() = 0;
    virtual int getMouseShow() = 0;
    virtual void setMouseButton(int button) = 0;
    virtual int getMouseButton() = 0;
    virtual int getMouseButtonState(int button) = 0;
    virtual int clearMouseButtonState(int button) = 0;
    virtual void setKeyState(int key, int state) = 0;
    virtual int getKeyState(int key) = 0;
    virtual int clearKeyState(int key) = 0;
    virtual int isDone() = 0;
    virtual void doUpdate() = 0;
    virtual void doRender() = 0;
    virtual void doSwap() = 0;
    virtual void exit() = 0;
    virtual void setClipboard(const char *text);
    virtual const char *getClipboard();
    virtual int dialogMessage(const char *title, const char *text);
    // name holds the start path and receives the chosen one; size is its capacity.
    virtual int dialogFile(const char *title, char *name, int size);

    // The samples of the flags' multisampling (the lowest bit set), 0 without.
    int getMultisample();
    // "WxH[ NxAA] fullscreen|fullwindow|windowed".
    const char *getVideoModeName();

    int initGL();
    int shutdownGL();
    int isGLInitialized();

    int initD3D9(void *d3d, void *device);
    int shutdownD3D9();
    int isD3D9Initialized();
    void *getD3D9D3D();
    void *getD3D9Device();

    int initD3D11(void *adapter, void *device, void *context);
    int shutdownD3D11();
    int isD3D11Initialized();
    void *getD3D11Device();
    void *getD3D11Context();

    int initGLES();
    int shutdownGLES();
    int isGLESInitialized();

    // Frame timing: stop and start nest; the step in seconds (getFTime), smoothed with the
    // filter in [0, 1] (getIFps) and its reciprocal (getFps).
    void stopFps();
    void startFps();
    float getFps();
    float getIFps();
    float getFTime();
    void setFilter(float filter);

    // The frame, and the engine's input: each does nothing while the engine has no window.
    void destroy();
    void update();
    void render();
    void swap();
    void buttonPress(int button);
    void buttonRelease(int button);
    void keyPress(unsigned int key);
    void keyRelease(unsigned int key);
    void keyPressUnicode(unsigned int code);
};

} // namespace Velorin
