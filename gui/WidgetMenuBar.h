/* WidgetMenuBar: a row of titles, each of which can pop up a menu box under it.
 *
 * A press on a title opens its menu box: the box is added as an overlapping child of the
 * bar's parent (of the Gui without one) right under the title, and takes the focus once the
 * press is released. While a menu is open, moving over another title opens that one instead.
 * The menu closes (it leaves where it was added) when a click chooses an item or falls
 * outside it, or when the bar and its menus lose the focus; the bar then takes the focus
 * back. Titles are as wide as their text plus half the font size, a font size apart, the
 * first and last taking the room beside them. The bar raises no events of its own.
 *
 * Rules of use: the bar does not own its menu boxes. A deleted menu box is forgotten by every
 * bar (closed first when open), so its title then opens nothing. Main thread only.
 */

#pragma once

#include "gui/Widget.h"

#include <vector>

class WidgetMenuBox;

class WidgetMenuBar : public Widget {
public:
    explicit WidgetMenuBar(Gui *gui);
    ~WidgetMenuBar() override;

    // Returns the index of the new title, closed; -1 (reported) past MAX_ITEMS.
    int addItem(const char *str, WidgetMenuBox *menu = nullptr);
    // Closes the title's menu first when it is open.
    void removeItem(int num);
    // Closes the open menus where they were opened and takes every menu box off the Gui.
    // (Widget::clear releases device resources instead.)
    void clearItems();
    int getNumItems() const { return int(items.size()); }
    void setItemText(int num, const char *str);
    const char *getItemText(int num) const { return items[size_t(num)].text.get(); }
    // Closes the title's menu first when it is open.
    void setItemMenu(int num, WidgetMenuBox *menu);
    WidgetMenuBox *getItemMenu(int num) const { return items[size_t(num)].menu; }
    int isItemOpen(int num) const { return items[size_t(num)].open; }

    void updateMouse(int x, int y) override;
    void arrange() override;
    using Widget::render;
    void render() override;

private:
    struct Item {
        String text;
        int width;
        int height;
        int open;
        WidgetMenuBox *menu;
        // Where the open menu box was added: the bar's parent, or the Gui's root.
        Widget *holder;
    };

    static void menu_deleted(const void *object);
    void watch(WidgetMenuBox *menu);
    void unwatch(WidgetMenuBox *menu);
    void open_item(int num, int x, int y);
    void close_item(Item &item);
    void close_all();
    // The title under x (the first and last take the room beside them), -1 without titles.
    int get_item_at(int x) const;
    int get_item_start(int num) const;

    std::vector<Item> items;
};
