/*
 * Carries out the window calls that need more than a plain getter. Settings go into members; the
 * video mode also goes into the process-wide null layer, which construction and destruction reset.
 * The main loop repeats update, render and swap in that order.
 */
#include "render/core/NULLAppWindow.h"

#include "corelib/Log.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLLayer.h"

NULLAppWindow::NULLAppWindow() : ffp(new NULLFfp()) {
    NULLLayer::reset();
}

NULLAppWindow::~NULLAppWindow() {
    delete ffp;
    NULLLayer::reset();
}

int NULLAppWindow::setVideoMode(int new_width, int new_height, int new_flags, int) {
    width = new_width;
    height = new_height;
    flags = new_flags;
    // Size and flags are stored before the base is asked for the mode's name and samples, so both
    // can reflect the new mode.
    Log::message("Set %s video mode\n", getVideoModeName());
    NULLLayer::setViewport(0, 0, width, height);
    NULLLayer::setMultisample(getMultisample());
    return 1;
}

int NULLAppWindow::setUpdate(int value) {
    update_flag = value;
    return 1;
}

int NULLAppWindow::setGamma(float gamma) {
    Log::message("Set %.2f gamma value\n", gamma);
    return 1;
}

void NULLAppWindow::setMouse(int x, int y) {
    mouse_x = x;
    mouse_y = y;
}

void NULLAppWindow::runUpdate() {
    updateFps();
    update();
}

// The frame in progress ends before quit is seen.
void NULLAppWindow::runMainLoop() {
    while (!isDone()) {
        runUpdate();
        runRender();
        runSwap();
    }
}
