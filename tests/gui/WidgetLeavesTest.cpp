// The boxes' layout on a GUI whose font gives every character an advance of half the font
// size, and typed characters reaching the focused line.

#include "gui/Gui.h"
#include "gui/WidgetEditLine.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetVBox.h"
#include "platform/AppWindow.h"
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

// A typed character reaches every line of the tree; only the focused one takes it.
TEST(WidgetLeaves, TypedCharactersReachTheFocusedLine) {
    FixedFontGui gui;
    AppWindow app{1};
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
