/*
 * Turns the mouse state into steps of an integer and draws the two arrow halves. Each mouse update
 * gathers button and wheel steps into one candidate, which passes through the same range helper
 * that setValue uses. The Gui's mouse grab marks a press in progress, so press, repeat and release
 * are told apart from one update to the next. The direction kept from the press picks the arrow
 * image drawn as held.
 */
#include "gui/WidgetSpinBox.h"

#include "gui/Gui.h"
#include "gui/WidgetAttach.h"
#include "platform/App.h"

#include <cstdlib>

namespace {

constexpr float SPIN_BOX_REPEAT_DELAY = 0.15f;
constexpr float SPIN_BOX_REPEAT_INTERVAL = 0.05f;
constexpr float SPIN_BOX_FADE_MIN = 1e-6f;

} // namespace

WidgetSpinBox::WidgetSpinBox(Gui *gui, int min, int max, int start)
    : Widget(WIDGET_SPINBOX, gui), min_value(min), max_value(max) {
    setValue(start);
}

void WidgetSpinBox::setValue(int new_value) {
    WidgetAttach::changeValue(this, value, new_value, min_value, max_value);
    if (isCallbackEnabled(GUI_CHANGED))
        WidgetAttach::writeAttaches(this, value);
}

/* The mouse.
 */

void WidgetSpinBox::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused()) {
        direction = 0;
        return;
    }
    if (!Gui::getMouseGrab())
        update_double_click(x, y);
    // Counted in 64 bits, so a step beyond the largest or smallest int cannot overflow before the
    // range is applied.
    long long next = update_buttons_spin(y, value);
    int button = Gui::getMouseButton();
    if (button & App::BUTTON_UP)
        next++;
    if (button & App::BUTTON_DOWN)
        next--;
    // The wheel bits are spent here, so a later reader of the shared button state does not count
    // them again.
    Gui::setMouseButton(button & ~(App::BUTTON_UP | App::BUTTON_DOWN));
    if (next != value && WidgetAttach::changeValue(this, value, next, min_value, max_value))
        WidgetAttach::writeAttaches(this, value);
}

/* The repeat interval shrinks with each widget half-height the mouse is dragged past the
 * middle: 0.05 / (e + 1) s. On the top row of a widget of even height e + 1 is 0 and the
 * interval infinite, so no step is taken there.
 */
long long WidgetSpinBox::update_buttons_spin(int y, long long next) {
    const float time = getGui() ? getGui()->getTime() : 0.0f;
    const int half = getArrangedHeight() / 2;
    const int step = y < half ? 1 : -1;
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    if (!Gui::getMouseGrab()) {
        if (left) {
            // A press at 1.00 s stores 1.15; at the plain interval of 0.05 s the first repeat
            // comes once the time passes 1.20 s.
            repeat_time = time + SPIN_BOX_REPEAT_DELAY;
            direction = step;
            next += step;
            Gui::setMouseGrab(1);
        }
    } else if (left) {
        // With height 20 and y 30, e is (30 - 10) * 2 / 20 = 2 and the interval 0.05 / 3 s. A
        // height of 0 would divide by zero.
        int e = getArrangedHeight() ? (std::abs(y) - half) * 2 / getArrangedHeight() : 0;
        float interval = SPIN_BOX_REPEAT_INTERVAL / float(e + 1);
        if (time - repeat_time > interval) {
            repeat_time = time + interval;
            next += step;
        }
    } else {
        direction = 0;
        Gui::setMouseGrab(0);
        runCallback(GUI_CLICKED);
    }
    return next;
}

/* Layout and drawing.
 */

void WidgetSpinBox::arrange() {
    resize(get_skin_width(Gui::SKIN_SPINBOX) / 4, get_skin_height(Gui::SKIN_SPINBOX));
}

void WidgetSpinBox::render() {
    const float fade = get_focus_animation();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(Gui::SKIN_SPINBOX));
    render_halves(get_color(1), 0.0f);
    if (fade > SPIN_BOX_FADE_MIN)
        render_halves(get_focused_color(fade, 1), 0.25f);
    endTriangles();
    popTransform();
    Widget::render();
}

// The held half from the image's lower row.
void WidgetSpinBox::render_halves(const vec4 &color, float s) {
    // The image is a grid of four columns and two rows: 64 x 32 gives halves of 16 x 16. Columns 0
    // and 1 are the up arrow, plain and focused; 2 and 3 the down arrow.
    const int a = get_skin_width(Gui::SKIN_SPINBOX) / 4;
    const int b = get_skin_height(Gui::SKIN_SPINBOX) / 2;
    const float up = direction > 0 ? 0.5f : 0.0f, down = direction < 0 ? 0.5f : 0.0f;
    renderQuad(0, 0, s, up, a, b, s + 0.25f, up + 0.5f, color);
    renderQuad(0, b, s + 0.5f, down, a, 2 * b, s + 0.75f, down + 0.5f, color);
}
