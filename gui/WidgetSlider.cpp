/*
 * Turns mouse presses, drags and wheel notches into an integer value, and the value back into a
 * thumb position. get_thumb_position and get_value_at are the two directions of that mapping, over
 * the track length left beside the thumb. updateMouse gathers the drag and the wheel into one
 * candidate, and WidgetAttach then applies it and passes it to the attached widgets. The mouse is
 * handled only while the slider is enabled and focused, and a drag lives in the Gui's mouse grab
 * from one call to the next.
 */
#include "gui/WidgetSlider.h"

#include "gui/Gui.h"
#include "gui/WidgetAttach.h"
#include "platform/App.h"

#include <algorithm>

namespace {

// Below this the focus highlight is invisible, so its second pass is skipped.
constexpr float SLIDER_FADE_MIN = 1e-6f;

float clampAlpha(float alpha) {
    return std::clamp(alpha, 0.0f, 1.0f);
}

} // namespace

// The limits are set before the start value, which is fitted into them. Button size 0 selects the
// smallest the skin allows.
WidgetSlider::WidgetSlider(Gui *gui, int min, int max, int start) : Widget(WIDGET_SLIDER, gui) {
    setOrientation(GUI_HORIZONTAL);
    setButtonWidth(0);
    setButtonHeight(0);
    setMinValue(min);
    setMaxValue(max);
    setValue(start);
}

void WidgetSlider::setOrientation(int new_orientation) {
    orientation = new_orientation;
    set_bar_size(is_horizontal(), Gui::SKIN_HSLIDER, Gui::SKIN_VSLIDER);
}

// A skin image 128 wide gives a least width of 8, so a size of 0 still leaves a thumb to draw and
// press.
void WidgetSlider::setButtonWidth(int size) {
    button_width = std::max(size, get_skin_width(Gui::SKIN_HSLIDER) / 16);
}

void WidgetSlider::setButtonHeight(int size) {
    button_height = std::max(size, get_skin_height(Gui::SKIN_VSLIDER) / 16);
}

void WidgetSlider::setValue(int new_value) {
    WidgetAttach::changeValue(this, value, new_value, min_value, max_value);
    if (isCallbackEnabled(GUI_CHANGED))
        WidgetAttach::writeAttaches(this, value);
}

// The thumb's start can move only this far: a slider 200 long with a thumb of 16 has 184.
int WidgetSlider::get_track_length() const {
    return (is_horizontal() ? getArrangedWidth() : getArrangedHeight()) - get_button_size();
}

// On a track of 184, value 25 in 0 to 100 sits at 46. With the limits swapped both differences are
// negative and the signs cancel. Equal limits would divide by zero, so the thumb stays at the
// start.
int WidgetSlider::get_thumb_position() const {
    long long range = (long long)max_value - min_value;
    if (range == 0)
        return 0;
    return int(get_track_length() * ((long long)value - min_value) / range);
}

// The reverse mapping: position 46 on a track of 184 gives 25 in 0 to 100. Positions off the track
// give values outside the range, which updateMouse leaves to changeValue to limit. A track without
// room keeps the current value.
long long WidgetSlider::get_value_at(int position, long long current) const {
    int length = get_track_length();
    if (length == 0)
        return current;
    return (long long)position * ((long long)max_value - min_value) / length + min_value;
}

/* The mouse.
 */

void WidgetSlider::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused()) {
        pressed = 0;
        return;
    }
    const int at = is_horizontal() ? x : y;
    long long next = update_buttons_drag(at, get_thumb_position(), value);
    // The step carries the sign of the range, so wheel up heads for the minimum even when that is
    // the larger limit.
    const long long step = ((long long)max_value - min_value) / 10;
    int button = Gui::getMouseButton();
    if (button & App::BUTTON_UP) {
        button &= ~App::BUTTON_UP;
        next -= step;
    }
    if (button & App::BUTTON_DOWN) {
        button &= ~App::BUTTON_DOWN;
        next += step;
    }
    // The notches used are removed, so a scroll box around the slider does not scroll as well.
    Gui::setMouseButton(button);
    // Drag and wheel end in one change, so the callback and the attached widgets see a single new
    // value per call.
    if (next != value && WidgetAttach::changeValue(this, value, next, min_value, max_value))
        WidgetAttach::writeAttaches(this, value);
}

// A press on the thumb drags it from where it was taken; a press beside it centres it under
// the mouse first.
long long WidgetSlider::update_buttons_drag(int at, int position, long long next) {
    const int size = get_button_size();
    const int left = Gui::getMouseButton() & App::BUTTON_LEFT;
    const int horizontal = is_horizontal();
    if (Gui::getMouseGrab() && left) {
        next = get_value_at(at - grab_offset, next);
        // Both ends of the thumb are shown, along the slider's own direction only, so scroll boxes
        // around it follow the drag.
        showPosition(this, horizontal ? position : 0, horizontal ? 0 : position, horizontal,
                     !horizontal);
        showPosition(this, horizontal ? position + size : 0, horizontal ? 0 : position + size,
                     horizontal, !horizontal);
    } else if (Gui::getMouseGrab()) {
        // The grab is still set but the left button is up: this is the release, and it ends the
        // drag before the callback runs.
        pressed = 0;
        Gui::setMouseGrab(0);
        runCallback(GUI_CLICKED);
    } else if (left) {
        if (at >= position && at <= position + size - 1) {
            // The extra 1 makes up for rounding down. On a track of 150, value 33 of 100 sits at
            // 49, which would map back to 32; taken one further, 50 gives 33, so a press without
            // movement keeps the value.
            grab_offset = at - position - 1;
        } else {
            grab_offset = size / 2;
            // With a thumb of 16 on a track of 184, a press at 100 puts its start at 92, which is
            // value 50.
            next = get_value_at(at - size / 2, next);
        }
        Gui::setMouseGrab(1);
        pressed = 1;
    }
    return next;
}

/* Layout and drawing.
 */

void WidgetSlider::arrange() {
    arrange_bar(is_horizontal(), Gui::SKIN_HSLIDER, Gui::SKIN_VSLIDER);
}

void WidgetSlider::expand(int width, int height) {
    expand_bar(is_horizontal(), width, height);
}

void WidgetSlider::render() {
    const int horizontal = is_horizontal();
    const float fade = get_focus_animation();
    const vec4 color = get_color(1), focused = get_focused_color(fade, 1);
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(horizontal ? Gui::SKIN_HSLIDER : Gui::SKIN_VSLIDER));
    render_track(horizontal, color, 0.0f);
    // The highlight is laid over the plain track by the focus fade, and the thumb comes after both
    // so that it stays on top.
    if (fade > SLIDER_FADE_MIN)
        render_track(horizontal, focused, 0.25f);
    const int position = get_thumb_position();
    render_thumb(position, color, horizontal ? 0.0f : 0.5f);
    if (fade > SLIDER_FADE_MIN)
        render_thumb(position, focused, horizontal ? 0.125f : 0.75f);
    endTriangles();
    popTransform();
    Widget::render();
}

// The highlight copy (from a quarter further into the image) fades from the minimum end to
// the maximum end by the value.
void WidgetSlider::render_track(int horizontal, const vec4 &color, float highlight) {
    const int id = horizontal ? Gui::SKIN_HSLIDER : Gui::SKIN_VSLIDER;
    const int g = horizontal ? get_skin_width(id) / 8 : get_skin_width(id) / 4;
    const int k = horizontal ? get_skin_height(id) / 4 : get_skin_height(id) / 8;
    const int length = horizontal ? getArrangedWidth() : getArrangedHeight();
    long long range = (long long)max_value - min_value;
    // Divided as double, since a wide int range exceeds what float holds exactly; equal limits
    // count as the minimum end.
    float u = range ? float(double((long long)value - min_value) / double(range)) : 0.0f;
    vec4 c0 = color, c1 = color;
    if (highlight > 0.0f) {
        // At a quarter of the range with full alpha, the minimum end gets 1.5, clamped to 1, and
        // the maximum end 0.5; at the middle both are full.
        c0.w = clampAlpha(2.0f * color.w * (1.0f - u));
        c1.w = clampAlpha(2.0f * color.w * u);
    }
    renderTrack(horizontal, 0, length, horizontal ? g : k, horizontal ? k : g, highlight, c0, c1);
}

void WidgetSlider::render_thumb(int position, const vec4 &color, float s) {
    if (is_horizontal()) {
        const int g = get_skin_width(Gui::SKIN_HSLIDER) / 8;
        const int k = get_skin_height(Gui::SKIN_HSLIDER) / 4;
        // The pressed thumb uses another part of the same image, so no texture change is needed
        // within the batch.
        renderHBar(g, k, position, 0, button_width, s, pressed ? 0.75f : 0.5f, color);
    } else {
        const int w = get_skin_width(Gui::SKIN_VSLIDER) / 4;
        const int a = get_skin_height(Gui::SKIN_VSLIDER) / 8;
        renderVBar(w, a, 0, position, button_height, s, pressed ? 0.125f : 0.0f, color);
    }
}
