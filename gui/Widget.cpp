// The widget's life, its place in the tree, attachments, callbacks and focus operations; the
// input rules and the drawing have files of their own.

#include "gui/Widget.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "gui/Gui.h"
#include "gui/WidgetAttach.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetVBox.h"

#include <algorithm>
#include <cassert>

namespace {

// Indexed by the WIDGET_* ids, so the order matters: entry 9 is the dialog id that has no
// constant, and the last entry, 27, is the fallback of getTypeName.
constexpr const char *WIDGET_TYPE_NAMES[] = {
    "WidgetVBox",     "WidgetHBox",     "WidgetVPaned",   "WidgetHPaned",  "WidgetGridBox",
    "WidgetGroupBox", "WidgetTabBox",   "WidgetScrollBox", "WidgetWindow", "WidgetDialog",
    "WidgetLabel",    "WidgetSprite",   "WidgetCanvas",   "WidgetIcon",    "WidgetButton",
    "WidgetCheckBox", "WidgetComboBox", "WidgetMenuBar",  "WidgetMenuBox", "WidgetListBox",
    "WidgetTreeBox",  "WidgetSpacer",   "WidgetSlider",   "WidgetScroll",  "WidgetSpinBox",
    "WidgetEditLine", "WidgetEditText", "WidgetUnknown",
};

} // namespace

Widget::Widget(int type, Gui *gui) : type((unsigned char)type), gui(gui) {
    if (gui)
        gui->addWidget(this);
}

/* Whatever keeps the widget hears of it first; then it is forgotten wherever the GUI keeps it,
 * also when its Gui went first (the process-wide state and the other Guis live on), its
 * callbacks go, its attachments are undone and it leaves its parent.
 */
Widget::~Widget() {
    // The destructors of subclasses have already run here, so a listener that calls a virtual
    // method on this widget reaches the base version.
    DestroyListeners::notify(this);
    if (hiding_box)
        hiding_box->forget_hiding(this);
    if (gui)
        gui->removeWidget(this);
    else
        Gui::forget_everywhere(this);
    // The pointers are nulled as well as deleted, so the steps below find no callback to queue if
    // they raise an event on this widget.
    for (Callback &record : callbacks) {
        delete record.callback;
        record.callback = nullptr;
    }
    // The list is emptied before the other sides are told: their removeAttach may call back into
    // this one, which then finds no record and returns instead of erasing from the vector being
    // walked.
    std::vector<Attach> attached;
    attached.swap(attaches);
    for (const Attach &attach : attached)
        attach.widget->removeAttach(this);
    if (parent)
        parent->removeChild(this);
}

const char *Widget::getTypeName() const {
    return getTypeName(type);
}

const char *Widget::getTypeName(int type) {
    // WIDGET_UNKNOWN itself fails the range test, so -1, 27 and 300 all give the last name.
    return type >= 0 && type < WIDGET_UNKNOWN ? WIDGET_TYPE_NAMES[type]
                                              : WIDGET_TYPE_NAMES[WIDGET_UNKNOWN];
}

// The result can differ from the widget's own gui, and is null when the topmost ancestor has none.
Gui *Widget::getParentGui() const {
    const Widget *top = this;
    while (top->parent)
        top = top->parent;
    return top->gui;
}

/* The tree.
 */

int Widget::getDepth() const {
    int depth = 1;
    // A root counts 1. The walk gives up at MAX_DEPTH + 1, which is enough to show that the limit
    // is passed.
    for (const Widget *above = parent; above && depth <= MAX_DEPTH; above = above->parent)
        depth++;
    return depth;
}

namespace {

// The levels of the widget's tree, counting the widget; deeper than limit counts as limit + 1.
int subtreeLevels(const Widget *widget, int limit) {
    // This bounds the recursion. With limit 2, a chain of five widgets is followed for three: the
    // third returns 1 without looking at its children, and the result is 3, limit + 1.
    if (limit <= 0)
        return 1;
    int deepest = 0;
    for (int i = 0; i < widget->getNumChilds(); i++) {
        if (const Widget *child = widget->getChild(i))
            deepest = std::max(deepest, subtreeLevels(child, limit - 1));
    }
    return deepest + 1;
}

} // namespace

int Widget::refuses_child(const Widget *widget) const {
    int above = getDepth();
    // At depth 1000 the limit passed is 24: a subtree of 24 levels makes 1024 and is accepted, one
    // of 25 makes 1025 and is refused. A null widget is never refused.
    if (widget == nullptr || above + subtreeLevels(widget, MAX_DEPTH - above) <= MAX_DEPTH)
        return 0;
    Log::error("Widget::setParent(): can't nest widgets deeper than %d levels\n", MAX_DEPTH);
    return 1;
}

void Widget::setParent(Widget *widget) {
    // The isChild test keeps a container from moving into itself or its contents, a loop on which
    // the upward walks would never end. All tests come before any change, so a refused move leaves
    // the widget where it was.
    if (widget == parent || isChild(widget) || (widget && widget->refuses_child(this)))
        return;
    Widget *previous = parent;
    // The link is cut before the old parent is told, so a setParent(nullptr) made from its
    // removeChild returns at once. Only the upward link is set here; the new parent's addChild is
    // not called.
    parent = nullptr;
    if (previous)
        previous->removeChild(this);
    parent = widget;
}

int Widget::isInside(const Widget *widget) const {
    for (const Widget *above = this; above; above = above->parent) {
        if (above == widget)
            return 1;
    }
    return 0;
}

// The base holds no children, so these three do nothing and containers override them.
void Widget::addChild(Widget *, int) {}

void Widget::removeChild(Widget *) {}

void Widget::replaceChild(Widget *, Widget *, int) {}

int Widget::isChild(const Widget *widget) const {
    return widget == this;
}

int Widget::getNumChilds() const {
    return 0;
}

Widget *Widget::getChild(int) const {
    return nullptr;
}

void Widget::expose(float time) {
    expose_time = time;
}

void Widget::update(float) {}

int Widget::getKeyActivity(unsigned int) const {
    return 0;
}

void Widget::raise(Widget *) {
    // The argument is ignored: the widget passes itself, because a parent can only reorder its own
    // children.
    if (parent)
        parent->raise(this);
}

Widget *Widget::showPosition(Widget *from, int x, int y, int horizontal, int vertical) {
    if (parent == nullptr)
        return this;
    // The point moves into the parent's coordinates: x = 5 in a widget at position 20 becomes 25.
    return parent->showPosition(from, x + position_x, y + position_y, horizontal, vertical);
}

void Widget::arrange() {}

void Widget::expand(int, int) {}

void Widget::clear() {}

/* Geometry and settings.
 */

int Widget::clampSize(long long value) {
    // Clamping happens before narrowing: 3000000000 becomes 536870912, where a plain conversion to
    // int would not keep the value.
    return int(std::clamp<long long>(value, -MAX_SIZE, MAX_SIZE));
}

void Widget::setPosition(int x, int y) {
    if (clampSize(x) != x || clampSize(y) != y)
        Log::error("Widget::setPosition(): bad position %d %d\n", x, y);
    position_x = clampSize(x);
    position_y = clampSize(y);
}

void Widget::setWidth(int value) {
    if (value > MAX_SIZE)
        Log::error("Widget::setWidth(): bad width %d\n", value);
    width = std::clamp(value, 0, MAX_SIZE);
}

void Widget::setHeight(int value) {
    if (value > MAX_SIZE)
        Log::error("Widget::setHeight(): bad height %d\n", value);
    height = std::clamp(value, 0, MAX_SIZE);
}

int Widget::getWidth() const {
    // The size asked for acts as a minimum: 100 asked for and 140 arranged gives 140.
    return std::max(width, arranged_width);
}

int Widget::getHeight() const {
    return std::max(height, arranged_height);
}

void Widget::resize(long long new_width, long long new_height) {
    arranged_width = std::max(clampSize(new_width), 0);
    arranged_height = std::max(clampSize(new_height), 0);
}

// The distance the mouse was moved away is added back: the position in GUI pixels holds also
// for a widget whose scroll box hides the mouse from it.
int Widget::getScreenPositionX() const {
    Gui *top = getParentGui();
    // The mouse in GUI pixels less the mouse in the widget is the widget's origin: with no
    // MouseAway open, 500 - 30 gives 470. The wide type keeps the subtraction from overflowing.
    return top ? clampSize((long long)top->getMouseX() - mouse_x - mouse_away_x) : 0;
}

int Widget::getScreenPositionY() const {
    Gui *top = getParentGui();
    return top ? clampSize((long long)top->getMouseY() - mouse_y - mouse_away_y) : 0;
}

int Widget::away[2] = {0, 0};

Widget::MouseAway::MouseAway(int dx, int dy) : saved{away[0], away[1]} {
    // Nested scopes add up, each on top of the distance already in force.
    away[0] = clampSize((long long)away[0] + dx);
    away[1] = clampSize((long long)away[1] + dy);
}

Widget::MouseAway::~MouseAway() {
    // The saved values are put back rather than dx and dy subtracted, since clamping may have cut
    // the sum. Scopes must therefore end in the reverse order of their start.
    away[0] = saved[0];
    away[1] = saved[1];
}

void Widget::setMouseCursor(int cursor) {
    if (Gui *top = getParentGui())
        top->setMouseCursor(cursor);
}

int Widget::getMouseCursor() const {
    Gui *top = getParentGui();
    return top ? top->getMouseCursor() : 0;
}

void Widget::setFont(const char *name) {
    // Null is stored on failure, so getFont looks up the Gui's default at each call and follows
    // its changes.
    font = gui ? gui->loadFont(name) : nullptr;
}

Font *Widget::getFont() const {
    return font ? font : gui ? gui->getFont() : nullptr;
}

void Widget::setFontSize(int size) {
    if (size > MAX_FONT_SIZE)
        Log::error("Widget::setFontSize(): bad font size %d\n", size);
    font_size = std::clamp(size, 0, MAX_FONT_SIZE);
}

int Widget::getFontSize() const {
    // Without a Gui an unset size stays 0.
    return font_size == 0 && gui ? gui->getDefaultSize() : font_size;
}

vec4 Widget::getFontColor() const {
    const float e = 1e-6f;
    // Alpha counts too: opaque black (0, 0, 0, 1) is an own colour, while fully transparent black
    // means the default.
    bool zero = std::fabs(font_color.x) <= e && std::fabs(font_color.y) <= e &&
                std::fabs(font_color.z) <= e && std::fabs(font_color.w) <= e;
    return zero && gui ? gui->getDefaultColor() : font_color;
}

/* Enabled and hidden.
 */

void Widget::setEnabled(int value) {
    Widget *focus = Gui::getFocus();
    // The focus goes before the flag changes: clear_focus raises its events through runCallback,
    // which drops them once the widget or an ancestor is disabled.
    if (!value && focus && isChild(focus))
        focus->clear_focus();
    // The flag is written directly, because attachments are mutual and calling setEnabled would
    // bounce between the two widgets without end.
    for (const Attach &attach : attaches)
        attach.widget->enabled = value != 0;
    enabled = value != 0;
}

int Widget::isEnabled() const {
    for (const Widget *above = this; above; above = above->parent) {
        if (!above->enabled)
            return 0;
    }
    return 1;
}

void Widget::setHidden(int value) {
    hidden = value != 0;
    Widget *focus = Gui::getFocus();
    if (hidden && focus && isChild(focus))
        focus->clear_focus();
}

/* Focus.
 */

int Widget::isFocused() const {
    return Gui::getFocus() == this;
}

void Widget::setFocus() {
    Widget *previous = Gui::getFocus();
    if (previous == this)
        return;
    if (previous) {
        // While the mouse is over a widget its focus_time is left alone; clear_focus restarts it
        // when it ends the entered state.
        if (!previous->entered)
            previous->focus_time = previous->get_time();
        // Focus-out is queued before focus-in. Both calls only queue, so no callback runs while
        // the focus is changing hands.
        previous->runCallback(GUI_FOCUS_OUT);
    }
    Gui::setFocus(this);
    if (!entered)
        focus_time = get_time();
    runCallback(GUI_FOCUS_IN);
    raise(this);
}

void Widget::clear_focus() {
    // The shared state is reset without checking who holds the focus, so callers first make sure
    // that it is this widget.
    Gui::setMouseButton(0);
    Gui::setMouseGrab(0);
    Gui::setFocus(nullptr);
    if (entered) {
        entered = 0;
        focus_time = restart_animation(focus_time, gui ? gui->getFadeInSpeed() : 1.0f);
        runCallback(GUI_LEAVE);
    }
    runCallback(GUI_FOCUS_OUT);
}

void Widget::removeFocus() {
    if (isFocused())
        clear_focus();
    // This runs even when the widget is not focused, since it may still be in the permanent-focus
    // stack beneath another.
    if (gui)
        gui->removePermanentFocus(this);
}

void Widget::setPermanentFocus() {
    if (gui == nullptr)
        return;
    // The old focus must be saved before setFocus replaces it, or the widget would be saved as its
    // own predecessor.
    gui->setSavedFocus(Gui::getFocus());
    setFocus();
    if (isFocused())
        gui->addPermanentFocus(this);
}

void Widget::setNextFocus(Widget *widget) {
    next_focus = widget;
    if (widget)
        widget->previous_focus = this;
}

/* Callbacks.
 */

void Widget::setCallback(int event, WidgetCallbackBase *callback) {
    assert(event >= 0 && event < GUI_NUM_CALLBACKS);
    Callback &record = callbacks[event];
    // The widget owns its callbacks. Setting the same pointer again must not delete it and only
    // enables it; null deletes the old one and leaves the event empty.
    if (record.callback && record.callback != callback) {
        // Queued uses are forgotten before the delete, so the Gui never runs a freed callback.
        Gui::forget_callback_everywhere(record.callback);
        delete record.callback;
    }
    record.callback = callback;
    record.enabled = 1;
}

void Widget::setCallbackAccel(int event, unsigned int key, int ctrl, int alt, int shift) {
    assert(event >= 0 && event < GUI_NUM_CALLBACKS);
    Callback &record = callbacks[event];
    record.key = key;
    // Modifiers are stored as 0 or 1 because isCallbackAccel compares them for equality.
    record.ctrl = ctrl != 0;
    record.alt = alt != 0;
    record.shift = shift != 0;
    accelerators.push_back(event);
}

int Widget::isCallbackAccel(unsigned int key, int ctrl, int alt, int shift) const {
    // Only events given an accelerator are searched, so the default key 0 of the others cannot
    // match. Modifiers must match exactly: Ctrl+S does not answer to Ctrl+Shift+S.
    return std::any_of(accelerators.begin(), accelerators.end(), [&](int event) {
        const Callback &record = callbacks[event];
        return record.key == key && record.ctrl == (ctrl != 0) && record.alt == (alt != 0) &&
               record.shift == (shift != 0);
    });
}

void Widget::runCallback(int event) {
    if (isEnabled())
        run_callback(event, this);
}

void Widget::run_callback(int event, Widget *widget) {
    assert(event >= 0 && event < GUI_NUM_CALLBACKS);
    const Callback &record = callbacks[event];
    // Unlike runCallback, this does not ask whether the widget is enabled, and the widget queued
    // may be another one, as with a dragged widget. Without a Gui nothing is queued.
    if (record.callback && record.enabled && gui)
        gui->addCallback(record.callback, widget);
}

int Widget::has_click_callback() const {
    for (int event : {GUI_CLICKED, GUI_DOUBLE_CLICKED, GUI_PRESSED, GUI_RELEASED, GUI_DRAG_DROP}) {
        // A callback that is set but disabled counts too.
        if (callbacks[event].callback)
            return 1;
    }
    return 0;
}

/* Attachments: always mutual, with the same format, multiplier and flags; a format the
 * exchange cannot use is replaced by the default.
 */

void Widget::addAttach(Widget *widget, const char *format, int multiplier, int attach_flags) {
    if (widget == nullptr)
        return;
    const char *text = format ? format : WidgetAttach::DEFAULT_FORMAT;
    if (!WidgetAttach::isFormat(text)) {
        Log::error("Widget::addAttach(): bad format \"%s\", \"%s\" is used\n", text,
                   WidgetAttach::DEFAULT_FORMAT);
        text = WidgetAttach::DEFAULT_FORMAT;
    }
    for (Attach &attach : attaches) {
        if (attach.widget == widget) {
            attach.format = text;
            attach.multiplier = multiplier;
            attach.flags = attach_flags;
            return;
        }
    }
    // The record must exist before the other side is called. For A and B: A stores B, B stores A
    // and calls A again, and A finds its record and returns, which ends the exchange.
    attaches.push_back({widget, String(text), multiplier, attach_flags});
    widget->addAttach(this, text, multiplier, attach_flags);
}

// The other side is undone while the other widget lives (is registered), once: a record that
// is already gone stops the exchange.
void Widget::removeAttach(Widget *widget) {
    auto found = std::find_if(attaches.begin(), attaches.end(),
                              [widget](const Attach &attach) { return attach.widget == widget; });
    if (found == attaches.end())
        return;
    // Erasing first ends the exchange: the other widget erases its record and calls back here,
    // where nothing is found any more.
    attaches.erase(found);
    if (widget->gui && widget->gui->isWidget(widget))
        widget->removeAttach(this);
}
