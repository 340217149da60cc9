/* WidgetComboBox: a field showing the current item of a list, which a press opens below it.
 *
 * Items are texts with an optional icon (a cell of the widget's image strip, see
 * WidgetTexture). A press on the field opens the list (GUI_CLICKED on its release); a press
 * and release on a row makes that row current (GUI_CLICKED, then GUI_CHANGED) and closes the
 * list, as does a press anywhere else. The list reaches down to the Gui's bottom edge at most;
 * when the items need more room it shows its own scroll bar (arrows and pages repeat after
 * 0.15 s every 0.05 s, the thumb drags) and the wheel moves it by three rows; its scroll is
 * kept a whole number of rows and centred on the current item each time the list opens. The
 * list fades in and out, and is drawn outside every clipping region, since it leaves the
 * widget's box. Losing the focus closes it at once.
 *
 * Rows are max(font size, icon side) high, at least 1 pixel.
 *
 * Rules of use: item indices are the caller's to check (0 .. count - 1); setCurrentItem
 * stores any index, and an out-of-range current item shows nothing. Main thread only.
 */

#pragma once

#include "gui/WidgetTextured.h"

#include <vector>

class WidgetComboBox : public WidgetTextured {
public:
    explicit WidgetComboBox(Gui *gui);

    // Returns the index, -1 (reported) past MAX_ITEMS; the first item becomes current.
    int addItem(const char *str, int texture = -1);
    // Removing the current item makes the one before it current.
    void removeItem(int num);
    // No items, none current. (Widget::clear releases device resources instead.)
    void clearItems();
    int getNumItems() const { return int(items.size()); }
    void setItemText(int num, const char *str);
    const char *getItemText(int num) const { return items[size_t(num)].text.get(); }
    void setItemTexture(int num, int texture) { items[size_t(num)].texture = texture; }
    int getItemTexture(int num) const { return items[size_t(num)].texture; }
    // GUI_CHANGED when the index differs.
    void setCurrentItem(int num);
    int getCurrentItem() const { return current; }
    // Null when the current item is out of range.
    const char *getCurrentItemText() const;


    // 1 while the list is shown; the list's scroll in pixels, and whether it scrolls.
    int isOpen() const { return open; }
    int getListScroll() const { return list_scroll; }
    int isListScrolled() const { return list_scrolls; }

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    struct Item {
        String text;
        int texture;
    };

    // The list's shape in widget coordinates: rows r high from y0, and its scroll bar: a
    // column w wide with arrows a long and a thumb n long at p.
    struct List {
        int r, total, y0, w, a, n, p;
    };

    enum {
        GRAB_CLOSED = 0,
        GRAB_OPENING,
        GRAB_OPEN,
        GRAB_SCROLL,
        GRAB_LIST,
    };

    enum {
        ACTION_NONE = 0,
        ACTION_STEP_UP,
        ACTION_STEP_DOWN,
        ACTION_PAGE_UP,
        ACTION_PAGE_DOWN,
        ACTION_DRAG,
    };

    List get_list() const;
    void set_open(int value, float time);
    int in_scroll_column(int x, const List &list) const;
    int get_action_at(int y, const List &list) const;
    void apply_action(const List &list);
    void press_open(int x, int y, const List &list, float time);
    void hold_scroll(int y, const List &list, float time);
    void release_list(int x, int y, const List &list, float time);
    void update_wheel(const List &list);
    // The row the list highlights: under the mouse, else the current one.
    int get_highlighted(const List &list) const;
    void render_item(int num, int top, int row, const vec4 &text_color, const vec4 &icon_color);
    void render_list(float fade, const vec4 &color);
    void render_scroll(const List &list, int x, const vec4 &color);

    int open = 0;
    float open_time = -1e9f;
    int current = -1;
    std::vector<Item> items;
    int list_scrolls = 0;
    // The room below the field, to the Gui's bottom edge.
    int list_height = 0;
    int drag_offset = 0;
    int list_scroll = 0;
    int action = ACTION_NONE;
    float repeat_time = 0.0f;
};
