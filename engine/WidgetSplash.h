/* WidgetSplash: the drawing of the splash screen.
 *
 * Three screens exist (the general splash, the system splash and the world splash), each shown
 * from a file, from an Image, or from nothing. A file named with the extension ".swf" or ".SWF"
 * (exactly) plays as a Flash movie, frame by frame with the progress; any other file, and an
 * image, is a GUI texture whose upper half is the picture and whose lower half the threshold
 * map that the splash program (fixed-function mode 6) reveals as the progress grows, with an
 * edge as sharp as the threshold is small. Without a source the screen shows "LOADING" and a
 * row of dots that grows with the progress.
 *
 * Rules of use:
 * - Never a child of the GUI: the splash draws it inside a frame of its own (drawScreen), where
 *   the window's size is given.
 * - At most one movie or texture exists: it is made at the first drawing after a change and
 *   goes at every change of a screen and when the splash is hidden (release).
 * - Thresholds below 0 count as 0. Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Widget.h"
#include "image/Image.h"

class Flash;
class TextureImage;

class WidgetSplash : public Widget {
public:
    enum {
        SCREEN_SPLASH,
        SCREEN_SYSTEM,
        SCREEN_WORLD,
        NUM_SCREENS,
    };

    // The fixed-function programs of a movie and of a revealed picture.
    static constexpr int FFP_MODE_FLASH = 8;
    static constexpr int FFP_MODE_SPLASH = 6;

    explicit WidgetSplash(Gui *gui);
    ~WidgetSplash() override;

    // A file replaces the screen's image, an image its file.
    void setScreen(int screen, const char *name, int threshold);
    void setScreenImage(int screen, const Image &image, int threshold);
    const char *getScreenName(int screen) const { return screens[screen].name.get(); }
    int getScreenThreshold(int screen) const { return screens[screen].threshold; }

    // One frame of the screen at the progress (percent) in a window of that size.
    void drawScreen(int screen, int progress, int width, int height);
    // The movie or texture goes.
    void release();
    // What the movie made on the graphics device goes; it is made again when it draws.
    void clear() override;

private:
    struct Screen {
        String name;
        Image image;
        int threshold = 0;
    };

    void load(const Screen &screen);
    void draw_movie(int progress);
    void draw_picture(int threshold, int progress, int width, int height);
    void draw_loading(int progress, int width, int height);

    Screen screens[NUM_SCREENS];
    Flash *movie = nullptr;
    TextureImage *texture = nullptr;
};
