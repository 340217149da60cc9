// A plugin for the host's manipulator test: it puts a translation manipulator at the origin on
// the engine's GUI, 64 pixels a unit, seen by a fixed camera (from (0, -8, 4) at the origin, 60
// degrees high), and an edit line E at (10, 180), 80 pixels wide. Logged, as messages: "manipulator: ready" at
// the first update, "manipulator: changed X Y Z" with the transform's position after every
// change, "manipulator: clicked" and "manipulator: double" for the release and the double
// click, "manipulator: cursor N" when the GUI's cursor changes, "manipulator: E TEXT" when the
// edit line's text does.

#include "corelib/Log.h"
#include "editor/WidgetManipulatorTranslator.h"
#include "Velorin/Engine.h"
#include "engine/Plugin.h"
#include "gui/Gui.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetEditLine.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

#include <memory>

namespace {

void logChanged(Widget *widget) {
    vec3 p = static_cast<WidgetManipulator *>(widget)->getTransform().getColumn3(3);
    Log::message("manipulator: changed %.4f %.4f %.4f\n", p.x, p.y, p.z);
}

void logClicked() {
    Log::message("manipulator: clicked\n");
}

void logDouble() {
    Log::message("manipulator: double\n");
}

void logText(Widget *widget) {
    Log::message("manipulator: E %s\n", static_cast<WidgetEditLine *>(widget)->getText());
}

class ManipulatorPlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override {
        Gui *gui = engine_globals.gui;
        translator = std::make_unique<WidgetManipulatorTranslator>(gui);
        translator->setSize(64);
        translator->setCallback(GUI_CHANGED, makeWidgetCallback(logChanged));
        translator->setCallback(GUI_CLICKED, makeWidgetCallback(logClicked));
        translator->setCallback(GUI_DOUBLE_CLICKED, makeWidgetCallback(logDouble));
        gui->addChild(translator.get(), GUI_ALIGN_OVERLAP);
        edit = std::make_unique<WidgetEditLine>(gui);
        edit->setWidth(80);
        edit->setPosition(10, 180);
        edit->setCallback(GUI_CHANGED, makeWidgetCallback(logText));
        gui->addChild(edit.get(), GUI_ALIGN_OVERLAP);
        return 1;
    }
    int shutdown() override {
        translator.reset();
        edit.reset();
        return 1;
    }
    void destroy() override {}
    void update() override {
        translator->setModelview(lookAt(vec3(0.0f, -8.0f, 4.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
        translator->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
        int now = engine_globals.gui->getMouseCursor();
        if (now != cursor)
            Log::message("manipulator: cursor %d\n", now);
        cursor = now;
        if (ready)
            return;
        ready = 1;
        Log::message("manipulator: ready\n");
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {}

private:
    std::unique_ptr<WidgetManipulatorTranslator> translator;
    std::unique_ptr<WidgetEditLine> edit;
    int cursor = -1;
    int ready = 0;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new ManipulatorPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
