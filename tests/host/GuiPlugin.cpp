// A plugin for the host's GUI tests: it puts two fixture widgets on the engine's GUI and logs
// their events, so that a test can drive them with the real mouse. A (40, 40) and B (140, 40)
// are 60 x 30 pixels and overlap the rest of the GUI; both follow the mouse and click rules of
// leaf widgets; A has the tooltip "Tip text", B asks for the move cursor while the mouse is over
// it. The system cursor is hidden, so the GUI draws its own. Logged, as messages: "gui: ready"
// at the first update, "gui: NAME EVENT" for every event that runs, and "gui: tooltip after T"
// the first time A's tooltip is drawn after the mouse entered A, T the GUI time since then.

#include "corelib/Log.h"
#include "engine/EngineInterface.h"
#include "engine/Plugin.h"
#include "gui/Gui.h"
#include "gui/WidgetCallback.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

#include <memory>
#include <string>

namespace {

const char *const GUI_PLUGIN_EVENTS[GUI_NUM_CALLBACKS] = {
    "SHOW",    "HIDE",     "FOCUS_IN",    "FOCUS_OUT", "CHANGED", "CLICKED",   "DOUBLE_CLICKED",
    "PRESSED", "RELEASED", "KEY_PRESSED", "ENTER",     "LEAVE",   "DRAG_DROP",
};

class FixtureWidget : public Widget {
public:
    FixtureWidget(Gui *gui, const char *name, int x, int y, int cursor)
        : Widget(WIDGET_UNKNOWN, gui), name(name), cursor(cursor) {
        setPosition(x, y);
        for (int event = 0; event < GUI_NUM_CALLBACKS; event++) {
            records[event] = {this, event};
            setCallback(event, makeWidgetCallback(&FixtureWidget::logged, &records[event]));
        }
    }

    void arrange() override { resize(60, 30); }
    void updateMouse(int x, int y) override {
        Widget::updateMouse(x, y);
        update_buttons(x, y);
        if (cursor && isEntered())
            setMouseCursor(cursor);
    }
    using Widget::render;
    void render() override {
        pushTransform();
        translateTransform(getPositionX(), getPositionY());
        beginTriangles(nullptr);
        renderQuad(0, 0, getWidth(), getHeight(), vec4(0.2f, 0.4f, 0.6f, 1.0f));
        endTriangles();
        popTransform();
        Widget::render();
        Gui *gui = getGui();
        if (!tooltip_seen && *gui->getToolTipText()) {
            tooltip_seen = 1;
            Log::message("gui: tooltip after %.9g\n", double(gui->getTime() - entered_at));
        }
    }

private:
    struct Record {
        FixtureWidget *widget;
        int event;
    };

    static void logged(Widget *, void *data) {
        auto *record = static_cast<Record *>(data);
        FixtureWidget *widget = record->widget;
        Log::message("gui: %s %s\n", widget->name.c_str(), GUI_PLUGIN_EVENTS[record->event]);
        if (record->event == GUI_ENTER) {
            widget->entered_at = widget->getGui()->getTime();
            widget->tooltip_seen = 0;
        }
    }

    std::string name;
    int cursor;
    Record records[GUI_NUM_CALLBACKS];
    float entered_at = 0.0f;
    int tooltip_seen = 1;
};

class GuiPlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override {
        Gui *gui = engine_globals.gui;
        a = std::make_unique<FixtureWidget>(gui, "A", 40, 40, 0);
        b = std::make_unique<FixtureWidget>(gui, "B", 140, 40, GUI_CURSOR_MOVE);
        a->setToolTip("Tip text");
        gui->addChild(a.get(), GUI_ALIGN_OVERLAP);
        gui->addChild(b.get(), GUI_ALIGN_OVERLAP);
        return 1;
    }
    int shutdown() override {
        a.reset();
        b.reset();
        return 1;
    }
    void destroy() override {}
    void update() override {
        if (ready)
            return;
        ready = 1;
        App::get()->setMouseShow(0);
        Log::message("gui: ready\n");
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {}

private:
    std::unique_ptr<FixtureWidget> a, b;
    int ready = 0;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new GuiPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
