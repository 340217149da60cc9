/*
 * Keeps a vector of rows and turns mouse and key input into a current row and a selection.
 * updateMouse lets Widget settle the focus, then either starts a press or continues the one
 * recorded in the mouse grab, so a gesture lives in the grab from one call to the next. The
 * selection is stored twice, as a flag in the item and as an index in the selected list, and both
 * must change together. Text changes only mark the widths dirty; update_size measures the maximum
 * again when it is needed.
 */
#include "gui/WidgetListBox.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

WidgetListBox::WidgetListBox(Gui *gui) : WidgetRows(WIDGET_LISTBOX, gui) {}

/* Items.
 */

int WidgetListBox::addItem(const char *str, int icon) {
    if (items.size() >= MAX_ITEMS) {
        Log::error("WidgetListBox::addItem(): too many items\n");
        return -1;
    }
    items.emplace_back();
    Item &item = items.back();
    item.texture = icon;
    // The item must be in the vector first, since setItemText writes to it by index and marks the
    // layout dirty.
    setItemText(int(items.size()) - 1, str);
    return int(items.size()) - 1;
}

void WidgetListBox::removeItem(int num) {
    items.erase(items.begin() + num);
    if (num == current)
        current = num - 1;
    // The removed index goes before the others shift, or it would stay and name the row that moves
    // into its place. With 1, 3 and 5 selected, removing 3 leaves 1 and 5, which become 1 and 4.
    erase_selected(num);
    for (int &index : selected) {
        if (index > num)
            index--;
    }
    dirty = 1;
}

void WidgetListBox::clearItems() {
    items.clear();
    selected.clear();
    current = -1;
    dirty = 1;
}

void WidgetListBox::setItemText(int num, const char *str) {
    Item &item = items[size_t(num)];
    item.text = str ? str : "";
    get_text_size(item.text.get(), item.width, item.height);
    dirty = 1;
}

vec4 WidgetListBox::getItemColor(int num) const {
    return get_item_color(items[size_t(num)].color);
}

void WidgetListBox::setCurrentItem(int num) {
    if (num == current)
        return;
    current = num;
    runCallback(GUI_CHANGED);
}

/* Selection.
 */

void WidgetListBox::setItemSelected(int num, int value) {
    Item &item = items[size_t(num)];
    // Reduced to 0 or 1, so that two different non-zero values count as the same state.
    const unsigned char flag = value != 0;
    // Leaving here keeps an index from entering the selected list twice, and raises no event when
    // nothing changes.
    if (item.selected == flag)
        return;
    item.selected = flag;
    if (flag)
        insert_selected(num);
    else
        erase_selected(num);
    runCallback(GUI_CHANGED);
}

void WidgetListBox::clearSelection() {
    // Visits only the listed indices, so a flag set without its list entry would survive.
    for (int index : selected)
        items[size_t(index)].selected = 0;
    selected.clear();
}

void WidgetListBox::select_alone(int row) {
    // Clearing first means setItemSelected finds the flag at 0 and raises GUI_CHANGED even if the
    // row was selected before. The current row is already set when that callback runs.
    clearSelection();
    current = row;
    setItemSelected(row, 1);
}

void WidgetListBox::showItem(int num) {
    update_size();
    const int r = get_row();
    // Asks for the top edge, then the bottom edge: row 3 at a height of 20 asks for 60 and 80.
    showPosition(this, 0, num * r, 0, 1);
    showPosition(this, 0, (num + 1) * r, 0, 1);
}

/* Layout: the widest text beside the icons, by the rows.
 */

void WidgetListBox::update_size() {
    if (!dirty)
        return;
    text_width = 0;
    for (const Item &item : items)
        text_width = std::max(text_width, item.width);
    dirty = 0;
}

void WidgetListBox::arrange() {
    update_size();
    resize(text_width + texture.getWidth(), get_row() * int(items.size()));
}

/* The mouse. Grabs: 1 a press and its drag, 2 a Ctrl press, 3 a Shift range, 4 a press beside
 * the rows.
 */

int WidgetListBox::get_clamped_row(int y) const {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // An empty list therefore gives row 0, which does not exist, so callers check the count first.
    return std::clamp(get_row_at(y), 0, std::max(int(items.size()) - 1, 0));
}

void WidgetListBox::updateMouse(int x, int y) {
    update_size();
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused())
        return;
    const int count = int(items.size());
    const int button = Gui::getMouseButton();
    if ((button & App::BUTTON_DCLICK) && x >= 0 && x < getArrangedWidth() && y >= 0 &&
        y < getArrangedHeight()) {
        // The bit is cleared before the callback, so one double click is reported once.
        Gui::setMouseButton(button & ~App::BUTTON_DCLICK);
        const int row = get_row_at(y);
        if (row >= 0 && row < count) {
            // With the grab dropped, a left button still down is handled below as a new press.
            Gui::setMouseGrab(GRAB_NONE);
            runCallback(GUI_DOUBLE_CLICKED);
        }
    }
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    const int grab = Gui::getMouseGrab();
    if (grab != GRAB_NONE && !left) {
        Gui::setMouseGrab(GRAB_NONE);
        return;
    }
    // A callback may have emptied the list while the button is held.
    if (grab != GRAB_NONE && count == 0)
        return;
    switch (grab) {
    case GRAB_PRESS:
        hold_press(get_clamped_row(y));
        break;
    case GRAB_TOGGLE:
        // Dragging after a Ctrl press only scrolls; the toggled row stays as the press left it.
        showItem(get_clamped_row(y));
        break;
    case GRAB_RANGE:
        hold_range(get_clamped_row(y));
        break;
    case GRAB_NONE:
        if (left)
            press(get_row_at(y));
        break;
    default:
        break;
    }
}

// Rows being dragged to another widget leave the selection as it is.
void WidgetListBox::hold_press(int row) {
    if (getCallback(GUI_DRAG_DROP))
        return;
    if (!multi_selection)
        setCurrentItem(row);
    else if (!items[size_t(row)].selected)
        select_alone(row);
    showItem(row);
}

// Every row between the current item and this one, and only those.
void WidgetListBox::hold_range(int row) {
    const int count = int(items.size());
    if (current < 0 || current >= count)
        return;
    // The current item is the fixed end of the range and is not moved here, so the range can
    // shrink, grow or turn over during the drag.
    const int low = std::min(current, row), high = std::max(current, row);
    // Clearing only when a row lies outside keeps a resting mouse from raising GUI_CHANGED on each
    // update. Going from 2..5 back to 2..4 finds 5 outside, clears all and selects 2, 3 and 4
    // again.
    if (std::any_of(selected.begin(), selected.end(),
                    [low, high](int index) { return index < low || index > high; }))
        clearSelection();
    for (int index = low; index <= high; index++)
        setItemSelected(index, 1);
    showItem(row);
}

void WidgetListBox::press(int row) {
    const int count = int(items.size());
    if (row < 0 || row >= count) {
        // Holding a grab of its own keeps a drag that later crosses the rows from counting as a
        // press on them.
        Gui::setMouseGrab(GRAB_BESIDE);
        return;
    }
    if (!multi_selection) {
        setCurrentItem(row);
        showItem(row);
        Gui::setMouseGrab(GRAB_PRESS);
        return;
    }
    App *app = App::get();
    if (app && app->getKeyState(App::KEY_SHIFT) && current >= 0 && current < count) {
        showItem(row);
        // Only the grab is set here; hold_range selects the rows on the next update with the
        // button still down.
        Gui::setMouseGrab(GRAB_RANGE);
    } else if (app && app->getKeyState(App::KEY_CTRL)) {
        // The row becomes current even when the toggle deselects it, so a later Shift range starts
        // from it.
        current = row;
        setItemSelected(row, !items[size_t(row)].selected);
        showItem(row);
        Gui::setMouseGrab(GRAB_TOGGLE);
    } else {
        if (row != current || selected.size() > 1) {
            select_alone(row);
            showItem(row);
        }
        Gui::setMouseGrab(GRAB_PRESS);
    }
}

/* Keys.
 */

void WidgetListBox::keyPress(unsigned int key) {
    int target = 0;
    if (get_key_target(key, current, target))
        key_choose(target);
    Widget::keyPress(key);
}

/* Drawing: the selection bars, the texts and the icons of the rows in the band.
 */

void WidgetListBox::render(int, int y0, int, int y1) {
    const int r = get_row(), count = int(items.size());
    int first = 0, end = 0;
    get_band(y0, y1, r, count, first, end);
    const int side = texture.getWidth();
    const vec4 color = get_color(1);
    const vec4 selection = get_button_color(get_focus_animation(), 1);
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_SELECTION));
    if (multi_selection) {
        for (int row = first; row < end; row++) {
            if (items[size_t(row)].selected)
                render_bar(row * r, r, selection);
        }
    } else if (current >= 0 && current < count) {
        // While the press drags, the bar stays in the band by whole rows.
        int y = current * r;
        // The division drops the remainder, so the bar stays on a row boundary. With rows of 20
        // and a band starting at 50, a bar at 0 moves by 40 to 40 and still reaches into the band.
        if (isFocused() && Gui::getMouseGrab() != GRAB_NONE) {
            if (y < y0)
                y += r * ((y0 - y) / r);
            if (y > y1 - r)
                y -= r * ((y + r - y1) / r);
        }
        render_bar(y, r, selection);
    }
    endTriangles();
    const int size = getFontSize();
    for (int row = first; row < end; row++) {
        const Item &item = items[size_t(row)];
        // Centres the text in the row: a font size of 16 in a row of 32 starts 8 down.
        render_row_text(texture.get() ? side : 0, row * r + (r - size) / 2, item.color,
                        multi_selection ? item.selected : row == current, item.text.get());
    }
    if (texture.get()) {
        beginTriangles(texture.getTexture());
        for (int row = first; row < end; row++)
            render_icon((r - side) / 2, row * r + (r - side) / 2, items[size_t(row)].texture,
                        color);
        endTriangles();
    }
    popTransform();
    Widget::render();
}
