/*
 * A drop-down chooser: a closed field shows the current item, and a list under it opens on a
 * press, scrolls when it is too long and picks a row on release. updateMouse measures the room for
 * the list, then advances a state kept in the Gui's mouse grab, while render fades the list in and
 * out from the time of the last opening or closing. Input and drawing both take their geometry
 * from get_list, so a row or thumb is hit where it is drawn. list_scroll is in pixels and may
 * leave its range inside a handler; update_wheel, the last step of updateMouse, brings it back.
 * Drawing reads the list_height and list_scrolls that updateMouse stored.
 */
#include "gui/WidgetComboBox.h"

#include "corelib/Log.h"
#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

namespace {

// A held arrow or page press repeats first after the delay, then every interval past it.
constexpr float COMBO_REPEAT_DELAY = 0.15f;
constexpr float COMBO_REPEAT_INTERVAL = 0.05f;
// The rows of one wheel notch.
constexpr int COMBO_WHEEL_ROWS = 3;
// At or below this opacity the list is not drawn at all.
constexpr float COMBO_FADE_MIN = 1e-6f;

} // namespace

WidgetComboBox::WidgetComboBox(Gui *gui) : WidgetTextured(WIDGET_COMBOBOX, gui) {}

/* Items.
 */

int WidgetComboBox::addItem(const char *str, int icon) {
    // A full list stays as it was and the caller gets -1 instead of an index.
    if (items.size() >= MAX_ITEMS) {
        Log::error("WidgetComboBox::addItem(): too many items\n");
        return -1;
    }
    items.push_back({String(str ? str : ""), icon});
    // The first item becomes the current one without an event, so a filled box starts with a
    // choice.
    if (items.size() == 1)
        current = 0;
    return int(items.size()) - 1;
}

// num must be the index of an existing item, as erase does not check it.
void WidgetComboBox::removeItem(int num) {
    items.erase(items.begin() + num);
    if (num == current)
        current = num - 1;
}

void WidgetComboBox::clearItems() {
    items.clear();
    current = -1;
}

// num must name an existing item; a null text is stored as an empty one.
void WidgetComboBox::setItemText(int num, const char *str) {
    items[size_t(num)].text = str ? str : "";
}

void WidgetComboBox::setCurrentItem(int num) {
    // Setting the same item again raises nothing, so a GUI_CHANGED handler may set the item it was
    // told about without starting a loop. Unlike a choice by mouse, this raises no GUI_CLICKED.
    if (num == current)
        return;
    current = num;
    runCallback(GUI_CHANGED);
}

const char *WidgetComboBox::getCurrentItemText() const {
    return get_item_text(items, current);
}

/* Geometry.
 */

WidgetComboBox::List WidgetComboBox::get_list() const {
    // Rows start half a border below the field. The column width and arrow height are the size of
    // one scroll bar cell in the skin image, a quarter of its width by an eighth of its height.
    List list;
    list.r = get_row();
    list.total = list.r * int(items.size());
    list.y0 = getArrangedHeight() + (getGui() ? getGui()->getBorderHeight() : 0) / 2;
    list.w = get_skin_width(Gui::SKIN_VSCROLL) / 4;
    list.a = get_skin_height(Gui::SKIN_VSCROLL) / 8;
    // The thumb takes the share of the track that the visible part takes of the list. With
    // list_height 200, arrows of 10 and 400 pixels of rows, room is 180 and n is 180 * 200 / 400 =
    // 90; a scroll of 100 out of 200 puts p at 10 + 90 * 100 / 200 = 55. The products are long
    // long so that long lists do not overflow.
    const long long room = list_height - 2 * list.a;
    // An empty list has a total of 0, which must not become the divisor.
    list.n = items.empty() ? 0 : int(room * list_height / list.total);
    // A very long list would shrink the thumb to nothing; half an arrow's height stays to grab.
    list.n = std::max(list.n, list.a / 2);
    list.p = list.a;
    if (list_scrolls && list.total > list_height)
        list.p += int((room - list.n) * list_scroll / (list.total - list_height));
    return list;
}

// Both values change together because render passes the pair to get_animation to get the fade.
void WidgetComboBox::set_open(int value, float time) {
    open = value;
    open_time = time;
}

/* The mouse. Grabs: 0 closed, 1 the press that opens, 2 open and waiting, 3 on the list's
 * scroll bar, 4 a press that chooses (or closes) on its release.
 */

void WidgetComboBox::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    Gui *gui = getParentGui();
    const int by = getGui() ? getGui()->getBorderHeight() : 0;
    // The list may reach down to the bottom of the parent Gui. In a Gui 600 high, a field 24 high
    // at 100 with a border of 8 leaves 600 - 24 - 8 - 100 = 468. This is measured on each call,
    // before get_list, which depends on it.
    list_height = (gui ? gui->getHeight() : 0) - getArrangedHeight() - by - getScreenPositionY();
    list_scrolls = list_height < get_row() * int(items.size());
    if (!isEnabled() || !isFocused()) {
        // The time far in the past leaves no fade-out to play: a box that is disabled or loses the
        // focus drops its list at once.
        set_open(0, -1e9f);
        return;
    }
    const float time = getGui()->getTime();
    const List list = get_list();
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    // A double click on the field closes the list and is not a press as well.
    if ((Gui::getMouseButton() & App::BUTTON_DCLICK) && x >= 0 && x < getArrangedWidth() &&
        y >= 0 && y < getArrangedHeight()) {
        Gui::setMouseButton(Gui::getMouseButton() & ~App::BUTTON_DCLICK);
        runCallback(GUI_DOUBLE_CLICKED);
        Gui::setMouseGrab(GRAB_CLOSED);
        set_open(0, time);
    } else {
        switch (Gui::getMouseGrab()) {
        case GRAB_OPENING:
            if (!left) {
                // The click is raised when the opening press ends, and the list then waits for a
                // second press. Without this state the button still held from opening would count
                // at once as a press on the list.
                runCallback(GUI_CLICKED);
                Gui::setMouseGrab(GRAB_OPEN);
            }
            break;
        case GRAB_OPEN:
            if (left)
                press_open(x, y, list, time);
            break;
        case GRAB_SCROLL:
            hold_scroll(y, list, time);
            break;
        case GRAB_LIST:
            if (!left)
                release_list(x, y, list, time);
            break;
        default:
            if (left) {
                set_open(1, time);
                // Opens with the current row near the middle: row 30 of 20 pixels in a list 200
                // high gives 600 - 100 = 500. Near either end, or with no current item, the value
                // falls out of range and update_wheel clamps it below.
                list_scroll = list_scrolls ? list.r * current - list_height / 2 : 0;
                Gui::setMouseGrab(GRAB_OPENING);
            }
            break;
        }
    }
    update_wheel(get_list());
}

int WidgetComboBox::in_scroll_column(int x, const List &list) const {
    const int bx = getGui() ? getGui()->getBorderWidth() : 0;
    // The same left edge at which render_list draws the bar. A list that fits has no column, so
    // its whole width chooses rows.
    return list_scrolls && x > getArrangedWidth() - bx / 2 - list.w;
}

int WidgetComboBox::get_action_at(int y, const List &list) const {
    // Measured from the top of the bar. With list_height 200, arrows of 10 and a thumb from 55 to
    // 145, 5 steps up, 30 pages up, 60 drags, 150 pages down and 195 steps down; a point above or
    // below the bar is no action.
    const int at = y - list.y0;
    if (at >= 0 && at < list.a)
        return ACTION_STEP_UP;
    if (at >= list_height - list.a && at < list_height)
        return ACTION_STEP_DOWN;
    if (at >= list.a && at < list.p)
        return ACTION_PAGE_UP;
    if (at >= list.p + list.n && at < list_height - list.a)
        return ACTION_PAGE_DOWN;
    if (at >= list.p && at < list.p + list.n)
        return ACTION_DRAG;
    return ACTION_NONE;
}

// Moves without limits, since update_wheel clamps and rounds before the same updateMouse ends. A
// drag falls to the default, as hold_scroll computes its scroll from the pointer.
void WidgetComboBox::apply_action(const List &list) {
    switch (action) {
    case ACTION_STEP_UP:
        list_scroll -= list.r;
        break;
    case ACTION_STEP_DOWN:
        list_scroll += list.r;
        break;
    case ACTION_PAGE_UP:
        list_scroll -= list_height;
        break;
    case ACTION_PAGE_DOWN:
        list_scroll += list_height;
        break;
    default:
        break;
    }
}

// A press on the list's scroll bar uses it; any other press chooses or closes on release. The
// column beside the field is the field's: a press there closes the list as well.
void WidgetComboBox::press_open(int x, int y, const List &list, float time) {
    const int bar_action = in_scroll_column(x, list) ? get_action_at(y, list) : ACTION_NONE;
    if (bar_action == ACTION_NONE) {
        Gui::setMouseGrab(GRAB_LIST);
        return;
    }
    action = bar_action;
    repeat_time = time + COMBO_REPEAT_DELAY;
    // Remembers where on the thumb the press landed, so the thumb does not jump to the pointer.
    // get_list rounds the thumb's place down; the extra pixel at a nonzero scroll keeps a
    // motionless drag from computing less than the current scroll.
    if (action == ACTION_DRAG)
        drag_offset = y - list.p - (list_scroll != 0 ? 1 : 0);
    // The first step comes with the press itself; hold_scroll adds the repeats.
    apply_action(list);
    Gui::setMouseGrab(GRAB_SCROLL);
}

void WidgetComboBox::hold_scroll(int y, const List &list, float time) {
    if (!(Gui::getMouseButton() & App::BUTTON_LEFT)) {
        // Releasing the bar leaves the list open for another press. Clearing the action also
        // returns the arrows to their unpressed look.
        action = ACTION_NONE;
        Gui::setMouseGrab(GRAB_OPEN);
    } else if (action == ACTION_DRAG) {
        // The inverse of the thumb placement in get_list: with a track of 90 and 200 pixels to
        // scroll, a thumb 45 below the arrow gives 45 * 200 / 90 = 100. A thumb that fills the
        // track has nowhere to go, and the test avoids dividing by zero.
        const int track = list_height - 2 * list.a - list.n;
        list_scroll = track > 0 ? int((long long)(y - drag_offset - list.a) *
                                      (list.total - list_height) / track)
                                : 0;
    } else if (action != ACTION_NONE && time - repeat_time > COMBO_REPEAT_INTERVAL) {
        repeat_time = time + COMBO_REPEAT_INTERVAL;
        // Repeats the action stored at the press, wherever the pointer has moved since.
        apply_action(list);
    }
}

void WidgetComboBox::release_list(int x, int y, const List &list, float time) {
    // The list closes on each such release, whether or not a row is chosen.
    Gui::setMouseGrab(GRAB_CLOSED);
    set_open(0, time);
    const int at = list_scroll + y - list.y0;
    // Integer division rounds towards zero, so -5 / 20 would name row 0. A negative offset is kept
    // as it is and fails the index test below.
    const int index = at >= 0 ? at / list.r : at;
    const int top = getArrangedHeight();
    // A release outside the list, past the last row or on the current item changes nothing and
    // raises no event.
    if (x >= 0 && x < getArrangedWidth() && y >= top && y < top + list_height && index >= 0 &&
        index < int(items.size()) && index != current) {
        current = index;
        runCallback(GUI_CLICKED);
        runCallback(GUI_CHANGED);
    }
}

// The scroll stays within the list, a whole number of rows (rounded up).
void WidgetComboBox::update_wheel(const List &list) {
    if (!list_scrolls)
        return;
    int button = Gui::getMouseButton();
    if (button & App::BUTTON_UP)
        list_scroll -= COMBO_WHEEL_ROWS * list.r;
    if (button & App::BUTTON_DOWN)
        list_scroll += COMBO_WHEEL_ROWS * list.r;
    // The notches are taken out of the shared button state, so they are not applied again by a
    // later reader.
    Gui::setMouseButton(button & ~(App::BUTTON_UP | App::BUTTON_DOWN));
    // Rounding up after the clamp lets the last row show in full: with rows of 20, 400 in total
    // and a height of 210, the limit of 190 becomes 200.
    list_scroll = std::max(0, std::min(list_scroll, list.total - list_height));
    list_scroll = (list_scroll + list.r - 1) / list.r * list.r;
}

/* Layout.
 */

void WidgetComboBox::arrange() {
    const int size = getFontSize(), side = texture.getWidth();
    int width = 0;
    // The widest item sets the width, so the field keeps its size when the choice changes.
    for (const Item &item : items) {
        int w = 0, h = 0;
        get_text_size(item.text.get(), w, h);
        width = std::max(width, w);
    }
    if (texture.get())
        width += side;
    // With font size 16, icons of 16, a widest text of 80, a skin 32 wide and borders of 8, the
    // inner height is max(16, 18) = 18 and the width 80 + 16 + 8 + 18 + 4 + 8 = 134. The inner
    // height is added to the width as room for the arrow, so the border must join the height
    // afterwards.
    int height = std::max(side, size + size / 8);
    width += get_skin_width(Gui::SKIN_COMBOBOX) / 4 + height + size / 4 +
             (getGui() ? getGui()->getBorderWidth() : 0);
    height += getGui() ? getGui()->getBorderHeight() : 0;
    resize(width, height);
}

void WidgetComboBox::expand(int width, int) {
    // Stretches in width alone and never below the arranged width; an overlapping widget keeps its
    // own size.
    if ((getFlags() & GUI_ALIGN_EXPAND) && !(getFlags() & GUI_ALIGN_OVERLAP))
        resize(std::max(getArrangedWidth(), width), getArrangedHeight());
}

/* Drawing.
 */

void WidgetComboBox::render() {
    const Gui *gui = getGui();
    const int width = getArrangedWidth(), height = getArrangedHeight();
    const int bx = gui->getBorderWidth(), by = gui->getBorderHeight();
    const float fade = get_animation(open_time, open);
    const vec4 color = get_color(1);
    vec4 faded = color;
    faded.w *= fade;
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    // The arrow, with its open look fading in over it.
    const int w = get_skin_width(Gui::SKIN_COMBOBOX), h = get_skin_height(Gui::SKIN_COMBOBOX);
    // Centres the arrow image on a square as wide as the field is high, at the right end. The
    // image's upper half is the closed look, its lower half the open one.
    const int ax = width - height - (w - height) / 2, ay = (height - h / 2) / 2;
    beginTriangles(get_skin_texture(Gui::SKIN_COMBOBOX));
    renderQuad(ax, ay, 0.0f, 0.0f, ax + w, ay + h / 2, 1.0f, 0.5f, color);
    renderQuad(ax, ay, 0.0f, 0.5f, ax + w, ay + h / 2, 1.0f, 1.0f, faded);
    endTriangles();
    if (current >= 0 && current < int(items.size())) {
        // Hovering and opening both light the text; their sum can reach 2 and is cut to 1.
        const float look = std::clamp(get_hover_animation() + fade, 0.0f, 1.0f);
        render_item(current, 0, height, get_font_color(look, 1), color);
    }
    // Tests the fade and not the open flag, so a closing list is still drawn while it fades out.
    if (isEnabled() && fade > COMBO_FADE_MIN) {
        // The list hangs outside the field, where stencil clipping would cut it off. Clipping must
        // be back on before the rest is drawn.
        disableStencil();
        render_list(fade, color);
        enableStencil();
    }
    beginTriangles(get_skin_texture(Gui::SKIN_BORDER));
    renderFrame(bx, by, 0, 0, width, height, color);
    endTriangles();
    popTransform();
    Widget::render();
}

// An item on a row from top, row pixels high: its text and its icon centred on the row.
void WidgetComboBox::render_item(int num, int top, int row, const vec4 &text_color,
                                 const vec4 &icon_color) {
    const int bx = getGui()->getBorderWidth(), side = texture.getWidth();
    const Item &item = items[size_t(num)];
    // When the box has a texture, the icon's width is reserved even for an item without an icon,
    // so all the texts line up.
    render_text(getFontSize() / 4 + bx / 2 + (texture.get() ? side : 0),
                top + (row - getFontSize()) / 2, text_color, item.text.get());
    float t0 = 0.0f, t1 = 0.0f;
    if (!texture.getCell(item.texture, t0, t1))
        return;
    const int y = top + (row - side) / 2;
    beginTriangles(texture.getTexture());
    renderQuad(bx / 2, y, 0.0f, t0, bx / 2 + side, y + side, 1.0f, t1, icon_color);
    endTriangles();
}

int WidgetComboBox::get_highlighted(const List &list) const {
    const int x = getMouseX(), y = getMouseY(), top = getArrangedHeight();
    const int bottom = top + (list_scrolls ? list_height : list.total) + getGui()->getBorderHeight();
    // Away from the rows, over the scroll bar or during a scroll, the current item is the
    // highlighted one, or -1 if there is none.
    if (x < 0 || x >= getArrangedWidth() || y < top || y >= bottom ||
        in_scroll_column(x, list) || Gui::getMouseGrab() == GRAB_SCROLL)
        return current;
    const int at = list_scroll + y - list.y0;
    // The strip above the first row gives -1, which render_list draws as no highlight.
    return at >= 0 ? at / list.r : -1;
}

/* The list, faded in by the open animation, over the background: the highlighted row, the
 * items whose text starts inside the list, the scroll bar and the border.
 */
void WidgetComboBox::render_list(float fade, const vec4 &color) {
    const Gui *gui = getGui();
    const int bx = gui->getBorderWidth(), by = gui->getBorderHeight();
    const int width = getArrangedWidth(), top = getArrangedHeight();
    const List list = get_list();
    vec4 back = color;
    if (gui->isTransparentEnabled())
        back.w *= gui->getTransparentAlpha();
    back.w *= fade;
    const int inner = width - (list_scrolls ? get_skin_width(Gui::SKIN_VSCROLL) / 4 : 0);
    const int bottom = top + (list_scrolls ? list_height : list.total) + by;
    // Rows are not clipped while the stencil is off, so each one is tested against the list's
    // extent before it is drawn.
    const auto inside = [&](int y) { return y >= top && y < top + list_height; };
    beginTriangles(get_skin_texture(Gui::SKIN_BACKGROUND));
    renderQuad(0, top, width, bottom, back);
    endTriangles();
    const int row = get_highlighted(list);
    const int row_y = list.y0 + row * list.r - list_scroll;
    if (row >= 0 && row < int(items.size()) && inside(row_y)) {
        vec4 selection = get_button_color(fade, 1);
        selection.w *= fade;
        beginTriangles(get_skin_texture(Gui::SKIN_SELECTION));
        renderQuad(bx / 2, row_y, 0.5f, 0.0f, inner - bx / 2,
                   row_y + getFontSize() / 8 + list.r, 1.0f, 1.0f, selection);
        endTriangles();
    }
    vec4 icon = color;
    icon.w *= fade;
    for (int i = 0; i < int(items.size()); i++) {
        const int y = list.y0 + i * list.r - list_scroll;
        // Tests the top of the text and not of the row: with rows of 20 and font size 16 the text
        // starts 2 pixels down, so a row 1 pixel above the edge is drawn and one 3 pixels above is
        // skipped.
        if (!inside(y + (list.r - getFontSize()) / 2))
            continue;
        vec4 text = get_font_color(i == current ? 1.0f : 0.0f, 1);
        text = vec4(text.x * fade, text.y * fade, text.z * fade, text.w * fade);
        render_item(i, y, list.r, text, icon);
    }
    if (list_scrolls)
        render_scroll(list, inner - bx / 2, back);
    beginTriangles(get_skin_texture(Gui::SKIN_BORDER));
    renderFrame(bx, by, 0, top, width, bottom, back);
    endTriangles();
}

// The scroll bar's track, arrows (pressed while their action holds) and thumb from x.
void WidgetComboBox::render_scroll(const List &list, int x, const vec4 &color) {
    const int k = list.y0, a = list.a, w = list.w;
    // The pressed look of each arrow is the cell an eighth of the image below its normal one: the
    // up arrow moves from 0.5 to 0.625, the down arrow from 0.75 to 0.875.
    const float up = action == ACTION_STEP_UP ? 0.125f : 0.0f;
    const float down = action == ACTION_STEP_DOWN ? 0.125f : 0.0f;
    beginTriangles(get_skin_texture(Gui::SKIN_VSCROLL));
    pushTransform();
    translateTransform(x, 0);
    renderTrack(0, k + a, k + list_height - a, a, w, 0.0f, color, color);
    popTransform();
    renderQuad(x, k, 0.5f, 0.5f + up, x + w, k + a, 0.75f, 0.625f + up, color);
    renderQuad(x, k + list_height - a, 0.5f, 0.75f + down, x + w, k + list_height, 0.75f,
               0.875f + down, color);
    renderVBar(w, a, x, k + list.p, list.n, 0.5f, action == ACTION_DRAG ? 0.125f : 0.0f, color);
    endTriangles();
}
