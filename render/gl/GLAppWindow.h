/* GLAppWindow: the application window with an OpenGL context, through EGL.
 *
 * EGL rather than GLX: on the X server the window that AppWindow creates (with its parent's
 * visual) takes an EGL context as it is, because the context's configuration is chosen by
 * that visual after the window exists; without an X server the same driver runs on EGL's
 * surfaceless platform, with a pixel buffer of the App's size as the default frame buffer,
 * so headless runs draw and read back like windowed ones. The core-profile version, the
 * object sharing with a previous context and the sample count are plain attributes of the
 * configuration and the context, so no temporary context is needed to reach them.
 *
 * create_context, in order: shuts GLExt down on an existing context; with VIDEO_DEFAULT in the
 * flags (the engine's video restart) runs the App's destroy callback and deletes that context,
 * otherwise keeps it to share its objects with the new one (and deletes it once they are
 * shared); releases the old surface; opens the EGL display; chooses a configuration of RGBA
 * 8888, depth 24, stencil 8 for the window (by its visual) or a pixel buffer, with the
 * App's sample count only when the flags ask for a renderable window (VIDEO_RENDERABLE) and a
 * count, and without samples when none matches; creates the surface and an OpenGL 3.2 core
 * context, makes it current, sets the swap interval from VIDEO_VSYNC, clears the new back
 * buffer, starts GLExt and sets the viewport and multisampling. Every failure logs one line
 * naming the EGL call and leaves no current context and no surface.
 *
 * Rules of use:
 * - Main thread only, the thread that owns the window; one GLAppWindow at a time.
 * - GLWrapper::init must have succeeded before the first video mode is set.
 */

#pragma once

#include "platform/AppWindow.h"

class GLAppWindow : public AppWindow {
public:
    explicit GLAppWindow(int headless = 0);
    ~GLAppWindow() override;

    const char *getVideoApp() override;

    int create_context(unsigned long window) override;
    int destroy_context(unsigned long window) override;
    void resize_window(unsigned long window) override;
    void render_window(unsigned long window) override;
    void swap_window(unsigned long window) override;

private:
    struct Context;

    int openDisplay();
    int chooseConfig(unsigned long window);
    int createSurface(unsigned long window);
    int createContext();
    int fail(const char *function, int created = 0);

    Context *context;
};
