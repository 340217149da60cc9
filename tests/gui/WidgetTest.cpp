// The widget base on the null back end: the mouse rules frame by frame (clicks, focus, enter
// and leave, presses on empty space, overlapping widgets, disabled widgets, drag and drop,
// modal widgets), the keyboard rules (Tab, accelerators), the callback queue with the
// deletions and replacements that happen while it runs, attachments, tints, and widgets that
// outlive their Gui.

#include "gui/Gui.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiEvents.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One frame of the mouse: position, buttons, and the events that ran in it.
struct MouseStep {
    int x, y, buttons;
    Events events;
};

constexpr int LEFT = App::BUTTON_LEFT;

class WidgetMouseTest : public testing::Test {
protected:
    void SetUp() override { gui.setSize(200, 100); }
    void TearDown() override { widgets.clear(); }

    GuiPad &pad(const std::string &name, int x, int y, int w, int h, int clicks = 1,
                int flags = GUI_ALIGN_OVERLAP) {
        widgets.push_back(std::make_unique<GuiPad>(&gui, x, y, w, h, clicks));
        gui.addChild(widgets.back().get(), flags);
        events.watch(*widgets.back(), name);
        events.take();
        return *widgets.back();
    }

    void play(const std::vector<MouseStep> &steps) {
        for (size_t i = 0; i < steps.size(); i++) {
            const MouseStep &step = steps[i];
            gui.render(step.x, step.y, step.buttons, 0);
            EXPECT_EQ(events.take(), step.events)
                << "step " << i << " at " << step.x << "," << step.y << " buttons "
                << step.buttons;
        }
    }

    FixedFontGui gui;
    GuiEvents events;
    std::vector<std::unique_ptr<GuiPad>> widgets;
};

} // namespace

// Two pads side by side: enter, click, moving over, a click on the other, a press on empty
// space that keeps the widgets crossed while it is held from taking the focus, and its release.
TEST_F(WidgetMouseTest, ClicksFocusAndEmptySpace) {
    GuiPad &a = pad("A", 10, 10, 50, 30);
    pad("B", 100, 10, 50, 30);
    play({
        {20, 20, 0, {"A ENTER"}},
        {20, 20, LEFT, {"A FOCUS_IN", "A PRESSED"}},
        {20, 20, 0, {"A CLICKED", "A RELEASED"}},
        {110, 20, 0, {"A LEAVE", "B ENTER"}},
        {110, 20, LEFT, {"A FOCUS_OUT", "B FOCUS_IN", "B PRESSED"}},
        {110, 20, 0, {"B CLICKED", "B RELEASED"}},
        {180, 80, LEFT, {"B LEAVE", "B FOCUS_OUT"}},
    });
    EXPECT_EQ(gui.getFocus(), gui.getRoot());
    EXPECT_EQ(gui.getMouseGrab(), 1);
    EXPECT_EQ(gui.getActivity(), 0) << "a press on empty space is not the GUI's activity";
    play({
        {20, 20, LEFT, {}},
        {20, 20, 0, {"A ENTER"}},
    });
    EXPECT_EQ(gui.getFocus(), nullptr);
    EXPECT_EQ(gui.getMouseGrab(), 0);
    // A press and release that leave the widget do not click.
    play({
        {20, 20, LEFT, {"A FOCUS_IN", "A PRESSED"}},
        {5, 5, LEFT, {"A LEAVE", "A PRESSED"}},
        {5, 5, 0, {"A RELEASED"}},
    });
    EXPECT_TRUE(a.isFocused());
    EXPECT_EQ(gui.getActivity(), 1);
}

// The double-click bit inside the focused widget is a double click and a new left press.
TEST_F(WidgetMouseTest, DoubleClick) {
    pad("A", 10, 10, 50, 30);
    play({
        {20, 20, LEFT, {"A FOCUS_IN", "A ENTER", "A PRESSED"}},
        {20, 20, 0, {"A CLICKED", "A RELEASED"}},
        {20, 20, LEFT | App::BUTTON_DCLICK, {"A DOUBLE_CLICKED", "A PRESSED"}},
        {20, 20, 0, {"A CLICKED", "A RELEASED"}},
    });
    EXPECT_EQ(gui.getMouseButton(), 0);
}

// Widgets that take the focus by the mouse rules alone (no click rules): the topmost
// overlapping widget takes the press; one below it and a flow widget under it do not, and get
// no enter while the overlapping one is above the mouse.
TEST_F(WidgetMouseTest, OverlappingWidgetsTakeThePressFirst) {
    pad("F", 0, 0, 100, 60, 0, GUI_ALIGN_LEFT);
    pad("E", 10, 10, 50, 30, 0);
    GuiPad &top = pad("T", 10, 10, 50, 30, 0);
    play({
        {20, 20, 0, {"T ENTER"}},
        {20, 20, LEFT, {"T FOCUS_IN"}},
        {20, 20, 0, {}},
        {80, 50, 0, {"T LEAVE", "F ENTER"}},
        // A press beside the focused widget: the flow widget takes it.
        {80, 50, LEFT, {"T FOCUS_OUT", "F FOCUS_IN"}},
    });
    EXPECT_FALSE(top.isFocused());
}

// A press on a disabled widget focuses it without an event and grabs the mouse until the
// release, so that the widgets it crosses take no focus; a later press elsewhere takes it away.
TEST_F(WidgetMouseTest, DisabledWidgetGrabsUntilTheRelease) {
    GuiPad &a = pad("A", 10, 10, 50, 30);
    pad("B", 100, 10, 50, 30);
    a.setCallback(GUI_DRAG_DROP, nullptr);
    a.setEnabled(0);
    play({{20, 20, LEFT, {}}});
    EXPECT_TRUE(a.isFocused());
    EXPECT_EQ(gui.getMouseGrab(), 1);
    play({
        {110, 20, LEFT, {}},
        {110, 20, 0, {"B ENTER"}},
    });
    EXPECT_EQ(gui.getMouseGrab(), 0);
    EXPECT_TRUE(a.isFocused());
    play({{110, 20, LEFT, {"B FOCUS_IN", "B PRESSED"}}});
}

// Dragging from a widget with a drop callback: over a widget without one the cursor says no
// and a release there drops nothing; over one with a callback the cursor says drop, and the
// release queues the target's callback with the dragged widget.
TEST_F(WidgetMouseTest, DragAndDrop) {
    struct Case {
        const char *name;
        int target_x, target_y;
        int cursor;
        Events release;
    };
    const Case cases[] = {
        {"onto a widget with a drop callback", 110, 20, GUI_CURSOR_DND,
         {"S RELEASED", "T ENTER", "T DRAG_DROP<S"}},
        {"onto a widget without one", 110, 70, GUI_CURSOR_NA, {"S RELEASED", "N ENTER"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        widgets.clear();
        pad("S", 10, 10, 50, 30);
        pad("T", 100, 10, 50, 30);
        GuiPad &n = pad("N", 100, 60, 50, 30);
        n.setCallback(GUI_DRAG_DROP, nullptr);
        play({
            {20, 20, 0, {"S ENTER"}},
            {20, 20, LEFT, {"S FOCUS_IN", "S PRESSED"}},
            {c.target_x, c.target_y, LEFT, {"S LEAVE", "S PRESSED"}},
        });
        EXPECT_EQ(gui.getMouseCursor(), c.cursor);
        play({{c.target_x, c.target_y, 0, c.release}});
        // The cursor chosen in a frame falls back to the arrow in the next unless chosen again.
        EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_ARROW);
        play({{c.target_x, c.target_y, LEFT, {"S FOCUS_OUT", c.release[1].substr(0, 1) + " FOCUS_IN",
                                              c.release[1].substr(0, 1) + " PRESSED"}},
              {c.target_x, c.target_y, 0, {c.release[1].substr(0, 1) + " CLICKED",
                                           c.release[1].substr(0, 1) + " RELEASED"}}});
    }
}

// A modal widget keeps the mouse and the accelerators from the widgets outside it, and the
// focus with it: Tab has nowhere to start from outside.
TEST_F(WidgetMouseTest, ModalWidgetKeepsInputFromTheOthers) {
    AppWindow app{1};
    GuiPad &a = pad("A", 10, 10, 50, 30);
    GuiPad &b = pad("B", 100, 10, 50, 30);
    GuiPad &m = pad("M", 100, 60, 50, 30);
    a.setCallbackAccel(GUI_CLICKED, 'x', 0, 0, 0);
    a.setNextFocus(&b);
    auto keys = [&] {
        app.setKeyState('x', 1);
        app.setKeyState(App::KEY_TAB, 1);
        gui.keyPress(App::KEY_TAB);
        gui.keyPress('x');
    };
    // Without one: Tab moves the focus on, and the accelerator (the App's 'x') fires.
    play({{20, 20, 0, {"A ENTER"}}});
    gui.setFocus(&a);
    keys();
    play({{5, 5, 0, {"A FOCUS_OUT", "B FOCUS_IN", "A CLICKED", "A LEAVE"}}});
    EXPECT_EQ(app.getKeyState('x'), 0);
    // With one.
    m.setPermanentFocus();
    play({{20, 20, 0, {"B FOCUS_OUT", "M FOCUS_IN"}}});
    keys();
    // A press outside it is a press on empty space; the modal widget has the focus back after.
    play({{20, 20, LEFT, {"M FOCUS_OUT"}}, {20, 20, 0, {}}, {20, 20, 0, {"M FOCUS_IN"}}});
    EXPECT_EQ(gui.getFocus(), &m);
    EXPECT_EQ(app.getKeyState('x'), 1) << "no accelerator took the press";
    // Giving it up gives the focus back to the widget that had it before.
    m.removeFocus();
    EXPECT_EQ(gui.getPermanentFocus(), nullptr);
    EXPECT_EQ(gui.getFocus(), &b);
}

// With the root hidden a frame only takes the mouse: nothing is drawn, nothing queued runs and
// the focus stays.
TEST_F(WidgetMouseTest, HiddenRootOnlyTakesTheMouse) {
    RecordingFfp ffp;
    GuiPad &a = pad("A", 10, 10, 50, 30);
    gui.setFocus(&a);
    a.runCallback(GUI_CHANGED);
    gui.setHidden(1);
    EXPECT_EQ(gui.getFocus(), nullptr) << "hiding takes the focus from the tree";
    gui.setFocus(&a);
    a.runCallback(GUI_CHANGED);
    gui.render(30, 30, LEFT, 1);
    EXPECT_TRUE(ffp.batches.empty());
    EXPECT_EQ(events.take(), Events{});
    EXPECT_EQ(gui.getFocus(), &a);
    EXPECT_EQ(gui.getMouseX(), 30);
    EXPECT_EQ(gui.getMouseDY(), 30);
    gui.setHidden(0);
    gui.render(30, 30, 0, 0);
    EXPECT_EQ(events.take(), (Events{"A CHANGED", "A FOCUS_OUT", "A ENTER"}));
}

/* The callback queue.
 */

// A pair raised again while the queue runs does not run again; a new pair runs in the same
// pass; a disabled widget raises nothing, and a disabled record queues nothing.
TEST_F(WidgetMouseTest, EachPairRunsOncePerFrame) {
    GuiPad &a = pad("A", 10, 10, 50, 30);
    GuiPad &b = pad("B", 100, 10, 50, 30);
    GuiPad &c = pad("C", 100, 60, 50, 30);
    events.act(a, GUI_CHANGED, [&] {
        a.runCallback(GUI_CHANGED);
        b.runCallback(GUI_CHANGED);
    });
    a.runCallback(GUI_CHANGED);
    a.runCallback(GUI_CHANGED);
    c.setEnabled(0);
    c.runCallback(GUI_CHANGED);
    b.setCallbackEnabled(GUI_PRESSED, 0);
    b.runCallback(GUI_PRESSED);
    EXPECT_EQ(gui.getNumCallbacks(), 1);
    play({{5, 5, 0, {"A CHANGED", "B CHANGED"}}});
    play({{5, 5, 0, {}}});
}

// A callback that deletes widgets whose entries wait later in the queue (a dialog closing
// itself): they are skipped, and the entries after them still run.
TEST_F(WidgetMouseTest, CallbackDeletesWidgetsWaitingInTheQueue) {
    GuiPad &a = pad("A", 10, 10, 50, 30);
    GuiPad &b = pad("B", 100, 10, 50, 30);
    GuiPad &c = pad("C", 100, 60, 50, 30);
    GuiPad &d = pad("D", 10, 60, 50, 30);
    events.act(a, GUI_CHANGED, [&] {
        std::erase_if(widgets, [&](const auto &w) { return w.get() == &b || w.get() == &c; });
    });
    for (GuiPad *w : {&a, &b, &c, &d})
        w->runCallback(GUI_CHANGED);
    play({{5, 5, 0, {"A CHANGED", "D CHANGED"}}});
    EXPECT_EQ(gui.getNumChilds(), 2);
}

// The target of a drop deleted by a callback that runs before its drop callback: the queued
// drop, which holds the target's callback, does not run.
TEST_F(WidgetMouseTest, DropTargetDeletedBeforeItsCallbackRuns) {
    GuiPad &s = pad("S", 10, 10, 50, 30);
    GuiPad &t = pad("T", 100, 10, 50, 30);
    events.act(s, GUI_RELEASED,
               [&] { std::erase_if(widgets, [&](const auto &w) { return w.get() == &t; }); });
    play({
        {20, 20, LEFT, {"S FOCUS_IN", "S ENTER", "S PRESSED"}},
        {110, 20, LEFT, {"S LEAVE", "S PRESSED"}},
        {110, 20, 0, {"S RELEASED"}},
    });
    EXPECT_EQ(gui.getNumCallbacks(), 0);
}

// Replacing a callback whose object waits in the queue: the old object is deleted and its entry
// skipped; the new one runs from the next raise on.
TEST_F(WidgetMouseTest, ReplacedCallbackWaitingInTheQueue) {
    GuiPad &a = pad("A", 10, 10, 50, 30);
    GuiPad &b = pad("B", 100, 10, 50, 30);
    int replaced = 0;
    events.act(a, GUI_CHANGED, [&] {
        b.setCallback(GUI_CHANGED, makeWidgetCallback(
                                       [](Widget *, void *count) { ++*static_cast<int *>(count); },
                                       &replaced));
    });
    a.runCallback(GUI_CHANGED);
    b.runCallback(GUI_CHANGED);
    play({{5, 5, 0, {"A CHANGED"}}});
    EXPECT_EQ(replaced, 0);
    b.runCallback(GUI_CHANGED);
    play({{5, 5, 0, {}}});
    EXPECT_EQ(replaced, 1);
}

// Deleting the focused widget clears the shared focus, button and grab, and forgets it as the
// mouse sprite.
TEST_F(WidgetMouseTest, DeletedWidgetLeavesNothingBehind) {
    GuiPad &a = pad("A", 10, 10, 50, 30);
    play({{20, 20, LEFT, {"A FOCUS_IN", "A ENTER", "A PRESSED"}}});
    gui.setMouseSprite(&a);
    a.setPermanentFocus();
    a.runCallback(GUI_CHANGED);
    EXPECT_EQ(gui.getMouseGrab(), 2);
    widgets.clear();
    EXPECT_EQ(gui.getFocus(), nullptr);
    EXPECT_EQ(gui.getMouseButton(), 0);
    EXPECT_EQ(gui.getMouseGrab(), 0);
    EXPECT_EQ(gui.getMouseSprite(), nullptr);
    EXPECT_EQ(gui.getPermanentFocus(), nullptr);
    EXPECT_EQ(gui.getNumCallbacks(), 0);
    gui.render(20, 20, 0, 1);
}

/* The keyboard.
 */

// Tab follows the next-focus chain to the first enabled widget (Shift: the previous chain); it
// stops at the end of the Gui's tree, at unregistered links and at the first widget met twice.
TEST(WidgetKeys, TabWalksTheFocusChain) {
    AppWindow app{1};
    FixedFontGui gui;
    std::vector<std::unique_ptr<GuiPad>> pads;
    for (int i = 0; i < 5; i++) {
        pads.push_back(std::make_unique<GuiPad>(&gui, 0, 0, 10, 10));
        gui.addChild(pads.back().get(), GUI_ALIGN_OVERLAP);
    }
    GuiPad &a = *pads[0], &b = *pads[1], &c = *pads[2], &d = *pads[3], &e = *pads[4];
    GuiPad outside(&gui, 0, 0, 10, 10);
    auto tab = [&](Widget &from, int shift) {
        from.setFocus();
        app.setKeyState(App::KEY_TAB, 1);
        app.setKeyState(App::KEY_SHIFT, shift);
        gui.keyPress(App::KEY_TAB);
        EXPECT_EQ(app.getKeyState(App::KEY_TAB), 0) << "the press is taken";
        return gui.getFocus();
    };
    a.setNextFocus(&b);
    b.setNextFocus(&c);
    b.setEnabled(0);
    EXPECT_EQ(tab(a, 0), &c) << "past the disabled one";
    EXPECT_EQ(tab(c, 1), &a) << "backwards past it";
    c.setNextFocus(&outside);
    EXPECT_EQ(tab(c, 0), &c) << "not out of the tree";
    // A loop of disabled widgets ends the walk.
    c.setNextFocus(&d);
    d.setNextFocus(&b);
    d.setEnabled(0);
    c.setEnabled(0);
    EXPECT_EQ(tab(a, 0), &a);
    // A link to a deleted widget is not followed.
    a.setNextFocus(&e);
    pads.pop_back();
    EXPECT_EQ(tab(a, 0), &a);
    // setNextFocus (null) clears the next link only.
    c.setNextFocus(nullptr);
    EXPECT_EQ(c.getNextFocus(), nullptr);
    EXPECT_EQ(d.getPreviousFocus(), &c);
}

// A key goes to the hook first, which may consume it; then to the tree that holds the focus
// (of whichever Gui), then to this Gui's tree.
TEST(WidgetKeys, KeysReachTheHookAndTheFocusedTree) {
    FixedFontGui first;
    auto second = std::make_unique<FixedFontGui>();
    struct Typing : public GuiPad {
        Typing(Gui *gui, std::string &log, char name) : GuiPad(gui, 0, 0, 1, 1), log(log), name(name) {}
        void keyPress(unsigned int key) override { log += std::string(1, name) + char(key); }
        std::string &log;
        char name;
    };
    std::string log;
    Typing a(&first, log, 'a'), b(second.get(), log, 'b');
    first.addChild(&a);
    second->addChild(&b);
    static int consumed;
    consumed = 0;
    first.setKeyPressFunc([](unsigned int key) { return key == 'q' ? ++consumed : 0; });
    struct Case {
        Widget *focus;
        const char *log;
    };
    const Case cases[] = {{nullptr, "ax"}, {&a, "ax"}, {&b, "bxax"}};
    for (const Case &c : cases) {
        log.clear();
        first.setFocus(c.focus);
        first.keyPress('q');
        first.keyPress('x');
        EXPECT_EQ(log, c.log);
    }
    EXPECT_EQ(consumed, 3);
    first.setFocus(nullptr);
}

// Accelerators fire on the App's key state with exactly their modifiers, once per press; they
// stay quiet while the focused widget uses the key or the widget is disabled.
TEST(WidgetKeys, Accelerators) {
    AppWindow app{1};
    FixedFontGui gui;
    GuiEvents events;
    GuiPad a(&gui, 50, 50, 10, 10);
    gui.addChild(&a, GUI_ALIGN_OVERLAP);
    events.watch(a, "A");
    a.setCallbackAccel(GUI_CLICKED, 's', 1, 0, 0);
    a.setCallbackAccel(GUI_PRESSED, App::KEY_F5, 0, 0, 1);
    EXPECT_EQ(a.isCallbackAccel('s', 1, 0, 0), 1);
    EXPECT_EQ(a.isCallbackAccel('s', 0, 0, 0), 0);
    struct Case {
        unsigned int key;
        int ctrl, shift, enabled;
        Events events;
    };
    const Case cases[] = {
        {'s', 1, 0, 1, {"A CLICKED"}},
        {'s', 0, 0, 1, {}},
        {'s', 1, 1, 1, {}},
        {App::KEY_F5, 0, 1, 1, {"A PRESSED"}},
        {'s', 1, 0, 0, {}},
    };
    for (const Case &c : cases) {
        app.setKeyState(int(c.key), 1);
        app.setKeyState(App::KEY_CTRL, c.ctrl);
        app.setKeyState(App::KEY_SHIFT, c.shift);
        a.setEnabled(c.enabled);
        gui.keyPress(c.key);
        gui.keyPress(c.key);
        gui.render();
        EXPECT_EQ(events.take(), c.events) << c.key << " " << c.ctrl << c.shift << c.enabled;
        EXPECT_EQ(app.getKeyState(int(c.key)), c.events.empty() ? 1 : 0);
        app.setKeyState(int(c.key), 0);
    }
}

/* Attachments, flags, sizes, tints.
 */

TEST(WidgetState, AttachmentsAreMutual) {
    FixedFontGui gui;
    GuiPad a(&gui, 0, 0, 1, 1), b(&gui, 0, 0, 1, 1);
    a.addAttach(&b, "%.2f", 10, GUI_ATTACH_LOG10);
    ASSERT_EQ(b.getNumAttaches(), 1);
    EXPECT_EQ(b.getAttachWidget(0), &a);
    EXPECT_STREQ(b.getAttachFormat(0), "%.2f");
    EXPECT_EQ(b.getAttachMultiplier(0), 10);
    b.addAttach(&a); // replaces its own record only
    EXPECT_STREQ(b.getAttachFormat(0), "%d");
    ASSERT_EQ(a.getNumAttaches(), 1);
    EXPECT_STREQ(a.getAttachFormat(0), "%.2f");
    // Disabling one disables the attached widget too.
    a.setEnabled(0);
    EXPECT_EQ(b.isEnabled(), 0);
    a.removeAttach(&b);
    EXPECT_EQ(a.getNumAttaches(), 0);
    EXPECT_EQ(b.getNumAttaches(), 0);
}

TEST(WidgetState, EnabledAndSizes) {
    FixedFontGui gui;
    WidgetVBox box(&gui);
    GuiPad child(&gui, 0, 0, 1, 1);
    box.addChild(&child);
    box.setEnabled(0);
    EXPECT_EQ(child.isEnabled(), 0);
    EXPECT_EQ(child.getFlags(), 0);
    box.setEnabled(1);
    child.setEnabled(0);
    EXPECT_EQ(box.isEnabled(), 1);
    EXPECT_EQ(child.isEnabled(), 0);
    child.setWidth(3);
    child.arrange();
    child.setWidth(-5);
    EXPECT_EQ(child.getWidth(), 3) << "the arranged width is larger";
    child.arrange();
    EXPECT_EQ(child.getWidth(), 0);
    EXPECT_STREQ(child.getTypeName(), "WidgetUnknown");
    EXPECT_STREQ(Widget::getTypeName(9), "WidgetDialog");
    EXPECT_STREQ(Widget::getTypeName(-1), "WidgetUnknown");
    EXPECT_STREQ(box.getTypeName(), "WidgetVBox");
    EXPECT_EQ(child.getParent(), &box);
    EXPECT_EQ(child.getParentGui(), &gui);
}

// Tints from the Gui's colours and alphas; expected from the rules with the default colours
// (focused #ffffff, disabled #869caa) and alphas (default 1, focused 1, disabled 0.8).
TEST(WidgetState, Tints) {
    struct Probe : public GuiPad {
        using GuiPad::GuiPad;
        using Widget::get_button_color;
        using Widget::get_color;
        using Widget::get_expose;
        using Widget::get_focused_color;
        using Widget::get_text_color;
    };
    FixedFontGui gui;
    Probe probe(&gui, 0, 0, 1, 1);
    gui.addChild(&probe);
    EXPECT_FLOAT_EQ(probe.get_expose(), 0.0f) << "just shown";
    gui.update(1.0f);
    EXPECT_FLOAT_EQ(probe.get_expose(), 1.0f);
    const vec4 disabled(134 / 255.0f, 156 / 255.0f, 170 / 255.0f, 1.0f);
    struct Case {
        int enabled, active;
        vec4 color, button, focused, text;
    };
    const Case cases[] = {
        {1, 1, vec4(1.0f), vec4(0.875f, 0.875f, 0.875f, 0.875f), vec4(1, 1, 1, 0.5f),
         vec4(1.0f, 0.25f, 0.5f, 1.0f)},
        {1, 0, vec4(0.8f), vec4(0.7f), vec4(0.0f),
         vec4(disabled.x, 0.25f * disabled.y, 0.5f * disabled.z, 1.0f)},
        {0, 1, vec4(0.8f), vec4(0.7f), vec4(0.0f),
         vec4(disabled.x, 0.25f * disabled.y, 0.5f * disabled.z, 1.0f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.enabled * 2 + c.active);
        probe.setEnabled(c.enabled);
        vec4 values[4] = {probe.get_color(c.active), probe.get_button_color(0.5f, c.active),
                          probe.get_focused_color(0.5f, c.active),
                          probe.get_text_color(vec4(1.0f, 0.25f, 0.5f, 1.0f), 0.0f, c.active)};
        const vec4 expected[4] = {c.color, c.button, c.focused, c.text};
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(values[i].x, expected[i].x, 1e-6f) << i;
            EXPECT_NEAR(values[i].y, expected[i].y, 1e-6f) << i;
            EXPECT_NEAR(values[i].z, expected[i].z, 1e-6f) << i;
            EXPECT_NEAR(values[i].w, expected[i].w, 1e-6f) << i;
        }
    }
    // A zero colour is the font colour (#ddddff) mixed towards the focused colour.
    probe.setEnabled(1);
    vec4 mixed = probe.get_text_color(vec4(0.0f), 0.5f, 1);
    EXPECT_NEAR(mixed.x, (221 / 255.0f + 1.0f) / 2.0f, 1e-6f);
    EXPECT_NEAR(mixed.z, 1.0f, 1e-6f);
}

/* Widgets and Guis that go in any order.
 */

// A widget deleted after its Gui gives back its callbacks and its attachments, and no longer
// holds the focus.
TEST(WidgetLife, WidgetsOutliveTheirGui) {
    LogRecorder log;
    auto gui = std::make_unique<FixedFontGui>();
    auto a = std::make_unique<GuiPad>(gui.get(), 0, 0, 1, 1);
    auto b = std::make_unique<GuiPad>(gui.get(), 0, 0, 1, 1);
    GuiEvents events;
    events.watch(*a, "A");
    a->addAttach(b.get());
    a->setFocus();
    gui.reset();
    EXPECT_EQ(log.errors, "Gui::~Gui(): 2 widgets is not removed from GUI\n");
    EXPECT_EQ(a->getGui(), nullptr);
    EXPECT_EQ(Gui::getFocus(), a.get());
    a.reset();
    EXPECT_EQ(b->getNumAttaches(), 0);
    EXPECT_EQ(Gui::getFocus(), nullptr);
    b.reset();
}

// Trees deeper than 1024 levels are refused, by adding and by setting a parent.
TEST(WidgetLife, TreesStayWithinTheDepth) {
    LogRecorder log;
    FixedFontGui gui;
    std::vector<std::unique_ptr<WidgetVBox>> chain;
    chain.push_back(std::make_unique<WidgetVBox>(&gui));
    // The root is the first level: 1023 boxes under it.
    gui.addChild(chain.back().get());
    for (int i = 1; i < Widget::MAX_DEPTH - 1; i++) {
        chain.push_back(std::make_unique<WidgetVBox>(&gui));
        chain[size_t(i - 1)]->addChild(chain.back().get());
    }
    EXPECT_EQ(log.errors, "");
    WidgetVBox deeper(&gui);
    chain.back()->addChild(&deeper);
    EXPECT_EQ(deeper.getParent(), nullptr);
    EXPECT_EQ(log.errors, "Widget::setParent(): can't nest widgets deeper than 1024 levels\n");
    deeper.setParent(chain.back().get());
    EXPECT_EQ(deeper.getParent(), nullptr);
    // A short tree moved under the deepest box is refused as a whole.
    WidgetVBox top(&gui), below(&gui);
    top.addChild(&below);
    chain[chain.size() - 2]->addChild(&top);
    EXPECT_EQ(top.getParent(), nullptr);
    // The tree of 1024 levels still works.
    gui.render(5, 5, LEFT, 0);
    EXPECT_TRUE(gui.isChild(chain.back().get()));
}
