/*
 * Gives row widgets their shared key navigation, visible band, selection list and drawing helpers.
 * A navigation key becomes a step, get_key_target() clamps it to a row, and key_choose() takes the
 * item to select or make current; finding the item of that row is left to the derived class. The
 * derived class also supplies the row count and the selecting itself.
 */
#include "gui/WidgetRows.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

namespace {

// The band render () draws: everything.
constexpr int ROWS_EVERYWHERE = 1000000;

// The rows a navigation key moves by through count rows: Home and End the whole list, Page Up
// and Page Down four, Up and Down one; 0 for any other key.
int rowsKeyStep(unsigned int key, int count, int &step) {
    switch (key) {
    case App::KEY_HOME:
        // A whole count always overshoots and get_key_target() clamps it: from row 7 of 10, Home
        // leads to -3 and so to 0, End to 17 and so to 9. It also holds with no current row: from
        // -1, End gives exactly 9.
        step = -count;
        return 1;
    case App::KEY_END:
        step = count;
        return 1;
    case App::KEY_PGUP:
        step = -4;
        return 1;
    case App::KEY_PGDOWN:
        step = 4;
        return 1;
    case App::KEY_UP:
        step = -1;
        return 1;
    case App::KEY_DOWN:
        step = 1;
        return 1;
    default:
        return 0;
    }
}

} // namespace

int WidgetRows::getSelectedItem(int num) const {
    return num >= 0 && num < int(selected.size()) ? selected[size_t(num)] : -1;
}

int WidgetRows::get_key_target(unsigned int key, int from, int &target) const {
    const int count = get_num_rows();
    int step = 0;
    // On a return of 0 target is left untouched, so callers must test the result first.
    if (!isEnabled() || !isFocused() || Gui::getMouseGrab() != 0 || count <= 0 ||
        !rowsKeyStep(key, count, step))
        return 0;
    target = int(std::clamp((long long)from + step, 0LL, (long long)count - 1));
    return 1;
}

void WidgetRows::key_choose(int item) {
    if (multi_selection)
        select_alone(item);
    else
        setCurrentItem(item);
    // Shows current rather than item, so the view follows what was really made current.
    showItem(current);
}

void WidgetRows::get_band(int y0, int y1, int r, int count, int &first, int &end) {
    // Needs r of at least 1. With rows of 20 and a band from 30 to 65, first is 1 and end is 4, so
    // rows 1 to 3 are drawn. A band above the list gives an end below first, which is an empty
    // loop.
    first = std::max(0, y0 / r);
    end = int(std::min(((long long)y1 + r) / r, (long long)count));
}

int WidgetRows::getKeyActivity(unsigned int key) const {
    // Neither the row count nor the mouse grab is looked at, so the key is claimed even when
    // get_key_target() would move nothing.
    int step = 0;
    if (isEnabled() && isFocused() && rowsKeyStep(key, get_num_rows(), step))
        return 1;
    return Widget::getKeyActivity(key);
}

void WidgetRows::insert_selected(int key) {
    // Duplicates are not checked for: a key already in the list would be stored twice.
    selected.insert(std::lower_bound(selected.begin(), selected.end(), key), key);
}

void WidgetRows::erase_selected(int key) {
    auto found = std::lower_bound(selected.begin(), selected.end(), key);
    // The search stops at the first key not below the wanted one, so it must be compared: looking
    // for 6 in 2, 5, 9 finds 9, which has to stay.
    if (found != selected.end() && *found == key)
        selected.erase(found);
}

vec4 WidgetRows::get_item_color(const vec4 &color) const {
    return color == vec4(0.0f) ? getFontColor() : color;
}

void WidgetRows::expand(int width, int height) {
    // Only ever grows the widget; an overlapping one keeps its arranged size.
    if ((getFlags() & GUI_ALIGN_EXPAND) && !(getFlags() & GUI_ALIGN_OVERLAP))
        resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

void WidgetRows::render() {
    render(-ROWS_EVERYWHERE, -ROWS_EVERYWHERE, ROWS_EVERYWHERE, ROWS_EVERYWHERE);
}

/* Drawing.
 */

void WidgetRows::render_bar(int y, int r, const vec4 &color) {
    renderQuad(0, y, 0.5f, 0.0f, getArrangedWidth(), y + r, 1.0f, 1.0f, color);
}

void WidgetRows::render_row_text(int x, int y, const vec4 &color, int on, const char *str) {
    render_text(x, y, get_text_color(color, float(on), 1), str);
}

void WidgetRows::render_icon(int x, int y, int icon, const vec4 &color) {
    float t0 = 0.0f, t1 = 0.0f;
    const int side = texture.getWidth();
    if (texture.getCell(icon, t0, t1))
        renderQuad(x, y, 0.0f, t0, x + side, y + side, 1.0f, t1, color);
}
