// The widget's mouse rules (focus by click, enter and leave, hover, drag and drop, the grab of
// a disabled widget), the click rules of leaf widgets, and the keyboard rules (Tab and
// accelerators).

#include "gui/Widget.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <unordered_set>

namespace {

// The real buttons: not the wheel, not the double-click bit.
constexpr int WIDGET_BUTTONS = App::BUTTON_LEFT | App::BUTTON_MIDDLE | App::BUTTON_RIGHT |
                               App::BUTTON_AUX_0 | App::BUTTON_AUX_1 | App::BUTTON_AUX_2 |
                               App::BUTTON_AUX_3;

} // namespace

int Widget::get_buttons() {
    return Gui::getMouseButton() & WIDGET_BUTTONS;
}

float Widget::get_time() const {
    return gui ? gui->getTime() : 0.0f;
}

float Widget::restart_animation(float start, float speed) const {
    float now = get_time();
    return now - std::max(0.0f, start + 1.0f / speed - now);
}

// Outside the arranged size, or outside a modal widget.
int Widget::is_outside(int x, int y) const {
    if (x < 0 || x >= arranged_width || y < 0 || y >= arranged_height)
        return 1;
    Widget *permanent = gui ? gui->getPermanentFocus() : nullptr;
    return permanent && !isInside(permanent);
}

void Widget::updateMouse(int x, int y) {
    store_mouse(x, y);
    if (gui == nullptr)
        return;
    int buttons = Gui::getMouseButton() & WIDGET_BUTTONS;
    int grab = Gui::getMouseGrab();
    if (is_outside(x, y))
        mouse_outside(buttons, grab);
    else
        mouse_inside(buttons, grab);
    mouse_disabled_grab();
}

void Widget::mouse_outside(int buttons, int grab) {
    mouse_leave();
    // A click elsewhere takes the focus away.
    if (buttons && isFocused() && !grab) {
        Gui::setFocus(nullptr);
        focus_time = get_time();
        runCallback(GUI_FOCUS_OUT);
    }
    if (hovered) {
        hovered = 0;
        hover_time = restart_animation(hover_time, gui->getFadeInSpeed());
    }
    if (!(isFocused() && buttons))
        drop_partner = nullptr;
}

void Widget::mouse_inside(int buttons, int grab) {
    Widget *focus = Gui::getFocus();
    int overlapping = (flags & GUI_ALIGN_OVERLAP) != 0;
    if (buttons && focus != this && !grab) {
        // A press over the focused widget too is the focused widget's; an overlapping widget
        // (drawn above it) takes it unless another overlapping one was there first.
        int shared_press = focus && focus->entered;
        if (!shared_press || (overlapping && gui->getOverlappedFocus() == nullptr))
            mouse_take_focus();
    }
    if (overlapping && gui->getOverlappedFocus() == nullptr)
        gui->setOverlappedFocus(this);
    if (isFocused() && !entered) {
        entered = 1;
        runCallback(GUI_ENTER);
    }
    mouse_enter_leave(grab);
    mouse_drag_drop(buttons, grab);
    if (!isEnabled())
        Gui::setMouseButton(Gui::getMouseButton() & ~App::BUTTON_DCLICK);
}

// The highlight is complete at once.
void Widget::mouse_take_focus() {
    Widget *previous = Gui::getFocus();
    if (previous) {
        if (!previous->entered)
            previous->focus_time = previous->get_time();
        previous->runCallback(GUI_FOCUS_OUT);
    }
    Gui::setFocus(this);
    focus_time = get_time() - 1e9f;
    runCallback(GUI_FOCUS_IN);
    raise(this);
}

void Widget::mouse_leave() {
    if (!entered)
        return;
    entered = 0;
    if (!isFocused())
        focus_time = restart_animation(focus_time, gui->getFadeInSpeed());
    runCallback(GUI_LEAVE);
}

// Whether the mouse reaches the widget: no overlapping widget lies above it.
int Widget::is_reachable() const {
    Widget *overlapped = gui->getOverlappedFocus();
    return overlapped == nullptr || isInside(overlapped);
}

// The mouse is over the widget: entered when it reaches it, else not.
void Widget::mouse_enter(int reachable) {
    if (reachable && !entered) {
        entered = 1;
        focus_time = restart_animation(focus_time, gui->getFadeOutSpeed());
        runCallback(GUI_ENTER);
    } else if (!reachable && entered) {
        entered = 0;
        focus_time = get_time();
    }
}

// Enter and leave of a widget without the focus, and the hover.
void Widget::mouse_enter_leave(int grab) {
    int reachable = is_reachable();
    if (!isFocused() && !grab)
        mouse_enter(reachable);
    if (reachable && !grab && !hovered) {
        hovered = 1;
        hover_time = restart_animation(hover_time, gui->getFadeOutSpeed());
    }
}

void Widget::mouse_drag_drop(int buttons, int grab) {
    Widget *focus = Gui::getFocus();
    int left = buttons & App::BUTTON_LEFT;
    if (left && grab && focus && focus != this && focus->callbacks[GUI_DRAG_DROP].callback &&
        focus->is_outside(focus->mouse_x, focus->mouse_y)) {
        drop_partner = focus;
        if (focus->callbacks[GUI_DRAG_DROP].enabled)
            focus->drop_partner = this;
        gui->setMouseCursor(callbacks[GUI_DRAG_DROP].callback ? GUI_CURSOR_DND : GUI_CURSOR_NA);
    }
    if (!left && drop_partner && focus == drop_partner && !grab) {
        run_callback(GUI_DRAG_DROP, drop_partner);
        drop_partner = nullptr;
    }
}

// A press focuses a disabled widget too: it holds the mouse until the release, so that the
// widgets the mouse crosses meanwhile take no focus.
void Widget::mouse_disabled_grab() {
    if (!isFocused() || isEnabled())
        return;
    int buttons = Gui::getMouseButton() & WIDGET_BUTTONS;
    if (Gui::getMouseGrab() && !buttons)
        Gui::setMouseGrab(0);
    else if (!Gui::getMouseGrab() && buttons)
        Gui::setMouseGrab(1);
}

void Widget::update_hover(int x, int y) {
    store_mouse(x, y);
    if (gui == nullptr)
        return;
    if (is_outside(x, y))
        mouse_leave();
    else if (!Gui::getMouseGrab())
        mouse_enter(is_reachable());
}

/* Clicks of a leaf widget: a double click inside counts as a new left press; a release after a
 * left press inside is a click; every frame with a button down is a press.
 */
void Widget::update_buttons(int x, int y) {
    if (!isEnabled() || !isFocused())
        return;
    int inside = x >= 0 && x < arranged_width && y >= 0 && y < arranged_height;
    if (update_double_click(x, y))
        Gui::setMouseGrab(0);
    int buttons = Gui::getMouseButton() & WIDGET_BUTTONS;
    int grab = Gui::getMouseGrab();
    if (grab && !buttons) {
        if (grab == 2 && inside)
            runCallback(GUI_CLICKED);
        runCallback(GUI_RELEASED);
        Gui::setMouseGrab(0);
    } else if (!grab && buttons) {
        Gui::setMouseGrab(buttons & App::BUTTON_LEFT ? 2 : 1);
    }
    if (buttons)
        runCallback(GUI_PRESSED);
}

void Widget::update_clickable(int x, int y) {
    if (has_click_callback()) {
        Widget::updateMouse(x, y);
        update_buttons(x, y);
    } else {
        update_hover(x, y);
    }
}

int Widget::update_double_click(int x, int y) {
    int button = Gui::getMouseButton();
    if (!(button & App::BUTTON_DCLICK) || x < 0 || x >= arranged_width || y < 0 ||
        y >= arranged_height)
        return 0;
    Gui::setMouseButton((button & ~App::BUTTON_DCLICK) | App::BUTTON_LEFT);
    runCallback(GUI_DOUBLE_CLICKED);
    return 1;
}

/* The keyboard.
 */

void Widget::keyPress(unsigned int key) {
    if (key == App::KEY_TAB)
        key_tab();
    if (!isEnabled() || is_key_taken(key))
        return;
    key_accelerators();
}

int Widget::is_key_taken(unsigned int key) const {
    Widget *focus = Gui::getFocus();
    if (focus && focus->getKeyActivity(key))
        return 1;
    Widget *permanent = gui ? gui->getPermanentFocus() : nullptr;
    return permanent && !permanent->isChild(this);
}

/* The walk follows links only to registered widgets inside the Gui's tree, and ends at the
 * first widget met twice: a loop of disabled widgets ends it.
 */
void Widget::key_tab() {
    App *app = App::get();
    if (gui == nullptr || !isEnabled() || !isFocused() || app == nullptr ||
        !app->clearKeyState(App::KEY_TAB))
        return;
    int backwards = app->getKeyState(App::KEY_SHIFT);
    std::unordered_set<const Widget *> met{this};
    Widget *next = backwards ? previous_focus : next_focus;
    while (next && gui->isWidget(next) && gui->isChild(next) && met.insert(next).second) {
        if (next->isEnabled()) {
            next->setFocus();
            return;
        }
        next = backwards ? next->previous_focus : next->next_focus;
    }
}

void Widget::key_accelerators() {
    run_accelerators(nullptr);
}

void Widget::key_click_accelerators(void (*action)(Widget *widget)) {
    run_accelerators(action);
}

/* The base fires only enabled callbacks. Clickable widgets take the key of any callback and
 * ask whether they are enabled only after, so a disabled one still swallows its key.
 */
void Widget::run_accelerators(void (*action)(Widget *widget)) {
    App *app = App::get();
    if (app == nullptr || accelerators.empty())
        return;
    int ctrl = app->getKeyState(App::KEY_CTRL) != 0;
    int alt = app->getKeyState(App::KEY_ALT) != 0;
    int shift = app->getKeyState(App::KEY_SHIFT) != 0;
    // The list may repeat an event: each fires while the App still reports its key.
    std::vector<int> listed = accelerators;
    for (int event : listed) {
        const Callback &record = callbacks[event];
        if ((action == nullptr && !record.enabled) || record.ctrl != ctrl ||
            record.alt != alt || record.shift != shift || !app->clearKeyState(int(record.key)))
            continue;
        if (action) {
            if (!isEnabled())
                continue;
            action(this);
        }
        runCallback(event);
    }
}
