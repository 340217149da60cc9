/*
 * Keeps the rows of a popup menu, finds the one under the mouse and draws them. Sizing, hit
 * testing and drawing share one arithmetic: arrange() sums the row heights into the widget's size,
 * get_row_tops() gives each row's start, and updateMouse() and render() both pass those tops to
 * get_item_at(), so the highlighted row is the one a click chooses. updateMouse() follows a press
 * through the Gui's mouse grab and stores the choice in current before raising GUI_CLICKED. A
 * change to the row spacing has to be made in arrange() and get_row_tops() together.
 */
#include "gui/WidgetMenuBox.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>
#include <climits>

namespace {

// These states live in the Gui's mouse grab, not in the menu. A left click runs NONE, IDLE, LEFT
// and, on release, back to NONE or IDLE; another button runs through OTHER back to NONE.
enum {
    MENU_GRAB_NONE = 0,
    MENU_GRAB_IDLE,
    MENU_GRAB_LEFT,
    MENU_GRAB_OTHER,
};

} // namespace

WidgetMenuBox::WidgetMenuBox(Gui *gui, int x, int y) : WidgetTextured(WIDGET_MENUBOX, gui) {
    setSpace(x, y);
}

void WidgetMenuBox::setSpace(int x, int y) {
    if (x > SHRT_MAX || y > SHRT_MAX)
        Log::error("WidgetMenuBox::setSpace(): bad space %d %d\n", x, y);
    // Negative values become 0 without a report. The upper bound keeps 2 * space_x in arrange() at
    // 65534 or less.
    space_x = std::clamp(x, 0, SHRT_MAX);
    space_y = std::clamp(y, 0, SHRT_MAX);
}

/* Items.
 */

int WidgetMenuBox::addItem(const char *str, int icon) {
    if (items.size() >= MAX_ITEMS) {
        Log::error("WidgetMenuBox::addItem(): too many items\n");
        return -1;
    }
    items.push_back({String(str ? str : ""), 1, icon, 0});
    return int(items.size()) - 1;
}

void WidgetMenuBox::removeItem(int num) {
    items.erase(items.begin() + num);
}

void WidgetMenuBox::clearItems() {
    items.clear();
    current = -1;
}

void WidgetMenuBox::setItemText(int num, const char *str) {
    items[size_t(num)].text = str ? str : "";
}

const char *WidgetMenuBox::getCurrentItemText() const {
    return get_item_text(items, current);
}

/* Geometry.
 */

std::vector<int> WidgetMenuBox::get_row_tops() const {
    // With a border height of 8, rows of 16, a spacing of 4, a spacer of 2 and the second item a
    // separator, the tops are 4, 24 and 42. The sum is taken as long long so that it cannot
    // overflow before clampSize() sees it.
    const int r = get_row(), spacer = get_skin_height(Gui::SKIN_HSPACER);
    std::vector<int> tops;
    int top = getGui() ? getGui()->getBorderHeight() / 2 : 0;
    for (const Item &item : items) {
        tops.push_back(top);
        top = clampSize((long long)top + r + (item.separator ? spacer : space_y));
    }
    return tops;
}

// A row's band takes the spacing above and below it.
int WidgetMenuBox::get_item_at(int x, int y, const std::vector<int> &tops) const {
    const int bx = getGui() ? getGui()->getBorderWidth() : 0;
    if (x < bx / 2 || x >= getArrangedWidth() - bx / 2)
        return -1;
    // Halving first makes the band even around the row: with a spacing of 5 and rows of 16 it is
    // 20 high while tops are 21 apart, so one pixel between rows belongs to no item. After a
    // separator with a low spacer two bands can overlap, and the earlier enabled item wins.
    const int band = 2 * (space_y / 2) + get_row();
    for (size_t i = 0; i < items.size(); i++) {
        if (items[i].enabled && y >= tops[i] && y < tops[i] + band)
            return int(i);
    }
    return -1;
}

/* The mouse: while focused the menu holds the grab (1); a left press is 2, another button 3.
 */

void WidgetMenuBox::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused())
        return;
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    // A left button still held from the press that opened the menu starts nothing here: the menu
    // turns idle only once that button is up, so a choice needs a fresh press.
    if (Gui::getMouseGrab() == MENU_GRAB_NONE && !left)
        Gui::setMouseGrab(MENU_GRAB_IDLE);
    if (Gui::getMouseGrab() == MENU_GRAB_IDLE && left)
        Gui::setMouseGrab(MENU_GRAB_LEFT);
    else if (Gui::getMouseGrab() == MENU_GRAB_IDLE && get_buttons())
        Gui::setMouseGrab(MENU_GRAB_OTHER);
    if (Gui::getMouseGrab() == MENU_GRAB_LEFT && !left) {
        // Only the place of the release counts, not that of the press. A release on no enabled row
        // also clears an earlier choice.
        current = get_item_at(x, y, get_row_tops());
        const int inside =
            x >= 0 && x < getArrangedWidth() && y >= 0 && y < getArrangedHeight();
        // A click that chooses nothing inside the menu leaves it idle at once: a menu bar
        // that looks at the grab later in the frame must not take the release for a close.
        Gui::setMouseGrab(current < 0 && inside ? MENU_GRAB_IDLE : MENU_GRAB_NONE);
        // The grab is already set by now, so a handler of GUI_CLICKED sees the finished state and
        // the new current item.
        if (current >= 0 || !inside)
            runCallback(GUI_CLICKED);
    } else if (Gui::getMouseGrab() == MENU_GRAB_OTHER && !get_buttons()) {
        Gui::setMouseGrab(MENU_GRAB_NONE);
        current = -1;
        runCallback(GUI_CLICKED);
    }
}

/* Layout and drawing.
 */

void WidgetMenuBox::arrange() {
    const Gui *gui = getGui();
    const int r = get_row(), spacer = get_skin_height(Gui::SKIN_HSPACER);
    int width = 0;
    long long height = 0;
    for (const Item &item : items) {
        int w = 0, h = 0;
        get_text_size(item.text.get(), w, h);
        width = std::max(width, w);
        // Must match the step between tops in get_row_tops(). The last item's gap is counted too,
        // which leaves room for a separator under it.
        height += r + (item.separator ? spacer : space_y);
    }
    if (texture.get())
        width += texture.getWidth();
    width += (gui ? gui->getBorderWidth() : 0) + 2 * space_x;
    height += gui ? gui->getBorderHeight() : 0;
    resize(std::max(width, getRequestedWidth()), std::max<long long>(height, getRequestedHeight()));
}

void WidgetMenuBox::render() {
    const Gui *gui = getGui();
    const int bx = gui->getBorderWidth(), by = gui->getBorderHeight();
    const int width = getArrangedWidth(), height = getArrangedHeight();
    const vec4 color = get_color(1);
    const std::vector<int> tops = get_row_tops();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_BACKGROUND));
    renderQuad(0, 0, width, height, color);
    endTriangles();
    const int hovered = get_item_at(getMouseX(), getMouseY(), tops);
    if (hovered >= 0) {
        const int top = tops[size_t(hovered)];
        beginTriangles(get_skin_texture(Gui::SKIN_SELECTION));
        // The highlight reaches an eighth of the font size below the band that takes clicks: with
        // a spacing of 6, rows of 16 and a font of 16 the band is 22 high and the bar 24.
        renderQuad(bx / 2, top, 0.5f, 0.0f, width - bx / 2,
                   top + space_y / 2 * 2 + getFontSize() / 8 + get_row(), 1.0f, 1.0f, color);
        endTriangles();
    }
    for (size_t i = 0; i < items.size(); i++) {
        render_item(int(i), tops[i]);
        if (items[i].separator)
            render_separator(tops[i]);
    }
    // The border comes last so that it lies over the background, the highlight and the rows.
    beginTriangles(get_skin_texture(Gui::SKIN_BORDER));
    renderFrame(bx, by, 0, 0, width, height, color);
    endTriangles();
    popTransform();
    Widget::render();
}

// Disabled items take the disabled look.
void WidgetMenuBox::render_item(int num, int top) {
    const Item &item = items[size_t(num)];
    const int bx = getGui()->getBorderWidth(), r = get_row(), side = texture.getWidth();
    // Text and icon are each centred in the row, whose height is that of the larger one. With a
    // font of 12 and icons of 16 the text sits 2 pixels lower than the icon. Items without an icon
    // keep the same indent, so the texts line up.
    render_text(space_x + bx / 2 + (texture.get() ? side : 0),
                top + space_y / 2 + (r - getFontSize()) / 2, get_font_color(0.0f, item.enabled),
                item.text.get());
    float t0 = 0.0f, t1 = 0.0f;
    if (!texture.getCell(item.texture, t0, t1))
        return;
    const int x = space_x / 2 + bx / 2, y = top + space_y / 2 + (r - side) / 2;
    beginTriangles(texture.getTexture());
    renderQuad(x, y, 0.0f, t0, x + side, y + side, 1.0f, t1, get_color(item.enabled));
    endTriangles();
}

// The spacer image across the gap below the row: its halves as caps, its middle texel
// stretched between them.
void WidgetMenuBox::render_separator(int top) {
    const int bx = getGui()->getBorderWidth(), right = getArrangedWidth() - bx / 2;
    const int w = get_skin_width(Gui::SKIN_HSPACER), h = get_skin_height(Gui::SKIN_HSPACER);
    // One texel of the image in texture coordinates; an image of width 0 would divide by zero.
    const float e = w > 0 ? 1.0f / float(w) : 0.0f;
    // The image fills the gap between the contents of two rows. For a top of 4, a spacing of 6,
    // rows of 16 and a spacer of 4 it covers 23 to 27, and the next row, whose top is 24, draws
    // its content from 27.
    const int y = top + space_y / 2 + get_row(), x0 = bx / 2;
    const vec4 color = get_color(1);
    beginTriangles(get_skin_texture(Gui::SKIN_HSPACER));
    renderQuad(x0, y, 0.0f, 0.0f, x0 + w / 2, y + h, 0.5f + e, 1.0f, color);
    renderQuad(x0 + w / 2, y, 0.5f - e, 0.0f, right - w / 2, y + h, 0.5f + e, 1.0f, color);
    renderQuad(right - w / 2, y, 0.5f - e, 0.0f, right, y + h, 1.0f, 1.0f, color);
    endTriangles();
}
