#include "gui/WidgetGridBox.h"

#include "corelib/Log.h"
#include "gui/Gui.h"

#include <algorithm>

namespace {

int isPlaceholder(const Widget *widget) {
    return widget->getWidth() == 0 || widget->getHeight() == 0;
}

// Extra room for the expanding entries: an equal share each, and one more pixel for each whose
// index among all entries is below the remainder.
template <class Entry>
void spread(std::vector<Entry> &entries, int Entry::*size, int extra) {
    int count = int(std::count_if(entries.begin(), entries.end(),
                                  [](const Entry &entry) { return entry.expand != 0; }));
    if (count == 0)
        return;
    int share = extra / count;
    int remainder = extra - count * share;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].expand)
            entries[i].*size += share + (int(i) < remainder ? 1 : 0);
    }
}

} // namespace

WidgetGridBox::WidgetGridBox(Gui *gui, int columns, int space_x, int space_y)
    : WidgetVBox(WIDGET_GRIDBOX, gui, space_x, space_y,
                 {1, GUI_ALIGN_LEFT, GUI_ALIGN_RIGHT, GUI_ALIGN_BOTTOM, 0}) {
    setNumColumns(columns);
}

void WidgetGridBox::setNumColumns(int num) {
    if (num > MAX_COLUMNS) {
        Log::error("WidgetGridBox::setNumColumns(): bad columns number %d\n", num);
        num = MAX_COLUMNS;
    }
    num_columns = num;
    columns.assign(size_t(std::max(num, 1)), Column());
}

void WidgetGridBox::setColumnRatio(int num, int ratio) {
    if (num >= 0 && num < int(columns.size()))
        columns[size_t(num)].ratio = ratio;
}

int WidgetGridBox::getColumnRatio(int num) const {
    return num >= 0 && num < int(columns.size()) ? columns[size_t(num)].ratio : 0;
}

/* Layout.
 */

// With GUI_ALIGN_EXPAND a child spans the placeholders that follow it in its row.
int WidgetGridBox::spanOf(size_t index, int column) const {
    const std::vector<Widget *> &list = getChildren();
    if (!(list[index]->getFlags() & GUI_ALIGN_EXPAND))
        return 1;
    int span = 1;
    for (size_t j = index + 1; j < list.size() && column + span < int(columns.size()); j++) {
        if (!isFlow(list[j]))
            continue;
        if (!isPlaceholder(list[j]))
            break;
        span++;
    }
    return span;
}

void WidgetGridBox::fill_cells() {
    const std::vector<Widget *> &list = getChildren();
    int column = 0;
    for (size_t i = 0; i < list.size(); i++) {
        Widget *child = list[i];
        if (!isFlow(child))
            continue;
        const int w = child->getWidth(), h = child->getHeight();
        const int expanding = (child->getFlags() & GUI_ALIGN_EXPAND) != 0;
        Cell &cell = cells[i];
        cell = {column, int(rows.size()) - 1, spanOf(i, column)};
        if (w > columns[size_t(column)].width) {
            for (int k = 0; k < (expanding ? cell.span : 1); k++) {
                int &width = columns[size_t(column + k)].width;
                width = expanding ? std::max(width, w / cell.span) : w;
            }
        }
        Row &row = rows.back();
        row.height = std::max(row.height, h);
        if (expanding) {
            columns[size_t(column)].expand = 1;
            row.expand = 1;
        }
        if (++column == int(columns.size())) {
            rows.push_back(Row());
            column = 0;
        }
    }
}

// A ratio of any int gives a width within 0 .. MAX_SIZE.
void WidgetGridBox::apply_ratios() {
    long long base = 0;
    for (const Column &column : columns) {
        if (column.ratio != 0)
            base = std::max(base, (long long)column.width / column.ratio);
    }
    for (Column &column : columns) {
        if (column.ratio != 0)
            column.width = std::max(clampSize(base * column.ratio), 0);
    }
}

void WidgetGridBox::arrange() {
    const std::vector<Widget *> &list = getChildren();
    cells.assign(list.size(), Cell());
    cell_widths.assign(list.size(), 0);
    for (Widget *child : list) {
        if (!child->isHidden())
            child->arrange();
    }
    for (Column &column : columns) {
        column.width = 0;
        column.expand = 0;
    }
    rows.assign(1, Row());
    fill_cells();
    apply_ratios();
    update_attaches();
    update_size();
    place();
}

WidgetGridBox *WidgetGridBox::attached_grid(int num) const {
    Widget *widget = getAttachWidget(num);
    if (widget->getType() != WIDGET_GRIDBOX) {
        Log::error("WidgetGridBox::update_attaches(): can't handle attach to %s\n",
                   widget->getTypeName());
        return nullptr;
    }
    auto *grid = static_cast<WidgetGridBox *>(widget);
    if (grid->num_columns != num_columns) {
        Log::error("WidgetGridBox::update_attaches(): bad columns number in the attached "
                   "WidgetGridBox\n");
        return nullptr;
    }
    return grid;
}

int WidgetGridBox::precedes(const WidgetGridBox *grid) const {
    const Widget *common = getParent();
    while (common && !common->isChild(grid))
        common = common->getParent();
    if (common == nullptr)
        return 0;
    for (int i = 0; i < common->getNumChilds(); i++) {
        const Widget *child = common->getChild(i);
        if (child->isChild(grid))
            return 1;
        if (child->isChild(this))
            return 0;
    }
    return 0;
}

// The grids attached before this one take the widest of every column, and so does this one;
// the grids arranged later do the same, so all end equal.
void WidgetGridBox::update_attaches() {
    std::vector<WidgetGridBox *> shared;
    for (int i = 0; i < getNumAttaches(); i++) {
        WidgetGridBox *grid = attached_grid(i);
        if (grid && grid != this && precedes(grid))
            shared.push_back(grid);
    }
    for (const WidgetGridBox *grid : shared) {
        for (size_t c = 0; c < columns.size(); c++)
            columns[c].width = std::max(columns[c].width, grid->columns[c].width);
    }
    for (WidgetGridBox *grid : shared) {
        for (size_t c = 0; c < columns.size(); c++)
            grid->columns[c].width = columns[c].width;
        grid->update_size();
        grid->place();
    }
}

void WidgetGridBox::update_size() {
    const std::vector<Widget *> &list = getChildren();
    for (size_t i = 0; i < list.size() && i < cells.size(); i++) {
        if (isFlow(list[i]))
            cell_widths[i] = columns[size_t(cells[i].column)].width;
    }
    long long width = getPadding(0) + getPadding(1) - getSpaceX();
    for (const Column &column : columns)
        width += column.width + getSpaceX();
    long long height = getPadding(2) + getPadding(3) - getSpaceY();
    for (const Row &row : rows) {
        if (row.height != 0)
            height += row.height + getSpaceY();
    }
    resize(width, height);
}

void WidgetGridBox::expand(int width, int height) {
    const int old_width = getArrangedWidth(), old_height = getArrangedHeight();
    int new_width = getWidth(), new_height = getHeight();
    if (!(getFlags() & GUI_ALIGN_OVERLAP) && (getFlags() & GUI_ALIGN_EXPAND)) {
        if (std::any_of(columns.begin(), columns.end(), [](const Column &c) { return c.expand; }))
            new_width = std::max(new_width, width);
        if (std::any_of(rows.begin(), rows.end(), [](const Row &r) { return r.expand; }))
            new_height = std::max(new_height, height);
    }
    resize(new_width, new_height);
    spread(columns, &Column::width, getWidth() - old_width);
    spread(rows, &Row::height, getHeight() - old_height);

    const std::vector<Widget *> &list = getChildren();
    for (size_t i = 0; i < list.size() && i < cells.size(); i++) {
        Widget *child = list[i];
        if (isOverlap(child)) {
            child->expand(child->getWidth(), child->getHeight());
            continue;
        }
        if (!isFlow(child))
            continue;
        const Cell &cell = cells[i];
        long long room = columns[size_t(cell.column)].width;
        if (child->getFlags() & GUI_ALIGN_EXPAND) {
            for (int k = 1; k < cell.span; k++)
                room += getSpaceX() + columns[size_t(cell.column + k)].width;
        }
        cell_widths[i] = clampSize(room);
        if (!isPlaceholder(child))
            child->expand(cell_widths[i], rows[size_t(cell.row)].height);
    }
    place();
}

void WidgetGridBox::place() {
    const std::vector<Widget *> &list = getChildren();
    int x = getPadding(0), y = getPadding(2);
    for (size_t i = 0; i < list.size() && i < cells.size(); i++) {
        Widget *child = list[i];
        if (!isFlow(child))
            continue;
        const Cell &cell = cells[i];
        const int m = cell_widths[i], t = rows[size_t(cell.row)].height;
        const int w = child->getWidth(), h = child->getHeight(), flags = child->getFlags();
        int cx = flags & GUI_ALIGN_LEFT ? x : flags & GUI_ALIGN_RIGHT ? x + m - w : x + (m - w) / 2;
        int cy = flags & GUI_ALIGN_TOP ? y : flags & GUI_ALIGN_BOTTOM ? y + t - h : y + (t - h) / 2;
        child->setPosition(cx, cy);
        x = clampSize((long long)x + getSpaceX() + columns[size_t(cell.column)].width);
        if (cell.column + 1 == int(columns.size())) {
            x = getPadding(0);
            if (t != 0)
                y = clampSize((long long)y + t + getSpaceY());
        }
    }
}

/* Drawing: a grid is drawn also without children, growing more across than down.
 */

void WidgetGridBox::render(int x0, int y0, int x1, int y1) {
    render_box(x0, y0, x1, y1);
}

vec2 WidgetGridBox::expose_scale(float e) const {
    return vec2(0.25f * e + 0.75f, (e + 1.0f) * 0.5f);
}
