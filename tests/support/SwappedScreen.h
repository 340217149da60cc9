/* The screen after a window's swaps: the Direct3D windows' tests compare what reached the X
 * server with the back buffer. It swaps (at most 20 frames, the server may lag behind) until
 * the screen's top-left size x size pixels, their alpha cleared (the screen has none), equal
 * the expected ones, and returns the last pixels read.
 *
 * Rules of use: main thread only, with the window at the screen's origin.
 */

#pragma once

#include "platform/App.h"
#include "tests/support/OpenGLClear.h"

#include <vector>

inline std::vector<unsigned char> readSwappedScreen(App *app, int size,
                                                    const std::vector<unsigned char> &expected) {
    std::vector<unsigned char> screen;
    for (int frame = 0; frame < 20 && screen != expected; frame++) {
        app->runSwap();
        screen = readScreen(0, 0, size, size);
        for (size_t i = 3; i < screen.size(); i += 4)
            screen[i] = 0;
    }
    return screen;
}
