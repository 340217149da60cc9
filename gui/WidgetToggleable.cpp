/*
 * Turns mouse buttons, accelerator keys and setToggled calls into state changes and click events.
 * The Gui's mouse grab carries a press from one updateMouse call to the next: update_press sets
 * the grab and the held state, and update_release reads both, settles the state and frees the
 * grab. Accelerators reach the state without the grab, through setToggled.
 */
#include "gui/WidgetToggleable.h"

#include "gui/Gui.h"
#include "platform/App.h"

namespace {

enum {
    STATE_OFF = 0,
    STATE_ON = 1,
    STATE_PRESSED_OFF = 2,
    STATE_PRESSED_ON = -1,
};

// The grab of a left press, which can click; other buttons only hold the mouse.
constexpr int GRAB_LEFT = 2;
constexpr int GRAB_OTHER = 1;

} // namespace

WidgetToggleable::WidgetToggleable(int type, Gui *gui) : WidgetTextured(type, gui) {}

void WidgetToggleable::setToggleable(int value) {
    toggleable = value;
    state = STATE_OFF;
}

// A second GUI_CLICKED in a frame adds nothing to the queue: setting the same state still
// clicks once.
void WidgetToggleable::setToggled(int value) {
    // The held states 2 and -1 match neither case, so a call during a press raises GUI_CLICKED
    // alone and leaves the state to the release.
    if ((value && state == STATE_OFF) || (!value && state == STATE_ON)) {
        runCallback(GUI_CLICKED);
        runCallback(GUI_CHANGED);
        state = value ? STATE_ON : STATE_OFF;
    }
    runCallback(GUI_CLICKED);
}

// With width 100, content 40 and margin 4 the content starts at 30 centred, at 4 on the left and
// at 56 on the right.
int WidgetToggleable::get_aligned_x(int width, int content, int margin) const {
    switch (text_align) {
    case GUI_ALIGN_CENTER:
        return (width - content) / 2;
    case GUI_ALIGN_LEFT:
        return margin;
    case GUI_ALIGN_RIGHT:
        return width - content - margin;
    default:
        return 0;
    }
}

/* The mouse.
 */

void WidgetToggleable::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused())
        return;
    const int mx = getMouseX(), my = getMouseY();
    const int inside = mx >= 0 && mx < getArrangedWidth() && my >= 0 && my < getArrangedHeight();
    update_double_click(x, y);
    const int buttons = get_buttons();
    // A press begins with the first button down and ends when all are up; a left button that joins
    // a held right one is therefore no new press.
    if (Gui::getMouseGrab() && !buttons)
        update_release(inside);
    else if (!Gui::getMouseGrab() && buttons)
        update_press(buttons);
    if (buttons)
        runCallback(GUI_PRESSED);
}

void WidgetToggleable::update_release(int inside) {
    if (Gui::getMouseGrab() == GRAB_LEFT && toggleable) {
        // setToggleable during a press puts the state back to off; held is then 0 and the release
        // raises only GUI_RELEASED.
        const int held = state == STATE_PRESSED_OFF || state == STATE_PRESSED_ON;
        if (state == STATE_PRESSED_OFF)
            state = inside ? STATE_ON : STATE_OFF;
        else if (state == STATE_PRESSED_ON)
            state = inside ? STATE_OFF : STATE_ON;
        if (held && inside) {
            runCallback(GUI_CLICKED);
            runCallback(GUI_CHANGED);
        }
    } else if (Gui::getMouseGrab() == GRAB_LEFT && state != STATE_OFF) {
        state = STATE_OFF;
        if (inside)
            runCallback(GUI_CLICKED);
    }
    runCallback(GUI_RELEASED);
    Gui::setMouseGrab(0);
}

void WidgetToggleable::update_press(int buttons) {
    if (!(buttons & App::BUTTON_LEFT)) {
        Gui::setMouseGrab(GRAB_OTHER);
        return;
    }
    if (!toggleable)
        state = STATE_ON;
    else if (state == STATE_OFF)
        state = STATE_PRESSED_OFF;
    else if (state == STATE_ON)
        state = STATE_PRESSED_ON;
    Gui::setMouseGrab(GRAB_LEFT);
}

/* The keyboard.
 */

void WidgetToggleable::keyPress(unsigned int key) {
    if (!is_key_taken(key))
        key_click_accelerators(&WidgetToggleable::press_accelerator);
}

void WidgetToggleable::press_accelerator(Widget *widget) {
    auto *pressed = static_cast<WidgetToggleable *>(widget);
    if (!pressed->toggleable)
        pressed->runCallback(GUI_CLICKED);
    else if (pressed->state == STATE_OFF || pressed->state == STATE_ON)
        pressed->setToggled(pressed->state == STATE_OFF);
}
