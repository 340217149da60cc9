/* GLWrapper: opens the system's OpenGL at run time, so that the engine library links no
 * graphics library and runs (with another back end) where none is installed.
 *
 * init opens "libEGL.so.1", which holds the window-system functions (contexts, surfaces,
 * presenting, eglGetProcAddress), and "libOpenGL.so.0", which exports the OpenGL 1.1
 * functions, and fills their entries in the process-wide tables (GLFunctions.h); the OpenGL
 * entries come from eglGetProcAddress where it has them, the library's symbols otherwise. A
 * missing library fails; a missing function is a warning and leaves its entry null. The
 * libraries stay mapped for the life of the process: shutdown only forgets them, and a later
 * init opens them again.
 *
 * Rules of use:
 * - Main thread only. Call init before any window or context exists; the start-up choice of
 *   the back end, the OpenGL render manager and App::initGL do.
 */

#pragma once

class GLWrapper {
public:
    GLWrapper() = delete;

    // 1 when both libraries are open; the entries may still be partly null.
    static int init();
    static int shutdown();
    static int isInitialized();
};
