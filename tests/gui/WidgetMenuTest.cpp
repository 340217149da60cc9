// Combo boxes, menu bars and menu boxes on the null back end with the tests' skin (8 x 8
// images, so borders of 4, scroll arrows of 1 and spacers 8 high), frame by frame: choosing
// from the list, its scroll by wheel and bar, focus loss, menus opened from the bar and
// closed by clicks, separators, and the cases that would divide by rows of no height, strips
// of no cell and deleted menu boxes.

#include "gui/Gui.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetMenuBar.h"
#include "gui/WidgetMenuBox.h"
#include "gui/WidgetVBox.h"
#include "platform/App.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int MENU_LEFT = App::BUTTON_LEFT;
constexpr int MENU_WHEEL_DOWN = App::BUTTON_DOWN;
constexpr int CHOICE_EVENTS = (1 << GUI_CHANGED) | (1 << GUI_CLICKED) | (1 << GUI_DOUBLE_CLICKED);

class WidgetMenuTest : public GuiWidgetFixture {
protected:
    WidgetMenuTest() : GuiWidgetFixture(CHOICE_EVENTS) {}

    // The texts drawn in a frame.
    std::vector<std::string> drawnTexts(int x, int y) {
        gui.drawn.clear();
        frame(x, y, 0);
        std::vector<std::string> texts;
        for (const FixedFontText &text : gui.drawn)
            texts.push_back(text.text);
        return texts;
    }
};

// Three items at (10, 10): the field is 68 x 22 (40 of text, 2 of arrow column, 18 of arrow,
// 4 of gap, 4 of border), rows of 16 start 24 down (22 + a border half).
void fillThree(WidgetComboBox &combo) {
    combo.addItem("one");
    combo.addItem("two");
    combo.addItem("three");
}

} // namespace

/* Combo box.
 */

TEST_F(WidgetMenuTest, ComboBoxChoosesFromItsList) {
    WidgetComboBox combo(&gui);
    fillThree(combo);
    place(combo, "C", 10, 10);
    combo.arrange();
    EXPECT_EQ(combo.getWidth(), 68);
    EXPECT_EQ(combo.getHeight(), 22);
    EXPECT_EQ(combo.getCurrentItem(), 0);
    struct Step {
        int x, y;
        Events events;
        int open, current;
    };
    const Step steps[] = {
        {20, 20, {"C CLICKED"}, 1, 0},                  // opens; clicked on the release
        {20, 10 + 24 + 16 + 5, {"C CLICKED", "C CHANGED"}, 0, 1}, // the second row
        {20, 20, {"C CLICKED"}, 1, 1},
        {20, 10 + 24 + 16 + 15, {}, 0, 1},             // the current row again: only closes
        {20, 20, {"C CLICKED"}, 1, 1},
        {200, 150, {}, 0, 1},                          // a click elsewhere closes
        {20, 20, {"C CLICKED"}, 1, 1},
        {20, 10 + 24 + 48 + 2, {}, 0, 1},              // below the last item
    };
    for (const Step &step : steps) {
        EXPECT_EQ(click(step.x, step.y), step.events) << step.x << "," << step.y;
        EXPECT_EQ(combo.isOpen(), step.open) << step.x << "," << step.y;
        EXPECT_EQ(combo.getCurrentItem(), step.current);
    }
    EXPECT_STREQ(combo.getCurrentItemText(), "two");
    // Removing an item before the current one keeps the index; removing the current one makes
    // the one before current; setCurrentItem stores any index.
    combo.removeItem(0);
    EXPECT_STREQ(combo.getCurrentItemText(), "three");
    combo.removeItem(1);
    EXPECT_EQ(combo.getCurrentItem(), 0);
    combo.setCurrentItem(7);
    combo.setCurrentItem(7);
    EXPECT_EQ(combo.getCurrentItemText(), nullptr);
    EXPECT_EQ(frame(200, 150, 0), (Events{"C CHANGED"}));
    gui.update(1.0f); // the list's fade-out is over
    EXPECT_EQ(drawnTexts(200, 150), std::vector<std::string>{}) << "no current item drawn";
    combo.clearItems();
    EXPECT_EQ(combo.getCurrentItem(), -1);
    EXPECT_EQ(combo.addItem("new"), 0);
    EXPECT_EQ(combo.getCurrentItem(), 0);
}

// Losing the focus closes the list at once: the next frame draws no list, not even fading.
TEST_F(WidgetMenuTest, ComboBoxClosesAtOnceOnFocusLoss) {
    WidgetComboBox combo(&gui);
    GuiPad pad(&gui, 200, 150, 10, 10);
    fillThree(combo);
    place(combo, "C", 10, 10);
    gui.addChild(&pad, GUI_ALIGN_OVERLAP);
    click(20, 20);
    gui.update(1.0f);
    EXPECT_EQ(drawnTexts(20, 20), (std::vector<std::string>{"one", "one", "two", "three"}));
    pad.setFocus();
    EXPECT_EQ(drawnTexts(20, 20), (std::vector<std::string>{"one"}));
    EXPECT_EQ(combo.isOpen(), 0);
    // Closed by a click, the list fades out over the next frames.
    combo.setFocus();
    Gui::setMouseGrab(0);
    click(20, 20);
    gui.update(1.0f);
    click(200, 150);
    EXPECT_EQ(drawnTexts(200, 150).size(), 4u);
}

// Twenty items in a list 54 pixels high (a Gui 90 high): the list scrolls, by three rows a
// wheel notch, and its scroll stays a multiple of the row, rounded up (the last 266 becomes 272).
TEST_F(WidgetMenuTest, ComboBoxListScrollsByRows) {
    gui.setSize(300, 90);
    WidgetComboBox combo(&gui);
    for (int i = 0; i < 20; i++)
        combo.addItem(("item" + std::to_string(i)).c_str());
    place(combo, "C", 10, 10);
    combo.setCurrentItem(5);
    click(20, 20);
    ASSERT_EQ(combo.isListScrolled(), 1);
    EXPECT_EQ(combo.getListScroll(), 64) << "5 rows less half the list, 53, rounded up";
    struct Step {
        int x, y, buttons;
        int scroll;
    };
    const int column = 10 + 74, top = 10 + 24; // the field is 76 wide
    const Step steps[] = {
        {20, 60, App::BUTTON_DOWN, 112},
        {20, 60, App::BUTTON_UP, 64},
        {20, 60, App::BUTTON_UP, 16},
        {20, 60, App::BUTTON_UP, 0},
        {column, top, MENU_LEFT, 0},               // the up arrow at the top
        {column, top + 53, MENU_LEFT, 16},         // the down arrow at the bottom
        {column, top + 40, MENU_LEFT, 16 + 54 + 10}, // a page down, rounded up
        {column, top + 2, MENU_LEFT, 32},          // a page up, rounded up
    };
    for (const Step &step : steps) {
        frame(step.x, step.y, step.buttons);
        frame(step.x, step.y, 0);
        EXPECT_EQ(combo.getListScroll(), step.scroll) << step.y << " " << step.buttons;
        EXPECT_EQ(combo.isOpen(), 1);
    }
    for (int i = 0; i < 10; i++)
        frame(20, 60, App::BUTTON_DOWN);
    EXPECT_EQ(combo.getListScroll(), 272);
    // The row under the mouse is chosen with the scroll.
    EXPECT_EQ(click(20, top + 5), (Events{"C CLICKED", "C CHANGED"}));
    EXPECT_EQ(combo.getCurrentItem(), 17);
}

/* Menu bar and menu box.
 */

TEST_F(WidgetMenuTest, MenuSizes) {
    WidgetMenuBar bar(&gui);
    bar.setFontSize(16);
    bar.arrange();
    EXPECT_EQ(bar.getWidth(), 0);
    bar.addItem("File");
    bar.addItem("Edit");
    bar.addItem("Go");
    bar.arrange();
    EXPECT_EQ(bar.getWidth(), 40 + 40 + 24 + 2 * 16) << "a font size between titles";
    EXPECT_EQ(bar.getHeight(), 16);

    WidgetMenuBox box(&gui, 3, -2);
    EXPECT_EQ(box.getSpaceX(), 3);
    EXPECT_EQ(box.getSpaceY(), 0);
    box.setFontSize(16);
    box.setSpace(2, 6);
    box.addItem("Open");
    box.addItem("Quit");
    box.arrange();
    EXPECT_EQ(box.getWidth(), 32 + 4 + 4);
    EXPECT_EQ(box.getHeight(), 2 * (16 + 6) + 4);
    box.setItemSeparator(0, 1);
    box.arrange();
    EXPECT_EQ(box.getHeight(), 16 + 8 + 16 + 6 + 4) << "the spacer image instead of the space";
}

// The bar at the top of the Gui, its menu "Open", "Save" (disabled), "Sep" (a separator) and
// "Quit": rows of 16 from 2 down under the bar (16 high), the separator's gap of 8 below "Sep".
class WidgetMenuBarTest : public WidgetMenuTest {
protected:
    void SetUp() override {
        WidgetMenuTest::SetUp();
        place(bar, "Bar", 0, 0);
        menu = std::make_unique<WidgetMenuBox>(&gui);
        menu->setFontSize(16);
        for (const char *item : {"Open", "Save", "Sep", "Quit"})
            menu->addItem(item);
        menu->setItemEnabled(1, 0);
        menu->setItemSeparator(2, 1);
        events.watch(*menu, "M", CHOICE_EVENTS);
        bar.addItem("File", menu.get());
        bar.addItem("Edit");
    }

    int rowY(int row) const { return 16 + 2 + row * 16 + (row == 3 ? 8 : 0) + 5; }

    WidgetMenuBar bar{&gui};
    std::unique_ptr<WidgetMenuBox> menu;
};

TEST_F(WidgetMenuBarTest, OpensAndChooses) {
    EXPECT_EQ(frame(10, 5, MENU_LEFT), Events{});
    ASSERT_EQ(bar.isItemOpen(0), 1);
    EXPECT_EQ(menu->getParent(), gui.getRoot());
    EXPECT_EQ(menu->getPositionX(), 0);
    EXPECT_EQ(menu->getPositionY(), 16);
    EXPECT_EQ(frame(10, 5, 0), Events{});
    EXPECT_EQ(Gui::getFocus(), menu.get()) << "the released press gives the menu the focus";
    struct Step {
        int y;
        Events events;
        int open, current;
    };
    const Step steps[] = {
        {rowY(1), {}, 1, -1},              // disabled
        {rowY(2) + 13, {}, 1, -1},         // the separator's gap
        {16 + 1, {}, 1, -1},               // the top margin
        {rowY(3), {"M CLICKED"}, 0, 3},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(click(10, step.y), step.events) << step.y;
        frame(10, step.y, 0);
        EXPECT_EQ(bar.isItemOpen(0), step.open) << step.y;
        EXPECT_EQ(menu->getCurrentItem(), step.current);
    }
    EXPECT_STREQ(menu->getCurrentItemText(), "Quit");
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(Gui::getFocus(), &bar) << "the bar takes the focus back";
    // A click outside the open menu closes it, choosing nothing.
    click(10, 5);
    ASSERT_EQ(bar.isItemOpen(0), 1);
    EXPECT_EQ(click(200, 150), (Events{"M CLICKED"}));
    frame(200, 150, 0);
    EXPECT_EQ(bar.isItemOpen(0), 0);
    EXPECT_EQ(menu->getCurrentItem(), -1);
}

TEST_F(WidgetMenuBarTest, DeletedMenuBoxIsForgotten) {
    click(10, 5);
    ASSERT_EQ(bar.isItemOpen(0), 1);
    menu.reset();
    EXPECT_EQ(bar.isItemOpen(0), 0);
    EXPECT_EQ(bar.getItemMenu(0), nullptr);
    frame(10, 5, 0);
    click(10, 5);
    EXPECT_EQ(bar.isItemOpen(0), 0) << "a title without a menu opens nothing";
    EXPECT_EQ(gui.getNumChilds(), 1);
    // Deleted while closed, too.
    WidgetMenuBox *other = new WidgetMenuBox(&gui);
    bar.setItemMenu(1, other);
    delete other;
    EXPECT_EQ(bar.getItemMenu(1), nullptr);
}

// Opened in the bar's parent, the menu is closed there by removeItem and clearItems.
TEST_F(WidgetMenuBarTest, ClosesWhereOpened) {
    WidgetVBox holder(&gui);
    gui.removeChild(&bar);
    holder.addChild(&bar, GUI_ALIGN_OVERLAP);
    place(holder, "H", 0, 0);
    holder.setWidth(300);
    holder.setHeight(200);
    click(10, 5);
    ASSERT_EQ(bar.isItemOpen(0), 1);
    EXPECT_EQ(menu->getParent(), &holder);
    bar.removeItem(0);
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(bar.addItem("File", menu.get()), 1);
    frame(200, 150, 0);
    click(50, 5); // "File" comes after "Edit" now
    ASSERT_EQ(menu->getParent(), &holder);
    bar.clearItems();
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(bar.getNumItems(), 0);
}

/* Rows of no height and strips of no cell.
 */

// A Gui whose default font size is 0 gives rows of no height without icons: the row index and
// the scroll's rounding divide by the row, which is kept at least 1 pixel.
TEST_F(WidgetMenuTest, RowsOfNoHeight) {
    gui.setDefaultSize(0);
    gui.setSize(300, 20);
    WidgetComboBox combo(&gui);
    for (const char *item : {"a", "b", "c"})
        combo.addItem(item);
    combo.setPosition(10, 10);
    gui.addChild(&combo, GUI_ALIGN_OVERLAP);
    WidgetMenuBox menu(&gui);
    menu.addItem("m");
    menu.setPosition(100, 10);
    gui.addChild(&menu, GUI_ALIGN_OVERLAP);
    // The field is 4 high (its border); the list has the 2 pixels below it, and scrolls.
    combo.setCurrentItem(2);
    click(12, 11);
    frame(12, 11, MENU_WHEEL_DOWN);
    EXPECT_EQ(combo.isListScrolled(), 1);
    EXPECT_EQ(combo.getListScroll(), 1);
    click(12, 15); // the list's first pixel row: row 0 with the scroll of 1
    EXPECT_EQ(combo.getCurrentItem(), 0);
    for (int buttons : {MENU_LEFT, 0, MENU_LEFT, 0})
        frame(101, 12, buttons);
    menu.arrange();
    EXPECT_EQ(menu.getHeight(), 1 + gui.getBorderHeight());
}

// An image strip wider than tall holds no cell: no icon is drawn. Two cells: the current
// item's icon takes the first.
TEST_F(WidgetMenuTest, IconStrips) {
    RecordingFfp ffp;
    WidgetComboBox combo(&gui);
    combo.addItem("a", 0);
    combo.addItem("b", 1);
    place(combo, "C", 10, 10);
    struct Case {
        int width, height, icons;
    };
    for (const Case &c : {Case{8, 4, 0}, Case{16, 32, 1}}) {
        combo.setImage(image(c.width, c.height));
        ffp.batches.clear();
        frame(200, 150, 0);
        int icons = 0;
        for (const RecordingFfp::Batch &batch : ffp.batches)
            icons += batch.vertices.size() == 4 && batch.vertices[2].texcoord[1] == 0.5f;
        EXPECT_EQ(icons, c.icons) << c.width << "x" << c.height;
    }
}
