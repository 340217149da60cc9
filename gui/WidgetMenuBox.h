/* WidgetMenuBox: a vertical menu of items, shown by a menu bar under its titles or by a
 * script on its own.
 *
 * Items are texts with an optional icon (a cell of the widget's image strip, see
 * WidgetTexture); an item can be disabled, and a separator item has the spacer image below
 * it instead of the vertical spacing. Rows are max(font size, icon side) high, at least 1
 * pixel; the row under the mouse shows highlighted when it is enabled. While the menu has the
 * focus it holds the mouse; a left click on an enabled row chooses it (getCurrentItem) and
 * raises GUI_CLICKED, and so does a click outside the menu, choosing nothing; a click on a
 * disabled row, a separator's gap or the margins keeps the menu as it is. A click of another
 * button anywhere raises GUI_CLICKED with nothing chosen.
 *
 * Rules of use: item indices are the caller's to check (0 .. count - 1). Main thread only.
 */

#pragma once

#include "gui/WidgetTextured.h"

#include <vector>

class WidgetMenuBox : public WidgetTextured {
public:
    // The spacing, as setSpace.
    explicit WidgetMenuBox(Gui *gui, int x = 0, int y = 0);

    // Pixels around the items across and between them down; negative values become 0, values
    // past 32767 are reported and become it.
    void setSpace(int x, int y);
    int getSpaceX() const { return space_x; }
    int getSpaceY() const { return space_y; }

    // Returns the index of the new item, enabled and no separator; -1 (reported) past
    // MAX_ITEMS.
    int addItem(const char *str, int texture = -1);
    void removeItem(int num);
    // No items, none chosen. (Widget::clear releases device resources instead.)
    void clearItems();
    int getNumItems() const { return int(items.size()); }
    void setItemText(int num, const char *str);
    const char *getItemText(int num) const { return items[size_t(num)].text.get(); }
    void setItemTexture(int num, int texture) { items[size_t(num)].texture = texture; }
    int getItemTexture(int num) const { return items[size_t(num)].texture; }
    void setItemEnabled(int num, int value) { items[size_t(num)].enabled = value; }
    int isItemEnabled(int num) const { return items[size_t(num)].enabled; }
    void setItemSeparator(int num, int value) { items[size_t(num)].separator = value; }
    int isItemSeparator(int num) const { return items[size_t(num)].separator; }
    // The item the last click chose, -1 for none; its text, or null.
    int getCurrentItem() const { return current; }
    const char *getCurrentItemText() const;


    void updateMouse(int x, int y) override;
    void arrange() override;
    using Widget::render;
    void render() override;

private:
    struct Item {
        String text;
        int enabled;
        int texture;
        int separator;
    };

    // Where each item's row begins, top to bottom.
    std::vector<int> get_row_tops() const;
    // The first enabled item whose band holds (x, y), -1 for none.
    int get_item_at(int x, int y, const std::vector<int> &tops) const;
    void render_item(int num, int top);
    void render_separator(int top);

    int space_x = 0;
    int space_y = 0;
    int current = -1;
    std::vector<Item> items;
};
