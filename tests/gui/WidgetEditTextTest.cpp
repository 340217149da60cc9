// The edit text on the null back end with a font of 16 (advances of 8, lines of 16) whose tab
// is four spaces wide, as the TrueType fonts make it, and a headless window for the key states
// and the clipboard: lines from texts, the keys with their modifiers (Return's indentation,
// joins, Tab, the clipboard), selections across lines, the mouse, the tokens and escapes drawn,
// the tab stops (also of a tab of no width) and the key activity.

#include "gui/WidgetEditText.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetScrollBox.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiEvents.h"
#include "tests/gui/GuiKeys.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int TEXT_LEFT = App::BUTTON_LEFT;
// What the window gives for Ctrl with c, x and v.
constexpr unsigned int TEXT_CTRL_C = 3, TEXT_CTRL_X = 24, TEXT_CTRL_V = 22;
constexpr unsigned int TEXT_ESC = 27;

// The fixed font with the tab of the TrueType fonts (four spaces), or one of no width.
class TabFont : public FixedFont {
public:
    TabFont(std::vector<FixedFontText> &drawn, int spaces) : FixedFont(drawn), spaces(spaces) {}
    int getWidth(int size, unsigned int code) override {
        return code == '\t' ? spaces * FixedFont::getWidth(size, ' ') : FixedFont::getWidth(size, code);
    }

private:
    int spaces;
};

class TabFontGui : public FixedFontGui {
protected:
    Font *create_font(const char *name) override {
        if (name && std::string(name) == "no tab")
            return new TabFont(drawn_texts, 0);
        if (name && std::string(name) == "tabs")
            return new TabFont(drawn_texts, 4);
        return FixedFontGui::create_font(name);
    }
};

using TextKey = GuiKey;

class WidgetEditTextTest : public testing::Test {
protected:
    void SetUp() override {
        gui.setSize(300, 200);
        gui.setDefaultSize(16);
    }

    void press(Widget &widget, const TextKey &key) { guiPressKey(app, widget, key); }
    // An editor of the text on the Gui at (10, 10), focused, with the cursor and the anchor.
    void edit(WidgetEditText &text, int position, int line, int anchor, int anchor_line,
              const std::vector<TextKey> &keys) {
        text.setPosition(10, 10);
        text.setFont("tabs");
        gui.addChild(&text, GUI_ALIGN_OVERLAP);
        text.setCursor(position, line);
        text.setSelection(anchor, anchor_line);
        text.setFocus();
        for (const TextKey &key : keys)
            press(text, key);
    }
    // The runs a frame drew: "x,line:text" (x from the editor's left, lines of 16), with
    // their colours.
    std::vector<std::string> drawn(WidgetEditText &text, std::vector<vec4> *colors = nullptr) {
        gui.drawn.clear();
        gui.render(290, 190, 0, 0);
        std::vector<std::string> runs;
        for (const FixedFontText &run : gui.drawn) {
            if (run.text == "|")
                continue; // the caret
            // render_unicode draws a quarter of the size higher, plus one.
            runs.push_back(std::to_string(run.x - text.getPositionX()) + "," +
                           std::to_string((run.y - text.getPositionY() + 16 / 4 - 1) / 16) +
                           ":" + run.text);
            if (colors)
                colors->push_back(run.color);
        }
        return runs;
    }
    static std::string lines(const WidgetEditText &text) {
        std::string joined;
        for (int i = 0; i < text.getNumLines(); i++)
            joined += (i ? "|" : "") + std::string(text.getLineText(i).get());
        return joined;
    }

    TabFontGui gui;
    AppWindow app{1};
    GuiEvents events;
};

} // namespace

// Texts become lines at their line feeds, without carriage returns; a final line feed ends
// with an empty line, and there is always a line.
TEST_F(WidgetEditTextTest, TextsIntoLines) {
    struct Case {
        const char *text;
        const char *lines;
        int count;
        const char *joined;
    };
    const Case cases[] = {
        {"a\nb\n", "a|b|", 3, "a\nb\n"},   {"", "", 1, ""},
        {nullptr, "", 1, ""},              {"a\r\nb\r", "a|b", 2, "a\nb"},
        {"\n\n", "||", 3, "\n\n"},         {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", 1, "\xc3\xa9t\xc3\xa9"},
    };
    for (const Case &c : cases) {
        WidgetEditText text(&gui, c.text);
        EXPECT_EQ(lines(text), c.lines) << (c.text ? c.text : "null");
        EXPECT_EQ(text.getNumLines(), c.count);
        EXPECT_STREQ(text.getText(), c.joined);
        EXPECT_EQ(text.getCursorPosition() + text.getCursorLine(), 0);
        EXPECT_EQ(text.getSelectionPosition(), -1);
    }
    WidgetEditText text(&gui, "one\ntwo\nthree");
    events.watch(text, "E", 1 << GUI_CHANGED);
    text.setCursor(9, 2);
    EXPECT_EQ(text.getCursorPosition(), 5) << "kept inside the line";
    text.setLineText(2, "3\r\n");
    EXPECT_EQ(text.getCursorPosition(), 1);
    EXPECT_EQ(text.addLine("four"), 3);
    EXPECT_STREQ(text.getText(), "one\ntwo\n3\nfour");
    text.setCursor(3, 3);
    text.removeLine(3);
    EXPECT_EQ(text.getCursorLine(), 2);
    EXPECT_EQ(text.getCursorPosition(), 1);
    text.setSelection(-7, 40);
    EXPECT_EQ(text.getSelectionPosition(), -1);
    EXPECT_EQ(text.getSelectionLine(), 2);
    text.setSelection(50, 0);
    EXPECT_EQ(text.getSelectionPosition(), 3);
    EXPECT_STREQ(text.getLineText(9).get(), "");
    gui.render(290, 190, 0, 0);
    EXPECT_TRUE(events.take().empty()) << "only setText raises GUI_CHANGED";
    WidgetEditText single(&gui, "only");
    single.removeLine(0);
    EXPECT_EQ(single.getNumLines(), 1);
    EXPECT_STREQ(single.getText(), "");
}

// Each case starts from a text with the cursor and the anchor set, then types the keys.
TEST_F(WidgetEditTextTest, Keys) {
    const TextKey left{App::KEY_LEFT}, right{App::KEY_RIGHT}, up{App::KEY_UP},
        down{App::KEY_DOWN}, home{App::KEY_HOME}, end{App::KEY_END}, back{App::KEY_BACKSPACE},
        del{App::KEY_DELETE}, ret{App::KEY_RETURN}, tab{App::KEY_TAB, "T"};
    struct Case {
        const char *text;
        int position, line, anchor, anchor_line;
        std::vector<TextKey> keys;
        const char *expected;
        int cursor, cursor_line;
        const char *selected = "";
    };
    const Case cases[] = {
        // Return keeps the indentation of the line it splits.
        {"    abc", 6, 0, -1, 0, {ret}, "    ab|    c", 4, 1},
        {"\t x", 3, 0, -1, 0, {ret}, "\t x|\t ", 2, 1},
        {"ab", 0, 0, -1, 0, {ret}, "|ab", 0, 1},
        // Joins.
        {"l0\nl1\nl2\nl3", 0, 3, -1, 0, {back}, "l0|l1|l2l3", 2, 2},
        {"ab\ncd", 2, 0, -1, 0, {del}, "abcd", 2, 0},
        {"ab\ncd", 2, 1, -1, 0, {del, back, back}, "ab|", 0, 1},
        {"ab", 0, 0, -1, 0, {back}, "ab", 0, 0},
        // The cursor keys go round the lines' ends; Up and Down keep the column.
        {"abc\nde", 0, 1, -1, 0, {left}, "abc|de", 3, 0},
        {"abc\nde", 3, 0, -1, 0, {right}, "abc|de", 0, 1},
        {"abc\nde", 2, 1, -1, 0, {right}, "abc|de", 2, 1},
        {"abcdef\nab", 5, 0, -1, 0, {down}, "abcdef|ab", 5, 1},
        {"abcdef\nab", 5, 0, -1, 0, {down, {'x'}}, "abcdef|abx", 3, 1},
        {"ab\ncdef", 3, 1, -1, 0, {up, {'x'}}, "abx|cdef", 3, 0},
        {"a\nb\nc", 1, 0, -1, 0, {{App::KEY_PGDOWN}}, "a|b|c", 1, 2},
        {"a\nb\nc", 0, 2, -1, 0, {{App::KEY_PGUP}, end}, "a|b|c", 1, 0},
        {"abc", 2, 0, -1, 0, {home, {'x'}, end, {'y'}}, "xabcy", 5, 0},
        // Selections: Shift starts one at the cursor, typing replaces it, a plain key ends it.
        {"abcd", 1, 0, -1, 0, {{App::KEY_RIGHT, "S"}, {App::KEY_RIGHT, "S"}}, "abcd", 3, 0, "bc"},
        {"ab\ncd", 1, 0, -1, 0, {{App::KEY_DOWN, "S"}}, "ab|cd", 1, 1, "b\nc"},
        {"abcd", 1, 0, 3, 0, {{'z'}}, "azd", 2, 0},
        {"abcd", 1, 0, 3, 0, {back}, "ad", 1, 0},
        {"ab\ncd\nef", 1, 0, 1, 2, {del}, "af", 1, 0},
        {"abcd", 1, 0, 3, 0, {right}, "abcd", 2, 0},
        // Tab is typed.
        {"ab", 1, 0, -1, 0, {tab}, "a\tb", 2, 0},
    };
    for (const Case &c : cases) {
        WidgetEditText text(&gui, c.text);
        edit(text, c.position, c.line, c.anchor, c.anchor_line, c.keys);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lines(text), c.expected);
        EXPECT_EQ(text.getCursorPosition(), c.cursor);
        EXPECT_EQ(text.getCursorLine(), c.cursor_line);
        EXPECT_STREQ(text.getSelectionText().get(), c.selected);
        gui.removeChild(&text);
    }
}

// Tab stays in the editor; every edit raises GUI_CHANGED, every key GUI_KEY_PRESSED; a
// read-only editor moves and copies but changes nothing; an accelerator's key is left alone.
TEST_F(WidgetEditTextTest, KeyEventsFocusAndReadOnly) {
    WidgetEditText text(&gui, "ab");
    WidgetLabel next(&gui, "next");
    gui.addChild(&next, GUI_ALIGN_OVERLAP);
    text.setNextFocus(&next);
    edit(text, 1, 0, -1, 0, {});
    events.watch(text, "E", (1 << GUI_CHANGED) | (1 << GUI_KEY_PRESSED));
    press(text, {App::KEY_TAB, "T"});
    EXPECT_TRUE(text.isFocused()) << "the tab is typed, not a focus move";
    press(text, {App::KEY_LEFT});
    gui.render(290, 190, 0, 0);
    EXPECT_EQ(events.take(), (Events{"E CHANGED", "E KEY_PRESSED"}));
    text.setEditable(0);
    press(text, {'z'});
    press(text, {App::KEY_RIGHT, "S"});
    app.setClipboard("old");
    press(text, {TEXT_CTRL_C, "Cc"});
    EXPECT_STREQ(app.getClipboard(), "\t") << "copied";
    press(text, {TEXT_CTRL_X, "Cx"});
    EXPECT_STREQ(text.getText(), "a\tb") << "neither typed nor cut";
    text.setEditable(1);
    text.setCallbackAccel(GUI_CLICKED, 'q', 0, 0, 0);
    press(text, {'q', "q"});
    EXPECT_STREQ(text.getText(), "a\tb") << "an accelerator's key";
    gui.removeChild(&text);
    gui.removeChild(&next);
}

// Copy and cut through the App's clipboard, across lines; a paste splits the line at each
// line feed and leaves out the carriage returns.
TEST_F(WidgetEditTextTest, Clipboard) {
    struct Case {
        const char *text;
        int position, line, anchor, anchor_line;
        TextKey key;
        const char *clipboard, *expected, *expected_clipboard;
        int cursor, cursor_line;
    };
    const Case cases[] = {
        {"ab\ncd\nef", 1, 2, 1, 0, {TEXT_CTRL_C, "Cc"}, "old", "ab|cd|ef", "b\ncd\ne", 1, 2},
        {"ab\ncd\nef", 1, 2, 1, 0, {App::KEY_INSERT, "CI"}, "old", "ab|cd|ef", "b\ncd\ne", 1, 2},
        {"ab\ncd\nef", 1, 0, 1, 2, {TEXT_CTRL_X, "Cx"}, "old", "af", "b\ncd\ne", 1, 0},
        {"abcd", 2, 0, -1, 0, {TEXT_CTRL_C, "Cc"}, "old", "abcd", "old", 2, 0},
        {"ab", 1, 0, -1, 0, {TEXT_CTRL_V, "Cv"}, "x\r\ny\nz", "ax|y|zb", "x\r\ny\nz", 1, 2},
        {"abcd", 1, 0, 3, 0, {TEXT_CTRL_V, "Cv"}, "12", "a12d", "12", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + std::string(" ") + c.clipboard);
        app.setClipboard(c.clipboard);
        WidgetEditText text(&gui, c.text);
        edit(text, c.position, c.line, c.anchor, c.anchor_line, {c.key});
        EXPECT_EQ(lines(text), c.expected);
        EXPECT_STREQ(app.getClipboard(), c.expected_clipboard);
        EXPECT_EQ(text.getCursorPosition(), c.cursor);
        EXPECT_EQ(text.getCursorLine(), c.cursor_line);
        gui.removeChild(&text);
    }
}

// What the editor claims while focused: the editing and cursor keys, typed characters, with
// Ctrl only the clipboard letters, with Alt nothing.
TEST_F(WidgetEditTextTest, KeyActivity) {
    WidgetEditText text(&gui);
    edit(text, 0, 0, -1, 0, {});
    struct Case {
        unsigned int key;
        const char *held;
        int active;
    };
    const Case cases[] = {
        {App::KEY_RETURN, "", 1}, {App::KEY_PGDOWN, "", 1}, {App::KEY_UP, "", 1},
        {App::KEY_ESC, "", 0},    {App::KEY_TAB, "", 0},    {App::KEY_F5, "", 0},
        {'a', "", 1},             {'a', "A", 0},            {TEXT_CTRL_V, "Cv", 1},
        {1, "Ca", 0},             {0x263a, "", 1},
    };
    for (const Case &c : cases) {
        for (const char *h = c.held; *h; h++)
            app.setKeyState(guiHeldKey(*h), 1);
        EXPECT_EQ(text.getKeyActivity(c.key), c.active) << c.key << " " << c.held;
        for (const char *h = c.held; *h; h++)
            app.setKeyState(guiHeldKey(*h), 0);
    }
    text.removeFocus();
    EXPECT_EQ(text.getKeyActivity('a'), 0);
    gui.removeChild(&text);
}

// The mouse puts the cursor at the nearest column (the first of two as near), a drag selects,
// the wheel moves the cursor three lines and ends the selection.
TEST_F(WidgetEditTextTest, Mouse) {
    WidgetEditText text(&gui, "a\tbc\nxy\n1\n2\n3\n4\n5");
    edit(text, 0, 0, -1, 0, {});
    text.arrange();
    // Columns of line 0: 0, 8, 32, 40, 48 (the tab to four spaces).
    struct Case {
        int x, line, column;
    };
    const Case cases[] = {{3, 0, 0}, {4, 0, 0}, {5, 0, 1}, {19, 0, 1}, {20, 0, 1},
                          {21, 0, 2}, {60, 0, 4}, {0, 1, 0}, {13, 1, 2}};
    for (const Case &c : cases) {
        gui.render(10 + c.x, 10 + 16 * c.line + 4, TEXT_LEFT, 0);
        gui.render(10 + c.x, 10 + 16 * c.line + 4, TEXT_LEFT, 0);
        gui.render(10 + c.x, 10 + 16 * c.line + 4, 0, 0);
        EXPECT_EQ(text.getCursorPosition(), c.column) << c.x;
        EXPECT_EQ(text.getCursorLine(), c.line) << c.x;
    }
    // A drag from line 0 column 1 to line 1 column 2.
    gui.render(10 + 8, 14, TEXT_LEFT, 0);
    gui.render(10 + 8, 14, TEXT_LEFT, 0);
    gui.render(10 + 16, 30, TEXT_LEFT, 0);
    gui.render(10 + 16, 30, 0, 0);
    EXPECT_STREQ(text.getSelectionText().get(), "\tbc\nxy");
    gui.render(290, 190, App::BUTTON_DOWN, 0);
    EXPECT_EQ(text.getCursorLine(), 4);
    EXPECT_EQ(text.getSelectionPosition(), -1);
    gui.render(290, 190, App::BUTTON_DOWN, 0);
    gui.render(290, 190, App::BUTTON_DOWN, 0);
    EXPECT_EQ(text.getCursorLine(), 6) << "the last line";
    gui.render(290, 190, App::BUTTON_UP, 0);
    EXPECT_EQ(text.getCursorLine(), 3);
    gui.removeChild(&text);
}

// Tokens of a colour of their own draw in it, whole words only; ESC [ 31 m turns the running
// colour red for the rest of the draw, ESC [ 0 m back; an unknown number is reported; tabs
// stop at multiples of the tab's width, and a tab of no width stops where it is.
TEST_F(WidgetEditTextTest, TokensEscapesAndTabStops) {
    const vec4 red(1.0f, 0.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f);
    WidgetEditText text(&gui, "int x;\ninteger float");
    edit(text, 0, 0, -1, 0, {});
    text.setTokensColor("int,float", red);
    text.setTokenColor("x", blue);
    text.setTokenColor(nullptr, blue);
    EXPECT_EQ(text.getTokenColor("float"), red);
    EXPECT_EQ(text.getTokenColor("double"), gui.getDefaultColor());
    std::vector<vec4> colors;
    EXPECT_EQ(drawn(text, &colors),
              (std::vector<std::string>{"0,0:int", "24,0: ", "32,0:x", "40,0:;", "0,1:integer",
                                        "56,1: ", "64,1:float"}));
    const vec4 plain = colors[1];
    EXPECT_EQ(colors, (std::vector<vec4>{red, plain, blue, plain, plain, plain, red}));

    const std::string escapes = std::string("a") + char(TEXT_ESC) + "[31mb\nc\n" + char(TEXT_ESC) +
                                "[0md" + char(TEXT_ESC) + "[99me" + char(TEXT_ESC) + "[";
    text.setText(escapes.c_str());
    LogRecorder log;
    colors.clear();
    EXPECT_EQ(drawn(text, &colors), (std::vector<std::string>{"0,0:a", "8,0:b", "0,1:c", "0,2:d",
                                                              "8,2:e"}));
    EXPECT_EQ(colors[0], plain);
    EXPECT_EQ(colors[1], vec4(1.0f, 0.0f, 0.0f, plain.w));
    EXPECT_EQ(colors[2], colors[1]) << "into the next line";
    EXPECT_EQ(colors[3], plain);
    EXPECT_EQ(colors[4], plain);
    EXPECT_EQ(log.errors, "WidgetEditText::render(): unknown color code 99\n");

    text.setText("ab\tc\td");
    EXPECT_EQ(drawn(text), (std::vector<std::string>{"0,0:ab", "16,0:\t", "32,0:c", "40,0:\t",
                                                     "64,0:d"}));
    text.setFont("no tab");
    EXPECT_EQ(drawn(text), (std::vector<std::string>{"0,0:ab", "16,0:\t", "16,0:c", "24,0:\t",
                                                     "24,0:d"}));
    gui.removeChild(&text);
}

// The editor measures its widest line by its lines, at least four font sizes; a cursor moved
// out of a scroll box's view is shown by the next draw.
TEST_F(WidgetEditTextTest, LayoutAndShowingTheCursor) {
    WidgetEditText text(&gui, "a much longer line\nb");
    text.arrange();
    EXPECT_EQ(text.getWidth(), 18 * 8);
    EXPECT_EQ(text.getHeight(), 64) << "four font sizes";
    WidgetEditText few(&gui, "ab");
    few.arrange();
    EXPECT_EQ(few.getWidth(), 64);

    std::string many;
    for (int i = 0; i < 40; i++)
        many += "line\n";
    WidgetScrollBox box(&gui);
    box.setWidth(100);
    box.setHeight(60);
    box.setPosition(10, 10);
    WidgetEditText inside(&gui, many.c_str());
    box.addChild(&inside, GUI_ALIGN_EXPAND);
    gui.addChild(&box, GUI_ALIGN_OVERLAP);
    gui.render(290, 190, 0, 0);
    EXPECT_EQ(box.getVScrollValue(), 0);
    inside.setCursor(0, 30);
    gui.render(290, 190, 0, 0);
    gui.render(290, 190, 0, 0);
    const int value = box.getVScrollValue() / box.getScrollScale();
    EXPECT_GE(value + box.getHeight(), 30 * 16 + 16) << "the cursor's line in view";
    EXPECT_LE(value, 30 * 16);
    gui.removeChild(&box);
    box.removeChild(&inside);
}
