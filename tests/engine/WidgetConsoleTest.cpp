// The on-screen console on a GUI whose font gives every character half the font size as its
// advance, with a headless window for the key states: opening and closing with the toggle key
// and the locks, printed text broken into lines, the prompt's history, completion and
// bindings, scrolling, the slide and the layout, drawing, and lines printed by other threads.

#include "engine/WidgetConsole.h"

#include "corelib/Config.h"
#include "engine/Console.h"
#include "gui/Gui.h"
#include "gui/WidgetEditLine.h"
#include "platform/AppWindow.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every command line that the "said" command ran.
std::vector<std::string> console_said;

void consoleSay(int argc, char **argv, void *) {
    std::string line;
    for (int i = 1; i < argc; i++)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    console_said.push_back(line);
}

constexpr int CONSOLE_FONT_SIZE = 16; // advance 8
// The scroll bar's breadth: a quarter of the test skin's 8-pixel image.
constexpr int CONSOLE_BAR = 2;
// The prompt row: the edit line's text, an eighth of the font size and the test skin's border.
constexpr int CONSOLE_PROMPT = CONSOLE_FONT_SIZE + CONSOLE_FONT_SIZE / 8 + 4;
constexpr int CONSOLE_HEIGHT = 470;
// Plain text is drawn a quarter of the size less one pixel above its place.
constexpr int CONSOLE_TEXT_INSET = CONSOLE_FONT_SIZE / 4 - 1;

} // namespace

class WidgetConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        console_said.clear();
        gui.setSize(CONSOLE_BAR + 80, 600); // a text column of 80 pixels, ten characters
        console = std::make_unique<Console>(nullptr);
        console->init(&gui, "console.ttf", CONSOLE_FONT_SIZE);
        widget = static_cast<WidgetConsole *>(gui.getChild(0));
        console->addCommand("said", "the words", new ConsoleCommandFunction_ArgsData(consoleSay),
                            nullptr);
    }

    void TearDown() override { console.reset(); }

    // One frame of the given length: the update, then the drawing with the mouse.
    void frame(float ifps) {
        gui.update(ifps);
        gui.beginFrame(gui.getWidth(), gui.getHeight());
        gui.render();
        gui.endFrame();
        console->update();
    }

    void type(const std::string &text) {
        for (char c : text)
            gui.keyPress((unsigned char)c);
    }

    void key(unsigned int code) {
        gui.keyPress(code);
        console->update();
    }

    WidgetEditLine *editLine() const { return dynamic_cast<WidgetEditLine *>(gui.getFocus()); }

    std::vector<std::string> lines() const {
        std::vector<std::string> text;
        for (int i = 0; i < widget->getNumLines(); i++)
            text.push_back(widget->getLineText(i));
        return text;
    }

    void open() {
        widget->setActivity(1);
        frame(0.2f);
    }

    AppWindow app{1};
    FixedFontGui gui;
    std::unique_ptr<Console> console;
    WidgetConsole *widget = nullptr;
};

// Each step waits, presses keys (the toggle key with or without CTRL and ALT) and checks the
// state after the frame and whether the toggle key's press was consumed.
TEST_F(WidgetConsoleTest, ToggleTimingsAndLocks) {
    enum { NONE, TOGGLE, TOGGLE_CTRL_ALT };
    struct Step {
        float wait;
        int keys;
        int active;
        int consumed;
    };
    struct Case {
        const char *name;
        int lock;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a first press opens at once; a second within 0.2 s is swallowed",
         0,
         {{0.0f, TOGGLE, 1, 1}, {0.05f, TOGGLE, 1, 1}, {0.05f, TOGGLE, 1, 1}}},
        {"after 0.2 s the second press closes", 0, {{0.0f, TOGGLE, 1, 1}, {0.21f, TOGGLE, 0, 1}}},
        {"reopening waits 0.1 s after a close",
         0,
         {{0.0f, TOGGLE, 1, 1},
          {0.25f, TOGGLE, 0, 1},
          {0.05f, TOGGLE, 0, 1},
          {0.11f, TOGGLE, 1, 1}}},
        {"lock 1 opens only with CTRL and ALT",
         1,
         {{0.0f, TOGGLE, 0, 0}, {0.0f, TOGGLE_CTRL_ALT, 1, 1}, {0.25f, TOGGLE, 0, 1}}},
        {"lock 2 never opens", 2, {{0.0f, TOGGLE, 0, 0}, {0.5f, TOGGLE_CTRL_ALT, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        widget->setLock(c.lock);
        for (const Step &step : c.steps) {
            frame(step.wait);
            app.setKeyState('`', step.keys != NONE);
            app.setKeyState(App::KEY_CTRL, step.keys == TOGGLE_CTRL_ALT);
            app.setKeyState(App::KEY_ALT, step.keys == TOGGLE_CTRL_ALT);
            frame(0.0f);
            EXPECT_EQ(widget->getActivity(), step.active);
            EXPECT_EQ(app.getKeyState('`'), step.keys != NONE && !step.consumed);
            // Opening under lock 1 consumes CTRL and ALT too.
            if (step.keys == TOGGLE_CTRL_ALT && step.active && c.lock == 1) {
                EXPECT_EQ(app.getKeyState(App::KEY_CTRL) + app.getKeyState(App::KEY_ALT), 0);
            }
        }
    }
}

TEST_F(WidgetConsoleTest, PointerButtonsAndLocksKeepTheToggleAway) {
    gui.setMouseGrab(1);
    app.setKeyState('`', 1);
    frame(0.0f);
    EXPECT_EQ(widget->getActivity(), 0);
    gui.setMouseGrab(0);
    frame(0.0f);
    EXPECT_EQ(widget->getActivity(), 1);
    EXPECT_EQ(gui.getPermanentFocus(), widget);
    EXPECT_TRUE(widget->isChild(gui.getFocus()));
    EXPECT_EQ(widget->getKeyActivity('a'), 1);

    // A lock closes an open console at once; the focus goes once it is out of sight.
    widget->setLock(1);
    EXPECT_EQ(widget->getActivity(), 0);
    frame(0.1f);
    EXPECT_EQ(gui.getPermanentFocus(), widget);
    frame(0.15f);
    EXPECT_EQ(gui.getPermanentFocus(), nullptr);
    EXPECT_EQ(gui.getFocus(), nullptr);
}

// The text column is 80 pixels, ten characters of 8; a line is broken once it is already wider
// than that, so a line holds eleven.
TEST_F(WidgetConsoleTest, PrintedTextBreaksIntoLines) {
    struct Case {
        const char *text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abc\rdef\n", {"def", ""}},
        {"one\r\rtwo\rthree", {"three"}},
        {"a\nb\n\nc", {"a", "b", "", "c"}},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", {"xxxxxxxxxxx", "xxxxxxxxxxx", "xxxxxxxx"}},
        {"aaaa,bbbbbbbb", {"aaaa,", "bbbbbbbb"}},
        {"aa bb,cc\tddeeff", {"aa bb,cc\t", "ddeeff"}},
        {"a,b,c,d,e,f,g,h", {"a,b,c,d,e,", "f,g,h"}},
        // An overlong sequence of 0 would end the line's text where it stands.
        {"ab\xc0\x80" "cd\xc0\xc0" "ef", {"abcdef"}},
        // The colour sequence before "m" takes no width.
        {"\x1b[31;1;4;5;7mxxxxxxxxxx", {"\x1b[31;1;4;5;7mxxxxxxxxxx"}},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9",
         {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
          "\xc3\xa9",
          "\xc3\xa9"}},
    };
    ASSERT_EQ(widget->getTextWidth(), 80);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        widget->clearLines();
        widget->addLine(c.text, ConsoleView::COLOR_WARNING);
        EXPECT_EQ(lines(), c.lines);
        for (int i = 0; i < widget->getNumLines(); i++)
            EXPECT_EQ(widget->getLineColor(i), ConsoleView::COLOR_WARNING);
    }
}

// A column that holds no character (a window narrower than the scroll bar, no prompt: only the
// edit line's border) still ends: one character per line.
TEST_F(WidgetConsoleTest, ZeroWidthColumnTakesOneCharacterPerLine) {
    widget->setPrompt("");
    gui.setSize(CONSOLE_BAR - 1, 600);
    widget->arrange();
    widget->clearLines();
    widget->addLine("ab c,d", ConsoleView::COLOR_MESSAGE);
    EXPECT_LT(widget->getTextWidth(), CONSOLE_FONT_SIZE / 2); // the edit line's border
    EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", " ", "c", ",", "d"}));
}

TEST_F(WidgetConsoleTest, LinesKeepTheirColourSlots) {
    widget->clearLines();
    widget->addLine("warn", ConsoleView::COLOR_WARNING);
    widget->addLine("ing\nnext", ConsoleView::COLOR_ERROR);
    widget->addLine("bad\n", 9);
    EXPECT_EQ(lines(), (std::vector<std::string>{"warning", "nextbad", ""}));
    // Reopening the current line gives it the new slot.
    EXPECT_EQ(widget->getLineColor(0), ConsoleView::COLOR_ERROR);
    EXPECT_EQ(widget->getLineColor(1), ConsoleView::COLOR_TEXT);
}

// Expected bytes of the default colour texts, from Python: bytes.fromhex(text).
TEST_F(WidgetConsoleTest, ColoursStartFromTextsAndTheTextColourIsTheFonts) {
    const int defaults[5][4] = {
        {0, 0, 0, 170}, {186, 221, 237, 255}, {255, 160, 0, 255}, {255, 0, 0, 255},
        {186, 221, 237, 255}};
    for (int slot = 0; slot < 5; slot++) {
        const vec4 &color = widget->getColor(slot);
        EXPECT_FLOAT_EQ(color.x, defaults[slot][0] / 255.0f) << slot;
        EXPECT_FLOAT_EQ(color.y, defaults[slot][1] / 255.0f) << slot;
        EXPECT_FLOAT_EQ(color.z, defaults[slot][2] / 255.0f) << slot;
        EXPECT_FLOAT_EQ(color.w, defaults[slot][3] / 255.0f) << slot;
    }
    EXPECT_EQ(widget->getFontColor().x, defaults[4][0] / 255.0f);
    const vec4 green(0.0f, 1.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f);
    console->setErrorColor(green);
    EXPECT_EQ(widget->getColor(ConsoleView::COLOR_ERROR).y, 1.0f);
    EXPECT_EQ(widget->getFontColor().y, defaults[4][1] / 255.0f);
    console->setTextColor(blue);
    EXPECT_EQ(widget->getFontColor().z, 1.0f);
    // The edit line draws its cursor in the text colour, shown while 3 t is odd.
    open();
    frame(0.2f);
    gui.drawn.clear();
    gui.render();
    bool blue_cursor = false;
    for (const FixedFontText &text : gui.drawn)
        blue_cursor |= text.text == "|" && text.color.z == 1.0f && text.color.x == 0.0f &&
                       text.color.w > 0.0f;
    EXPECT_TRUE(blue_cursor);
    widget->setColor(7, green); // no such slot
}

TEST_F(WidgetConsoleTest, ReturnRunsTheLineAndStoresARepeatOnce) {
    open();
    type("said one");
    key(App::KEY_RETURN);
    type("said one");
    key(App::KEY_RETURN);
    key(App::KEY_RETURN); // an empty line does nothing
    type("said two");
    key(App::KEY_RETURN);
    EXPECT_EQ(console_said, (std::vector<std::string>{"one", "one", "two"}));
    ASSERT_EQ(widget->getNumHistory(), 2);
    EXPECT_STREQ(widget->getHistory(0), "said one");
    EXPECT_STREQ(widget->getHistory(1), "said two");
    EXPECT_STREQ(editLine()->getText(), "");

    // UP walks back and stops at the oldest; DOWN walks forward and then empties the line.
    const std::pair<unsigned int, const char *> walk[] = {
        {App::KEY_UP, "said two"},   {App::KEY_UP, "said one"}, {App::KEY_UP, "said one"},
        {App::KEY_DOWN, "said two"}, {App::KEY_DOWN, ""},       {App::KEY_UP, "said two"},
    };
    for (const auto &[code, text] : walk) {
        key(code);
        EXPECT_STREQ(editLine()->getText(), text);
    }
}

TEST_F(WidgetConsoleTest, TabCyclesThroughCompletions) {
    console->addCommand("qcmp_alpha", "a", new ConsoleCommandFunction_ArgsData(consoleSay),
                        nullptr);
    console->addCommand("qcmp_beta", "b", new ConsoleCommandFunction_ArgsData(consoleSay), nullptr);
    console->addCommand("qcmp_gamma", "g", new ConsoleCommandFunction_ArgsData(consoleSay),
                        nullptr);
    gui.setSize(800, 600);
    open();
    type("help qcmp_");
    widget->clearLines();
    key(App::KEY_TAB);
    // The typed line is echoed, then the matches.
    EXPECT_EQ(widget->getLineText(0), "Velorin~# help qcmp_");
    EXPECT_EQ(widget->getLineColor(0), ConsoleView::COLOR_MESSAGE);
    const char *cycle[] = {"help qcmp_alpha", "help qcmp_beta", "help qcmp_gamma",
                           "help qcmp_alpha"};
    for (size_t i = 0; i < 4; i++) {
        if (i)
            key(App::KEY_TAB);
        EXPECT_STREQ(editLine()->getText(), cycle[i]);
        EXPECT_EQ(editLine()->getCursor(), 10);
        EXPECT_EQ(editLine()->getSelection(), int(strlen(cycle[i])));
    }
    // Typing replaces the selected part; the next TAB completes anew: one match, no selection.
    type("g");
    key(App::KEY_TAB);
    EXPECT_STREQ(editLine()->getText(), "help qcmp_gamma");
    EXPECT_EQ(editLine()->getCursor(), 15);
    EXPECT_EQ(editLine()->getSelection(), -1);
    // No match and an empty word leave the line.
    type(" qzz");
    key(App::KEY_TAB);
    EXPECT_STREQ(editLine()->getText(), "help qcmp_gamma qzz");
    type(" ");
    key(App::KEY_TAB);
    EXPECT_STREQ(editLine()->getText(), "help qcmp_gamma qzz ");
}

// While closed, a typed key runs its binding unless another widget claims the key or holds the
// permanent focus.
TEST_F(WidgetConsoleTest, BindingsRunWhileClosed) {
    console->run("bind k said k && bind f5 said f5");
    console->update();
    WidgetEditLine field(&gui);
    gui.addChild(&field, 0);
    struct Case {
        const char *name;
        int focus; // 0 none, 1 the field, 2 the field as permanent focus
        unsigned int key;
        int runs;
    };
    const Case cases[] = {
        {"no focus", 0, 'k', 1},
        {"no focus, named key", 0, App::KEY_F5, 1},
        {"a focused field takes the letter", 1, 'k', 0},
        {"but not F5", 1, App::KEY_F5, 1},
        {"a permanent focus elsewhere keeps every key", 2, App::KEY_F5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field.removeFocus();
        gui.setFocus(c.focus ? &field : nullptr);
        if (c.focus == 2)
            field.setPermanentFocus();
        console_said.clear();
        key(c.key);
        EXPECT_EQ(console_said.size(), size_t(c.runs));
    }
    field.removeFocus();
    gui.setFocus(nullptr);
    // Open, the console edits instead.
    open();
    console_said.clear();
    key('k');
    EXPECT_TRUE(console_said.empty());
    EXPECT_STREQ(editLine()->getText(), "k");
}

TEST_F(WidgetConsoleTest, PagesAndWheelScroll) {
    open();
    for (int i = 0; i < 100; i++)
        widget->addLine(("line " + std::to_string(i) + "\n").c_str(), ConsoleView::COLOR_TEXT);
    // 101 lines, 28 visible: the last page starts at 73.
    int total = widget->getNumLines(), visible = widget->getNumVisibleLines();
    ASSERT_EQ(total, 101);
    ASSERT_EQ(visible, 28);
    EXPECT_EQ(widget->getFirstLine(), 73);
    const std::pair<unsigned int, int> steps[] = {
        {App::KEY_PGUP, 45},   {App::KEY_PGUP, 17},   {App::KEY_PGUP, 0},    {App::KEY_PGUP, 0},
        {App::KEY_PGDOWN, 28}, {App::KEY_PGDOWN, 56}, {App::KEY_PGDOWN, 73}, {App::KEY_PGDOWN, 73},
    };
    for (const auto &[code, first] : steps) {
        key(code);
        EXPECT_EQ(widget->getFirstLine(), first);
    }
    // A wheel step over the console scrolls by three lines and leaves the console its focus.
    gui.setMouse(20, 20, App::BUTTON_UP, 0);
    frame(0.0f);
    EXPECT_EQ(widget->getFirstLine(), total - visible - 3);
    gui.setMouse(20, 20, App::BUTTON_DOWN, 0);
    frame(0.0f);
    EXPECT_EQ(widget->getFirstLine(), total - visible);
    EXPECT_TRUE(widget->isChild(gui.getFocus()));
    gui.setMouse(20, 20, 0, 0);
    key('x');
    EXPECT_STREQ(editLine()->getText(), "x");
}

// Expected from Python over the same single-precision time steps:
//   t = numpy.float32(0); t = numpy.float32(t + numpy.float32(step)) each frame, then
//   int(math.sqrt(t * 10) * h - h) opening and int(-(1 - math.sqrt(1 - t * 5)) * h) closing,
//   0 and -h once t reaches 0.1 and 0.2; h = 470.
TEST_F(WidgetConsoleTest, SlidePositionsFollowTheSquareRoot) {
    const int opening[20] = {-364, -321, -287, -259, -235, -212, -191, -172, -154, -137,
                             -121, -105, -91,  -76,  -62,  -49,  -36,  -24,  -11,  0};
    const int closing[20] = {-11,  -24,  -36,  -49,  -62,  -76,  -91,  -105, -121, -137,
                             -154, -172, -191, -212, -234, -259, -287, -321, -364, -470};
    ASSERT_EQ(widget->getPositionY(), -CONSOLE_HEIGHT);
    widget->setActivity(1);
    for (int i = 0; i < 20; i++) {
        frame(0.005f);
        EXPECT_EQ(widget->getPositionY(), opening[i]) << i;
    }
    widget->setActivity(0);
    for (int i = 0; i < 20; i++) {
        frame(0.01f);
        EXPECT_EQ(widget->getPositionY(), closing[i]) << i;
    }
}

// Expected from Python with C's integer division: v = (H - p) * 3 // 4 // s + 1 (truncating),
// height = s * v + p, the prompt row p = s + s // 8 + 4 (the edit line with the skin's border).
TEST_F(WidgetConsoleTest, VisibleLinesAndHeightFollowTheGui) {
    struct Case {
        int gui_height, font_size, visible, height;
    } cases[] = {{600, 16, 28, 470}, {768, 14, 41, 593}, {100, 32, 2, 104},
                 {0, 16, 0, 22},     {10, 4, 1, 12},     {1080, 32, 25, 840}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gui_height);
        WidgetConsole sized(&gui, "console.ttf", c.font_size);
        gui.setSize(640, c.gui_height);
        sized.arrange();
        EXPECT_EQ(sized.getNumVisibleLines(), c.visible);
        EXPECT_EQ(sized.getHeight(), c.height);
        EXPECT_EQ(sized.getWidth(), 640);
    }
}

TEST_F(WidgetConsoleTest, DrawsBackgroundLinesAndPrompt) {
    RecordingFfp ffp;
    widget->clearLines();
    widget->addLine("first\nsecond", ConsoleView::COLOR_ERROR);
    // Closed and out of sight: nothing.
    frame(0.0f);
    gui.drawn.clear();
    gui.render();
    EXPECT_TRUE(ffp.batches.empty());
    EXPECT_TRUE(gui.drawn.empty());

    open();
    gui.drawn.clear();
    gui.render();
    ASSERT_FALSE(ffp.batches.empty());
    const RecordingFfp::Batch &background = ffp.batches.front();
    ASSERT_EQ(background.vertices.size(), 4u);
    EXPECT_EQ(background.vertices[2].position[0], float(CONSOLE_BAR + 80));
    EXPECT_EQ(background.vertices[2].position[1], float(CONSOLE_HEIGHT));
    EXPECT_EQ(background.vertices[0].color[3], 0xaa);
    EXPECT_EQ(background.vertices[0].color[0], 0);
    ASSERT_GE(gui.drawn.size(), 3u);
    EXPECT_EQ(gui.drawn[0].text, "first");
    EXPECT_EQ(gui.drawn[0].y, -CONSOLE_TEXT_INSET);
    EXPECT_EQ(gui.drawn[1].text, "second");
    EXPECT_EQ(gui.drawn[1].y, CONSOLE_FONT_SIZE - CONSOLE_TEXT_INSET);
    // The prompt sits at the bottom, under the text lines, centred in the prompt row.
    EXPECT_EQ(gui.drawn[2].text, "Velorin~#");
    EXPECT_EQ(gui.drawn[2].y, CONSOLE_HEIGHT - CONSOLE_PROMPT +
                                  (CONSOLE_PROMPT - CONSOLE_FONT_SIZE) / 2 - CONSOLE_TEXT_INSET);
}

// Lines printed on another thread wait for the next update; eight threads printing while the
// main thread updates and draws lose nothing and keep each thread's order.
TEST_F(WidgetConsoleTest, LinesFromOtherThreads) {
    widget->clearLines();
    std::thread([this] { widget->addLine("worker\n", ConsoleView::COLOR_TEXT); }).join();
    EXPECT_EQ(widget->getNumLines(), 1);
    frame(0.0f);
    EXPECT_EQ(widget->getLineText(0), "worker");

    RecordingFfp ffp;
    gui.setSize(800, 600);
    open();
    widget->clearLines();
    constexpr int THREADS = 8, LINES = 1250;
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([this, t, &done] {
            for (int i = 0; i < LINES; i++)
                widget->addLine(("t" + std::to_string(t) + " " + std::to_string(i) + "\n").c_str(),
                                ConsoleView::COLOR_MESSAGE);
            done++;
        });
    }
    while (done < THREADS) {
        frame(0.001f);
        ffp.batches.clear();
        gui.drawn.clear();
        gui.render();
    }
    for (std::thread &thread : threads)
        thread.join();
    frame(0.0f);
    ASSERT_EQ(widget->getNumLines(), THREADS * LINES + 1);
    int next[THREADS] = {};
    for (int i = 0; i < THREADS * LINES; i++) {
        int t = -1, n = -1;
        ASSERT_EQ(sscanf(widget->getLineText(i).c_str(), "t%d %d", &t, &n), 2);
        ASSERT_TRUE(t >= 0 && t < THREADS);
        EXPECT_EQ(n, next[t]++);
    }
}
