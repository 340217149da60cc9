// The edit line on the null back end with the tests' skin (a border of 4 x 4) and a font of 16
// (advances of 8, an inset of 4), with a headless window for the key states and the
// clipboard: keys with their modifiers, validators, the capacity, the password mode, the
// clipboard, the mouse, the layout, the drawing, and the number exchange with attached sliders
// and spin boxes.

#include "gui/Gui.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpinBox.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiEvents.h"
#include "tests/gui/GuiKeys.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int EDIT_LEFT = App::BUTTON_LEFT;
constexpr unsigned int EDIT_BACKSPACE = App::KEY_BACKSPACE;
constexpr unsigned int EDIT_DELETE = App::KEY_DELETE;
// What the window gives for Ctrl with c, x and v.
constexpr unsigned int EDIT_CTRL_C = 3, EDIT_CTRL_X = 24, EDIT_CTRL_V = 22;

using EditKey = GuiKey;

class WidgetEditLineTest : public testing::Test {
protected:
    void SetUp() override {
        gui.setSize(300, 200);
        gui.setDefaultSize(16);
    }

    void press(Widget &widget, const EditKey &key) { guiPressKey(app, widget, key); }

    void type(Widget &widget, const std::vector<EditKey> &keys) {
        for (const EditKey &key : keys)
            press(widget, key);
    }

    // Focuses the line with the cursor and the anchor set, then types the keys.
    void edit(WidgetEditLine &line, int cursor, int selection, const std::vector<EditKey> &keys) {
        line.setCursor(cursor);
        line.setSelection(selection);
        line.setFocus();
        type(line, keys);
    }

    FixedFontGui gui;
    AppWindow app{1};
    GuiEvents events;
};

} // namespace

// Each case starts from a text with the cursor and the anchor set, then types the keys.
TEST_F(WidgetEditLineTest, Keys) {
    struct Case {
        const char *text;
        int validator, cursor, selection;
        std::vector<EditKey> keys;
        const char *expected;
        int expected_cursor, expected_selection;
    } cases[] = {
        {"", GUI_VALIDATOR_ANY, 0, -1, {{'a'}, {'b'}, {'c'}}, "abc", 3, -1},
        {"abc", GUI_VALIDATOR_ANY, 1, -1, {{'x'}}, "axbc", 2, -1},
        {"abc", GUI_VALIDATOR_ANY, 1, 3, {{'x'}}, "ax", 2, -1},
        {"abc", GUI_VALIDATOR_ANY, 3, 1, {{EDIT_BACKSPACE}}, "a", 1, -1},
        {"abc", GUI_VALIDATOR_ANY, 0, -1, {{EDIT_BACKSPACE}}, "abc", 0, -1},
        {"abc", GUI_VALIDATOR_ANY, 1, -1, {{EDIT_DELETE}}, "ac", 1, -1},
        {"abc", GUI_VALIDATOR_ANY, 3, -1, {{EDIT_DELETE}}, "abc", 3, -1},
        {"abc", GUI_VALIDATOR_ANY, 2, 0, {{EDIT_DELETE}}, "c", 0, -1},
        {"abc", GUI_VALIDATOR_ANY, 1, 3, {{App::KEY_LEFT}, {'x'}}, "xabc", 1, -1},
        {"abc", GUI_VALIDATOR_ANY, 1, -1, {{App::KEY_RIGHT}, {App::KEY_RIGHT}, {App::KEY_RIGHT},
                                            {'x'}}, "abcx", 4, -1},
        {"abc", GUI_VALIDATOR_ANY, 2, -1, {{App::KEY_HOME}, {'x'}, {App::KEY_END}, {'y'}},
         "xabcy", 5, -1},
        {"\xc3\xa9t\xc3\xa9", GUI_VALIDATOR_ANY, 3, -1, {{EDIT_BACKSPACE}, {0x263A}},
         "\xc3\xa9t\xe2\x98\xba", 3, -1},
        // Control characters and named keys are not typed.
        {"abc", GUI_VALIDATOR_ANY, 1, -1, {{7}, {App::KEY_F1}, {App::KEY_ESC}, {App::KEY_TAB}},
         "abc", 1, -1},
        // Shift with the cursor keys selects; a typed character replaces the selection.
        {"abcdef", GUI_VALIDATOR_ANY, 0, -1, {{App::KEY_RIGHT, "S"}, {App::KEY_RIGHT, "S"},
                                               {App::KEY_RIGHT, "S"}}, "abcdef", 3, 0},
        {"abcdef", GUI_VALIDATOR_ANY, 0, -1, {{App::KEY_RIGHT, "S"}, {App::KEY_RIGHT, "S"},
                                               {App::KEY_RIGHT, "S"}, {'x'}}, "xdef", 1, -1},
        {"abcdef", GUI_VALIDATOR_ANY, 2, -1, {{App::KEY_END, "S"}, {EDIT_BACKSPACE}}, "ab", 2, -1},
        {"abcdef", GUI_VALIDATOR_ANY, 4, -1, {{App::KEY_HOME, "S"}, {App::KEY_SHIFT, "S"}},
         "abcdef", 0, 4},
        {"abcdef", GUI_VALIDATOR_ANY, 4, 1, {{App::KEY_UP}}, "abcdef", 4, -1},
        // The validators: a sign only in front, once; digits never in front of it.
        {"12", GUI_VALIDATOR_INT, 0, -1, {{'-'}, {App::KEY_HOME}, {'5'}, {App::KEY_END}, {'-'}},
         "-12", 3, -1},
        {"12", GUI_VALIDATOR_UINT, 0, -1, {{'-'}, {'x'}, {'3'}}, "312", 1, -1},
        {"1e", GUI_VALIDATOR_FLOAT, 2, -1, {{'-'}, {'5'}}, "1e-5", 4, -1},
        {"1.5", GUI_VALIDATOR_FLOAT, 3, -1, {{'.'}, {'2'}}, "1.52", 4, -1},
        {"", GUI_VALIDATOR_FLOAT, 0, -1, {{'i'}, {'n'}, {'f'}}, "inf", 3, -1},
        // Cut and paste through the clipboard: line breaks are dropped, the validator applies.
        {"abcdef", GUI_VALIDATOR_ANY, 1, 3, {{EDIT_CTRL_X, "Cx"}, {App::KEY_END}, {EDIT_CTRL_V, "Cv"}},
         "adefbc", 6, -1},
        {"", GUI_VALIDATOR_INT, 0, -1, {{'a', "C"}, {EDIT_CTRL_X, "Cx"}}, "", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.keys.size()));
        WidgetEditLine line(&gui, c.text);
        EXPECT_EQ(line.getType(), 25);
        line.setValidator(c.validator);
        edit(line, c.cursor, c.selection, c.keys);
        EXPECT_STREQ(line.getText(), c.expected);
        EXPECT_EQ(line.getCursor(), c.expected_cursor);
        EXPECT_EQ(line.getSelection(), c.expected_selection);
    }
}

TEST_F(WidgetEditLineTest, Clipboard) {
    struct Case {
        const char *text, *clipboard;
        int validator, password, cursor, selection;
        std::vector<EditKey> keys;
        const char *expected, *expected_clipboard;
    } cases[] = {
        {"abcdef", "old", GUI_VALIDATOR_ANY, 0, 4, 1, {{EDIT_CTRL_C, "Cc"}}, "abcdef", "bcd"},
        {"abcdef", "old", GUI_VALIDATOR_ANY, 0, 4, -1, {{EDIT_CTRL_C, "Cc"}}, "abcdef", "old"},
        {"abcdef", "old", GUI_VALIDATOR_ANY, 1, 4, 1, {{EDIT_CTRL_C, "Cc"}}, "abcdef", "old"},
        {"abcdef", "old", GUI_VALIDATOR_ANY, 1, 4, 1, {{EDIT_CTRL_X, "Cx"}}, "aef", "old"},
        {"ab", "x\r\ny\nz\r", GUI_VALIDATOR_ANY, 0, 1, -1, {{EDIT_CTRL_V, "Cv"}}, "axyzb", "x\r\ny\nz\r"},
        {"", "1a-2\n.5", GUI_VALIDATOR_INT, 0, 0, -1, {{EDIT_CTRL_V, "Cv"}}, "125", "1a-2\n.5"},
        {"7", "-4", GUI_VALIDATOR_INT, 0, 0, -1, {{EDIT_CTRL_V, "Cv"}}, "-47", "-4"},
        // A read-only line copies but neither cuts nor pastes.
        {"abcdef", "old", GUI_VALIDATOR_ANY, 0, 4, 1, {{EDIT_CTRL_V, "Cv"}, {EDIT_CTRL_X, "Cx"}}, "abcdef",
         "old"},
    };
    int read_only = std::size(cases) - 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + std::string(" ") + c.clipboard);
        app.setClipboard(c.clipboard);
        WidgetEditLine line(&gui, c.text);
        line.setValidator(c.validator);
        line.setPassword(c.password);
        line.setEditable(&c != &cases[read_only]);
        edit(line, c.cursor, c.selection, c.keys);
        EXPECT_STREQ(line.getText(), c.expected);
        EXPECT_STREQ(app.getClipboard(), c.expected_clipboard);
    }
}

TEST_F(WidgetEditLineTest, CapacityAndSetText) {
    WidgetEditLine line(&gui, "text");
    EXPECT_EQ(line.getCapacity(), 1024);
    struct Case {
        int capacity, expected;
    } capacities[] = {{0, 0}, {-5, 0}, {INT_MAX, 0}, {3, 3}, {INT_MAX - 1, INT_MAX - 1}};
    for (const Case &c : capacities) {
        line.setText("abc");
        line.setCapacity(c.capacity);
        EXPECT_EQ(line.getCapacity(), c.expected);
        EXPECT_STREQ(line.getText(), "");
        EXPECT_EQ(line.getCursor(), 0);
    }
    line.setCapacity(0);
    line.setFocus();
    type(line, {{'a'}});
    line.setText("abc");
    EXPECT_STREQ(line.getText(), "");

    line.setCapacity(4);
    line.setText("a\r\nb\rc\nd\xe2\x98\xba" "ef");
    EXPECT_STREQ(line.getText(), "abcd");
    EXPECT_EQ(line.getCursor(), 4);
    type(line, {{'x'}, {App::KEY_HOME}, {'y'}});
    EXPECT_STREQ(line.getText(), "abcd");
    line.setText(nullptr);
    EXPECT_STREQ(line.getText(), "");
    // A zero decoded from an overlong sequence is no character, as in an edit text.
    line.setText("\xc0\xc0" "ab");
    EXPECT_STREQ(line.getText(), "ab");

    line.setText("abcd");
    EXPECT_EQ(line.getSelection(), -1);
    line.setCursor(99);
    EXPECT_EQ(line.getCursor(), 4);
    line.setCursor(-3);
    EXPECT_EQ(line.getCursor(), 0);
    line.setSelection(-7);
    EXPECT_EQ(line.getSelection(), -1);
    line.setSelection(99);
    EXPECT_EQ(line.getSelection(), 4);
    EXPECT_STREQ(line.getSelectionText().get(), "abcd");
    line.setSelection(2);
    line.setCursor(1);
    EXPECT_STREQ(line.getSelectionText().get(), "") << "setCursor clears the selection";
    line.setSelection(3);
    EXPECT_STREQ(line.getSelectionText().get(), "bc");
    line.clearSelectionText();
    EXPECT_STREQ(line.getText(), "ad");
    EXPECT_EQ(line.getCursor(), 1);
    EXPECT_EQ(line.getSelection(), -1);
    line.clearSelectionText();
    EXPECT_STREQ(line.getText(), "ad");
}

// Events of the keys: every key that reaches the line raises GUI_KEY_PRESSED, edits
// GUI_CHANGED, Return GUI_PRESSED; Up without a spin box changes nothing.
TEST_F(WidgetEditLineTest, KeyEventsAndActivity) {
    WidgetEditLine line(&gui, "12");
    events.watch(line, "E");
    const std::pair<unsigned int, int> idle[] = {{'x', 0}, {App::KEY_BACKSPACE, 0}};
    for (const auto &[key, expected] : idle)
        EXPECT_EQ(line.getKeyActivity(key), expected) << key;
    line.setFocus();
    gui.render(0, 0, 0, 0);
    events.take();
    struct Case {
        EditKey key;
        Events events;
    } cases[] = {
        {{App::KEY_UP}, {"E KEY_PRESSED"}},
        {{'3'}, {"E CHANGED", "E KEY_PRESSED"}},
        {{App::KEY_RETURN}, {"E PRESSED", "E KEY_PRESSED"}},
        {{App::KEY_LEFT}, {"E KEY_PRESSED"}},
    };
    for (const Case &c : cases) {
        press(line, c.key);
        gui.render(0, 0, 0, 0);
        EXPECT_EQ(events.take(), c.events) << c.key.key;
    }
    EXPECT_STREQ(line.getText(), "123");

    struct Activity {
        EditKey key;
        int expected;
    } activities[] = {
        {{'x'}, 1},          {{' '}, 1},           {{0xe9}, 1},          {{EDIT_BACKSPACE}, 1},
        {{App::KEY_HOME}, 1}, {{App::KEY_RETURN}, 1}, {{EDIT_DELETE}, 1},         {{App::KEY_UP}, 0},
        {{App::KEY_DOWN}, 0}, {{App::KEY_TAB}, 0},    {{App::KEY_F5}, 0},  {{App::KEY_PGUP}, 0},
        {{9}, 1},            {{'a', "C"}, 0},      {{EDIT_CTRL_C, "Cc"}, 1},  {{EDIT_CTRL_V, "Cv"}, 1},
        {{'a', "A"}, 0},     {{'a', "S"}, 1},
    };
    for (const Activity &c : activities) {
        for (const char *held = c.key.held; *held; held++)
            app.setKeyState(guiHeldKey(*held), 1);
        EXPECT_EQ(line.getKeyActivity(c.key.key), c.expected) << c.key.key << c.key.held;
        for (const char *held = c.key.held; *held; held++)
            app.setKeyState(guiHeldKey(*held), 0);
    }
    WidgetSpinBox spinbox(&gui);
    line.addAttach(&spinbox);
    EXPECT_EQ(line.getKeyActivity(App::KEY_UP), 1);
    EXPECT_EQ(line.getKeyActivity(App::KEY_DOWN), 1);
    line.setEnabled(0);
    EXPECT_EQ(line.getKeyActivity('x'), 0);
}

TEST_F(WidgetEditLineTest, PasswordShowsDotsAndKeepsTheText) {
    WidgetEditLine line(&gui, "s\xc3\xa9" "cret");
    line.setPassword(1);
    line.setPosition(10, 10);
    gui.addChild(&line, GUI_ALIGN_OVERLAP);
    line.setFocus();
    line.setSelection(1);
    EXPECT_STREQ(line.getText(), "s\xc3\xa9" "cret");
    EXPECT_STREQ(line.getSelectionText().get(), "\xc3\xa9" "cret");
    gui.drawn.clear();
    gui.render(0, 0, 0, 0);
    std::string dots;
    for (int i = 0; i < 6; i++)
        dots += "\xe2\x97\x8f";
    ASSERT_FALSE(gui.drawn.empty());
    EXPECT_EQ(gui.drawn[0].text, dots);
}

/* Layout: the width set (4 font sizes at first) plus the border across, the text height, an
 * eighth of the font size and the border down; an expanding line in the flow takes the room.
 */
TEST_F(WidgetEditLineTest, Layout) {
    WidgetEditLine line(&gui, "abc");
    line.arrange();
    EXPECT_EQ(line.getWidth(), 64 + 4);
    EXPECT_EQ(line.getHeight(), 16 + 2 + 4);
    line.expand(200, 100);
    EXPECT_EQ(line.getWidth(), 68);
    line.setFlags(GUI_ALIGN_EXPAND);
    line.expand(200, 100);
    EXPECT_EQ(line.getWidth(), 200);
    EXPECT_EQ(line.getHeight(), 22);

    // An attached overlapping spin box in the same box sits inside the line's right end.
    WidgetSpinBox spinbox(&gui);
    line.setPosition(30, 40);
    gui.addChild(&line, GUI_ALIGN_OVERLAP);
    gui.addChild(&spinbox, GUI_ALIGN_OVERLAP);
    line.addAttach(&spinbox);
    gui.render(0, 0, 0, 0); // the spin box is arranged after the line
    gui.render(0, 0, 0, 0);
    EXPECT_EQ(spinbox.getPositionX(), 30 + 68 - 2);
    EXPECT_EQ(spinbox.getPositionY(), 40 + 2);
}

/* The mouse on a line at (10, 10): text starts at the border's half (2) plus the origin (4),
 * so the boundaries lie at 16, 24, 32 ... in the Gui.
 */
TEST_F(WidgetEditLineTest, MouseSelectsAndSteps) {
    WidgetEditLine line(&gui, "abcdef");
    line.setPosition(10, 10);
    gui.addChild(&line, GUI_ALIGN_OVERLAP);
    events.watch(line, "E");
    struct Step {
        int x, buttons, cursor, selection;
        Events events;
    } steps[] = {
        {30, 0, 6, -1, {"E ENTER"}},
        {30, EDIT_LEFT, 6, -1, {"E FOCUS_IN"}},
        // The nearest boundary: 27 is nearer 24 (index 1) than 32, 28 the first of two.
        {27, EDIT_LEFT, 1, 1, {}},
        {44, EDIT_LEFT, 3, 1, {}},
        {300, EDIT_LEFT, 6, 1, {"E LEAVE"}},
        {300, 0, 6, 1, {}},
        {36, EDIT_LEFT, 6, -1, {"E ENTER"}},
        {36, EDIT_LEFT, 2, 2, {}},
        {36, 0, 2, 2, {"E CLICKED"}},
        {36, App::BUTTON_DCLICK, 2, -1, {"E DOUBLE_CLICKED"}},
        {36, 0, 2, -1, {"E CLICKED"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::to_string(step.x) + " " + std::to_string(step.buttons));
        gui.render(step.x, 15, step.buttons, 0);
        EXPECT_EQ(line.getCursor(), step.cursor);
        EXPECT_EQ(line.getSelection(), step.selection);
        EXPECT_EQ(events.take(), step.events);
    }

    // The wheel and Up and Down step an attached spin box.
    WidgetSpinBox spinbox(&gui, 0, 10, 5);
    line.addAttach(&spinbox);
    gui.render(36, 15, App::BUTTON_UP, 0);
    EXPECT_EQ(spinbox.getValue(), 6);
    gui.render(36, 15, App::BUTTON_DOWN, 0);
    gui.render(36, 15, App::BUTTON_DOWN, 0);
    EXPECT_EQ(spinbox.getValue(), 4);
    type(line, {{App::KEY_UP}, {App::KEY_UP}, {App::KEY_UP}});
    EXPECT_EQ(spinbox.getValue(), 7);
    EXPECT_STREQ(line.getText(), "7");
}

/* Numbers typed into a field reach attached sliders and spin boxes on Return, on losing the
 * focus and on setText; out of range they are clamped (and the field rewritten) unless the
 * attachment lets the bound move.
 */
TEST_F(WidgetEditLineTest, NumbersReachAttachedWidgets) {
    struct Case {
        const char *text;
        int type, multiplier, flags;
        int value, min, max;
        const char *field;
    } cases[] = {
        {"250", WIDGET_SLIDER, 1, 0, 100, 0, 100, "100"},
        {"250", WIDGET_SLIDER, 1, GUI_ATTACH_MAX_EXPAND, 250, 0, 250, "250"},
        {"-20", WIDGET_SLIDER, 1, GUI_ATTACH_MAX_EXPAND, 0, 0, 100, "0"},
        {"-20", WIDGET_SLIDER, 1, GUI_ATTACH_MIN_EXPAND, -20, -20, 100, "-20"},
        {"42.9", WIDGET_SLIDER, 1, 0, 42, 0, 100, "42.9"},
        {"-0.99", WIDGET_SPINBOX, 1, 0, 0, 0, 100, "-0.99"},
        {"4.25", WIDGET_SPINBOX, 10, 0, 42, 0, 100, "4.25"},
        {"12.34", WIDGET_SPINBOX, 10, 0, 100, 0, 100, "10.0"},
        {"x7", WIDGET_SLIDER, 1, 0, 0, 0, 100, "x7"},
        // A logarithmic attachment: log10 of the number times the multiplier.
        {"1000", WIDGET_SLIDER, 10, GUI_ATTACH_LOG10, 30, 0, 100, "1000"},
        {"-5", WIDGET_SLIDER, 10, GUI_ATTACH_LOG10 | GUI_ATTACH_MIN_EXPAND, -60, -60, 100,
         "-5"},
        // Numbers past the int range saturate; not-a-number gives 0.
        {"1e300", WIDGET_SLIDER, 1, GUI_ATTACH_MAX_EXPAND, INT_MAX, 0, INT_MAX, "1e300"},
        {"-1e300", WIDGET_SPINBOX, 1, GUI_ATTACH_MIN_EXPAND, INT_MIN, INT_MIN, 100, "-1e300"},
        {"nan", WIDGET_SLIDER, 1, 0, 0, 0, 100, "nan"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.flags));
        WidgetEditLine line(&gui);
        WidgetSlider slider(&gui, 0, 100, 7);
        WidgetSpinBox spinbox(&gui, 0, 100, 7);
        Widget &other = c.type == WIDGET_SLIDER ? static_cast<Widget &>(slider) : spinbox;
        const char *format = c.type == WIDGET_SPINBOX && c.multiplier != 1 ? "%.1f" : nullptr;
        line.addAttach(&other, format, c.multiplier, c.flags);
        line.setFocus();
        line.setCallbackEnabled(GUI_CHANGED, 0); // no exchange on setText
        line.setText(c.text);
        line.setCallbackEnabled(GUI_CHANGED, 1);
        EXPECT_EQ(slider.getValue() + spinbox.getValue(), 7 + 7);
        press(line, {App::KEY_RETURN});
        auto range = [&](auto &widget) {
            EXPECT_EQ(widget.getValue(), c.value);
            EXPECT_EQ(widget.getMinValue(), c.min);
            EXPECT_EQ(widget.getMaxValue(), c.max);
        };
        if (c.type == WIDGET_SLIDER)
            range(slider);
        else
            range(spinbox);
        EXPECT_STREQ(line.getText(), c.field);
    }

    // Losing the focus and setText commit too; other widgets are reported.
    LogRecorder log;
    WidgetEditLine line(&gui, "5");
    WidgetSlider slider(&gui);
    WidgetLabel label(&gui);
    line.addAttach(&label);
    line.addAttach(&slider);
    line.setText("12");
    EXPECT_EQ(slider.getValue(), 12);
    line.setFocus();
    line.setCallbackEnabled(GUI_CHANGED, 0);
    line.setText("34");
    line.setCallbackEnabled(GUI_CHANGED, 1);
    EXPECT_EQ(slider.getValue(), 12);
    line.removeFocus();
    EXPECT_EQ(slider.getValue(), 34);
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>(
                  2, "WidgetEditLine::update_attaches(): can't handle attach to WidgetLabel\n"));
}
