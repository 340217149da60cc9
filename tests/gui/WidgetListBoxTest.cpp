// The list box and the tree box on the null back end with the tests' skin (8 x 8 images) and
// rows of 16, frame by frame with a headless window for Shift, Ctrl and Alt: the selections
// that clicks with modifiers leave, removals, the navigation keys, the band drawn, the tree's
// layout (display order, indents, lines and glyphs, folding), its moves and their refusals,
// Alt-drags, and a deep and a random tree laid out against a Python walk of the same parents.

#include "gui/WidgetListBox.h"
#include "gui/WidgetTreeBox.h"
#include "platform/AppWindow.h"
#include "tests/gui/GuiKeys.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ROWS_LEFT = App::BUTTON_LEFT;
// No GUI_DRAG_DROP: a callback of it makes a drag carry rows away.
constexpr int ROWS_EVENTS = (1 << GUI_CHANGED) | (1 << GUI_DOUBLE_CLICKED);
// The widgets' corner and their rows of 16.
constexpr int ROWS_X = 10, ROWS_Y = 10, ROWS_R = 16;

class WidgetRowsTest : public GuiWidgetFixture {
protected:
    WidgetRowsTest() : GuiWidgetFixture(ROWS_EVENTS) {}

    void hold(const char *keys, int state) { guiHoldKeys(app, keys, state); }
    // The middle of a row, x from the widget's left.
    static int rowY(int row) { return ROWS_Y + row * ROWS_R + ROWS_R / 2; }
    // A click on the row with the keys held (S shift, C ctrl, A alt): a frame of the press,
    // one with the button held and one of the release.
    void clickRow(int row, const char *keys = "", int x = 12) {
        hold(keys, 1);
        frame(ROWS_X + x, rowY(row), ROWS_LEFT);
        frame(ROWS_X + x, rowY(row), ROWS_LEFT);
        frame(ROWS_X + x, rowY(row), 0);
        hold(keys, 0);
    }
    void key(Widget &widget, unsigned int code) { widget.keyPress(code); }

    static std::vector<int> selectedOf(const WidgetListBox &list) {
        std::vector<int> selected;
        for (int i = 0; i < list.getNumSelectedItems(); i++)
            selected.push_back(list.getSelectedItem(i));
        return selected;
    }
    static std::vector<int> rowsOf(const WidgetTreeBox &tree) {
        std::vector<int> rows;
        for (int i = 0; i < tree.getNumItems(); i++)
            rows.push_back(tree.getItem(i));
        return rows;
    }
    // The texts of a frame's drawing and where each starts, "x:text".
    std::vector<std::string> drawnTexts() {
        gui.drawn.clear();
        frame(290, 190, 0);
        std::vector<std::string> texts;
        for (const FixedFontText &text : gui.drawn)
            texts.push_back(std::to_string(text.x - ROWS_X) + ":" + text.text);
        return texts;
    }

    AppWindow app{1};
};

void fillList(WidgetListBox &list, int count) {
    for (int i = 0; i < count; i++)
        list.addItem(("row" + std::to_string(i)).c_str());
}

} // namespace

/* List box.
 */

// Clicks with Shift and Ctrl on a list of multiple selection: the ascending selected list and
// the current item after each sequence; a press dragged onto an unselected row selects it
// alone.
TEST_F(WidgetRowsTest, ListSelectionsOfClickSequences) {
    struct Click {
        int row;
        const char *keys;
    };
    struct Case {
        std::vector<Click> clicks;
        std::vector<int> selected;
        int current;
    };
    const Case cases[] = {
        {{{2, ""}, {5, "S"}}, {2, 3, 4, 5}, 2},
        {{{2, ""}, {5, "S"}, {3, "C"}}, {2, 4, 5}, 3},
        {{{1, ""}, {4, "C"}, {6, "C"}}, {1, 4, 6}, 6},
        {{{1, ""}, {4, "C"}, {6, "C"}, {2, "S"}}, {2, 3, 4, 5, 6}, 6},
        {{{2, ""}, {2, "C"}}, {}, 2},
        {{{5, ""}, {3, "S"}, {4, ""}}, {4}, 4},
        {{{7, "S"}}, {7}, 7}, // Shift without a current item: a plain click
        {{{3, ""}, {9, "CS"}}, {3, 4, 5, 6, 7, 8, 9}, 3},
    };
    for (const Case &c : cases) {
        WidgetListBox list(&gui);
        list.setMultiSelection(1);
        fillList(list, 10);
        place(list, "L", ROWS_X, ROWS_Y);
        std::string trace;
        for (const Click &click : c.clicks) {
            trace += std::to_string(click.row) + click.keys + " ";
            clickRow(click.row, click.keys);
        }
        EXPECT_EQ(selectedOf(list), c.selected) << trace;
        EXPECT_EQ(list.getCurrentItem(), c.current) << trace;
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(list.isItemSelected(i), std::count(c.selected.begin(), c.selected.end(), i))
                << trace << i;
        gui.removeChild(&list);
    }
}

// A press dragged over the rows: single selection follows it, multiple selection takes each
// unselected row alone; with a GUI_DRAG_DROP callback the rows are dragged away instead and
// nothing changes. A press beside the rows changes nothing either.
TEST_F(WidgetRowsTest, ListDrags) {
    for (int multi : {0, 1}) {
        for (int dragging : {0, 1}) {
            WidgetListBox list(&gui);
            list.setMultiSelection(multi);
            fillList(list, 6);
            place(list, "L", ROWS_X, ROWS_Y);
            if (dragging)
                events.watch(list, "L", 1 << GUI_DRAG_DROP);
            frame(ROWS_X + 20, rowY(1), ROWS_LEFT);
            frame(ROWS_X + 20, rowY(4), ROWS_LEFT);
            frame(ROWS_X + 20, rowY(4), 0);
            const int expected = dragging ? 1 : 4;
            EXPECT_EQ(list.getCurrentItem(), expected) << multi << dragging;
            if (multi)
                EXPECT_EQ(selectedOf(list), std::vector<int>{expected}) << dragging;
            gui.removeChild(&list);
        }
    }
    WidgetListBox list(&gui);
    fillList(list, 3);
    list.setHeight(160);
    place(list, "L", ROWS_X, ROWS_Y);
    list.setCurrentItem(1);
    clickRow(5);
    EXPECT_EQ(list.getCurrentItem(), 1) << "below the rows";
    EXPECT_EQ(Gui::getMouseGrab(), 0);
}

// Removals move the current item and the selected indices; setItemSelected of a selected row
// raises nothing, and any flag but 0 selects once.
TEST_F(WidgetRowsTest, ListRemovalsAndSelectionEvents) {
    WidgetListBox list(&gui);
    list.setMultiSelection(1);
    fillList(list, 8);
    place(list, "L", ROWS_X, ROWS_Y);
    list.setItemSelected(1, 1);
    EXPECT_EQ(frame(290, 190, 0), Events{"L CHANGED"});
    list.setItemSelected(3, 5);
    EXPECT_EQ(list.isItemSelected(3), 1) << "stored as 1";
    EXPECT_EQ(frame(290, 190, 0), Events{"L CHANGED"});
    list.setItemSelected(3, 1);
    list.setItemSelected(3, 7);
    EXPECT_TRUE(frame(290, 190, 0).empty());
    EXPECT_EQ(selectedOf(list), (std::vector<int>{1, 3}));
    list.removeItem(1);
    EXPECT_EQ(selectedOf(list), std::vector<int>{2}) << "the former row 3";
    EXPECT_EQ(list.isItemSelected(2), 1);
    list.setCurrentItem(4);
    list.removeItem(4);
    EXPECT_EQ(list.getCurrentItem(), 3);
    list.removeItem(0);
    EXPECT_EQ(list.getCurrentItem(), 3) << "the index stays";
    EXPECT_STREQ(list.getCurrentItemText(), "row6");
    list.setCurrentItem(40);
    EXPECT_EQ(list.getCurrentItemText(), nullptr);
    list.clearItems();
    EXPECT_EQ(list.getCurrentItem(), -1);
    EXPECT_EQ(list.getNumSelectedItems(), 0);
    EXPECT_EQ(list.getItemColor(list.addItem("x")), list.getFontColor());
}

// The navigation keys move the current item inside the list (and select it alone), only while
// the list is focused; an empty list leaves them to the base.
TEST_F(WidgetRowsTest, ListKeys) {
    struct Case {
        int multi, current;
        unsigned int key;
        int after;
    };
    const Case cases[] = {
        {0, 8, App::KEY_PGDOWN, 9}, {0, 8, App::KEY_PGUP, 4},  {0, 2, App::KEY_PGUP, 0},
        {0, 5, App::KEY_HOME, 0},   {0, 5, App::KEY_END, 9},   {0, 0, App::KEY_UP, 0},
        {0, -1, App::KEY_DOWN, 0},  {1, 3, App::KEY_DOWN, 4},  {0, 3, 'a', 3},
    };
    for (const Case &c : cases) {
        WidgetListBox list(&gui);
        list.setMultiSelection(c.multi);
        fillList(list, 10);
        place(list, "L", ROWS_X, ROWS_Y);
        list.setCurrentItem(c.current);
        list.setFocus();
        key(list, c.key);
        EXPECT_EQ(list.getCurrentItem(), c.after) << c.key << " from " << c.current;
        if (c.multi)
            EXPECT_EQ(selectedOf(list), std::vector<int>{c.after});
        EXPECT_EQ(list.getKeyActivity(c.key), c.key != 'a');
        gui.removeChild(&list);
    }
    WidgetListBox empty(&gui);
    place(empty, "E", ROWS_X, ROWS_Y);
    empty.setFocus();
    key(empty, App::KEY_HOME);
    EXPECT_EQ(empty.getCurrentItem(), -1);
    WidgetListBox unfocused(&gui);
    fillList(unfocused, 3);
    unfocused.setCurrentItem(0);
    key(unfocused, App::KEY_DOWN);
    EXPECT_EQ(unfocused.getCurrentItem(), 0);
    EXPECT_EQ(unfocused.getKeyActivity(App::KEY_DOWN), 0);
}

// The list measures its widest text by its rows; a band draws only its rows' texts; while a
// press is held the single selection's bar stays in the band; a double click on a row raises
// GUI_DOUBLE_CLICKED; icons need a whole cell of the strip; rows of a font of no size are a
// pixel high.
TEST_F(WidgetRowsTest, ListLayoutBandAndIcons) {
    WidgetListBox list(&gui);
    place(list, "L", ROWS_X, ROWS_Y);
    fillList(list, 12);
    list.setItemText(3, "a longer row");
    list.arrange();
    EXPECT_EQ(list.getWidth(), 12 * 8);
    EXPECT_EQ(list.getHeight(), 12 * ROWS_R);
    gui.drawn.clear();
    list.render(0, 2 * ROWS_R + 3, 100, 4 * ROWS_R - 1);
    std::vector<std::string> band;
    for (const FixedFontText &text : gui.drawn)
        band.push_back(text.text);
    EXPECT_EQ(band, (std::vector<std::string>{"row2", "a longer row"}));

    // Pressed on row 0 and held, then drawn for the band of rows 6 to 7.
    RecordingFfp ffp;
    frame(ROWS_X + 20, rowY(0), ROWS_LEFT);
    ffp.batches.clear();
    list.render(0, 6 * ROWS_R, 100, 8 * ROWS_R);
    ASSERT_FALSE(ffp.batches.empty());
    EXPECT_EQ(RecordingFfp::placed(ffp.batches[0], ffp.batches[0].vertices[0]).y,
              float(ROWS_Y + 6 * ROWS_R));
    frame(ROWS_X + 20, rowY(0), 0);
    EXPECT_EQ(frame(ROWS_X + 20, rowY(2), App::BUTTON_DCLICK), Events{"L DOUBLE_CLICKED"});

    for (int height : {4, 8}) {
        list.setImage(image(8, height));
        list.setItemTexture(1, 0);
        ffp.batches.clear();
        list.render();
        // The selection bar and the icon of row 1, when the strip has a whole cell.
        size_t quads = 0;
        for (const RecordingFfp::Batch &batch : ffp.batches)
            quads += batch.vertices.size() / 4;
        EXPECT_EQ(quads, height == 8 ? 2u : 1u) << height;
    }
    list.arrange();
    EXPECT_EQ(list.getWidth(), 12 * 8 + 8) << "the icon column";

    // A Gui of font size 0: rows of a pixel, nothing divided by 0.
    gui.setDefaultSize(0);
    WidgetListBox tiny(&gui);
    fillList(tiny, 3);
    gui.addChild(&tiny, GUI_ALIGN_OVERLAP);
    frame(290, 190, 0);
    EXPECT_EQ(tiny.getHeight(), 3);
    tiny.setFocus();
    key(tiny, App::KEY_END);
    EXPECT_EQ(tiny.getCurrentItem(), 2);
    tiny.render(0, 1, 10, 2);
    gui.removeChild(&tiny);
}

/* Tree box.
 */

namespace {

void fillTree(WidgetTreeBox &tree, int count) {
    for (int i = 0; i < count; i++)
        tree.addItem(("item" + std::to_string(i)).c_str());
}

} // namespace

// Items 0, 1, 2 with 2 under 0 show as 0, 2, 1, item 2 one level further in; folding 0 hides
// 2 from the next layout on; moves that would make a cycle, or change nothing, are refused; a
// removed parent leaves its children as roots with their ids.
TEST_F(WidgetRowsTest, TreeLayoutFoldingAndMoves) {
    WidgetTreeBox tree(&gui);
    fillTree(tree, 3);
    place(tree, "T", ROWS_X, ROWS_Y);
    tree.addItemChild(0, 2);
    EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"16:item0", "32:item2", "16:item1"}));
    EXPECT_EQ(rowsOf(tree), (std::vector<int>{0, 2, 1}));
    tree.setItemHidden(0, 1);
    EXPECT_EQ(tree.getNumItems(), 3) << "until the next layout";
    EXPECT_EQ(frame(290, 190, 0), Events{"T CHANGED"});
    EXPECT_EQ(rowsOf(tree), (std::vector<int>{0, 1}));
    tree.setItemHidden(0, 3);
    EXPECT_TRUE(frame(290, 190, 0).empty()) << "already folded";
    tree.setItemHidden(0, 0);
    frame(290, 190, 0);
    EXPECT_EQ(rowsOf(tree), (std::vector<int>{0, 2, 1}));

    struct Move {
        const char *name;
        std::function<void()> move;
        std::vector<int> parents;
    };
    const Move moves[] = {
        {"a parent under the item", [&] { tree.setItemParent(0, 2); }, {-1, -1, 0}},
        {"a child's own ancestor", [&] { tree.addItemChild(2, 0); }, {-1, -1, 0}},
        {"itself", [&] { tree.addItemChild(1, 1); }, {-1, -1, 0}},
        {"under 2, two levels", [&] { tree.setItemParent(1, 2); }, {-1, 2, 0}},
        {"0 under 1, its grandchild", [&] { tree.addItemChild(1, 0); }, {-1, 2, 0}},
        {"back to the root", [&] { tree.setItemParent(1, -1); }, {-1, -1, 0}},
        {"not a child of 1", [&] { tree.removeItemChild(1, 2); }, {-1, -1, 0}},
    };
    for (const Move &m : moves) {
        m.move();
        EXPECT_EQ((std::vector<int>{tree.getItemParent(0), tree.getItemParent(1),
                                    tree.getItemParent(2)}),
                  m.parents)
            << m.name;
    }
    EXPECT_EQ(tree.isItemChild(0, 2), 1);
    EXPECT_EQ(tree.isItemChild(2, 0), 0);
    tree.addItemChild(2, 1);
    EXPECT_EQ(tree.isItemChild(0, 1), 1) << "a grandchild";
    tree.removeItem(0);
    EXPECT_EQ(tree.getItemParent(2), -1);
    EXPECT_EQ(tree.getItemParent(1), 2);
    EXPECT_EQ(tree.getItems(), (std::vector<int>{1, 2}));
    EXPECT_EQ(tree.addItem("item3"), 3) << "ids are not reused";
    frame(290, 190, 0);
    EXPECT_EQ(rowsOf(tree), (std::vector<int>{2, 1, 3}));
    // Ids that name nothing.
    tree.setItemText(9, "x");
    tree.setItemParent(9, 2);
    tree.addItemChild(9, 2);
    EXPECT_STREQ(tree.getItemText(9), "");
    EXPECT_EQ(tree.getItemParent(9), -1);
    EXPECT_EQ(tree.getItemChild(2, 5), -1);
    tree.clearItems();
    EXPECT_EQ(tree.addItem("again"), 0);
}

// The skin's tree image (8 x 8: quarters of 4) on rows of 16: the vertical line from an item to
// its last shown child, the connector of a child, the fold glyph of an item with children
// (unfolded, then folded).
TEST_F(WidgetRowsTest, TreeLinesAndGlyphs) {
    WidgetTreeBox tree(&gui);
    fillTree(tree, 3);
    tree.addItemChild(0, 1);
    tree.addItemChild(0, 2);
    place(tree, "T", ROWS_X, ROWS_Y);
    RecordingFfp ffp;
    for (int folded : {0, 1}) {
        tree.setItemHidden(0, folded);
        frame(290, 190, 0);
        ffp.batches.clear();
        tree.render();
        // Without a selection the tree image's batch alone: dx = dy = (4 - 16) / 2 = -6.
        ASSERT_EQ(ffp.batches.size(), 1u);
        std::vector<std::string> quads;
        const RecordingFfp::Batch &batch = ffp.batches[0];
        for (size_t v = 0; v + 3 < batch.vertices.size(); v += 4) {
            const vec2 a = RecordingFfp::placed(batch, batch.vertices[v]);
            const vec2 b = RecordingFfp::placed(batch, batch.vertices[v + 2]);
            char quad[96];
            std::snprintf(quad, sizeof(quad), "%g,%g-%g,%g %g,%g", a.x - ROWS_X, a.y - ROWS_Y,
                          b.x - ROWS_X, b.y - ROWS_Y, batch.vertices[v].texcoord[0],
                          batch.vertices[v].texcoord[1]);
            quads.push_back(quad);
        }
        const std::vector<std::string> unfolded = {
            // Item 0's line to item 2 (span 1) and its glyph; the connectors of 1 and 2.
            "22,22-26,46 0.5,0", "6,6-10,10 0,0", "22,22-26,26 0.5,0.5", "22,38-26,42 0.5,0.5"};
        const std::vector<std::string> shut = {"6,6-10,10 0,0.5"};
        EXPECT_EQ(quads, folded ? shut : unfolded) << folded;
    }
}

// A press on an item's fold glyph folds or unfolds it without touching the selection; on the
// text it selects; the current item, removed, gives way to the row above it.
TEST_F(WidgetRowsTest, TreeGlyphPressesAndRemovingTheCurrentItem) {
    WidgetTreeBox tree(&gui);
    fillTree(tree, 4);
    tree.addItemChild(0, 1);
    place(tree, "T", ROWS_X, ROWS_Y);
    frame(290, 190, 0);
    clickRow(0, "", 8);
    EXPECT_EQ(tree.isItemHidden(0), 1);
    EXPECT_EQ(tree.getCurrentItem(), -1);
    EXPECT_EQ(rowsOf(tree), (std::vector<int>{0, 2, 3}));
    clickRow(0, "", 8);
    EXPECT_EQ(tree.isItemHidden(0), 0);
    clickRow(2, "", 8);
    EXPECT_EQ(tree.getCurrentItem(), -1) << "beside an item without children";
    clickRow(2, "", 40);
    EXPECT_EQ(tree.getCurrentItem(), 2);
    tree.removeItem(2);
    EXPECT_EQ(tree.getCurrentItem(), 1) << "the row above";
    tree.removeItem(0);
    frame(290, 190, 0);
    EXPECT_EQ(rowsOf(tree), (std::vector<int>{1, 3}));
    tree.removeItem(1);
    EXPECT_EQ(tree.getCurrentItem(), -1) << "the first row: none";
    EXPECT_EQ(tree.getCurrentItemText(), nullptr);
    tree.setFocus();
    key(tree, App::KEY_HOME);
    EXPECT_EQ(tree.getCurrentItem(), -1) << "a current item not shown: keys do nothing";
    tree.clearItems();
    key(tree, App::KEY_HOME);
    EXPECT_EQ(tree.getNumItems(), 0);
}

// Multiple selection in the tree by rows, with the list box's rules; the keys follow rows.
TEST_F(WidgetRowsTest, TreeSelectionsAndKeys) {
    WidgetTreeBox tree(&gui);
    tree.setMultiSelection(1);
    fillTree(tree, 6);
    tree.addItemChild(0, 5);
    place(tree, "T", ROWS_X, ROWS_Y);
    frame(290, 190, 0);
    // Rows: 0, 5, 1, 2, 3, 4.
    clickRow(1, "", 40);
    clickRow(3, "S", 40);
    std::vector<int> selected;
    for (int i = 0; i < tree.getNumSelectedItems(); i++)
        selected.push_back(tree.getSelectedItem(i));
    EXPECT_EQ(selected, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(tree.getCurrentItem(), 5);
    clickRow(2, "C", 40);
    EXPECT_EQ(tree.isItemSelected(1), 0);
    EXPECT_EQ(tree.getCurrentItem(), 1);
    tree.setFocus();
    key(tree, App::KEY_DOWN);
    EXPECT_EQ(tree.getCurrentItem(), 2);
    EXPECT_EQ(tree.getNumSelectedItems(), 1);
    key(tree, App::KEY_END);
    EXPECT_EQ(tree.getCurrentItem(), 4);
    tree.clearSelection();
    tree.setItemSelected(3, 9);
    EXPECT_EQ(tree.getCurrentItem(), 3) << "into an empty selection";
    EXPECT_EQ(tree.isItemSelected(3), 1);
    EXPECT_EQ(tree.getNumSelectedItems(), 1);
}

// In an editable tree an Alt-drag from item 1 onto item 0 puts it under 0 while the mouse is
// there, left of the box it becomes a root again, and the release raises GUI_DRAG_DROP.
TEST_F(WidgetRowsTest, TreeAltDragMovesItemsLive) {
    WidgetTreeBox tree(&gui);
    tree.setEditable(1);
    fillTree(tree, 3);
    place(tree, "T", ROWS_X, ROWS_Y);
    events.watch(tree, "T", 1 << GUI_DRAG_DROP);
    frame(290, 190, 0);
    frame(ROWS_X + 30, rowY(1), ROWS_LEFT);
    EXPECT_EQ(tree.getCurrentItem(), 1);
    hold("A", 1);
    frame(ROWS_X + 30, rowY(0), ROWS_LEFT);
    frame(ROWS_X + 30, rowY(0), ROWS_LEFT);
    EXPECT_EQ(tree.getItemParent(1), 0) << "under 0 while the mouse is over it";
    EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_DND);
    frame(ROWS_X - 5, rowY(0), ROWS_LEFT);
    EXPECT_EQ(tree.getItemParent(1), -1) << "left of the box: a root";
    EXPECT_EQ(frame(ROWS_X - 5, rowY(0), 0), Events{"T DRAG_DROP"});
    hold("A", 0);
    // Not editable, with a GUI_DRAG_DROP callback: the drag carries the row away.
    tree.setEditable(0);
    frame(ROWS_X + 30, rowY(2), ROWS_LEFT);
    hold("A", 1);
    frame(ROWS_X + 30, rowY(0), ROWS_LEFT);
    frame(ROWS_X + 30, rowY(0), ROWS_LEFT);
    frame(ROWS_X + 30, rowY(0), 0);
    hold("A", 0);
    EXPECT_EQ(tree.getItemParent(2), -1);
    EXPECT_EQ(tree.getCurrentItem(), 2);
}

namespace {

struct TreeLayoutJob {
    WidgetTreeBox *tree;
};

void *treeLayoutThread(void *data) {
    static_cast<TreeLayoutJob *>(data)->tree->arrange();
    return nullptr;
}

} // namespace

// A chain of 10^5 items, each the child of the one before, lays out on a thread of a 256 KB
// stack; it and a random tree of 2000 items with folds and refused moves show the rows of a
// Python walk of their parent tables.
TEST_F(WidgetRowsTest, DeepAndRandomTreesMatchAWalkOfTheirParents) {
    const int chain = 100000;
    WidgetTreeBox deep(&gui);
    fillTree(deep, chain);
    // From the bottom up, each move checks a root for cycles.
    for (int i = chain - 2; i >= 0; i--)
        deep.addItemChild(i, i + 1);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    TreeLayoutJob job{&deep};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, treeLayoutThread, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(deep.getHeight(), chain * deep.getFontSize());

    std::mt19937 random(154);
    WidgetTreeBox wide(&gui);
    const int count = 2000;
    fillTree(wide, count);
    for (int i = 0; i < 3 * count; i++)
        wide.addItemChild(int(random() % count), int(random() % count));
    for (int i = 0; i < count / 10; i++)
        wide.setItemHidden(int(random() % count), 1);
    for (int i = 0; i < count / 20; i++)
        wide.removeItem(int(random() % count));
    wide.arrange();

    std::string input;
    for (WidgetTreeBox *tree : {&deep, &wide}) {
        for (int id : tree->getItems())
            input += std::to_string(id) + " " + std::to_string(tree->getItemParent(id)) + " " +
                     std::to_string(tree->isItemHidden(id)) + "\n";
        input += "end\n";
    }
    ProcessResult walked = runProgram(
        {"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/tree_walk.py"},
        {.input = input});
    ASSERT_EQ(walked.status, 0) << walked.output;
    std::istringstream lines(walked.output);
    for (WidgetTreeBox *tree : {&deep, &wide}) {
        std::string line;
        std::getline(lines, line);
        std::istringstream ids(line);
        std::vector<int> expected;
        for (int id; ids >> id;)
            expected.push_back(id);
        EXPECT_EQ(rowsOf(*tree), expected) << (tree == &deep ? "chain" : "random");
    }
}
