/*
 * Copies four mouse settings out of three engine objects, then overwrites them; restore writes the
 * copies back and leaves them unchanged, so it can be repeated.
 */
#include "engine/MouseSettings.h"

#include "pathfind/PathFind.h"
#include "players/ControlsApp.h"
#include "gui/Gui.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

MouseSettings::MouseSettings() {
    App *app = engine_globals.app;
    Gui *gui = engine_globals.gui;
    ControlsApp *controls = engine_globals.controls;
    // All four are read before the first setter runs, or the freed values could be kept instead.
    grab = app->getMouseGrab();
    show = app->getMouseShow();
    gui_mouse = gui->isMouseEnabled();
    controls_mouse = controls->isMouseEnabled();
    app->setMouseGrab(0);
    app->setMouseShow(1);
    gui->setMouseEnabled(1);
    controls->setMouseEnabled(0);
}

void MouseSettings::restore() const {
    engine_globals.app->setMouseGrab(grab);
    engine_globals.app->setMouseShow(show);
    engine_globals.gui->setMouseEnabled(gui_mouse);
    engine_globals.controls->setMouseEnabled(controls_mouse);
}
