// The paned, group, tab and scroll boxes on the null back end (the tests' skin: 8x8 images,
// so the border is 4 pixels each way, the paned bar 8 thick and the scroll bars 2): the
// share of extra room against a Python evaluation of the paned arithmetic, bar drags, titles,
// tab switching and its slide, the scroll bars' rules, the wheel, panning and showPosition
// through nested scroll boxes.

#include "gui/Gui.h"
#include "gui/WidgetGroupBox.h"
#include "gui/WidgetHPaned.h"
#include "gui/WidgetScroll.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetTabBox.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "image/Image.h"
#include "platform/App.h"
#include "tests/gui/GuiEvents.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int MOUSE_LEFT = App::BUTTON_LEFT;
constexpr int BAR = 8;    // the paned bar's thickness
constexpr int BORDER = 4; // half the border image

// A pad that takes the size its container offers.
class GrowPad : public GuiPad {
public:
    using GuiPad::GuiPad;
    void expand(int width, int height) override { resize(width, height); }
};

// A frame with the mouse at (x, y) and those buttons, then its callbacks.
void frame(FixedFontGui &gui, int x, int y, int buttons = 0) {
    gui.render(x, y, buttons, 1);
}

} // namespace

/* Paned containers.
 */

// The shift and the drag value over extras and values that pass the int range in 32 bits,
// against Python's integers.
TEST(WidgetPaned, ArithmeticMatchesPython) {
    const int extras[] = {0, 1, 99, 100, 65538, 1000000};
    const int values[] = {0, 1, -1, 16384, -16384, 32767, -32767};
    const long long offsets[] = {0, 10, -10, 32768, -40000, 2147483647LL};
    ProcessOptions options;
    for (int extra : extras) {
        for (int value : values) {
            for (long long offset : offsets)
                options.input += std::to_string(extra) + " " + std::to_string(value) + " " +
                                 std::to_string(offset) + "\n";
        }
    }
    ProcessResult result = runProgram(
        {"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/paned_shift.py"}, options);
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream rows(result.output);
    for (int extra : extras) {
        for (int value : values) {
            for (long long offset : offsets) {
                SCOPED_TRACE(std::to_string(extra) + " " + std::to_string(value) + " " +
                             std::to_string(offset));
                int shift = 0, drag = 0;
                ASSERT_TRUE(rows >> shift >> drag);
                EXPECT_EQ(WidgetVPaned::getShift(value, extra), shift);
                if (extra != 0)
                    EXPECT_EQ(WidgetVPaned::getDragValue(offset, extra), drag);
            }
        }
    }
}

// 100 extra pixels shared by the value, down for the vertical paned and across for the
// horizontal one; the bar lies between the children.
TEST(WidgetPaned, ExtraRoomFollowsTheValue) {
    FixedFontGui gui;
    struct Case {
        int value, first, second;
    };
    const Case cases[] = {{0, 70, 70}, {32767, 120, 20}, {-32767, 20, 120}, {16384, 95, 45},
                          {40000, 120, 20}};
    for (int horizontal : {0, 1}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(horizontal) + " " + std::to_string(c.value));
            std::unique_ptr<WidgetVPaned> paned(horizontal ? new WidgetHPaned(&gui)
                                                           : new WidgetVPaned(&gui));
            GrowPad a(&gui, 0, 0, 20, 20, 0), b(&gui, 0, 0, 20, 20, 0);
            paned->addChild(&a);
            paned->addChild(&b);
            paned->setValue(c.value);
            paned->arrange();
            EXPECT_EQ(horizontal ? paned->getWidth() : paned->getHeight(), 40 + BAR);
            EXPECT_EQ(horizontal ? paned->getHeight() : paned->getWidth(), 20);
            paned->expand(horizontal ? 148 : 30, horizontal ? 30 : 148);
            // Without GUI_ALIGN_EXPAND only the room across is taken.
            EXPECT_EQ(horizontal ? a.getWidth() : a.getHeight(), 20 + (40 + BAR - 48) + 0);
            paned->setFlags(GUI_ALIGN_EXPAND);
            paned->arrange();
            paned->expand(horizontal ? 148 : 30, horizontal ? 30 : 148);
            EXPECT_EQ(horizontal ? a.getWidth() : a.getHeight(), c.first);
            EXPECT_EQ(horizontal ? b.getWidth() : b.getHeight(), c.second);
            EXPECT_EQ(horizontal ? b.getPositionX() : b.getPositionY(), c.first + BAR);
            EXPECT_EQ(horizontal ? a.getHeight() : a.getWidth(), 30);
        }
    }
    WidgetVPaned paned(&gui);
    paned.setValue(-40000);
    EXPECT_EQ(paned.getValue(), -32767);
}

// Pressing the bar and dragging it 10 pixels with 100 extra pixels: the value follows, with
// GUI_CHANGED in each frame it changed and GUI_CLICKED on the release; a press on a child
// leaves the focus to the child.
TEST(WidgetPaned, DraggingTheBar) {
    FixedFontGui gui;
    gui.setSize(300, 300);
    GuiEvents events;
    WidgetVPaned paned(&gui);
    GrowPad a(&gui, 0, 0, 30, 20, 1), b(&gui, 0, 0, 30, 20, 1);
    paned.addChild(&a);
    paned.addChild(&b);
    paned.setHeight(148);
    paned.setPosition(10, 10);
    gui.addChild(&paned, GUI_ALIGN_OVERLAP);
    events.watch(paned, "P", (1 << GUI_CHANGED) | (1 << GUI_CLICKED));
    events.watch(b, "B", 1 << GUI_FOCUS_IN);
    frame(gui, 20, 10);
    ASSERT_EQ(b.getPositionY(), 78);
    frame(gui, 20, 10 + 74);
    EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_HEIGHT);
    frame(gui, 20, 10 + 74, MOUSE_LEFT);
    EXPECT_TRUE(paned.isFocused());
    frame(gui, 20, 10 + 84, MOUSE_LEFT);
    EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_HEIGHT);
    EXPECT_EQ(paned.getValue(), 6553);
    EXPECT_EQ(events.take(), std::vector<std::string>{"P CHANGED"});
    frame(gui, 20, 10 + 84, MOUSE_LEFT);
    EXPECT_TRUE(events.take().empty());
    frame(gui, 20, 10 + 83, MOUSE_LEFT);
    EXPECT_EQ(paned.getValue(), 5898);
    frame(gui, 20, 10 + 83);
    EXPECT_EQ(events.take(), (std::vector<std::string>{"P CHANGED", "P CLICKED"}));
    EXPECT_EQ(b.getPositionY(), 20 + 50 + 5898 * 100 / 65535 + BAR);

    // The paned kept the focus from the drag: a press on a child leaves it to the child.
    ASSERT_TRUE(paned.isFocused());
    frame(gui, 20, 10 + 130, MOUSE_LEFT);
    EXPECT_TRUE(b.isFocused());
    EXPECT_EQ(events.take(), std::vector<std::string>{"B FOCUS_IN"});
    frame(gui, 20, 10 + 130);
}

// Without extra room a drag changes nothing; a paned with one child draws nothing and gives
// it no mouse.
TEST(WidgetPaned, NoExtraRoomAndOneChild) {
    FixedFontGui gui;
    gui.setSize(300, 300);
    WidgetHPaned paned(&gui);
    GrowPad a(&gui, 0, 0, 20, 30, 1), b(&gui, 0, 0, 20, 30, 1);
    paned.addChild(&a);
    paned.addChild(&b);
    gui.addChild(&paned, GUI_ALIGN_OVERLAP);
    frame(gui, 24, 5);
    frame(gui, 24, 5, MOUSE_LEFT);
    frame(gui, 60, 5, MOUSE_LEFT);
    frame(gui, 60, 5);
    EXPECT_EQ(paned.getValue(), 0);
    EXPECT_EQ(b.getPositionX(), 28);

    paned.removeChild(&b);
    EXPECT_EQ(paned.getNumChilds(), 1);
    EXPECT_EQ(b.getParent(), nullptr);
    frame(gui, 5, 5, MOUSE_LEFT);
    frame(gui, 5, 5);
    EXPECT_FALSE(a.isFocused());
    EXPECT_EQ(paned.getWidth(), BAR);
}

/* Group boxes.
 */

// The inner box plus the border, widened for the title by a font size either side and
// lowered by its height; without a background the group box never keeps the focus.
TEST(WidgetGroupBox, SizesAndFocus) {
    FixedFontGui gui;
    gui.setSize(300, 300);
    struct Case {
        const char *title;
        int font_size, width, height;
    };
    const Case cases[] = {{nullptr, 14, 30 + BORDER, 20 + BORDER},
                          {"abcde", 16, 40 + 32 + BORDER, 20 + 16 + BORDER},
                          {"abcd", 20, 40 + 40 + BORDER, 20 + 20 + BORDER},
                          {"a", 8, 30 + BORDER, 20 + 8 + BORDER}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title ? c.title : "(none)");
        WidgetGroupBox group(&gui, c.title);
        group.setFontSize(c.font_size);
        GuiPad pad(&gui, 0, 0, 30, 20, 0);
        group.addChild(&pad);
        EXPECT_EQ(group.getNumChilds(), 1);
        EXPECT_EQ(group.getChild(0), &pad);
        EXPECT_TRUE(group.isChild(&pad));
        group.arrange();
        EXPECT_EQ(group.getWidth(), c.width);
        EXPECT_EQ(group.getHeight(), c.height);
    }

    for (int background : {0, 1}) {
        SCOPED_TRACE(background);
        WidgetGroupBox group(&gui, "ab");
        GuiPad pad(&gui, 0, 0, 30, 20, 1);
        group.addChild(&pad, GUI_ALIGN_LEFT);
        group.setBackground(background);
        group.setPosition(10, 10);
        gui.addChild(&group, GUI_ALIGN_OVERLAP);
        frame(gui, 0, 0);
        // Beside the pad, inside the group box.
        frame(gui, 50, 30, MOUSE_LEFT);
        frame(gui, 50, 30);
        EXPECT_EQ(group.isFocused(), background);
        // The pad lies below the title and half the border.
        frame(gui, 10 + BORDER / 2 + 1, 10 + 14 + BORDER / 2 + 1, MOUSE_LEFT);
        EXPECT_TRUE(pad.isFocused());
        frame(gui, 10 + BORDER / 2 + 1, 10 + 14 + BORDER / 2 + 1);
        gui.removeChild(&group);
    }
}

/* Tab boxes.
 */

// Adding makes the new tab current; removing the current tab or one before it makes the last
// one current with GUI_CHANGED, removing one after it changes nothing.
TEST(WidgetTabBox, AddAndRemoveTabs) {
    FixedFontGui gui;
    GuiEvents events;
    struct Case {
        int current, removed, expected, changed;
    };
    const Case cases[] = {{1, 1, 2, 1}, {1, 0, 2, 1}, {1, 2, 1, 0}, {3, 3, 2, 1}, {0, 3, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " " + std::to_string(c.removed));
        WidgetTabBox tabs(&gui);
        events.watch(tabs, "T", 1 << GUI_CHANGED);
        for (const char *name : {"a", "b", "c", "d"}) {
            int added = tabs.addTab(name);
            EXPECT_EQ(added, tabs.getCurrentTab());
        }
        EXPECT_EQ(tabs.getCurrentTab(), 3);
        EXPECT_TRUE(events.take().empty());
        tabs.setCurrentTab(c.current);
        tabs.setCurrentTab(c.current);
        gui.render(0, 0, 0, 0);
        EXPECT_EQ(events.take().size(), size_t(c.current != 3));
        tabs.removeTab(c.removed);
        gui.render(0, 0, 0, 0);
        EXPECT_EQ(tabs.getNumTabs(), 3);
        EXPECT_EQ(tabs.getCurrentTab(), c.expected);
        EXPECT_EQ(events.take().size(), size_t(c.changed));
    }
}

// A tab box without a current tab has no page for children: adding one logs an error.
TEST(WidgetTabBox, ChildrenGoToTheCurrentPage) {
    FixedFontGui gui;
    LogRecorder log;
    WidgetTabBox tabs(&gui);
    GuiPad a(&gui, 0, 0, 10, 10), b(&gui, 0, 0, 10, 10);
    tabs.addChild(&a);
    EXPECT_EQ(a.getParent(), nullptr);
    EXPECT_EQ(tabs.getNumChilds(), 0);
    EXPECT_EQ(tabs.getChild(0), nullptr);
    EXPECT_EQ(tabs.getCurrentTabText(), nullptr);
    EXPECT_EQ(log.texts("e").size(), 1u);
    tabs.addTab("one");
    tabs.addChild(&a);
    tabs.addTab("two");
    tabs.addChild(&b);
    EXPECT_EQ(tabs.getNumChilds(), 1);
    EXPECT_EQ(tabs.getChild(0), &b);
    EXPECT_STREQ(tabs.getCurrentTabText(), "two");
    EXPECT_TRUE(tabs.isChild(&a));
    tabs.removeChild(&a);
    EXPECT_FALSE(tabs.isChild(&a));
    tabs.clearTabs();
    EXPECT_EQ(tabs.getNumTabs(), 0);
    EXPECT_EQ(tabs.getCurrentTab(), -1);
    EXPECT_EQ(b.getParent(), nullptr);
}

// Every page takes the tab box's padding: the page of a tab added before setPadding, those of
// tabs added after it, and all of them again when it changes; each page is its child plus the
// padding, and the box fits the largest.
TEST(WidgetTabBox, EveryPageTakesThePadding) {
    struct Padding {
        int left, right, top, bottom;
    };
    const Padding paddings[] = {{3, 5, 7, 11}, {0, 0, 0, 0}, {12, 1, 0, 9}};
    FixedFontGui gui;
    WidgetTabBox tabs(&gui);
    std::vector<std::unique_ptr<GuiPad>> pads;
    for (int width : {100, 60, 80}) {
        pads.push_back(std::make_unique<GuiPad>(&gui, 0, 0, width, width / 10, 0));
        tabs.addTab("ab");
        tabs.addChild(pads.back().get());
        if (pads.size() == 1)
            tabs.setPadding(paddings[0].left, paddings[0].right, paddings[0].top,
                            paddings[0].bottom);
    }
    for (const Padding &p : paddings) {
        SCOPED_TRACE(std::to_string(p.left) + " " + std::to_string(p.right) + " " +
                     std::to_string(p.top) + " " + std::to_string(p.bottom));
        tabs.setPadding(p.left, p.right, p.top, p.bottom);
        tabs.arrange();
        for (const std::unique_ptr<GuiPad> &pad : pads) {
            Widget *page = pad->getParent();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->getWidth(), pad->getWidth() + p.left + p.right);
            EXPECT_EQ(page->getHeight(), pad->getHeight() + p.top + p.bottom);
        }
        EXPECT_EQ(tabs.getWidth(), 100 + p.left + p.right + BORDER);
        EXPECT_EQ(tabs.getHeight(), 10 + p.top + p.bottom + 16 + BORDER);
    }
}

// Buttons are the text plus a quarter of the tab image high and wide; a hidden tab has no
// button and its page is not arranged.
TEST(WidgetTabBox, HiddenTabsTakeNoRoom) {
    FixedFontGui gui;
    WidgetTabBox tabs(&gui);
    GuiPad wide(&gui, 0, 0, 200, 10, 0);
    for (const char *name : {"ab", "cd", "ef"})
        tabs.addTab(name);
    tabs.addChild(&wide);
    tabs.setCurrentTab(0);
    tabs.arrange();
    EXPECT_EQ(tabs.getWidth(), 200 + BORDER);
    EXPECT_EQ(tabs.getHeight(), 10 + 16 + BORDER);
    tabs.setTabHidden(2, 1);
    EXPECT_TRUE(tabs.isTabHidden(2));
    tabs.arrange();
    EXPECT_EQ(tabs.getWidth(), 2 * 16 - BORDER + BORDER);
    EXPECT_EQ(tabs.getHeight(), 16 + BORDER);
}

// An icon strip of square icons widens the buttons with an icon by the icon size and makes the
// tabs at least as high; a strip shorter than wide holds no icon and changes nothing.
TEST(WidgetTabBox, IconStrip) {
    FixedFontGui gui;
    struct Case {
        int w, h, width, height;
    };
    const Case cases[] = {{10, 30, 16 + 10 + 16 - BORDER + BORDER, 16 + BORDER},
                          {20, 40, 16 + 20 + 16 - BORDER + BORDER, 20 + BORDER},
                          {20, 10, 2 * 16 - BORDER + BORDER, 16 + BORDER}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        WidgetTabBox tabs(&gui);
        tabs.addTab("ab", 1);
        tabs.addTab("cd");
        Image strip;
        ASSERT_TRUE(strip.create2D(c.w, c.h, Image::IMAGE_FORMAT_RGBA8));
        tabs.setImage(strip);
        EXPECT_STREQ(tabs.getTexture(), "");
        EXPECT_EQ(tabs.getTabTexture(0), 1);
        tabs.arrange();
        EXPECT_EQ(tabs.getWidth(), c.width);
        EXPECT_EQ(tabs.getHeight(), c.height);
        tabs.render();
    }
}

// A press on a tab focuses the tab box and switches; while the pages slide no press reaches
// them, afterwards the new page's children get the mouse.
TEST(WidgetTabBox, ClickingATabSlidesThePages) {
    FixedFontGui gui;
    gui.setSize(300, 300);
    gui.setExposeSpeed(2.0f);
    GuiEvents events;
    WidgetTabBox tabs(&gui);
    GuiPad first(&gui, 0, 0, 100, 50, 1), second(&gui, 0, 0, 100, 50, 1);
    tabs.addTab("ab");
    tabs.addChild(&first, GUI_ALIGN_LEFT);
    tabs.addTab("cd");
    tabs.addChild(&second, GUI_ALIGN_LEFT);
    tabs.setCurrentTab(0);
    gui.addChild(&tabs, GUI_ALIGN_OVERLAP);
    events.watch(tabs, "T", 1 << GUI_CHANGED);
    gui.update(1.0f);
    frame(gui, 0, 0);
    events.take();
    frame(gui, 20, 5, MOUSE_LEFT);
    EXPECT_EQ(tabs.getCurrentTab(), 1);
    EXPECT_TRUE(tabs.isFocused());
    EXPECT_EQ(events.take(), std::vector<std::string>{"T CHANGED"});
    frame(gui, 20, 5);
    const int page_y = 16 + BORDER / 2 + 10;
    frame(gui, 20, page_y, MOUSE_LEFT);
    EXPECT_FALSE(second.isFocused());
    frame(gui, 20, page_y);
    gui.update(1.0f);
    frame(gui, 20, page_y, MOUSE_LEFT);
    EXPECT_TRUE(second.isFocused());
    frame(gui, 20, page_y);
    frame(gui, 200, page_y, MOUSE_LEFT);
    EXPECT_FALSE(tabs.isFocused());
}

/* Scroll boxes.
 */

namespace {

// A scroll box asked to be 100x50 with one pad of content.
struct ScrollFixture {
    explicit ScrollFixture(FixedFontGui &gui, int w, int h)
        : box(&gui), content(&gui, 0, 0, w, h, 0) {
        box.setWidth(100);
        box.setHeight(50);
        box.addChild(&content, GUI_ALIGN_LEFT);
    }
    WidgetScrollBox box;
    GuiPad content;
};

} // namespace

// A widget's screen position does not depend on where the mouse is: inside its scroll box's
// window, outside it (where the content has the mouse moved out of its reach), with the
// content scrolled, and in a scroll box that is itself the content of another one. The
// reference is the position with the mouse over the widget.
TEST(WidgetScrollBox, ScreenPositionsHoldWhereverTheMouseIs) {
    FixedFontGui gui;
    gui.setSize(300, 200);
    WidgetScrollBox outer(&gui), inner(&gui);
    WidgetVBox column(&gui);
    GuiPad wide(&gui, 0, 0, 400, 30, 0), target(&gui, 0, 0, 20, 10, 0),
        deep(&gui, 0, 0, 20, 10, 0), tall(&gui, 0, 0, 10, 120, 0);
    outer.setWidth(150);
    outer.setHeight(80);
    outer.setPosition(30, 20);
    inner.setWidth(60);
    inner.setHeight(30);
    inner.addChild(&tall, GUI_ALIGN_LEFT);
    inner.addChild(&deep, GUI_ALIGN_LEFT);
    column.addChild(&wide, GUI_ALIGN_LEFT);
    column.addChild(&target, GUI_ALIGN_LEFT);
    column.addChild(&inner, GUI_ALIGN_LEFT);
    outer.addChild(&column, GUI_ALIGN_LEFT);
    gui.addChild(&outer, GUI_ALIGN_OVERLAP);
    struct Case {
        int h, v, inner_v;
    };
    // The inner box stays in the outer one's view: a box scrolled out of it is not drawn, and
    // its content then gets no mouse at all.
    const Case cases[] = {
        {0, 0, 0}, {0, 0, 3000}, {40 * 32, 10 * 32, 0}, {20 * 32, 20 * 32, 100 * 32}};
    const int away[][2] = {{0, 0}, {299, 199}, {5, 60}, {100, 5}, {40, 95}};
    for (const Case &c : cases) {
        for (GuiPad *pad : {&target, &deep}) {
            SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v) + " " +
                         std::to_string(c.inner_v) + (pad == &deep ? " deep" : ""));
            outer.setHScrollValue(c.h);
            outer.setVScrollValue(c.v);
            inner.setVScrollValue(c.inner_v);
            // Frames enough for the nested boxes to lay out, clamp their values and find the pad.
            for (int frame = 0; frame < 4; frame++)
                gui.render(0, 0, 0, 0);
            const int x = pad->getScreenPositionX(), y = pad->getScreenPositionY();
            for (const int *at : away) {
                gui.render(at[0], at[1], 0, 0);
                EXPECT_EQ(pad->getScreenPositionX(), x) << at[0] << "," << at[1];
                EXPECT_EQ(pad->getScreenPositionY(), y) << at[0] << "," << at[1];
            }
            // The mouse on the pad itself, when it shows: the reference again, with the pad's
            // own mouse position at its corner.
            if (x > 0 && y > 0 && x + 1 < 300 && y + 1 < 200) {
                gui.render(x + 1, y + 1, 0, 0);
                EXPECT_EQ(pad->getScreenPositionX(), x);
            }
        }
    }
    gui.removeChild(&outer);
}

// Which bars show and the view they leave: the content gets the room of bars not shown; a
// horizontal bar that makes the content too tall brings the vertical one; without vertical
// scrolling the box is as tall as its content.
TEST(WidgetScrollBox, BarsShowWhenTheContentDoesNotFit) {
    FixedFontGui gui;
    struct Case {
        int w, h, vmode, width, hframe, vframe;
    };
    const int vw = 2, hh = 2;
    const Case cases[] = {
        {80, 40, 1, 100 + vw + BORDER, 102, 52},  {112, 40, 1, 100 + vw + BORDER, 102, 50},
        {112, 51, 1, 100 + vw + BORDER, 100, 50}, {100, 52, 1, 100 + vw + BORDER, 102, 52},
        {80, 200, 3, 100 + BORDER, 100, 52},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ScrollFixture f(gui, c.w, c.h);
        f.box.setVScrollHidden(c.vmode);
        f.box.arrange();
        EXPECT_EQ(f.box.getWidth(), c.width);
        EXPECT_EQ(f.box.getHeight(), 50 + hh + BORDER);
        EXPECT_EQ(f.box.getHScrollFrameSize(), c.hframe * 32);
        EXPECT_EQ(f.box.getVScrollFrameSize(), c.vframe * 32);
        EXPECT_EQ(f.box.getHScrollObjectSize(), std::max(c.w, c.hframe) * 32);
        EXPECT_EQ(f.box.getVScrollStepSize(), 14 * 32);
    }
    // Sizes past the int range in 1/32 pixel saturate.
    ScrollFixture huge(gui, 80, 100000000);
    huge.box.arrange();
    EXPECT_EQ(huge.box.getVScrollObjectSize(), std::numeric_limits<int>::max());
    huge.box.setVScrollValue(std::numeric_limits<int>::max());
    huge.content.showPosition(&huge.content, 0, 99999999, 0, 1);
    EXPECT_EQ(huge.box.getVScrollValue(),
              std::numeric_limits<int>::max() - huge.box.getVScrollFrameSize());

    ScrollFixture f(gui, 80, 40);
    f.box.setVScrollEnabled(0);
    f.box.setHeight(10);
    f.box.arrange();
    EXPECT_EQ(f.box.getHeight(), 40 + hh + BORDER);
}

namespace {

// A 150-pixel-wide scroll box of that height holding an 80 x 50 one, on the Gui (drawn once):
// the inner one holds the inside widgets, the outer one the outside widgets, with the inner
// scroll box where a null stands.
struct NestedScroll {
    NestedScroll(FixedFontGui &gui, int height, const std::vector<Widget *> &inside,
                 const std::vector<Widget *> &outside)
        : gui(gui), outer(&gui), inner(&gui) {
        outer.setWidth(150);
        outer.setHeight(height);
        inner.setWidth(80);
        inner.setHeight(50);
        for (Widget *widget : inside)
            inner.addChild(widget, GUI_ALIGN_LEFT);
        for (Widget *widget : outside)
            outer.addChild(widget ? widget : &inner, GUI_ALIGN_LEFT);
        gui.addChild(&outer, GUI_ALIGN_OVERLAP);
        frame(gui, 0, 0);
    }
    ~NestedScroll() { gui.removeChild(&outer); }

    FixedFontGui &gui;
    WidgetScrollBox outer, inner;
};

} // namespace

// One wheel notch over a focused widget scrolls the innermost scroll box by four font sizes,
// clamped by its bar; the outer one keeps its place.
TEST(WidgetScrollBox, WheelScrollsTheInnermost) {
    FixedFontGui gui;
    gui.setSize(300, 300);
    for (int tall : {400, 80}) {
        SCOPED_TRACE(tall);
        GuiPad pad(&gui, 0, 0, 60, tall, 1), filler(&gui, 0, 0, 60, 500, 0);
        NestedScroll nested(gui, 150, {&pad}, {nullptr, &filler});
        WidgetScrollBox &outer = nested.outer, &inner = nested.inner;
        frame(gui, 10, 10, MOUSE_LEFT);
        frame(gui, 10, 10);
        ASSERT_TRUE(pad.isFocused());
        frame(gui, 10, 10, App::BUTTON_DOWN);
        const int view = inner.getVScrollFrameSize() / 32;
        EXPECT_EQ(inner.getVScrollValue(), std::min(4 * 14, tall - view) * 32);
        EXPECT_EQ(outer.getVScrollValue(), 0);
        frame(gui, 10, 10, App::BUTTON_UP);
        EXPECT_EQ(inner.getVScrollValue(), 0);
    }
}

// A left drag on the empty view pans both ways with the mouse, with GUI_CHANGED per frame.
TEST(WidgetScrollBox, DraggingTheEmptyAreaPans) {
    FixedFontGui gui;
    gui.setSize(300, 300);
    GuiEvents events;
    WidgetScrollBox box(&gui);
    GuiPad wide(&gui, 0, 0, 300, 10, 0);
    WidgetVBox tall(&gui);
    tall.setHeight(300);
    box.setWidth(100);
    box.setHeight(100);
    box.addChild(&wide, GUI_ALIGN_LEFT);
    box.addChild(&tall, GUI_ALIGN_LEFT);
    gui.addChild(&box, GUI_ALIGN_OVERLAP);
    frame(gui, 0, 0);
    frame(gui, 50, 50, MOUSE_LEFT);
    EXPECT_TRUE(box.isFocused());
    EXPECT_EQ(Gui::getMouseGrab(), 2);
    frame(gui, 40, 45, MOUSE_LEFT);
    frame(gui, 30, 35, MOUSE_LEFT);
    EXPECT_EQ(box.getHScrollValue(), 20 * 32);
    EXPECT_EQ(box.getVScrollValue(), 15 * 32);
    frame(gui, 30, 35);
    EXPECT_EQ(Gui::getMouseGrab(), 0);
    events.watch(box, "S", 1 << GUI_CHANGED);
    box.setHScrollValue(0);
    frame(gui, 0, 0);
    EXPECT_EQ(events.take(), std::vector<std::string>{});
}

// A widget asking for a row below the view moves the scroll box just enough to show it, and
// the enclosing scroll box follows with the row's place clamped to the inner box.
TEST(WidgetScrollBox, ShowPositionThroughNestedBoxes) {
    FixedFontGui gui;
    gui.setSize(300, 300);
    GuiPad above(&gui, 0, 0, 60, 200, 0), row(&gui, 0, 0, 60, 20, 0), filler(&gui, 0, 0, 60, 300, 0);
    NestedScroll nested(gui, 100, {&above, &row}, {&filler, nullptr});
    WidgetScrollBox &outer = nested.outer, &inner = nested.inner;
    const int view = inner.getVScrollFrameSize() / 32;
    row.showPosition(&row, 0, 20, 0, 1);
    EXPECT_EQ(inner.getVScrollValue(), (row.getPositionY() + 20 - view) * 32);
    EXPECT_EQ(inner.getHScrollValue(), 0);
    const int shown = inner.getPositionY() + inner.getHeight() - 1;
    EXPECT_EQ(outer.getVScrollValue(), (shown - outer.getVScrollFrameSize() / 32) * 32);
    row.showPosition(&row, 0, 0, 0, 1);
    EXPECT_EQ(inner.getVScrollValue(), (row.getPositionY() + 20 - view) * 32);
    above.showPosition(&above, 0, 0, 0, 1);
    EXPECT_EQ(inner.getVScrollValue(), 0);
}
