/* Splash: the loading screen that scripts show while the engine is busy outside its frame loop.
 *
 * Scripts choose the three screens (general, system, world; WidgetSplash draws them), enable
 * the splash, and call a render function with a progress percentage from their loading code.
 * While enabled, the engine's own update, render and swap do nothing, so each render call
 * presents a frame by itself: it runs the window's update and render steps, draws the screen
 * inside a render frame of its own and swaps. A call with the progress of the last frame
 * presents nothing.
 *
 * Enabling keeps the window's update mode, mouse grab and pointer, sets continuous update, a
 * free and visible pointer, and pauses the frame timer; disabling gives all of them back and
 * resumes the timer, so the next frame's time leaves the splash out.
 *
 * Rules of use:
 * - Made on the engine's GUI after the console's view; reaches the window, the render and the
 *   render manager through the engine's globals. Main thread only.
 */

#pragma once

class Gui;
class Image;
class WidgetSplash;
struct vec4;

class Splash {
public:
    explicit Splash(Gui *gui);
    virtual ~Splash();
    Splash(const Splash &) = delete;
    Splash &operator=(const Splash &) = delete;

    // The colour of "LOADING" and the dots.
    void setColor(const vec4 &color);
    // A file or an image for a screen, with its threshold (below 0 counts as 0).
    void setSplash(const char *name, int threshold);
    void setSplashImage(const Image &image, int threshold);
    void setSystem(const char *name, int threshold);
    void setSystemImage(const Image &image, int threshold);
    void setWorld(const char *name, int threshold);
    void setWorldImage(const Image &image, int threshold);

    void setEnabled(int enabled);
    int isEnabled() const { return enabled; }

    // One frame of a screen at the progress (0 to 100), when enabled and the progress is new.
    void renderSplash(int progress);
    void renderSystem(int progress);
    void renderWorld(int progress);
    // One frame of the GUI alone, when enabled.
    void renderInterface();

    WidgetSplash *getWidget() const { return widget; }

private:
    void render_screen(int screen, int progress);
    // The window's update and render steps and a cleared render frame; end_frame closes it
    // and swaps.
    void begin_frame();
    void end_frame();

    WidgetSplash *widget;
    int enabled = 0;
    int progress = -1;
    int saved_update = 0;
    int saved_grab = 0;
    int saved_show = 0;
};
