/* NULLAppWindow: the window of the null back end, which has no window system behind it.
 *
 * It keeps what it is told (the video mode, the update switch, the mouse position, grab and
 * show flags) and answers from it; it has no mouse buttons and no keys. isInitialized is 0, as
 * no system window exists, while every getter still answers. Its frame runs the frame timer and
 * the engine's update, render and swap callbacks; runMainLoop repeats them until quit.
 *
 * It owns the null layer for its lifetime: it installs the null fixed-function layer and zeroes
 * the layer's viewport and samples when made and when it goes; a video mode sets the viewport
 * to the whole window and the samples to the mode's.
 *
 * Rules of use: the null render manager makes it; one App at a time; main thread only.
 */

#pragma once

#include "platform/App.h"

class NULLFfp;

class NULLAppWindow : public App {
public:
    NULLAppWindow();
    ~NULLAppWindow() override;

    int isInitialized() override { return 0; }
    const char *getVideoApp() override { return "null"; }
    int setVideoMode(int width, int height, int flags, int refresh) override;
    int restoreVideoMode() override { return 1; }
    int setUpdate(int value) override;
    int setGamma(float gamma) override;
    int setTitle(const char *) override { return 1; }
    int setIcon(const unsigned char *, int) override { return 0; }
    int getWidth() override { return width; }
    int getHeight() override { return height; }
    int getFlags() override { return flags; }
    int getUpdate() override { return update_flag; }

    void setMouse(int x, int y) override;
    void setMouseGrab(int grab) override { mouse_grab = grab; }
    void setMouseShow(int show) override { mouse_show = show; }
    int setMouseCursor(const unsigned char *, int, int, int) override { return 0; }
    int getMouseX() override { return mouse_x; }
    int getMouseY() override { return mouse_y; }
    int getMouseGrab() override { return mouse_grab; }
    int getMouseShow() override { return mouse_show; }

    void setMouseButton(int) override {}
    int getMouseButton() override { return 0; }
    int getMouseButtonState(int) override { return 0; }
    int clearMouseButtonState(int) override { return 0; }
    void setKeyState(int, int) override {}
    int getKeyState(int) override { return 0; }
    int clearKeyState(int) override { return 0; }

    int isDone() override { return done; }
    void runUpdate() override;
    void runRender() override { render(); }
    void runSwap() override { swap(); }
    void runMainLoop() override;
    void quit() override { done = 1; }

private:
    NULLFfp *ffp;
    int width = 0;
    int height = 0;
    int flags = 0;
    int update_flag = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    int mouse_grab = 0;
    int mouse_show = 0;
    int done = 0;
};
