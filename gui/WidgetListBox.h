/* WidgetListBox: a column of text rows, each with an optional colour and icon, a current item
 * and a selection.
 *
 * With single selection the current item is the selection; with multiple selection the
 * selected items are kept as an ascending list of indices: a press selects its row alone, Ctrl
 * toggles a row, Shift selects the range from the current item, and a drag extends what the
 * press began. Home, End, Page Up, Page Down (four rows), Up and Down move the current item
 * (with multiple selection: select it alone). A double click on a row raises
 * GUI_DOUBLE_CLICKED; with a GUI_DRAG_DROP callback a drag carries the rows away instead of
 * moving the selection. Changes of the current item or the selection raise GUI_CHANGED.
 *
 * The list measures its widest text (beside the icon column) by its row count and is usually
 * put in a scroll box, which asks it to draw the visible band only and which it asks to show
 * the row it moves to. Rows are max(font size, icon side) high, at least 1 pixel; icons are
 * cells of the widget's image strip (see WidgetTexture).
 *
 * Rules of use: item indices are the caller's to check (0 .. count - 1); setCurrentItem stores
 * any index, and an out-of-range current item draws and names nothing. Main thread only.
 */

#pragma once

#include "gui/WidgetRows.h"

#include <vector>

class WidgetListBox : public WidgetRows {
public:
    explicit WidgetListBox(Gui *gui);

    // Returns the index, -1 (reported) past MAX_ITEMS; the current item stays.
    int addItem(const char *str, int texture = -1);
    // The current item, when removed, becomes the one before it; selected indices above move
    // down.
    void removeItem(int num);
    // No items, no selection, none current. (Widget::clear releases device resources instead.)
    void clearItems();
    int getNumItems() const { return int(items.size()); }
    // Measures the text.
    void setItemText(int num, const char *str);
    const char *getItemText(int num) const { return items[size_t(num)].text.get(); }
    // A colour of zeros draws in the widget's font colour, which the getter then gives.
    void setItemColor(int num, const vec4 &color) { items[size_t(num)].color = color; }
    vec4 getItemColor(int num) const;
    void setItemTexture(int num, int texture) { items[size_t(num)].texture = texture; }
    int getItemTexture(int num) const { return items[size_t(num)].texture; }

    // GUI_CHANGED when the index differs.
    void setCurrentItem(int num) override;
    // Null when the current item is out of range.
    const char *getCurrentItemText() const { return get_item_text(items, current); }

    // Any non-zero flag selects; GUI_CHANGED when the item's flag changes.
    void setItemSelected(int num, int selected);
    int isItemSelected(int num) const { return items[size_t(num)].selected; }
    // Without an event.
    void clearSelection();
    // Asks the enclosing scroll boxes to show the row.
    void showItem(int num) override;

    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    void arrange() override;
    using WidgetRows::render;
    void render(int x0, int y0, int x1, int y1) override;

private:
    struct Item {
        String text;
        vec4 color = vec4(0.0f);
        int texture = -1;
        unsigned char selected = 0;
        int width = 0;
        int height = 0;
    };

    enum {
        GRAB_NONE = 0,
        GRAB_PRESS,
        GRAB_TOGGLE,
        GRAB_RANGE,
        GRAB_BESIDE,
    };

    int get_num_rows() const override { return int(items.size()); }
    // The widest text again after a change of the texts or the rows.
    void update_size();
    // The row under y, and that row kept inside the list.
    int get_row_at(int y) const { return y / get_row(); }
    int get_clamped_row(int y) const;
    void hold_press(int row);
    void hold_range(int row);
    void press(int row);
    void select_alone(int row) override;

    std::vector<Item> items;
    int dirty = 1;
    int text_width = 0;
};
