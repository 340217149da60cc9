/*
 * Presents loading frames one at a time while the splash is enabled: a render call opens a frame
 * with begin_frame, draws, and closes it with end_frame, which swaps. setEnabled brackets these
 * calls, which return at once while disabled, and holds the window's own settings in the saved
 * fields for that time. The progress drawn last is shared by the three screens and decides whether
 * a screen is drawn again.
 */
#include "engine/Splash.h"

#include "engine/WidgetSplash.h"
#include "gui/Gui.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderState.h"

Splash::Splash(Gui *gui) : widget(new WidgetSplash(gui)) {
    widget->setFontColor(gui->getDefaultColor());
}

Splash::~Splash() {
    delete widget;
}

void Splash::setColor(const vec4 &color) {
    widget->setFontColor(color);
}

void Splash::setSplash(const char *name, int threshold) {
    widget->setScreen(WidgetSplash::SCREEN_SPLASH, name, threshold);
}

void Splash::setSplashImage(const Image &image, int threshold) {
    widget->setScreenImage(WidgetSplash::SCREEN_SPLASH, image, threshold);
}

void Splash::setSystem(const char *name, int threshold) {
    widget->setScreen(WidgetSplash::SCREEN_SYSTEM, name, threshold);
}

void Splash::setSystemImage(const Image &image, int threshold) {
    widget->setScreenImage(WidgetSplash::SCREEN_SYSTEM, image, threshold);
}

void Splash::setWorld(const char *name, int threshold) {
    widget->setScreen(WidgetSplash::SCREEN_WORLD, name, threshold);
}

void Splash::setWorldImage(const Image &image, int threshold) {
    widget->setScreenImage(WidgetSplash::SCREEN_WORLD, image, threshold);
}

/* Any non-zero value enables: a second enabling with another value would keep the window's
 * state of the first and pause the frame timer twice, for one resume.
 */
void Splash::setEnabled(int value) {
    value = value != 0;
    if (value == enabled)
        return;
    enabled = value;
    App *app = engine_globals.app;
    if (enabled) {
        // Read before the setters below overwrite them, since disabling has only these copies to
        // restore from.
        saved_update = app->getUpdate();
        saved_grab = app->getMouseGrab();
        saved_show = app->getMouseShow();
        app->setUpdate(1);
        app->setMouseGrab(0);
        app->setMouseShow(1);
        app->stopFps();
    } else {
        // Differs from every progress of 0 to 100, so the first screen after the next enabling is
        // drawn even at the number that was drawn last.
        progress = -1;
        widget->release();
        app->setUpdate(saved_update);
        app->setMouseGrab(saved_grab);
        app->setMouseShow(saved_show);
        app->startFps();
    }
}

void Splash::renderSplash(int value) {
    render_screen(WidgetSplash::SCREEN_SPLASH, value);
}

void Splash::renderSystem(int value) {
    render_screen(WidgetSplash::SCREEN_SYSTEM, value);
}

void Splash::renderWorld(int value) {
    render_screen(WidgetSplash::SCREEN_WORLD, value);
}

void Splash::render_screen(int screen, int value) {
    // Only the number is compared, not the screen: after renderSplash(40), renderWorld(40) draws
    // nothing and renderWorld(41) draws.
    if (!enabled || value == progress)
        return;
    progress = value;
    begin_frame();
    App *app = engine_globals.app;
    widget->drawScreen(screen, progress, app->getWidth(), app->getHeight());
    end_frame();
}

void Splash::renderInterface() {
    if (!enabled)
        return;
    begin_frame();
    App *app = engine_globals.app;
    Gui *gui = widget->getGui();
    // The GUI gets a complete frame of its own, nested in the render frame. The progress stays as
    // it was, because no screen is drawn here.
    gui->beginFrame(app->getWidth(), app->getHeight());
    gui->update(app->getIFps());
    gui->render();
    gui->endFrame();
    end_frame();
}

void Splash::begin_frame() {
    App *app = engine_globals.app;
    app->runUpdate();
    app->runRender();
    engine_globals.render->beginFrame();
    // Cleared inside the open frame and before any drawing, so nothing of the previous screen
    // shows through.
    engine_globals.render->getState()->clear(RenderState::BUFFER_ALL, nullptr, 1.0f, 0);
}

void Splash::end_frame() {
    engine_globals.render->endFrame();
    engine_globals.app->runSwap();
}
