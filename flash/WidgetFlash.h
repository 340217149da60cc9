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
 * - The engine's scripts reach the movie's ActionScript variables, arrays and functions
 *   through the movie's engine object, found anew on every call: the root clip's member
 *   "engine" must still hold it. Without it each call logs "WidgetFlash::isVariable(): can't
 *   get engine object" (its own name; runFunction0 to runFunction4 by the count) and answers 0.
 * - A script run by the bridge or by the movie may delete the widget: the movie then stays
 *   until its outermost run returns.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

class Flash;
class FlashObjectEngine;
class Image;
class String;
class Variable;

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
    // 1 when the movie's root timeline has frames: it moved to the frame, clamped to them.
    int setFrame(int frame);
    int getFrame() const;
    void play();
    void stop();
    int isPlaying() const;
    // 1 also while no movie is loaded.
    int isStopped() const;
    // 1 when the mouse was over an interactive clip at the last render.
    int getActivity() const;
    void setFontScale(float scale);
    float getFontScale() const;
    void setThresholdScale(float scale);
    float getThresholdScale() const;
    // The image of an exported bitmap: 1, or 0. A null name is the empty one.
    int setBitmapImage(const char *name, const Image &image);
    int getBitmapImage(const char *name, Image &image) const;
    // The statistics of the last render.
    int getNumDips() const;
    int getNumLines() const;
    int getNumTriangles() const;

    // The engine-object bridge; arrays are the current script interpreter's, by id. Names are
    // resolved as the movie's root context resolves them.
    int isVariable(const String &name) const;
    void setVariable(const String &name, const Variable &value);
    Variable getVariable(const String &name) const;
    int isArray(const String &name) const;
    void setArray(const String &name, int id);
    void getArray(const String &name, int id) const;
    int isFunction(const String &name) const;
    Variable runFunction(const String &name);
    Variable runFunction(const String &name, const Variable &a0);
    Variable runFunction(const String &name, const Variable &a0, const Variable &a1);
    Variable runFunction(const String &name, const Variable &a0, const Variable &a1,
                         const Variable &a2);
    Variable runFunction(const String &name, const Variable &a0, const Variable &a1,
                         const Variable &a2, const Variable &a3);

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
    // The movie's engine object, or null after logging "WidgetFlash::<function>(): can't get
    // engine object".
    FlashObjectEngine *getEngine(const char *function) const;
    Variable runWith(const char *function, const String &name, int count, const Variable *args);

    Flash *movie = nullptr;
    // Set while the movie runs from update or render: the destructor marks it, so the widget
    // touches nothing of itself once a script deleted it.
    bool *deleted = nullptr;
};
