/* WidgetFlash: the GUI widget that shows one movie, scaled to fill the widget.
 *
 * The widget asks the active render manager for the back end's renderer of the file at
 * construction and owns it; it exists also when the file did not load (isLoaded answers 0 and
 * every forwarder 0). Every GUI frame the movie takes the frame time (its input pass, then its
 * time pass), the keys pressed over the widget and, at render, the mouse mapped into movie
 * pixels with the GUI's buttons; it draws through the fixed-function layer's Flash program
 * (mode 8), its pixels stretched over the widget's size.
 *
 * Rules of use:
 * - The widget does not reload: a new file needs a new widget. clear drops what the movie made
 *   on the graphics device; the next render makes it again.
 * - A movie of zero width or height draws nothing, and the mouse then maps to 0.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

class Flash;
class Image;

class WidgetFlash : public Widget {
public:
    // The fixed-function program that draws movies.
    static constexpr int FFP_MODE_FLASH = 8;

    WidgetFlash(Gui *gui, const char *name);
    ~WidgetFlash() override;

    int isLoaded() const;
    int getFlashWidth() const;
    int getFlashHeight() const;
    int getNumFrames() const;
    void setFrame(int frame);
    int getFrame() const;
    void play();
    void stop();
    int isPlaying() const;
    int isStopped() const;
    // 1 when the mouse was over an interactive clip at the last render.
    int getActivity() const;
    void setFontScale(float scale);
    float getFontScale() const;
    void setThresholdScale(float scale);
    float getThresholdScale() const;
    // The image of an exported bitmap: 1, or 0.
    int setBitmapImage(const char *name, const Image &image);
    int getBitmapImage(const char *name, Image &image) const;
    // The statistics of the last render.
    int getNumDips() const;
    int getNumLines() const;
    int getNumTriangles() const;

    // The movie itself (null where the render manager made none).
    Flash *getFlash() const { return movie; }

    void update(float ifps) override;
    // Keeps the mouse position relative to the widget.
    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    void arrange() override;
    void expand(int width, int height) override;
    void clear() override;
    void render() override;

private:
    Flash *movie = nullptr;
};
