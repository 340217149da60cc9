// The box containers on the null back end: arranged sizes and the share of extra room, the
// centring of overlapping children on the Gui, the fading of removed windows on the Gui clock,
// z-order, removal through the tree, the grid's ratios, spans, attachments and a grid without
// columns; then random trees of boxes and grids against a Python evaluation of the layout
// rules (tests/gui/scripts/box_layout.py).

#include "gui/Gui.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetHBox.h"
#include "gui/WidgetVBox.h"
#include "gui/WidgetVPaned.h"
#include "tests/gui/GuiEvents.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A pad that counts its drawing and shows its expose factor.
class CountingPad : public GuiPad {
public:
    using GuiPad::GuiPad;
    using GuiPad::render;
    void render() override {
        renders++;
        GuiPad::render();
    }
    float expose() const { return get_expose(); }

    int renders = 0;
};

std::unique_ptr<GuiPad> pad(Gui &gui, int w, int h) {
    return std::make_unique<GuiPad>(&gui, 0, 0, w, h, 0);
}

} // namespace

// Sizes by the arrange rules: spacing around and between the flow children, padding inside.
TEST(WidgetBox, ArrangedSizes) {
    FixedFontGui gui;
    struct Case {
        const char *name;
        int horizontal, sx, sy, padding[4];
        std::vector<std::pair<int, int>> children;
        int width, height;
    };
    const Case cases[] = {
        {"column of 10 and 20", 0, 4, 2, {0, 0, 0, 0}, {{30, 10}, {15, 20}}, 38, 36},
        {"empty column", 0, 0, 2, {0, 0, 0, 0}, {}, 0, 4},
        {"empty row", 1, 3, 0, {0, 0, 0, 0}, {}, 6, 0},
        {"padded column", 0, 1, 2, {3, 4, 5, 6}, {{10, 10}}, 19, 25},
        {"padded row", 1, 2, 1, {3, 4, 5, 6}, {{10, 7}, {5, 9}}, 28, 22},
        {"negative spacing", 0, -5, -3, {0, 0, 0, 0}, {{10, 10}}, 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WidgetVBox> box(c.horizontal ? new WidgetHBox(&gui, c.sx, c.sy)
                                                     : new WidgetVBox(&gui, c.sx, c.sy));
        box->setPadding(c.padding[0], c.padding[1], c.padding[2], c.padding[3]);
        std::vector<std::unique_ptr<GuiPad>> pads;
        for (auto [w, h] : c.children) {
            pads.push_back(pad(gui, w, h));
            box->addChild(pads.back().get());
        }
        box->arrange();
        EXPECT_EQ(box->getWidth(), c.width);
        EXPECT_EQ(box->getHeight(), c.height);
        EXPECT_GE(box->getSpaceX(), 0);
        EXPECT_GE(box->getSpaceY(), 0);
    }
    WidgetVBox box(&gui, 1, 1);
    box.setSpace(-2, 7);
    EXPECT_EQ(box.getSpaceX(), 0);
    EXPECT_EQ(box.getSpaceY(), 7);
}

// Two expanding children of a column that gains 7 pixels grow by 3 and by 4, the last one
// taking the rest; in a row the same across.
TEST(WidgetBox, LastExpandingChildTakesTheRest) {
    FixedFontGui gui;
    for (int horizontal : {0, 1}) {
        SCOPED_TRACE(horizontal);
        std::unique_ptr<WidgetVBox> box(horizontal ? new WidgetHBox(&gui) : new WidgetVBox(&gui));
        box->setFlags(GUI_ALIGN_EXPAND);
        WidgetVBox first(&gui), second(&gui);
        auto a = pad(gui, 10, 10), b = pad(gui, 10, 10);
        first.addChild(a.get());
        second.addChild(b.get());
        box->addChild(&first, GUI_ALIGN_EXPAND);
        box->addChild(&second, GUI_ALIGN_EXPAND);
        box->arrange();
        int w = box->getWidth(), h = box->getHeight();
        box->expand(w + (horizontal ? 7 : 0), h + (horizontal ? 0 : 7));
        EXPECT_EQ(horizontal ? first.getWidth() : first.getHeight(), 10 + 3);
        EXPECT_EQ(horizontal ? second.getWidth() : second.getHeight(), 10 + 4);
        EXPECT_EQ(horizontal ? second.getPositionX() : second.getPositionY(), 13);
    }
}

// An overlapping child added with centring sits at the centre of the Gui, not of its box.
TEST(WidgetBox, CentredOverlapIsCentredOnTheGui) {
    FixedFontGui gui;
    gui.setSize(200, 100);
    WidgetVBox box(&gui);
    box.setPosition(150, 80);
    gui.addChild(&box);
    auto window = pad(gui, 20, 10);
    box.addChild(window.get(), GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
    EXPECT_EQ(window->getPositionX(), 90);
    EXPECT_EQ(window->getPositionY(), 45);
}

// A removed overlapping window raises its hide event at once, keeps being drawn while its
// expose factor falls on the Gui clock, and is gone once it reaches 0; adding it back before
// that ends the fade; a window deleted while it fades leaves nothing behind.
TEST(WidgetBox, RemovedWindowFadesOut) {
    FixedFontGui gui;
    gui.setExposeSpeed(5.0f);
    GuiEvents events;
    CountingPad window(&gui, 10, 10, 20, 20, 0, WIDGET_WINDOW);
    events.watch(window, "W", 1 << GUI_HIDE);
    gui.addChild(&window, GUI_ALIGN_OVERLAP);
    gui.update(1.0f);
    gui.render(0, 0, 0, 0);
    ASSERT_EQ(window.renders, 1);

    gui.removeChild(&window);
    EXPECT_EQ(window.getParent(), nullptr);
    EXPECT_EQ(gui.getNumChilds(), 0);
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (float e : expected) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(window.expose(), e, 1e-4f);
        int renders = window.renders;
        gui.render(0, 0, 0, 0);
        EXPECT_EQ(window.renders, renders + 1);
        gui.update(0.05f);
    }
    EXPECT_EQ(events.take(), std::vector<std::string>{"W HIDE"});
    gui.update(0.05f);
    gui.render(0, 0, 0, 0);
    int renders = window.renders;
    gui.render(0, 0, 0, 0);
    EXPECT_EQ(window.renders, renders);

    // Back before the fade ends: drawn at full expose again.
    gui.addChild(&window, GUI_ALIGN_OVERLAP);
    gui.update(1.0f);
    gui.removeChild(&window);
    gui.update(0.05f);
    gui.addChild(&window, GUI_ALIGN_OVERLAP);
    gui.update(1.0f);
    EXPECT_NEAR(window.expose(), 1.0f, 1e-6f);
    renders = window.renders;
    gui.render(0, 0, 0, 0);
    gui.render(0, 0, 0, 0);
    EXPECT_EQ(window.renders, renders + 2);

    // Deleted while fading: the list forgets it (AddressSanitizer would see a stale entry).
    auto doomed = std::make_unique<CountingPad>(&gui, 0, 0, 5, 5, 0, WIDGET_MENUBOX);
    gui.addChild(doomed.get(), GUI_ALIGN_OVERLAP);
    gui.removeChild(doomed.get());
    doomed.reset();
    gui.render(0, 0, 0, 0);
    gui.update(1.0f);
    gui.render(0, 0, 0, 0);

    // Other overlapping widgets go at once.
    CountingPad label(&gui, 0, 0, 5, 5, 0, WIDGET_LABEL);
    gui.addChild(&label, GUI_ALIGN_OVERLAP);
    gui.removeChild(&label);
    gui.render(0, 0, 0, 0);
    EXPECT_EQ(label.renders, 0);
    gui.removeChild(&window);
}

// Raising puts an overlapping child on top, unless it is fixed.
TEST(WidgetBox, FixedWindowStaysBelow) {
    FixedFontGui gui;
    WidgetVBox box(&gui);
    GuiPad fixed(&gui, 0, 0, 10, 10, 1, WIDGET_WINDOW), other(&gui, 0, 0, 10, 10, 1, WIDGET_WINDOW);
    box.addChild(&fixed, GUI_ALIGN_OVERLAP | GUI_ALIGN_FIXED);
    box.addChild(&other, GUI_ALIGN_OVERLAP);
    box.raise(&fixed);
    EXPECT_EQ(box.getChild(0), &fixed);
    box.raise(&other);
    box.addChild(&fixed, GUI_ALIGN_OVERLAP);
    EXPECT_EQ(box.getChild(1), &fixed);
}

// Flow children aligned right or to the bottom get the mouse where they are placed, and
// overlapping ones at their anchors: a click in the middle of each reaches it.
TEST(WidgetBox, RightAndBottomChildrenGetTheMouseWhereTheyLie) {
    FixedFontGui gui;
    gui.setSize(300, 200);
    GuiEvents events;
    WidgetVBox column(&gui);
    WidgetHBox row(&gui);
    column.setWidth(100);
    column.setHeight(80);
    column.setPosition(20, 10);
    GuiPad right(&gui, 0, 0, 20, 10), bottom(&gui, 0, 0, 30, 10);
    GuiPad anchored(&gui, -30, -30, 10, 10);
    GuiPad last(&gui, 0, 0, 10, 10);
    column.addChild(&right, GUI_ALIGN_RIGHT);
    row.setWidth(100);
    column.addChild(&row, GUI_ALIGN_BOTTOM);
    row.addChild(&bottom, GUI_ALIGN_LEFT);
    row.addChild(&last, GUI_ALIGN_RIGHT);
    column.addChild(&anchored, GUI_ALIGN_OVERLAP | GUI_ALIGN_RIGHT | GUI_ALIGN_BOTTOM);
    gui.addChild(&column, GUI_ALIGN_OVERLAP);
    for (auto [widget, name] : {std::pair<GuiPad *, const char *>{&right, "R"},
                                {&bottom, "B"}, {&last, "L"}, {&anchored, "A"}})
        events.watch(*widget, name, 1 << GUI_CLICKED);
    gui.render(0, 0, 0, 0);
    gui.render(0, 0, 0, 0);
    // Where each was drawn: the flow children at their placed positions inside the boxes, the
    // overlapping one at its position from the anchor (W - w, H - h from the column's corner).
    const struct {
        int x, y;
        const char *clicked;
    } cases[] = {
        {20 + 100 - 20 + 10, 10 + 5, "R CLICKED"},
        {20 + 15, 10 + 80 - 10 + 5, "B CLICKED"},
        {20 + 100 - 10 + 5, 10 + 80 - 10 + 5, "L CLICKED"},
        {20 + 100 - 10 - 30 + 5, 10 + 80 - 10 - 30 + 5, "A CLICKED"},
    };
    for (const auto &c : cases) {
        gui.render(c.x, c.y, 0, 0);
        gui.render(c.x, c.y, App::BUTTON_LEFT, 0);
        gui.render(c.x, c.y, 0, 0);
        EXPECT_EQ(events.take(), (std::vector<std::string>{c.clicked})) << c.x << "," << c.y;
        EXPECT_EQ(gui.getMouseX() - right.getMouseX(), 20 + 100 - 20);
    }
    gui.removeChild(&column);
}

// A request to remove a grandchild goes down the tree.
TEST(WidgetBox, RemovesGrandchildThroughTheOuterBox) {
    FixedFontGui gui;
    GuiEvents events;
    WidgetVBox outer(&gui);
    WidgetHBox inner(&gui);
    auto leaf = pad(gui, 5, 5);
    events.watch(*leaf, "L", 1 << GUI_HIDE);
    outer.addChild(&inner);
    inner.addChild(leaf.get());
    outer.removeChild(leaf.get());
    EXPECT_EQ(inner.getNumChilds(), 0);
    EXPECT_EQ(leaf->getParent(), nullptr);
    EXPECT_EQ(outer.getNumChilds(), 1);
}

// A sibling that replaces a child leaves its own place: the container holds it once, and
// nothing of it is left once it goes. The same in a paned.
TEST(WidgetBox, ASiblingTakesTheReplacedPlaceOnly) {
    FixedFontGui gui;
    auto first = pad(gui, 5, 5), second = pad(gui, 6, 6), third = pad(gui, 7, 7);
    WidgetVBox box(&gui);
    WidgetVPaned paned(&gui);
    for (Widget *container : {static_cast<Widget *>(&box), static_cast<Widget *>(&paned)}) {
        container->addChild(first.get());
        container->addChild(second.get());
        container->replaceChild(second.get(), first.get());
        ASSERT_EQ(container->getNumChilds(), 1);
        EXPECT_EQ(container->getChild(0), second.get());
        EXPECT_EQ(first->getParent(), nullptr);
        container->addChild(third.get());
        container->removeChild(second.get());
        ASSERT_EQ(container->getNumChilds(), 1);
        EXPECT_EQ(container->getChild(0), third.get());
        container->removeChild(third.get());
    }
    box.addChild(first.get());
    box.addChild(second.get());
    box.replaceChild(first.get(), second.get());
    first.reset();
    EXPECT_EQ(box.getNumChilds(), 0);
    box.arrange();
}

// Grid columns: ratios, spans over placeholders, and a grid of no columns.
TEST(WidgetGridBox, Columns) {
    FixedFontGui gui;
    {
        WidgetGridBox grid(&gui, 2);
        grid.setColumnRatio(0, 1);
        grid.setColumnRatio(1, 2);
        grid.setColumnRatio(5, 3);
        EXPECT_EQ(grid.getColumnRatio(5), 0);
        auto a = pad(gui, 50, 10), b = pad(gui, 40, 10);
        grid.addChild(a.get());
        grid.addChild(b.get());
        grid.arrange();
        EXPECT_EQ(grid.getWidth(), 150);
        EXPECT_EQ(b->getPositionX(), 50 + (100 - 40) / 2);
    }
    for (int expand : {0, 1}) {
        SCOPED_TRACE(expand);
        WidgetGridBox grid(&gui, 2, 0, 0);
        auto wide = pad(gui, 60, 10), hole = pad(gui, 0, 10), a = pad(gui, 10, 10),
             b = pad(gui, 20, 10);
        grid.addChild(wide.get(), expand ? GUI_ALIGN_EXPAND : 0);
        grid.addChild(hole.get());
        grid.addChild(a.get());
        grid.addChild(b.get());
        grid.arrange();
        grid.expand(0, 0);
        EXPECT_EQ(grid.getWidth(), expand ? 60 : 80);
        EXPECT_EQ(b->getPositionX(), expand ? 30 + 5 : 60);
        EXPECT_EQ(b->getPositionY(), 10);
    }
    {
        WidgetGridBox grid(&gui, 0, 0, 2);
        EXPECT_EQ(grid.getNumColumns(), 0);
        auto a = pad(gui, 10, 10), b = pad(gui, 20, 10);
        grid.addChild(a.get());
        grid.addChild(b.get());
        grid.arrange();
        EXPECT_EQ(grid.getWidth(), 20);
        EXPECT_EQ(grid.getHeight(), 22);
        EXPECT_EQ(b->getPositionY(), 12);
        grid.setNumColumns(-3);
        grid.arrange();
        EXPECT_EQ(grid.getHeight(), 22);
    }
}

// Attached grids share their column widths; attachments to other widgets are reported at
// every arrangement and ignored.
TEST(WidgetGridBox, AttachedGridsShareColumns) {
    FixedFontGui gui;
    WidgetVBox box(&gui);
    WidgetGridBox first(&gui, 2), second(&gui, 2), third(&gui, 3);
    auto a = pad(gui, 30, 5), b = pad(gui, 5, 5), c = pad(gui, 5, 5), d = pad(gui, 40, 5);
    first.addChild(a.get());
    first.addChild(b.get());
    second.addChild(c.get());
    second.addChild(d.get());
    box.addChild(&first);
    box.addChild(&second);
    box.addChild(&third);
    first.addAttach(&second);
    box.arrange();
    EXPECT_EQ(first.getWidth(), 70);
    EXPECT_EQ(second.getWidth(), 70);
    EXPECT_EQ(box.getWidth(), 70);

    auto label = pad(gui, 1, 1);
    first.addAttach(label.get());
    first.addAttach(&third);
    LogRecorder log;
    box.arrange();
    EXPECT_EQ(log.errors,
              "WidgetGridBox::update_attaches(): can't handle attach to WidgetUnknown\n"
              "WidgetGridBox::update_attaches(): bad columns number in the attached "
              "WidgetGridBox\n"
              "WidgetGridBox::update_attaches(): bad columns number in the attached "
              "WidgetGridBox\n");
    EXPECT_EQ(first.getWidth(), 70);
}

/* Random trees against the Python evaluation of the same rules.
 */

namespace {

// One node of a random tree: the widget and what the oracle needs to know of it.
struct TreeNode {
    std::unique_ptr<Widget> widget;
    char kind;
    int width = 0, height = 0;
    int columns = 0;
    std::vector<int> ratios;
    std::vector<int> children;
};

class RandomTree {
public:
    RandomTree(Gui &gui, unsigned seed) : gui(gui), random(seed) {
        make('V', 0);
        attach_grids();
    }

    // The oracle's input: the room, one line per node, the attachments.
    std::string describe(int width, int height) const {
        std::ostringstream out;
        out << width << " " << height << "\n";
        for (const TreeNode &node : nodes)
            out << line(node) << "\n";
        for (auto [i, j] : attachments)
            out << "A " << i << " " << j << "\n";
        return out.str();
    }
    Widget *top() const { return nodes[0].widget.get(); }
    const std::vector<TreeNode> &all() const { return nodes; }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    int flags() {
        static const int choices[] = {GUI_ALIGN_LEFT, GUI_ALIGN_RIGHT, GUI_ALIGN_TOP,
                                      GUI_ALIGN_BOTTOM, GUI_ALIGN_CENTER, GUI_ALIGN_EXPAND};
        int value = 0;
        for (int flag : choices)
            value |= pick(0, flag == GUI_ALIGN_EXPAND ? 1 : 3) == 0 ? flag : 0;
        // Centred overlapping children are arranged when added, which the oracle leaves out.
        return pick(0, 9) == 0 ? (value & ~GUI_ALIGN_CENTER) | GUI_ALIGN_OVERLAP : value;
    }

    int make(char kind, int depth) {
        int index = int(nodes.size());
        nodes.push_back({});
        TreeNode node;
        node.kind = kind;
        if (kind == 'L') {
            node.width = pick(0, 2) ? pick(1, 30) : 0;
            node.height = pick(0, 4) ? pick(1, 30) : 0;
            node.widget = std::make_unique<GuiPad>(&gui, 0, 0, node.width, node.height, 0);
        } else if (kind == 'G') {
            node.columns = pick(0, 9) == 0 ? 0 : pick(1, 3);
            auto grid = std::make_unique<WidgetGridBox>(&gui, node.columns, pick(0, 4), pick(0, 4));
            for (int c = 0; c < std::max(node.columns, 1); c++) {
                node.ratios.push_back(pick(0, 2) == 0 ? pick(1, 3) : 0);
                grid->setColumnRatio(c, node.ratios.back());
            }
            node.widget = std::move(grid);
        } else if (kind == 'V') {
            node.widget = std::make_unique<WidgetVBox>(&gui, pick(0, 4), pick(0, 4));
        } else {
            node.widget = std::make_unique<WidgetHBox>(&gui, pick(0, 4), pick(0, 4));
        }
        if (kind != 'L') {
            auto *box = static_cast<WidgetVBox *>(node.widget.get());
            box->setPadding(pick(0, 5), pick(0, 5), pick(0, 5), pick(0, 5));
            node.width = pick(0, 4) == 0 ? pick(0, 80) : 0;
            node.height = pick(0, 4) == 0 ? pick(0, 80) : 0;
            box->setWidth(node.width);
            box->setHeight(node.height);
        }
        nodes[size_t(index)] = std::move(node);
        if (kind == 'L')
            return index;
        int count = depth >= 3 ? 0 : pick(0, 5);
        for (int i = 0; i < count; i++) {
            static const char kinds[] = {'L', 'L', 'L', 'V', 'H', 'G'};
            int child = make(kinds[pick(0, 5)], depth + 1);
            Widget *widget = nodes[size_t(child)].widget.get();
            int child_flags = flags();
            nodes[size_t(index)].widget->addChild(widget, child_flags);
            if (child_flags & GUI_ALIGN_OVERLAP)
                widget->setPosition(pick(-10, 50), pick(-10, 50));
            widget->setHidden(pick(0, 15) == 0);
            nodes[size_t(index)].children.push_back(child);
        }
        return index;
    }

    // Grids of the same column count attach, unless one holds the other.
    void attach_grids() {
        for (size_t i = 0; i < nodes.size(); i++) {
            for (size_t j = i + 1; j < nodes.size(); j++) {
                const TreeNode &a = nodes[i], &b = nodes[j];
                if (a.kind != 'G' || b.kind != 'G' || a.columns != b.columns || pick(0, 1))
                    continue;
                if (a.widget->isChild(b.widget.get()) || b.widget->isChild(a.widget.get()))
                    continue;
                a.widget->addAttach(b.widget.get());
                attachments.emplace_back(int(i), int(j));
            }
        }
    }

    static std::string line(const TreeNode &node) {
        const Widget *w = node.widget.get();
        int box[6] = {};
        if (node.kind != 'L') {
            auto *b = static_cast<const WidgetVBox *>(w);
            int values[6] = {b->getSpaceX(),    b->getSpaceY(),   b->getPaddingLeft(),
                             b->getPaddingRight(), b->getPaddingTop(), b->getPaddingBottom()};
            std::copy(values, values + 6, box);
        }
        std::ostringstream out;
        out << node.kind << " " << w->getFlags() << " " << w->isHidden() << " " << node.width
            << " " << node.height << " " << w->getPositionX() << " " << w->getPositionY();
        for (int v : box)
            out << " " << v;
        out << " " << node.columns;
        for (int r : node.ratios)
            out << " " << r;
        out << " " << node.children.size();
        return out.str();
    }

    Gui &gui;
    std::mt19937 random;
    std::vector<TreeNode> nodes;
    std::vector<std::pair<int, int>> attachments;
};

} // namespace

// Two hundred trees of up to four levels: spacing, padding, alignments, expansion, overlapping and
// hidden children, sizes asked for, ratios, spans and attached grids.
TEST(WidgetBox, RandomTreesMatchTheLayoutRules) {
    FixedFontGui gui;
    std::vector<std::unique_ptr<RandomTree>> trees;
    std::vector<std::pair<int, int>> rooms;
    ProcessOptions options;
    for (unsigned seed = 1; seed <= 200; seed++) {
        trees.push_back(std::make_unique<RandomTree>(gui, seed));
        trees.back()->top()->setFlags(seed % 2 ? GUI_ALIGN_EXPAND : 0);
        rooms.emplace_back(40 + int(seed % 50) * 5, 30 + int(seed % 40) * 4);
        options.input += trees.back()->describe(rooms.back().first, rooms.back().second) + "\n";
    }
    ProcessResult result = runProgram(
        {"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/box_layout.py"}, options);
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream rows(result.output);
    for (size_t t = 0; t < trees.size(); t++) {
        SCOPED_TRACE("seed " + std::to_string(t + 1));
        RandomTree &tree = *trees[t];
        tree.top()->arrange();
        tree.top()->expand(rooms[t].first, rooms[t].second);
        for (size_t i = 0; i < tree.all().size(); i++) {
            const Widget *w = tree.all()[i].widget.get();
            int ew, eh, ex, ey;
            ASSERT_TRUE(rows >> ew >> eh >> ex >> ey) << result.output;
            std::string where = "node " + std::to_string(i) + " of\n" +
                                tree.describe(rooms[t].first, rooms[t].second);
            EXPECT_EQ(w->getWidth(), ew) << where;
            EXPECT_EQ(w->getHeight(), eh) << where;
            EXPECT_EQ(w->getPositionX(), ex) << where;
            EXPECT_EQ(w->getPositionY(), ey) << where;
        }
    }
}
