// A plugin for the host's GUI tests: it puts two fixture widgets on the engine's GUI and logs
// their events, so that a test can drive them with the real mouse. A (40, 40) and B (140, 40)
// are 60 x 30 pixels and overlap the rest of the GUI; both follow the mouse and click rules of
// leaf widgets; A has the tooltip "Tip text", B asks for the move cursor while the mouse is over
// it. The system cursor is hidden, so the GUI draws its own. Logged, as messages: "gui: ready"
// at the first update, "gui: NAME EVENT" for every event that runs, and "gui: tooltip after T"
// the first time A's tooltip is drawn after the mouse entered A, T the GUI time since then.
// Every variant logs "input: X Y BUTTONS" whenever the mouse that the GUI was handed in the last
// frame changes, so that a test can wait for a frame to have seen each step of its mouse.
//
// Built with GUI_PLUGIN_WIDGETS (widgetsplugin_x86.so) it puts other widgets instead: an edit
// line E (40, 20), a password line P (40, 60) and an integer line V (40, 100), a vertical
// scroll bar S (200, 10) over 1000 with a frame of 100, 102 pixels high, and a spin box N
// (240, 20) over 0 .. 1000. Logged: "widgets: NAME focused" when a line takes the focus,
// "widgets: NAME TEXT" when its text changes, "widgets: S VALUE" when the bar's value does,
// "widgets: S grabbed" in the frame the bar takes the left button's press,
// and for every frame in which the spin box holds the left button or sees it released
// "widgets: N T Y LEFT VALUE": the GUI time, the mouse's y on it, whether the button is down
// and the value after the frame.
//
// Built with GUI_PLUGIN_BUTTONS (buttonsplugin_x86.so): a toggle button T (10, 10), radio
// buttons R1 (10, 40) and R2 (10, 60), a check box C (10, 90), a combo box K (100, 10) of four
// items, a combo box L (100, 130) of forty, whose list scrolls, and a menu bar (200, 10) whose
// title "File" opens the menu box M: "Open", "Save" (disabled), "Sep" (a separator), "Quit".
// Logged: "gui: NAME CLICKED V" and "gui: NAME CHANGED V" with the widget's value after the
// frame (toggled, checked or current item), "buttons: L scroll S" when L's list scroll
// changes, and "buttons: M at X Y" when the menu box is shown.
//
// Built with GUI_PLUGIN_LISTS (listsplugin_x86.so): a list box L (10, 10) of multiple
// selection with eight rows "Row 0" .. "Row 7", an editable tree box T (110, 10) of the roots
// "Zero", "One" and "Two", and an edit text E (200, 10), 110 x 120. Logged: "lists: L SEL
// current C" when L's selection or current item changes (SEL the selected rows joined with
// ","), "lists: T ID under PARENT" whenever an item's parent changes (looked at every frame),
// "lists: T dropped" at the end of an Alt-drag, "lists: E focused" and "lists: E TEXT" when
// E's text changes (line feeds and tabs as \n and \t).
//
// Built with GUI_PLUGIN_WINDOWS (windowsplugin_x86.so): a window W (20, 40) titled "Window",
// moveable, sizeable and titleable with a snap distance of 10, holding an 80 x 40 rectangle,
// and a dialog D (150, 5) titled "Dialog" holding an edit line. Logged: "windows: W X Y WIDTH
// HEIGHT COLLAPSED" whenever the window's place, size or collapse changes, "windows: NAME
// focused" when the window (W), the dialog (D), its edit line (line), OK (ok) or Cancel
// (cancel) takes the focus, "windows: D ok" or "windows: D cancel" when the dialog reports a
// close (isDone), "windows: W pressed" in every frame the window is held, and "windows: places
// OKX OKY CANCELX CANCELY LINEX LINEY W H" whenever the corners of the buttons and the line, as
// the last frame placed them, or the buttons' size change.
//
// Built with GUI_PLUGIN_CONTAINERS (containersplugin_x86.so) it puts containers instead: a
// vertical paned (10, 10) of two 60 x 20 boxes asked to be 148 high (100 extra pixels), a tab
// box (100, 10) with the tabs "ab" and "cd", each page holding a 60 x 30 pad, and a scroll box
// (180, 10) with a 120 x 150 view holding a scroll box with an 80 x 80 view of twenty stripes
// 80 x 10 of their own colours (focused by a click) above an empty box 300 x 300. Logged:
// "containers: paned grabbed" in the frame the bar takes the press, "containers: paned VALUE"
// per change and "containers: paned clicked" at the release; "containers: tabs TAB" when the
// current tab changes; "containers: stripe N focused"; "containers: NAME H V" (inner, outer)
// when a scroll box's bar values change, "containers: NAME panning" when it takes a drag of its
// view.

#include "corelib/Log.h"
#include "Velorin/Engine.h"
#include "engine/Plugin.h"
#include "gui/Gui.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetDialog.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetMenuBar.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetSpinBox.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetTreeBox.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "gui/WidgetWindow.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

class LoggedSpinBox : public WidgetSpinBox {
public:
    explicit LoggedSpinBox(Gui *gui) : WidgetSpinBox(gui, 0, 1000, 0) {}

    void updateMouse(int x, int y) override {
        WidgetSpinBox::updateMouse(x, y);
        int left = Gui::getMouseButton() & App::BUTTON_LEFT;
        if (isFocused() && (left || held))
            Log::message("widgets: N %.9g %d %d %d\n", double(getGui()->getTime()), y, left,
                         getValue());
        held = isFocused() && left;
    }

private:
    int held = 0;
};

void logText(Widget *widget, void *name) {
    Log::message("widgets: %s %s\n", static_cast<const char *>(name),
                 static_cast<WidgetEditLine *>(widget)->getText());
}

void logFocus(void *name) {
    Log::message("widgets: %s focused\n", static_cast<const char *>(name));
}

void logValue(Widget *widget) {
    Log::message("widgets: S %d\n", static_cast<WidgetScroll *>(widget)->getValue());
}

// The bar's press is taken in a frame; a test that drags the thumb waits for it, so that the
// press and the move never reach the bar in one frame as a press already on the track.
class LoggedScroll : public WidgetScroll {
public:
    using WidgetScroll::WidgetScroll;

    void updateMouse(int x, int y) override {
        WidgetScroll::updateMouse(x, y);
        int grabbed = Gui::getMouseGrab() && (Gui::getMouseButton() & App::BUTTON_LEFT);
        if (grabbed && !held)
            Log::message("widgets: S grabbed\n");
        held = grabbed;
    }

private:
    int held = 0;
};

// The widgets of the widgets plugin, on the Gui while they live.
struct PluginWidgets {
    explicit PluginWidgets(Gui *gui) : scroll(gui, 1000, 100, 1, 0), spinbox(gui) {
        static const char *const names[] = {"E", "P", "V"};
        for (int i = 0; i < 3; i++) {
            lines[i] = std::make_unique<WidgetEditLine>(gui);
            lines[i]->setPosition(40, 20 + 40 * i);
            lines[i]->setWidth(120);
            lines[i]->setCallback(GUI_CHANGED,
                                  makeWidgetCallback(logText, const_cast<char *>(names[i])));
            gui->addChild(lines[i].get(), GUI_ALIGN_OVERLAP);
            lines[i]->setCallback(GUI_FOCUS_IN,
                                  makeWidgetCallback(logFocus, const_cast<char *>(names[i])));
        }
        lines[1]->setPassword(1);
        lines[2]->setValidator(GUI_VALIDATOR_INT);
        scroll.setOrientation(GUI_VERTICAL);
        scroll.setHeight(102);
        scroll.setPosition(200, 10);
        scroll.setCallback(GUI_CHANGED, makeWidgetCallback(logValue));
        gui->addChild(&scroll, GUI_ALIGN_OVERLAP);
        spinbox.setPosition(240, 20);
        gui->addChild(&spinbox, GUI_ALIGN_OVERLAP);
    }

    std::unique_ptr<WidgetEditLine> lines[3];
    LoggedScroll scroll;
    LoggedSpinBox spinbox;
};

// The value a choosing widget shows: toggled, checked, or its current item.
int buttonsValue(Widget *widget) {
    switch (widget->getType()) {
    case WIDGET_BUTTON:
        return static_cast<WidgetButton *>(widget)->isToggled();
    case WIDGET_CHECKBOX:
        return static_cast<WidgetCheckBox *>(widget)->isChecked();
    case WIDGET_COMBOBOX:
        return static_cast<WidgetComboBox *>(widget)->getCurrentItem();
    default:
        return static_cast<WidgetMenuBox *>(widget)->getCurrentItem();
    }
}

void logClicked(Widget *widget, void *name) {
    Log::message("gui: %s CLICKED %d\n", static_cast<const char *>(name), buttonsValue(widget));
}

void logChanged(Widget *widget, void *name) {
    Log::message("gui: %s CHANGED %d\n", static_cast<const char *>(name), buttonsValue(widget));
}

void logShown(Widget *widget) {
    Log::message("buttons: M at %d %d\n", widget->getPositionX(), widget->getPositionY());
}

void watchChoice(Widget &widget, const char *name) {
    widget.setCallback(GUI_CLICKED, makeWidgetCallback(logClicked, const_cast<char *>(name)));
    widget.setCallback(GUI_CHANGED, makeWidgetCallback(logChanged, const_cast<char *>(name)));
}

// The long list's scroll, logged in the frame it changes.
class LoggedComboBox : public WidgetComboBox {
public:
    using WidgetComboBox::WidgetComboBox;

    void updateMouse(int x, int y) override {
        WidgetComboBox::updateMouse(x, y);
        if (getListScroll() != scroll) {
            scroll = getListScroll();
            Log::message("buttons: L scroll %d\n", scroll);
        }
    }

private:
    int scroll = 0;
};

// The buttons plugin's widgets, on the Gui while they live.
struct PluginButtons {
    explicit PluginButtons(Gui *gui)
        : toggle(gui, "Toggle"), one(gui, "One"), two(gui, "Two"), check(gui, "Check"),
          combo(gui), list(gui), bar(gui), menu(gui) {
        toggle.setToggleable(1);
        one.addAttach(&two);
        for (const char *item : {"Alpha", "Beta", "Gamma", "Delta"})
            combo.addItem(item);
        for (int i = 0; i < 40; i++)
            list.addItem(("Item " + std::to_string(i)).c_str());
        for (const char *item : {"Open", "Save", "Sep", "Quit"})
            menu.addItem(item);
        menu.setItemEnabled(1, 0);
        menu.setItemSeparator(2, 1);
        menu.setCallback(GUI_SHOW, makeWidgetCallback(logShown));
        bar.addItem("File", &menu);
        bar.addItem("Edit");
        struct Placed {
            Widget *widget;
            const char *name;
            int x, y;
        };
        const Placed placed[] = {
            {&toggle, "T", 10, 10}, {&one, "R1", 10, 40},  {&two, "R2", 10, 60},
            {&check, "C", 10, 90},  {&combo, "K", 100, 10}, {&list, "L", 100, 130},
            {&bar, nullptr, 200, 10},
        };
        for (const Placed &at : placed) {
            at.widget->setPosition(at.x, at.y);
            gui->addChild(at.widget, GUI_ALIGN_OVERLAP);
            if (at.name)
                watchChoice(*at.widget, at.name);
        }
        watchChoice(menu, "M");
    }
    ~PluginButtons() { bar.clearItems(); }

    WidgetButton toggle;
    WidgetCheckBox one, two, check;
    WidgetComboBox combo;
    LoggedComboBox list;
    WidgetMenuBar bar;
    WidgetMenuBox menu;
};

// A plain rectangle that takes the focus by the mouse rules.
class Stripe : public Widget {
public:
    Stripe(Gui *gui, int w, int h, const vec4 &color) : Widget(WIDGET_UNKNOWN, gui), color(color) {
        setWidth(w);
        setHeight(h);
    }

    void arrange() override { resize(getRequestedWidth(), getRequestedHeight()); }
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

private:
    vec4 color;
};

class LoggedPaned : public WidgetVPaned {
public:
    using WidgetVPaned::WidgetVPaned;

    void updateMouse(int x, int y) override {
        WidgetVPaned::updateMouse(x, y);
        int grabbed = isFocused() && Gui::getMouseGrab();
        if (grabbed && !held)
            Log::message("containers: paned grabbed\n");
        held = grabbed;
    }

private:
    int held = 0;
};

class LoggedScrollBox : public WidgetScrollBox {
public:
    LoggedScrollBox(Gui *gui, const char *name) : WidgetScrollBox(gui), name(name) {}

    using WidgetScrollBox::render;
    void render(int x0, int y0, int x1, int y1) override {
        WidgetScrollBox::render(x0, y0, x1, y1);
        int grabbed = isFocused() && Gui::getMouseGrab() == 2;
        if (grabbed && !panning)
            Log::message("containers: %s panning\n", name);
        panning = grabbed;
        if (getHScrollValue() != h || getVScrollValue() != v) {
            h = getHScrollValue();
            v = getVScrollValue();
            Log::message("containers: %s %d %d\n", name, h, v);
        }
    }

private:
    const char *name;
    int h = 0, v = 0;
    int panning = 0;
};

void logPaned(Widget *widget) {
    Log::message("containers: paned %d\n", static_cast<WidgetVPaned *>(widget)->getValue());
}

void logPanedClicked() {
    Log::message("containers: paned clicked\n");
}

void logTab(Widget *widget) {
    Log::message("containers: tabs %d\n", static_cast<WidgetTabBox *>(widget)->getCurrentTab());
}

void logStripe(void *number) {
    Log::message("containers: stripe %d focused\n", int(reinterpret_cast<intptr_t>(number)));
}

// The containers of the containers plugin, on the Gui while they live.
struct PluginContainers {
    explicit PluginContainers(Gui *gui)
        : paned(gui), halves{WidgetVBox(gui), WidgetVBox(gui)}, tabs(gui), outer(gui, "outer"),
          inner(gui, "inner"), empty(gui) {
        for (WidgetVBox &half : halves) {
            half.setWidth(60);
            half.setHeight(20);
            paned.addChild(&half, GUI_ALIGN_EXPAND);
        }
        paned.setHeight(148);
        paned.setPosition(10, 10);
        paned.setCallback(GUI_CHANGED, makeWidgetCallback(logPaned));
        paned.setCallback(GUI_CLICKED, makeWidgetCallback(logPanedClicked));
        gui->addChild(&paned, GUI_ALIGN_OVERLAP);

        for (const char *name : {"ab", "cd"}) {
            tabs.addTab(name);
            pages.push_back(std::make_unique<Stripe>(gui, 60, 30, vec4(0.8f, 0.5f, 0.2f, 1.0f)));
            tabs.addChild(pages.back().get(), GUI_ALIGN_LEFT);
        }
        tabs.setCurrentTab(0);
        tabs.setPosition(100, 10);
        tabs.setCallback(GUI_CHANGED, makeWidgetCallback(logTab));
        gui->addChild(&tabs, GUI_ALIGN_OVERLAP);

        for (int i = 0; i < 20; i++) {
            const float f = float(i) / 19.0f;
            stripes.push_back(std::make_unique<Stripe>(gui, 80, 10, vec4(f, 1.0f - f, 0.5f, 1.0f)));
            stripes.back()->setCallback(
                GUI_FOCUS_IN, makeWidgetCallback(logStripe, reinterpret_cast<void *>(intptr_t(i))));
            inner.addChild(stripes.back().get(), GUI_ALIGN_LEFT);
        }
        inner.setWidth(80);
        inner.setHeight(80);
        empty.setWidth(300);
        empty.setHeight(300);
        outer.addChild(&inner, GUI_ALIGN_LEFT);
        outer.addChild(&empty, GUI_ALIGN_LEFT);
        outer.setWidth(120);
        outer.setHeight(150);
        outer.setPosition(180, 10);
        gui->addChild(&outer, GUI_ALIGN_OVERLAP);
    }

    LoggedPaned paned;
    WidgetVBox halves[2];
    WidgetTabBox tabs;
    std::vector<std::unique_ptr<Stripe>> pages;
    LoggedScrollBox outer, inner;
    WidgetVBox empty;
    std::vector<std::unique_ptr<Stripe>> stripes;
};

void logListSelection(Widget *widget) {
    auto *list = static_cast<WidgetListBox *>(widget);
    std::string selected;
    for (int i = 0; i < list->getNumSelectedItems(); i++)
        selected += (i ? "," : "") + std::to_string(list->getSelectedItem(i));
    Log::message("lists: L %s current %d\n", selected.c_str(), list->getCurrentItem());
}

void logEditText(Widget *widget) {
    std::string text;
    for (const char *c = static_cast<WidgetEditText *>(widget)->getText(); *c; c++)
        text += *c == '\n' ? "\\n" : *c == '\t' ? "\\t" : std::string(1, *c);
    Log::message("lists: E %s\n", text.c_str());
}

void logEditFocus() {
    Log::message("lists: E focused\n");
}

void logDropped() {
    Log::message("lists: T dropped\n");
}

// The tree's parents, logged in the frame they change.
class LoggedTree : public WidgetTreeBox {
public:
    using WidgetTreeBox::WidgetTreeBox;

    void updateMouse(int x, int y) override {
        WidgetTreeBox::updateMouse(x, y);
        const std::vector<int> ids = getItems();
        parents.resize(ids.size(), -1);
        for (size_t i = 0; i < ids.size(); i++) {
            const int parent = getItemParent(ids[i]);
            if (parent != parents[i])
                Log::message("lists: T %d under %d\n", ids[i], parent);
            parents[i] = parent;
        }
    }

private:
    std::vector<int> parents;
};

// The lists plugin's widgets, on the Gui while they live.
struct PluginLists {
    explicit PluginLists(Gui *gui) : list(gui), tree(gui), text(gui) {
        list.setMultiSelection(1);
        for (int i = 0; i < 8; i++)
            list.addItem(("Row " + std::to_string(i)).c_str());
        list.setCallback(GUI_CHANGED, makeWidgetCallback(logListSelection));
        for (const char *item : {"Zero", "One", "Two"})
            tree.addItem(item);
        tree.setEditable(1);
        tree.setCallback(GUI_DRAG_DROP, makeWidgetCallback(logDropped));
        text.setWidth(110);
        text.setHeight(120);
        text.setCallback(GUI_CHANGED, makeWidgetCallback(logEditText));
        text.setCallback(GUI_FOCUS_IN, makeWidgetCallback(logEditFocus));
        const struct {
            Widget *widget;
            int x, y;
        } placed[] = {{&list, 10, 10}, {&tree, 110, 10}, {&text, 200, 10}};
        for (const auto &at : placed) {
            at.widget->setPosition(at.x, at.y);
            gui->addChild(at.widget, GUI_ALIGN_OVERLAP);
        }
    }

    WidgetListBox list;
    LoggedTree tree;
    WidgetEditText text;
};

void logFocused(Widget *, void *name) {
    Log::message("windows: %s focused\n", static_cast<const char *>(name));
}

void logWindowPressed(Widget *) { Log::message("windows: W pressed\n"); }

// The windows plugin's window and dialog, on the Gui while they live.
struct PluginWindows {
    explicit PluginWindows(Gui *gui)
        : window(gui, "Window"), content(gui, 80, 40, vec4(0.8f, 0.5f, 0.2f, 1.0f)),
          dialog(gui, "Dialog"), line(gui, "text") {
        window.setSizeable(1);
        window.setTitleable(1);
        window.setSnapDistance(10);
        window.addChild(&content, GUI_ALIGN_EXPAND);
        window.setCallback(GUI_PRESSED, makeWidgetCallback(logWindowPressed));
        window.setPosition(20, 40);
        dialog.addChild(&line, GUI_ALIGN_EXPAND);
        dialog.setPosition(150, 5);
        const struct {
            Widget *widget;
            const char *name;
        } focused[] = {{&window, "W"},
                       {&dialog, "D"},
                       {&line, "line"},
                       {dialog.getOkButton(), "ok"},
                       {dialog.getCancelButton(), "cancel"}};
        for (const auto &at : focused)
            at.widget->setCallback(GUI_FOCUS_IN,
                                   makeWidgetCallback(logFocused, const_cast<char *>(at.name)));
        gui->addChild(&window, GUI_ALIGN_OVERLAP);
        gui->addChild(&dialog, GUI_ALIGN_OVERLAP);
    }

    void update() {
        const int state[5] = {window.getPositionX(), window.getPositionY(), window.getWidth(),
                              window.getHeight(), window.isCollapsed()};
        if (std::equal(state, state + 5, seen) == 0) {
            std::copy(state, state + 5, seen);
            Log::message("windows: W %d %d %d %d %d\n", state[0], state[1], state[2], state[3],
                         state[4]);
        }
        if (dialog.isDone())
            Log::message("windows: D %s\n", dialog.isOkClicked() ? "ok" : "cancel");
        const Widget *ok = dialog.getOkButton(), *cancel = dialog.getCancelButton();
        const int places[8] = {ok->getScreenPositionX(),     ok->getScreenPositionY(),
                               cancel->getScreenPositionX(), cancel->getScreenPositionY(),
                               line.getScreenPositionX(),    line.getScreenPositionY(),
                               ok->getWidth(),               ok->getHeight()};
        if (std::equal(places, places + 8, placed) == 0) {
            std::copy(places, places + 8, placed);
            Log::message("windows: places %d %d %d %d %d %d %d %d\n", places[0], places[1],
                         places[2], places[3], places[4], places[5], places[6], places[7]);
        }
    }

    WidgetWindow window;
    Stripe content;
    WidgetDialog dialog;
    WidgetEditLine line;
    int seen[5] = {-1, -1, -1, -1, -1};
    int placed[8] = {};
};

class GuiPlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override {
        Gui *gui = engine_globals.gui;
#if defined(GUI_PLUGIN_WIDGETS)
        widgets = std::make_unique<PluginWidgets>(gui);
#elif defined(GUI_PLUGIN_BUTTONS)
        buttons = std::make_unique<PluginButtons>(gui);
#elif defined(GUI_PLUGIN_CONTAINERS)
        containers = std::make_unique<PluginContainers>(gui);
#elif defined(GUI_PLUGIN_LISTS)
        lists = std::make_unique<PluginLists>(gui);
#elif defined(GUI_PLUGIN_WINDOWS)
        windows = std::make_unique<PluginWindows>(gui);
#else
        a = std::make_unique<FixtureWidget>(gui, "A", 40, 40, 0);
        b = std::make_unique<FixtureWidget>(gui, "B", 140, 40, GUI_CURSOR_MOVE);
        a->setToolTip("Tip text");
        gui->addChild(a.get(), GUI_ALIGN_OVERLAP);
        gui->addChild(b.get(), GUI_ALIGN_OVERLAP);
#endif
        return 1;
    }
    int shutdown() override {
        a.reset();
        b.reset();
        widgets.reset();
        buttons.reset();
        containers.reset();
        lists.reset();
        windows.reset();
        return 1;
    }
    void destroy() override {}
    void update() override {
        if (windows)
            windows->update();
        logInput();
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
    void logInput() {
        const Gui *gui = engine_globals.gui;
        const int input[3] = {gui->getMouseX(), gui->getMouseY(), Gui::getMouseButton()};
        if (std::equal(input, input + 3, handed))
            return;
        std::copy(input, input + 3, handed);
        Log::message("input: %d %d %d\n", input[0], input[1], input[2]);
    }

    std::unique_ptr<FixtureWidget> a, b;
    std::unique_ptr<PluginWidgets> widgets;
    std::unique_ptr<PluginButtons> buttons;
    std::unique_ptr<PluginContainers> containers;
    std::unique_ptr<PluginLists> lists;
    std::unique_ptr<PluginWindows> windows;
    int ready = 0;
    int handed[3] = {-1, -1, -1};
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new GuiPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
