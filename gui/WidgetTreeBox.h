/* WidgetTreeBox: items in a tree, each with a stable id, a text, an optional colour and icon,
 * a parent and its children (ids, ascending); the children of an item can be folded away.
 *
 * The tree is laid out into display rows: the roots by id, each followed depth first by its
 * shown descendants by id; a root's text starts one font size in, every level one font size
 * further. Rows show connector lines and fold glyphs from the skin's tree image; a press on an
 * item's glyph folds or unfolds it. Selection is the list box's: the current item alone, or an
 * ascending list of selected ids with Ctrl and Shift (see WidgetListBox), and the same
 * navigation keys over the rows. An editable tree moves items under another while Alt is held
 * during a drag, live: over an item it becomes the parent, beside the rows its parent, left of
 * the box the root; the release raises GUI_DRAG_DROP on the tree. Moves that would make an
 * item its own ancestor are refused. Changes of the current item, the selection or the folding
 * raise GUI_CHANGED; a double click on an item GUI_DOUBLE_CLICKED.
 *
 * Like the list box it measures its content, draws the band a scroll box asks for and asks the
 * scroll box to show the row it moves to. Rows are max(font size, icon side) high, at least 1
 * pixel.
 *
 * Rules of use:
 * - An id that names no item is ignored by setters and gives the default (an empty text, -1,
 *   0, the font colour) from getters; ids are never reused until clearItems, and an add past
 *   the int range of ids reports an error and gives -1.
 * - Removing the current item makes the item of the row above it current, or none.
 * - Main thread only.
 */

#pragma once

#include "corelib/Vector.h"
#include "gui/WidgetRows.h"

#include <vector>

class WidgetTreeBox : public WidgetRows {
public:
    explicit WidgetTreeBox(Gui *gui);

    void setEditable(int value) { editable = value != 0; }
    int isEditable() const { return editable; }

    // A new root; returns its id, -1 (reported) past MAX_ITEMS.
    int addItem(const char *str, int texture = -1);
    // Its children become roots.
    void removeItem(int id);
    // No items, the ids start at 0 again. (Widget::clear releases device resources instead.)
    void clearItems();
    // The rows of the last layout: their count and the id on row num (-1 for no row).
    int getNumItems() const { return int(display.size()); }
    int getItem(int num) const;
    // Every id, ascending; the second form empties ids and appends them.
    std::vector<int> getItems() const;
    void getItems(Vector<int> &ids) const;
    // 1 when the id names an item.
    int isItem(int id) const { return find(id) != nullptr; }
    // Measures the text.
    void setItemText(int id, const char *str);
    const char *getItemText(int id) const;
    // A colour of zeros draws in the widget's font colour, which the getter then gives.
    void setItemColor(int id, const vec4 &color);
    vec4 getItemColor(int id) const;
    void setItemTexture(int id, int texture);
    int getItemTexture(int id) const;
    // Folds the item's children away (any non-zero flag); GUI_CHANGED when it changes.
    void setItemHidden(int id, int hidden);
    int isItemHidden(int id) const;

    // Parent -1 makes the item a root; a parent inside the item's subtree is refused.
    void setItemParent(int id, int parent);
    int getItemParent(int id) const;
    void addItemChild(int id, int child);
    void removeItemChild(int id, int child);
    int getNumItemChilds(int id) const;
    int getItemChild(int id, int num) const;
    // 1 when child lies anywhere under id.
    int isItemChild(int id, int child) const;

    // GUI_CHANGED when the id differs.
    void setCurrentItem(int id) override;
    // Null when the current id names no item.
    const char *getCurrentItemText() const;
    // Any non-zero flag selects (and, into an empty selection, makes the item current);
    // GUI_CHANGED when the item's flag changes.
    void setItemSelected(int id, int selected);
    int isItemSelected(int id) const;
    // Without an event.
    void clearSelection();
    // Lays the tree out and asks the enclosing scroll boxes to show the item's row.
    void showItem(int id) override;

    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    void arrange() override;
    using WidgetRows::render;
    void render(int x0, int y0, int x1, int y1) override;

private:
    struct Item {
        int id = 0;
        String text;
        vec4 color = vec4(0.0f);
        int texture = -1;
        unsigned char selected = 0;
        unsigned char folded = 0;
        int parent = -1;
        int indent = 0;
        int width = 0;
        // The rows strictly between the item and its last shown child, -1 without one.
        int span = -1;
        // The item's row in the last layout, -1 when it is not shown.
        int row = -1;
        std::vector<int> children;
    };

    enum {
        GRAB_NONE = 0,
        GRAB_PRESS,
        GRAB_MOVE,
        GRAB_TOGGLE,
        GRAB_RANGE,
        GRAB_BESIDE,
    };

    int get_num_rows() const override { return int(display.size()); }
    Item *find(int id);
    const Item *find(int id) const;
    // The item on a row of the last layout.
    const Item &at_row(int row) const { return items[rows[size_t(row)]]; }
    // Display rows, indents, spans and the content size again after a change.
    void update_layout();
    // The id on a row of the last layout, kept inside the rows.
    int get_clamped_row(int y) const;
    void hold_press(int x, int row);
    void hold_move(int x, int row);
    void hold_range(int row);
    void press(int x, int row);
    void select_alone(int id) override;
    // The parent an Alt-drag over the row at x gives.
    int get_move_parent(int x, int row) const;

    int editable = 0;
    int next_id = 0;
    // In increasing id order.
    std::vector<Item> items;
    std::vector<int> display;
    // The items' places of the display rows, for drawing and the mouse after a layout.
    std::vector<size_t> rows;
    int dirty = 1;
    int content_width = 0;
};
