/* What the GUI tests watch: a log of the widget events that ran ("A CLICKED", and for a drop
 * "T DRAG_DROP<S" with the dragged widget), and a pad: a widget of a fixed place and size that
 * applies the mouse rules (and, when asked, the click rules of leaf widgets) and draws one
 * quad in its own colour.
 */

#pragma once

#include "gui/Gui.h"
#include "gui/WidgetCallback.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline const char *guiEventName(int event) {
    static const char *const names[GUI_NUM_CALLBACKS] = {
        "SHOW",    "HIDE",     "FOCUS_IN",    "FOCUS_OUT", "CHANGED", "CLICKED",   "DOUBLE_CLICKED",
        "PRESSED", "RELEASED", "KEY_PRESSED", "ENTER",     "LEAVE",   "DRAG_DROP",
    };
    return names[event];
}

class GuiEvents {
public:
    // Callbacks for the events of the mask (bit per event, all by default) that log under the
    // name, and run the action of the event, if any, after logging.
    void watch(Widget &widget, const std::string &name, int mask = (1 << GUI_NUM_CALLBACKS) - 1) {
        names[&widget] = name;
        for (int event = 0; event < GUI_NUM_CALLBACKS; event++) {
            if (!(mask & (1 << event)))
                continue;
            auto record = std::make_unique<Record>(Record{this, &widget, name, event});
            widget.setCallback(event, makeWidgetCallback(&GuiEvents::run, record.get()));
            records.push_back(std::move(record));
        }
    }
    // What the event's callback of that widget does after logging.
    void act(Widget &widget, int event, std::function<void()> action) {
        actions[{&widget, event}] = std::move(action);
    }
    // The events logged since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    std::vector<std::string> log;

private:
    struct Record {
        GuiEvents *events;
        Widget *owner;
        std::string name;
        int event;
    };

    static void run(Widget *widget, void *data) {
        auto *record = static_cast<Record *>(data);
        GuiEvents *events = record->events;
        std::string line = record->name + " " + guiEventName(record->event);
        if (widget != record->owner) {
            auto named = events->names.find(widget);
            line += "<" + (named != events->names.end() ? named->second : std::string("?"));
        }
        events->log.push_back(line);
        auto action = events->actions.find({record->owner, record->event});
        if (action != events->actions.end())
            action->second();
    }

    std::map<const Widget *, std::string> names;
    std::map<std::pair<const Widget *, int>, std::function<void()>> actions;
    std::vector<std::unique_ptr<Record>> records;
};

class GuiPad : public Widget {
public:
    GuiPad(Gui *gui, int x, int y, int w, int h, int clicks = 1, int type = WIDGET_UNKNOWN)
        : Widget(type, gui), clicks(clicks) {
        setPosition(x, y);
        setWidth(w);
        setHeight(h);
    }

    void arrange() override { resize(getRequestedWidth(), getRequestedHeight()); }
    void updateMouse(int x, int y) override {
        Widget::updateMouse(x, y);
        if (clicks)
            update_buttons(x, y);
    }
    using Widget::render;
    void render() override {
        pushTransform();
        translateTransform(getPositionX(), getPositionY());
        beginTriangles(nullptr);
        renderQuad(0, 0, getWidth(), getHeight(), color);
        endTriangles();
        popTransform();
        Widget::render();
    }

    vec4 color = vec4(1.0f);

private:
    int clicks;
};
