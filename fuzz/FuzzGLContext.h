/* A surfaceless context of the system's OpenGL (Mesa's llvmpipe) for the fuzz targets of the
 * OpenGL back end: one 16 x 16 window of the back end, made once per process and current from
 * then on, with GLExt initialised.
 *
 * Rules of use: call from the target's first input on; false when no context could be had.
 */

#pragma once

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLWrapper.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

inline bool makeSurfacelessContext() {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps blocks of its own from the context; they are not ours to report.
    __lsan::ScopedDisabler mesa_blocks;
#endif
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return false;
    static GLAppWindow window(1);
    static const bool made = window.setVideoMode(16, 16, App::VIDEO_DEFAULT, 0);
    return made;
}
