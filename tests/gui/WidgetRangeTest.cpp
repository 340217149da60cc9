// The label, the spacer, the slider, the scroll bar and the spin box on the null back end with
// the tests' skin (8 x 8 images), frame by frame with an advanced Gui clock for the repeats;
// and the attachment formats against Python's % formatting.

#include "gui/Gui.h"
#include "gui/WidgetAttach.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetSlider.h"
#include "gui/WidgetSpacer.h"
#include "gui/WidgetSpinBox.h"
#include "platform/App.h"
#include "tests/gui/GuiEvents.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int RANGE_LEFT = App::BUTTON_LEFT;
constexpr int RANGE_WHEEL_UP = App::BUTTON_UP;
constexpr int RANGE_WHEEL_DOWN = App::BUTTON_DOWN;
// The Gui clock's step: 1/64 s adds up exactly in floats.
constexpr float RANGE_TICK = 1.0f / 64.0f;

class WidgetRangeTest : public testing::Test {
protected:
    void SetUp() override { gui.setSize(300, 200); }

    // Places the widget at (x, y) over the flow and watches its events under the name.
    void place(Widget &widget, const std::string &name, int x, int y) {
        widget.setPosition(x, y);
        gui.addChild(&widget, GUI_ALIGN_OVERLAP);
        events.watch(widget, name);
        events.take();
    }

    // One frame: the clock advanced by ticks, the mouse at (x, y) with the buttons.
    void frame(int x, int y, int buttons, int ticks = 0) {
        gui.update(float(ticks) * RANGE_TICK);
        gui.render(x, y, buttons, 0);
    }

    FixedFontGui gui;
    GuiEvents events;
};

} // namespace

/* Label.
 */

TEST_F(WidgetRangeTest, LabelSizes) {
    WidgetLabel empty(&gui), sized(&gui, "abc");
    empty.arrange();
    EXPECT_EQ(empty.getWidth(), 0);
    EXPECT_EQ(empty.getHeight(), 0);
    empty.setWidth(20);
    empty.setHeight(9);
    empty.arrange();
    EXPECT_EQ(empty.getWidth(), 20);
    EXPECT_EQ(empty.getHeight(), 9);

    // A requested width past the text stays on every arrange; expand never grows the height
    // and widens only an expanding label in the flow.
    sized.setFontSize(16);
    sized.setWidth(50);
    for (int i = 0; i < 3; i++) {
        sized.arrange();
        EXPECT_EQ(sized.getWidth(), 50);
        EXPECT_EQ(sized.getHeight(), 16);
    }
    sized.expand(80, 40);
    EXPECT_EQ(sized.getWidth(), 50);
    sized.setFlags(GUI_ALIGN_EXPAND);
    sized.expand(80, 40);
    EXPECT_EQ(sized.getWidth(), 80);
    EXPECT_EQ(sized.getHeight(), 16);
    sized.setFlags(GUI_ALIGN_EXPAND | GUI_ALIGN_OVERLAP);
    sized.expand(90, 40);
    EXPECT_EQ(sized.getWidth(), 80);
}

// Widened by its container, a wrapped label wraps to that width less 4 at the next arrange.
TEST_F(WidgetRangeTest, WrappedLabelKeepsTheWidthItWasGiven) {
    WidgetLabel label(&gui, "aa bb cc dd");
    label.setFontSize(16); // 8 pixels a character
    label.setFontWrap(1);
    label.setFlags(GUI_ALIGN_EXPAND);
    label.arrange();
    const int narrow = label.getHeight();
    EXPECT_GT(narrow, 16) << "a label without a width wraps at every word";
    label.expand(8 * 11 + 4, 0);
    label.arrange();
    EXPECT_EQ(label.getHeight(), 16) << "11 characters fit in the width less 4";
    label.expand(8 * 11 + 4, 0);
    label.arrange();
    EXPECT_EQ(label.getHeight(), 16);
    label.expand(8 * 11 + 3, 0);
    label.arrange();
    EXPECT_EQ(label.getHeight(), 32) << "a pixel less wraps the last word";
}

TEST_F(WidgetRangeTest, LabelEventsAndClicks) {
    WidgetLabel label(&gui, "label");
    label.setWidth(60);
    label.setHeight(20);
    place(label, "L", 10, 10);
    label.setText("same");
    label.setText("same");
    label.setText(nullptr);
    EXPECT_STREQ(label.getText(), "");
    frame(0, 0, 0);
    EXPECT_EQ(events.take(), (Events{"L CHANGED"})) << "each pair runs once per frame";
    label.setText("same");
    frame(0, 0, 0);
    EXPECT_EQ(events.take(), (Events{"L CHANGED"}));

    // Without click callbacks a click only enters and leaves.
    WidgetLabel plain(&gui, "plain");
    plain.setWidth(60);
    plain.setHeight(20);
    plain.setPosition(100, 10);
    gui.addChild(&plain, GUI_ALIGN_OVERLAP);
    events.watch(plain, "P", (1 << GUI_ENTER) | (1 << GUI_LEAVE) | (1 << GUI_FOCUS_IN));
    frame(110, 15, 0);
    frame(110, 15, RANGE_LEFT);
    frame(110, 15, 0);
    EXPECT_EQ(events.take(), (Events{"P ENTER"}));
    EXPECT_NE(gui.getFocus(), &plain);
    // With them it is clicked and focused.
    frame(20, 15, RANGE_LEFT);
    frame(20, 15, 0);
    EXPECT_EQ(events.take(),
              (Events{"P LEAVE", "L FOCUS_IN", "L ENTER", "L PRESSED", "L CLICKED", "L RELEASED"}));
    EXPECT_EQ(gui.getFocus(), &label);
}

/* Spacer.
 */

TEST_F(WidgetRangeTest, SpacerSizesAndIgnoresTheMouse) {
    WidgetSpacer spacer(&gui);
    EXPECT_EQ(spacer.getType(), 21);
    EXPECT_EQ(spacer.getOrientation(), GUI_HORIZONTAL);
    spacer.setHeight(5);
    spacer.arrange();
    EXPECT_EQ(spacer.getWidth(), 8);
    EXPECT_EQ(spacer.getHeight(), 8);
    spacer.setFlags(GUI_ALIGN_LEFT); // no GUI_ALIGN_EXPAND needed
    spacer.expand(50, 50);
    EXPECT_EQ(spacer.getWidth(), 50);
    EXPECT_EQ(spacer.getHeight(), 8);
    spacer.setOrientation(GUI_VERTICAL);
    spacer.setHeight(0);
    spacer.setWidth(12);
    spacer.arrange();
    spacer.expand(50, 50);
    EXPECT_EQ(spacer.getWidth(), 12);
    EXPECT_EQ(spacer.getHeight(), 50);

    spacer.setPosition(10, 10);
    gui.addChild(&spacer, GUI_ALIGN_OVERLAP);
    events.watch(spacer, "S");
    spacer.setToolTip("tip");
    for (int buttons : {0, RANGE_LEFT, 0})
        frame(15, 15, buttons, 64);
    EXPECT_EQ(events.take(), Events{});
    EXPECT_NE(gui.getFocus(), &spacer);
    EXPECT_STREQ(gui.getToolTipText(), "");
}

/* Slider.
 */

TEST_F(WidgetRangeTest, SliderRangeClamp) {
    struct Case {
        int min, max, value, expected;
    } cases[] = {
        {0, 100, 50, 50},     {0, 100, -5, 0},       {0, 100, 500, 100},
        {10, 0, 20, 10},      {10, 0, -3, 0},        {10, 0, 5, 5},
        {7, 7, 9, 7},         {INT_MIN, INT_MAX, INT_MIN, INT_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        WidgetSlider slider(&gui, c.min, c.max, c.value);
        EXPECT_EQ(slider.getType(), 22);
        EXPECT_EQ(slider.getValue(), c.expected);
        WidgetSpinBox spinbox(&gui, c.min, c.max, c.value);
        EXPECT_EQ(spinbox.getType(), 24);
        EXPECT_EQ(spinbox.getValue(), c.expected);
    }
    // The bounds are stored without moving the value.
    WidgetSlider slider(&gui, 0, 100, 30);
    slider.setMinValue(40);
    EXPECT_EQ(slider.getValue(), 30);
    slider.setValue(30);
    EXPECT_EQ(slider.getValue(), 40);
}

TEST_F(WidgetRangeTest, SliderSizesFromTheSkin) {
    WidgetSlider slider(&gui);
    EXPECT_EQ(slider.getOrientation(), GUI_HORIZONTAL);
    EXPECT_EQ(slider.getButtonWidth(), 0); // 8 / 16
    slider.setButtonWidth(6);
    slider.setButtonHeight(-3);
    EXPECT_EQ(slider.getButtonWidth(), 6);
    EXPECT_EQ(slider.getButtonHeight(), 0);
    slider.arrange();
    EXPECT_EQ(slider.getWidth(), 4); // the width set: half the image
    EXPECT_EQ(slider.getHeight(), 2);
    slider.setOrientation(GUI_VERTICAL);
    slider.arrange();
    EXPECT_EQ(slider.getWidth(), 2);
    EXPECT_EQ(slider.getHeight(), 4);
    slider.setHeight(90);
    slider.setFlags(GUI_ALIGN_EXPAND);
    slider.arrange();
    slider.expand(50, 120);
    EXPECT_EQ(slider.getWidth(), 2);
    EXPECT_EQ(slider.getHeight(), 120);
}

// A slider 110 wide with a thumb of 10 over 0 .. 100: one value per pixel of the track.
TEST_F(WidgetRangeTest, SliderDragJumpAndWheel) {
    WidgetSlider slider(&gui, 0, 100, 0);
    slider.setWidth(110);
    slider.setButtonWidth(10);
    place(slider, "S", 10, 10);
    struct Step {
        int x, buttons, value;
        Events events;
    } steps[] = {
        {15, 0, 0, {"S ENTER"}},
        // A press on the thumb (0 .. 9) takes it one pixel left of the mouse.
        {15, RANGE_LEFT, 0, {"S FOCUS_IN"}},
        {45, RANGE_LEFT, 31, {"S CHANGED"}},
        {45, 0, 31, {"S CLICKED"}},
        // A press beside the thumb centres it under the mouse.
        {90, RANGE_LEFT, 75, {"S CHANGED"}},
        {95, RANGE_LEFT, 80, {"S CHANGED"}},
        {500, RANGE_LEFT, 100, {"S LEAVE", "S CHANGED"}},
        {500, 0, 100, {"S CLICKED"}},
        {50, RANGE_WHEEL_UP, 90, {"S ENTER", "S CHANGED"}},
        {50, RANGE_WHEEL_DOWN, 100, {"S CHANGED"}},
        {50, RANGE_WHEEL_DOWN, 100, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::to_string(step.x) + " " + std::to_string(step.buttons));
        frame(step.x, 11, step.buttons);
        EXPECT_EQ(slider.getValue(), step.value);
        EXPECT_EQ(events.take(), step.events);
    }
    // A range of 5 has no tenth: the wheel does nothing.
    slider.setMinValue(0);
    slider.setMaxValue(5);
    slider.setValue(3);
    events.take();
    frame(50, 11, RANGE_WHEEL_UP);
    frame(50, 11, RANGE_WHEEL_DOWN);
    EXPECT_EQ(slider.getValue(), 3);
}

/* Scroll.
 */

TEST_F(WidgetRangeTest, ScrollSizesAndValue) {
    struct Case {
        int object, frame, step, value;
        int expected_object, expected_frame, expected_step, expected_value;
    } cases[] = {
        {100, 10, 1, 0, 100, 10, 1, 0},  {100, 10, 1, 95, 100, 10, 1, 90},
        {100, 10, 1, -5, 100, 10, 1, 0}, {5, 10, 0, 3, 10, 10, 1, 0},
        // The object meets the default frame of 10 before the frame is set.
        {0, 0, -4, 7, 10, 1, 1, 7},      {101, 28, 1, 73, 101, 28, 1, 73},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object);
        WidgetScroll scroll(&gui, c.object, c.frame, c.step, c.value);
        EXPECT_EQ(scroll.getType(), 23);
        EXPECT_EQ(scroll.getObjectSize(), c.expected_object);
        EXPECT_EQ(scroll.getFrameSize(), c.expected_frame);
        EXPECT_EQ(scroll.getStepSize(), c.expected_step);
        EXPECT_EQ(scroll.getValue(), c.expected_value);
    }
    WidgetScroll scroll(&gui, 100, 10, 1, 0);
    scroll.setValue(90);
    EXPECT_EQ(scroll.getValue(), 90);
    scroll.setFrameSize(200);
    EXPECT_EQ(scroll.getObjectSize(), 200);
    scroll.setValue(5);
    EXPECT_EQ(scroll.getValue(), 0);
}

/* A vertical bar 102 high over 1000 with a frame of 100: arrows of 1 pixel, a track of 100, a
 * thumb of 10 at 1 + value / 10; a drag moves the value by (y - offset - 1) * 900 / 90.
 */
TEST_F(WidgetRangeTest, ScrollArrowsPagesAndDrag) {
    WidgetScroll scroll(&gui, 1000, 100, 7, 0);
    scroll.setOrientation(GUI_VERTICAL);
    scroll.setHeight(102);
    place(scroll, "B", 20, 10);
    struct Step {
        int y, buttons, value;
        Events events;
    } steps[] = {
        {10, 0, 0, {"B ENTER"}},
        // The thumb taken at 4 while the value is 0: offset 4 - 1.
        {14, RANGE_LEFT, 0, {"B FOCUS_IN"}},
        {60, RANGE_LEFT, (50 - 3 - 1) * 900 / 90, {"B CHANGED"}},
        {300, RANGE_LEFT, 900, {"B LEAVE", "B CHANGED"}},
        {300, 0, 900, {"B CLICKED"}},
        // Paging back above the thumb (at 91 .. 100), a step forward on the lower arrow.
        {30, RANGE_LEFT, 800, {"B ENTER", "B CHANGED"}},
        {30, 0, 800, {"B CLICKED"}},
        {111, RANGE_LEFT, 807, {"B CHANGED"}},
        {111, 0, 807, {"B CLICKED"}},
        {50, RANGE_WHEEL_UP, 786, {"B CHANGED"}},
        {50, RANGE_WHEEL_DOWN | RANGE_WHEEL_UP, 786, {}},
        // The thumb at 79 .. 88 taken at 80 while the value is not 0: offset 80 - 79 - 1.
        {90, RANGE_LEFT, 786, {}},
        {91, RANGE_LEFT, (81 - 0 - 1) * 900 / 90, {"B CHANGED"}},
        {91, 0, 800, {"B CLICKED"}},
        // A double click is a press too: on the thumb's first pixel, offset 81 - 81 - 1.
        {91, App::BUTTON_DCLICK, 800, {"B DOUBLE_CLICKED"}},
        {92, RANGE_LEFT, (82 + 1 - 1) * 900 / 90, {"B CHANGED"}},
        {92, 0, 820, {"B CLICKED"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::to_string(step.y) + " " + std::to_string(step.buttons));
        frame(20, step.y, step.buttons);
        EXPECT_EQ(scroll.getValue(), step.value);
        EXPECT_EQ(events.take(), step.events);
    }
}

// Held, an arrow steps at once, then after 0.15 + 0.05 s, then whenever the clock is 0.05 s
// past the last step's 0.05: ticks 13, 20 and 27 of 1/64 s. The spin box repeats alike on its
// upper half, and faster dragged above it: e = (|y| - 4) * 2 / 8, interval 0.05 / (e + 1).
TEST_F(WidgetRangeTest, RepeatsWhileHeld) {
    WidgetScroll scroll(&gui, 1000, 10, 1, 0);
    scroll.setOrientation(GUI_VERTICAL);
    scroll.setHeight(100);
    WidgetSpinBox spinbox(&gui, 0, 1000, 0);
    place(scroll, "B", 20, 10);
    place(spinbox, "P", 60, 10);
    EXPECT_EQ(spinbox.getWidth(), 0);
    gui.render(0, 0, 0, 0);
    EXPECT_EQ(spinbox.getWidth(), 2);
    EXPECT_EQ(spinbox.getHeight(), 8);
    struct Case {
        Widget *widget;
        int x, y, drag_y;
        // Ticks of each frame after the press, and the values after the press and each frame.
        std::vector<int> ticks;
        std::vector<int> values;
    } cases[] = {
        {&scroll, 20, 109, 109, std::vector<int>(32, 1),
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
          2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4}},
        {&spinbox, 60, 11, 11, {8, 5, 1, 4, 1, 7, 1, 7, 1}, {1, 1, 2, 2, 2, 2, 3, 3, 4, 4}},
        // Dragged 12 above: e = 2, an interval of 1/60 s, so a step takes 2/60 s.
        {&spinbox, 60, 11, -2, {13, 3, 3, 2, 3}, {1, 2, 3, 4, 4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drag_y);
        auto value = [&] {
            return c.widget == &scroll ? scroll.getValue() : spinbox.getValue();
        };
        int start = value();
        frame(c.x, c.y, 0);
        frame(c.x, c.y, RANGE_LEFT);
        std::vector<int> values{value() - start};
        for (int ticks : c.ticks) {
            frame(c.x, c.drag_y, RANGE_LEFT, ticks);
            values.push_back(value() - start);
        }
        frame(c.x, c.y, 0);
        EXPECT_EQ(values, c.values);
    }
}

/* Attachments.
 */

namespace {

struct RangeAttachCase {
    const char *format;
    int multiplier, flags, value;
};

// Python's % of each case's format with the value a slider shows: 10 ** (v / m) with
// GUI_ATTACH_LOG10, else v / m (v itself for m = 1), truncated by int() for an integer
// conversion.
std::vector<std::string> rangePythonTexts(const std::vector<RangeAttachCase> &cases) {
    std::string input;
    for (const RangeAttachCase &c : cases)
        input += std::string(c.format) + "\t" + std::to_string(c.multiplier) + "\t" +
                 std::to_string(c.flags) + "\t" + std::to_string(c.value) + "\n";
    ProcessResult result = runProgram(
        {"/usr/bin/python3", "-c",
         "import re, sys\n"
         "for line in sys.stdin.read().splitlines():\n"
         "    f, m, flags, v = line.split('\\t')\n"
         "    m, flags, v = int(m), int(flags), int(v)\n"
         "    d = 10 ** (v / m) if flags & 1 else (float(v) if m == 1 else v / m)\n"
         "    conv = re.search(r'%[-+ #0]*[0-9]*(?:\\.[0-9]*)?([a-zA-Z])', f.replace('%%', ''))\n"
         "    print('[' + f % (int(d) if conv.group(1) in 'diouxX' else d) + ']')\n"},
        {.input = input});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> texts;
    std::istringstream output(result.output);
    for (std::string line; std::getline(output, line);)
        texts.push_back(line.substr(1, line.size() - 2));
    return texts;
}

} // namespace

TEST_F(WidgetRangeTest, AttachmentTextsMatchPython) {
    const std::vector<RangeAttachCase> cases = {
        {"%d", 1, 0, 42},
        {"%d", 1, 0, -42},
        {"%5d|", 1, 0, 7},
        {"%-5d|", 1, 0, 7},
        {"%+d", 1, 0, 7},
        {"% d", 1, 0, 7},
        {"%05i", 1, 0, -7},
        {"%.3d", 1, 0, 5},
        {"%u", 1, 0, 42},
        {"%o", 1, 0, 64},
        {"%x", 1, 0, 255},
        {"%#X", 1, 0, 255},
        // An integer conversion of v / m takes it truncated toward zero.
        {"%d", 10, 0, 57},
        {"%d", 10, 0, -57},
        {"%d", 3, 0, 100},
        {"%.1f", 10, GUI_ATTACH_LOG10, 25},
        {"%.1f", 10, GUI_ATTACH_LOG10, -13},
        {"%g", 1, GUI_ATTACH_LOG10, 3},
        {"%e", 20, GUI_ATTACH_LOG10, 7},
        {"%d", 10, GUI_ATTACH_LOG10, 25},
        {"%.2f", 4, 0, 3},
        {"%f", 1, 0, 12},
        {"%F", 1, 0, 12},
        {"%E", 3, 0, 100},
        {"%G", 7, 0, 100},
        {"%10.4f|", 1000, 0, 31416},
        {"%#.0f", 1, 0, 3},
        {"%.0e", -8, 0, 77},
        {"value: %d%%", 1, 0, 50},
        {"%%%.1f%%", 2, 0, 5},
    };
    std::vector<std::string> expected = rangePythonTexts(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const RangeAttachCase &c = cases[i];
        SCOPED_TRACE(c.format);
        WidgetSlider slider(&gui, -100000, 100000, 0);
        WidgetLabel label(&gui);
        WidgetEditLine line(&gui);
        slider.addAttach(&label, c.format, c.multiplier, c.flags);
        slider.addAttach(&line, c.format, c.multiplier, c.flags);
        slider.setValue(c.value);
        EXPECT_EQ(label.getText(), expected[i]);
        EXPECT_EQ(line.getText(), expected[i]);
    }
}

// Formats that would read past the one argument or read it as another type fall back to
// "%d"; values past the int range saturate.
TEST_F(WidgetRangeTest, AttachmentFormatsTheExchangeCannotUse) {
    LogRecorder log;
    const char *refused[] = {"%s", "%n", "%d%d", "%*d", "%.*f", "%ld", "%lf", "%c", "%p",
                             "%",  "%5", "%1234d", "%.1234f", "%hd", "100%", "no number", ""};
    for (const char *format : refused) {
        SCOPED_TRACE(format);
        EXPECT_FALSE(WidgetAttach::isFormat(format));
        WidgetSlider slider(&gui, 0, 100, 0);
        WidgetLabel label(&gui);
        slider.addAttach(&label, format, 10, 0);
        EXPECT_STREQ(slider.getAttachFormat(0), "%d");
        EXPECT_STREQ(label.getAttachFormat(0), "%d");
        slider.setValue(57);
        EXPECT_STREQ(label.getText(), "5");
    }
    std::vector<std::string> errors = log.texts("e");
    ASSERT_EQ(errors.size(), std::size(refused));
    EXPECT_EQ(errors[0], "Widget::addAttach(): bad format \"%s\", \"%d\" is used\n");

    struct Saturated {
        const char *format;
        int multiplier, flags, value;
        const char *text;
    } saturated[] = {
        {"%d", 1, GUI_ATTACH_LOG10, 12, "2147483647"},
        {"%d", 0, 0, 5, "2147483647"},
        {"%d", 0, 0, -5, "-2147483648"},
        {"%d", 0, 0, 0, "0"}, // 0 / 0 is not a number
        {"%.0f", 0, 0, 5, "inf"},
    };
    for (const Saturated &c : saturated) {
        SCOPED_TRACE(c.text);
        WidgetSlider slider(&gui, -100, 100, 1);
        WidgetLabel label(&gui);
        slider.addAttach(&label, c.format, c.multiplier, c.flags);
        slider.setValue(c.value);
        EXPECT_STREQ(label.getText(), c.text);
    }
    EXPECT_EQ(std::string(WidgetAttach::format("%a", 1.0).get()), "0x1p+0");
    EXPECT_EQ(std::string(WidgetAttach::format("%A", 1.0).get()), "0X1P+0");
    EXPECT_EQ(log.texts("e").size(), std::size(refused));
}

// What each owner writes into what: the slider into labels and edit lines, the spin box into
// edit lines only (the label is reported); a slider takes no text.
TEST_F(WidgetRangeTest, AttachmentMatrix) {
    LogRecorder log;
    WidgetSlider slider(&gui, 0, 100, 0);
    WidgetSpinBox spinbox(&gui, 0, 100, 0);
    WidgetLabel label(&gui, "-");
    WidgetEditLine line(&gui, "-");
    WidgetSlider other(&gui);
    for (Widget *owner : {static_cast<Widget *>(&slider), static_cast<Widget *>(&spinbox)}) {
        owner->addAttach(&label);
        owner->addAttach(&line);
        owner->addAttach(&other);
    }
    events.watch(line, "E");
    events.watch(label, "L");
    slider.setValue(12);
    EXPECT_STREQ(label.getText(), "12");
    EXPECT_STREQ(line.getText(), "12");
    spinbox.setValue(34);
    EXPECT_STREQ(label.getText(), "12");
    EXPECT_STREQ(line.getText(), "34");
    gui.render(0, 0, 0, 0);
    EXPECT_EQ(events.take(), (Events{"L CHANGED", "E PRESSED"}))
        << "the edit line's GUI_CHANGED is held back while it is written";
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{
                  "WidgetSlider::update_attaches(): can't handle attach to WidgetSlider\n",
                  "WidgetSpinBox::update_attaches(): can't handle attach to WidgetLabel\n",
                  "WidgetSpinBox::update_attaches(): can't handle attach to WidgetSlider\n"}));
    EXPECT_EQ(other.getValue(), 0);
}
