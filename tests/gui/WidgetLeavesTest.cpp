// The boxes' layout, the label, the scroll bar and the edit line on a GUI whose font gives every
// character an advance of half the font size; and typed characters reaching the focused line.

#include "gui/Gui.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"
#include "tests/support/FixedFontGui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct LeafBox {
    int width, height, flags;
};

struct LeafPlace {
    int x, y, width, height;
};

// A leaf of a fixed size that grows to the room its box offers, as the leaf widgets do.
class GrowingLeaf : public Widget {
public:
    explicit GrowingLeaf(Gui *gui) : Widget(0, gui) {}
    void expand(int width, int height) override {
        resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
    }
};

// Lays out plain widgets of fixed sizes in a box (arranged, then offered the room) and returns
// the box's size followed by each child's place.
template <class Box>
std::vector<LeafPlace> leafLayout(Gui *gui, int space_x, int space_y, int box_flags,
                                  const std::vector<LeafBox> &sizes, int room_w, int room_h) {
    Box box(gui, space_x, space_y);
    box.setFlags(box_flags);
    std::vector<std::unique_ptr<Widget>> children;
    for (const LeafBox &size : sizes) {
        children.push_back(std::make_unique<GrowingLeaf>(gui));
        children.back()->setWidth(size.width);
        children.back()->setHeight(size.height);
        box.addChild(children.back().get(), size.flags);
    }
    box.arrange();
    std::vector<LeafPlace> places{{0, 0, box.getWidth(), box.getHeight()}};
    box.expand(room_w, room_h);
    places.push_back({0, 0, box.getWidth(), box.getHeight()});
    for (const auto &child : children)
        places.push_back(
            {child->getPositionX(), child->getPositionY(), child->getWidth(), child->getHeight()});
    return places;
}

bool operator==(const LeafPlace &a, const LeafPlace &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// A column with spacing 2 across and 3 along: arranged 24 x 28 around children 10 x 5 (left),
// 20 x 7 (expanding) and 4 x 4 (right, bottom); offered 50 x 60, the expanding child takes the
// 32 extra pixels, every child the inner width 46, and the last child sits at the bottom. A row
// of the transposed children with the transposed flags is the transposed layout.
TEST(WidgetLeaves, BoxesStackTheirChildren) {
    FixedFontGui gui;
    std::vector<LeafPlace> column =
        leafLayout<WidgetVBox>(&gui, 2, 3, GUI_ALIGN_EXPAND,
                               {{10, 5, GUI_ALIGN_LEFT},
                                {20, 7, GUI_ALIGN_EXPAND},
                                {4, 4, GUI_ALIGN_RIGHT | GUI_ALIGN_BOTTOM}},
                               50, 60);
    const std::vector<LeafPlace> expected = {
        {0, 0, 24, 28}, {0, 0, 50, 60}, {2, 3, 46, 5}, {2, 11, 46, 39}, {2, 53, 46, 4}};
    EXPECT_EQ(column, expected);

    std::vector<LeafPlace> row =
        leafLayout<WidgetHBox>(&gui, 3, 2, GUI_ALIGN_EXPAND,
                               {{5, 10, GUI_ALIGN_TOP},
                                {7, 20, GUI_ALIGN_EXPAND},
                                {4, 4, GUI_ALIGN_BOTTOM | GUI_ALIGN_RIGHT}},
                               60, 50);
    for (size_t i = 0; i < row.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row[i], (LeafPlace{column[i].y, column[i].x, column[i].height, column[i].width}));
    }

    // Without GUI_ALIGN_EXPAND a box grows only across; an empty box is its spacing.
    std::vector<LeafPlace> fixed = leafLayout<WidgetVBox>(&gui, 2, 3, 0, {{10, 5, 0}}, 50, 60);
    EXPECT_EQ(fixed[1], (LeafPlace{0, 0, 50, 11}));
    EXPECT_EQ(fixed[2], (LeafPlace{2, 3, 46, 5}));
    std::vector<LeafPlace> empty = leafLayout<WidgetVBox>(&gui, 2, 3, 0, {}, 0, 0);
    EXPECT_EQ(empty[0], (LeafPlace{0, 0, 4, 6}));
}

TEST(WidgetLeaves, BoxesHoldTheirChildrenOnce) {
    FixedFontGui gui;
    WidgetVBox outer(&gui);
    WidgetHBox inner(&gui);
    WidgetLabel label(&gui, "x"), other(&gui, "y");
    outer.addChild(&inner, 0);
    inner.addChild(&label, GUI_ALIGN_LEFT);
    EXPECT_EQ(label.getParent(), &inner);
    outer.addChild(&label, 0); // moved out of the inner box
    outer.addChild(&outer, 0);
    inner.addChild(&outer, 0); // would hold its own parent
    EXPECT_TRUE(outer.isChild(&outer));
    EXPECT_TRUE(outer.isChild(&label));
    EXPECT_FALSE(inner.isChild(&label));
    EXPECT_FALSE(outer.isChild(&other));
    EXPECT_FALSE(outer.isChild(nullptr));
    EXPECT_EQ(outer.getNumChilds(), 2);
    EXPECT_EQ(inner.getNumChilds(), 0);
    EXPECT_EQ(label.getParent(), &outer);
    EXPECT_EQ(label.getFlags(), 0);
    outer.arrange();
    EXPECT_EQ(outer.getHeight(), gui.getDefaultSize());
}

TEST(WidgetLeaves, LabelIsAsLargeAsItsText) {
    FixedFontGui gui;
    WidgetLabel label(&gui, "Velorin~#");
    label.setFontSize(16);
    EXPECT_EQ(label.getType(), 10);
    label.arrange();
    EXPECT_EQ(label.getWidth(), 72);
    EXPECT_EQ(label.getHeight(), 16);
    label.setText(nullptr);
    EXPECT_STREQ(label.getText(), "");
    label.setWidth(30);
    label.arrange();
    EXPECT_EQ(label.getWidth(), 30);
    EXPECT_EQ(label.getHeight(), 16);
}

TEST(WidgetLeaves, ScrollSizesAndValueStayInRange) {
    FixedFontGui gui;
    struct Case {
        int object, frame, step, value;
        int expected_object, expected_frame, expected_step, expected_value;
    } cases[] = {
        {100, 10, 1, 0, 100, 10, 1, 0},  {100, 10, 1, 95, 100, 10, 1, 90},
        {100, 10, 1, -5, 100, 10, 1, 0}, {5, 10, 0, 3, 10, 10, 1, 0},
        {0, 0, -4, 7, 1, 1, 1, 0},       {101, 28, 1, 73, 101, 28, 1, 73},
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
    // A smaller object pulls the value back.
    WidgetScroll scroll(&gui, 100, 10, 3, 90);
    scroll.setObjectSize(50);
    EXPECT_EQ(scroll.getValue(), 40);
    scroll.setFrameSize(60);
    EXPECT_EQ(scroll.getObjectSize(), 60);
    EXPECT_EQ(scroll.getValue(), 0);
}

TEST(WidgetLeaves, ScrollTakesTheWheelWhileFocused) {
    FixedFontGui gui;
    WidgetScroll scroll(&gui, 100, 10, 3, 20);
    scroll.setWidth(10);
    scroll.setHeight(100);
    gui.addChild(&scroll, GUI_ALIGN_OVERLAP);
    gui.setMouse(5, 5, App::BUTTON_DOWN, 0);
    gui.render();
    EXPECT_EQ(scroll.getValue(), 20); // not focused
    scroll.setFocus();
    const std::pair<int, int> wheel[] = {
        {App::BUTTON_DOWN, 23}, {App::BUTTON_UP, 20}, {App::BUTTON_LEFT, 20}, {0, 20}};
    for (const auto &[buttons, value] : wheel) {
        gui.setMouse(5, 5, buttons, 0);
        gui.render();
        EXPECT_EQ(scroll.getValue(), value);
    }
}

// Each case starts from a text with the cursor and selection set, then types the keys.
TEST(WidgetLeaves, EditLineKeys) {
    FixedFontGui gui;
    struct Case {
        const char *text;
        int cursor, selection;
        std::vector<unsigned int> keys;
        const char *expected;
        int expected_cursor;
    } cases[] = {
        {"", 0, -1, {'a', 'b', 'c'}, "abc", 3},
        {"abc", 1, -1, {'x'}, "axbc", 2},
        {"abc", 1, 3, {'x'}, "ax", 2},
        {"abc", 3, 1, {App::KEY_BACKSPACE}, "a", 1},
        {"abc", 0, -1, {App::KEY_BACKSPACE}, "abc", 0},
        {"abc", 1, -1, {App::KEY_DELETE}, "ac", 1},
        {"abc", 3, -1, {App::KEY_DELETE}, "abc", 3},
        {"abc", 2, 0, {App::KEY_DELETE}, "c", 0},
        {"abc", 1, 3, {App::KEY_LEFT, 'x'}, "xabc", 1},
        {"abc", 1, -1, {App::KEY_RIGHT, App::KEY_RIGHT, App::KEY_RIGHT, 'x'}, "abcx", 4},
        {"abc", 2, -1, {App::KEY_HOME, 'x', App::KEY_END, 'y'}, "xabcy", 5},
        {"\xc3\xa9t\xc3\xa9", 3, -1, {App::KEY_BACKSPACE, 0x263A}, "\xc3\xa9t\xe2\x98\xba", 3},
        // Control characters and other named keys do nothing.
        {"abc", 1, -1, {7, 127, App::KEY_F1, App::KEY_RETURN, App::KEY_TAB}, "abc", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WidgetEditLine line(&gui, c.text);
        EXPECT_EQ(line.getType(), 25);
        line.setCursor(c.cursor);
        line.setSelection(c.selection);
        line.setFocus();
        for (unsigned int key : c.keys)
            line.keyPress(key);
        EXPECT_STREQ(line.getText(), c.expected);
        EXPECT_EQ(line.getCursor(), c.expected_cursor);
    }
}

TEST(WidgetLeaves, EditLineClaimsItsKeysOnlyWhileFocused) {
    FixedFontGui gui;
    WidgetEditLine line(&gui, "text");
    EXPECT_EQ(line.getCursor(), 4);
    line.setCursor(99);
    EXPECT_EQ(line.getCursor(), 4);
    line.setSelection(-7);
    EXPECT_EQ(line.getSelection(), -1);
    line.setSelection(99);
    EXPECT_EQ(line.getSelection(), 4);
    line.keyPress('x');
    EXPECT_STREQ(line.getText(), "text");
    EXPECT_EQ(line.getKeyActivity('x'), 0);
    line.setFocus();
    const std::pair<unsigned int, int> claimed[] = {{'x', 1},           {' ', 1},
                                                    {0xe9, 1},          {App::KEY_BACKSPACE, 1},
                                                    {App::KEY_HOME, 1}, {App::KEY_RETURN, 0},
                                                    {App::KEY_TAB, 0},  {App::KEY_UP, 0},
                                                    {App::KEY_F5, 0},   {9, 0}};
    for (const auto &[key, expected] : claimed)
        EXPECT_EQ(line.getKeyActivity(key), expected) << key;
    line.setFontSize(16);
    line.arrange();
    EXPECT_EQ(line.getWidth(), 0);
    EXPECT_EQ(line.getHeight(), 16);
}

// A typed character reaches every line of the tree; only the focused one takes it.
TEST(WidgetLeaves, TypedCharactersReachTheFocusedLine) {
    FixedFontGui gui;
    WidgetVBox box(&gui);
    WidgetEditLine inside(&gui), outside(&gui);
    box.addChild(&inside, 0);
    gui.addChild(&outside, 0);
    gui.addChild(&box, GUI_ALIGN_OVERLAP);
    inside.setFocus();
    gui.keyPress('a');
    EXPECT_STREQ(inside.getText(), "a");
    EXPECT_STREQ(outside.getText(), "");
    EXPECT_EQ(gui.getKeyActivity('a'), 1);
    // A permanent focus given up gives the focus back to the widget that had it before.
    outside.setFocus();
    inside.setPermanentFocus();
    EXPECT_EQ(gui.getPermanentFocus(), &inside);
    inside.removeFocus();
    EXPECT_EQ(gui.getFocus(), &outside);
    EXPECT_EQ(gui.getPermanentFocus(), nullptr);
    gui.keyPress('b');
    EXPECT_STREQ(outside.getText(), "b");
}
