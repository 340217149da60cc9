/* The OpenGL benchmarks' window: the loader opened and a surfaceless window of the size whose
 * context is current, with GLExt initialised on it (Mesa's llvmpipe where there is no GPU).
 * A benchmark that cannot have one aborts: its numbers would mean nothing.
 */

#pragma once

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLWrapper.h"

#include <cstdlib>
#include <memory>

inline std::unique_ptr<GLAppWindow> openBenchWindow(int width, int height) {
    if (!GLWrapper::init())
        abort();
    auto window = std::make_unique<GLAppWindow>(1);
    if (!window->setVideoMode(width, height, App::VIDEO_DEFAULT, 0))
        abort();
    return window;
}
