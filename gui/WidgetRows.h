/* WidgetRows: the base of the list box and the tree box: rows of items with texts and icons, a
 * current item and a selection.
 *
 * With single selection the current item is the selection; with multiple selection the
 * selected items' keys (indices or ids) are kept in an ascending list beside each item's own
 * flag. Home, End, Page Up, Page Down (four rows), Up and Down move the current row while the
 * widget is focused and no press is held. Both draw only the band a scroll box asks for;
 * render () draws every row.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/WidgetTextured.h"

#include <vector>

class WidgetRows : public WidgetTextured {
public:
    void setMultiSelection(int value) { multi_selection = value != 0; }
    int isMultiSelection() const { return multi_selection; }
    int getCurrentItem() const { return current; }
    int getNumSelectedItems() const { return int(selected.size()); }
    // -1 for a place of no selected item.
    int getSelectedItem(int num) const;

    // The item of an index (a list's) or an id (a tree's): GUI_CHANGED when it differs.
    virtual void setCurrentItem(int item) = 0;
    // Asks the enclosing scroll boxes to show the item's row.
    virtual void showItem(int item) = 0;

    int getKeyActivity(unsigned int key) const override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

protected:
    WidgetRows(int type, Gui *gui) : WidgetTextured(type, gui) {}

    // The rows on screen now.
    virtual int get_num_rows() const = 0;
    // Selects the item alone and makes it current.
    virtual void select_alone(int item) = 0;
    // What a navigation key does to the item it leads to: selected alone (with multiple
    // selection) or current, then shown.
    void key_choose(int item);
    // The rows of a band from y0 to y1 (first to end - 1) of count rows r high.
    static void get_band(int y0, int y1, int r, int count, int &first, int &end);
    // The row a key moves the current row (at from) to, while the keys are the widget's: 0 for
    // a key that moves nothing.
    int get_key_target(unsigned int key, int from, int &target) const;
    // Puts a key into or takes it out of the ascending selected list.
    void insert_selected(int key);
    void erase_selected(int key);
    // An item's colour of zeros is the widget's font colour.
    vec4 get_item_color(const vec4 &color) const;

    // Drawing in the widget's coordinates, rows r high: the selection bar over the row at y (in
    // a batch of the selection image), a row's text in its colour (lit when on), and icon
    // number icon of the strip, a square of the strip's width at (x, y) (in a batch of the
    // strip).
    void render_bar(int y, int r, const vec4 &color);
    void render_row_text(int x, int y, const vec4 &color, int on, const char *str);
    void render_icon(int x, int y, int icon, const vec4 &color);

    int multi_selection = 0;
    int current = -1;
    std::vector<int> selected;
};
