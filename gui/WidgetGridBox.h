/* WidgetGridBox: a container that places its flow children in rows of a fixed number of
 * columns, row by row; otherwise a WidgetVBox (overlapping children, spacing, padding, stencil,
 * background, fading and the order of input and drawing).
 *
 * A column is as wide as its widest child and a row as high as its highest. A child with
 * GUI_ALIGN_EXPAND spans the placeholders after it in its row (flow children of zero width or
 * zero height) and marks its column and row as expanding: expanding gives them the extra room,
 * the first ones one pixel more of a remainder. A column with a ratio is as wide as the ratio
 * times the largest width per ratio among the columns with one. Grids attached to each other
 * (Widget::addAttach) share their column widths. In its cell a child sits left, right or
 * centred, and top, bottom or centred.
 *
 * Rules of use:
 * - Attach only grids of the same number of columns that share an ancestor; other attachments
 *   are reported each time the grid arranges and ignored.
 * - A grid of fewer than one column lays its children out in one column; getNumColumns keeps
 *   the number that was set. More than MAX_COLUMNS columns are reported and MAX_COLUMNS are
 *   made. Column indices outside the grid are ignored (ratio 0).
 * - Main thread only.
 */

#pragma once

#include "gui/WidgetVBox.h"

#include <vector>

class WidgetGridBox : public WidgetVBox {
public:
    explicit WidgetGridBox(Gui *gui, int columns = 2, int space_x = 0, int space_y = 0);

    // More columns than a screen has pixels across.
    static constexpr int MAX_COLUMNS = 4096;

    // Every column starts again without a ratio.
    void setNumColumns(int num);
    int getNumColumns() const { return num_columns; }
    void setColumnRatio(int num, int ratio);
    int getColumnRatio(int num) const;

    void arrange() override;
    void expand(int width, int height) override;
    void render(int x0, int y0, int x1, int y1) override;
    using WidgetVBox::render;

protected:
    void place() override;
    vec2 expose_scale(float e) const override;

private:
    struct Column {
        int ratio = 0;
        int width = 0;
        int expand = 0;
    };
    struct Row {
        int height = 0;
        int expand = 0;
    };
    // Where a flow child lies: its column, its row and the columns it spans.
    struct Cell {
        int column = 0;
        int row = 0;
        int span = 1;
    };

    int spanOf(size_t index, int column) const;
    void fill_cells();
    void apply_ratios();
    void update_attaches();
    // The grid that shares columns with this one through attachment num; null when reported.
    WidgetGridBox *attached_grid(int num) const;
    // Whether the grid lies, in the common ancestor's children, no later than this grid.
    int precedes(const WidgetGridBox *grid) const;
    void update_size();

    int num_columns;
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::vector<Cell> cells;
    std::vector<int> cell_widths;
};
