/*
 * Turns mouse presses, drags and wheel notches into a value between 0 and get_range(), and draws
 * the bar that shows it. Each update works out the geometry from the sizes and the value,
 * update_buttons_bar() proposes a next value from it, and updateMouse() clamps that and raises
 * GUI_CHANGED only on a real change. The action picked at the press stays in force until the
 * release or the loss of focus, and it also decides which parts are drawn pressed.
 */
#include "gui/WidgetScroll.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

namespace {

// A held arrow or page press repeats first after the delay, then every interval past it.
constexpr float SCROLL_REPEAT_DELAY = 0.15f;
constexpr float SCROLL_REPEAT_INTERVAL = 0.05f;
// The steps of one wheel notch.
constexpr int SCROLL_WHEEL_STEPS = 3;
constexpr float SCROLL_FADE_MIN = 1e-6f;

} // namespace

WidgetScroll::WidgetScroll(Gui *gui, int object, int frame, int step, int start)
    : Widget(WIDGET_SCROLL, gui) {
    // The value comes last because setValue() clamps it to the range, which the sizes have to
    // settle first.
    setOrientation(GUI_HORIZONTAL);
    setObjectSize(object);
    setFrameSize(frame);
    setStepSize(step);
    setValue(start);
}

void WidgetScroll::setOrientation(int new_orientation) {
    orientation = new_orientation;
    set_bar_size(is_horizontal(), Gui::SKIN_HSCROLL, Gui::SKIN_VSCROLL);
}

void WidgetScroll::setObjectSize(int size) {
    // Never below the frame or 1, so get_geometry() can divide by it and the frame's share stays
    // at most the whole track. With a frame of 100, asking for 40 gives 100.
    object_size = std::max({size, 1, frame_size});
}

void WidgetScroll::setFrameSize(int size) {
    frame_size = std::max(size, 1);
    // A larger frame pulls the object size up with it; a smaller one later does not bring it back
    // down. The value is not clamped here but in render().
    object_size = std::max(object_size, frame_size);
}

void WidgetScroll::setStepSize(int size) {
    // A step of 0 would make the arrows and the wheel do nothing, a negative one would reverse
    // them.
    step_size = std::max(size, 1);
}

void WidgetScroll::setValue(int new_value) {
    new_value = std::clamp(new_value, 0, get_range());
    if (new_value != value) {
        // Stored before the callback, so a handler reads the new value.
        value = new_value;
        runCallback(GUI_CHANGED);
    }
}

// The thumb shows the frame's share of the track, at least a sixteenth of the image long.
WidgetScroll::Geometry WidgetScroll::get_geometry() const {
    const int horizontal = is_horizontal();
    const int side =
        horizontal ? get_skin_width(Gui::SKIN_HSCROLL) : get_skin_height(Gui::SKIN_VSCROLL);
    Geometry bar;
    // For an image side of 128 and a bar 232 long, the arrows take 16 each and the track 200. A
    // frame of 100 in an object of 400 gives a thumb of 50, and at value 150 of a range of 300 it
    // starts at 16 + 150 * 150 / 300 = 91.
    bar.arrow = side / 8;
    bar.track = (horizontal ? getArrangedWidth() : getArrangedHeight()) - 2 * bar.arrow;
    bar.thumb = std::max(int((long long)bar.track * frame_size / object_size), side / 16);
    bar.position = bar.arrow;
    // Without a range the thumb rests against the first arrow, and the division by zero is
    // avoided.
    if (get_range() > 0)
        bar.position += int((long long)(bar.track - bar.thumb) * std::clamp(value, 0, get_range()) /
                            get_range());
    return bar;
}

/* The mouse.
 */

void WidgetScroll::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isEnabled() || !isFocused()) {
        // Dropping the action keeps an arrow or the thumb from staying drawn as pressed after the
        // focus has gone.
        action = ACTION_NONE;
        return;
    }
    // Kept as long long so that adding steps or frames near the limits of int cannot overflow
    // before the clamp below.
    long long next = update_buttons_bar(is_horizontal() ? x : y, get_geometry(), value);
    int button = Gui::getMouseButton();
    if (button & App::BUTTON_UP)
        next -= (long long)SCROLL_WHEEL_STEPS * step_size;
    if (button & App::BUTTON_DOWN)
        next += (long long)SCROLL_WHEEL_STEPS * step_size;
    // The wheel bits are taken out once used, so a widget that reads the buttons later does not
    // scroll by the same notch.
    Gui::setMouseButton(button & ~(App::BUTTON_UP | App::BUTTON_DOWN));
    if (next == value)
        return;
    int clamped = int(std::clamp(next, 0LL, (long long)get_range()));
    // Pushing on at either end changes nothing and raises nothing.
    if (clamped != value) {
        value = clamped;
        runCallback(GUI_CHANGED);
    }
}

long long WidgetScroll::update_buttons_bar(int at, const Geometry &bar, long long next) {
    const float time = getGui() ? getGui()->getTime() : 0.0f;
    const int grab = Gui::getMouseGrab();
    if (grab && !(Gui::getMouseButton() & App::BUTTON_LEFT)) {
        // Every release raises GUI_CLICKED, whether or not the press moved the value.
        action = ACTION_NONE;
        Gui::setMouseGrab(0);
        runCallback(GUI_CLICKED);
    } else if (grab && action == ACTION_DRAG) {
        // The inverse of the position in get_geometry(). With the thumb of 50 in a track of 200,
        // arrows of 16 and a range of 300, a thumb grabbed 4 pixels in and dragged to 95 gives (95
        // - 4 - 16) * 300 / 150 = 150. A thumb as long as the track has no way to go and leaves
        // the value alone.
        if (get_range() == 0)
            next = 0;
        else if (bar.track != bar.thumb)
            next =
                (long long)(at - grab_offset - bar.arrow) * get_range() / (bar.track - bar.thumb);
        const int horizontal = is_horizontal();
        for (int end : {bar.position, bar.position + bar.thumb})
            showPosition(this, horizontal ? end : 0, horizontal ? 0 : end, horizontal, !horizontal);
    } else if (grab && action != ACTION_NONE && time - repeat_time > SCROLL_REPEAT_INTERVAL) {
        // The test above wants a further interval past repeat_time, so the first repeat comes just
        // over 0.2 seconds after the press and later ones just over 0.1 seconds apart.
        repeat_time = time + SCROLL_REPEAT_INTERVAL;
        next = apply_action(next);
    } else if (!grab) {
        update_double_click(getMouseX(), getMouseY());
        if (Gui::getMouseButton() & App::BUTTON_LEFT) {
            repeat_time = time + SCROLL_REPEAT_DELAY;
            // Chosen once per press: a held arrow goes on repeating when the mouse slides off it,
            // and paging goes on after the thumb has passed the mouse.
            action = get_action_at(at, bar);
            if (action == ACTION_DRAG)
                grab_offset = value != 0 ? at - bar.position - 1 : at - bar.position;
            next = apply_action(next);
            Gui::setMouseGrab(1);
        }
    }
    return next;
}

int WidgetScroll::get_action_at(int at, const Geometry &bar) const {
    // Half-open ranges leave no gap or overlap. In the bar of 232 with its thumb at 91, 0 to 15
    // steps back, 16 to 90 pages back, 91 to 140 drags, 141 to 215 pages forward and 216 to 231
    // steps forward.
    const int length = bar.track + 2 * bar.arrow;
    if (at >= 0 && at < bar.arrow)
        return ACTION_STEP_BACK;
    if (at >= length - bar.arrow && at < length)
        return ACTION_STEP_FORWARD;
    if (at >= bar.arrow && at < bar.position)
        return ACTION_PAGE_BACK;
    if (at >= bar.position + bar.thumb && at < length - bar.arrow)
        return ACTION_PAGE_FORWARD;
    if (at >= bar.position && at < bar.position + bar.thumb)
        return ACTION_DRAG;
    return ACTION_NONE;
}

long long WidgetScroll::apply_action(long long next) const {
    // The result may lie outside the range; updateMouse() clamps it. A drag passes through
    // unchanged, as its value comes from the mouse position.
    switch (action) {
    case ACTION_STEP_BACK:
        return next - step_size;
    case ACTION_STEP_FORWARD:
        return next + step_size;
    case ACTION_PAGE_BACK:
        return next - frame_size;
    case ACTION_PAGE_FORWARD:
        return next + frame_size;
    default:
        return next;
    }
}

/* Layout and drawing.
 */

void WidgetScroll::arrange() {
    arrange_bar(is_horizontal(), Gui::SKIN_HSCROLL, Gui::SKIN_VSCROLL);
}

void WidgetScroll::expand(int width, int height) {
    expand_bar(is_horizontal(), width, height);
}

void WidgetScroll::render() {
    // The sizes may have shrunk the range since the value was set. This correction raises no
    // GUI_CHANGED.
    value = std::clamp(value, 0, get_range());
    const float fade = get_hover_animation();
    const Geometry bar = get_geometry();
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    beginTriangles(get_skin_texture(is_horizontal() ? Gui::SKIN_HSCROLL : Gui::SKIN_VSCROLL));
    render_bar(bar, get_color(1), 0);
    if (fade > SCROLL_FADE_MIN)
        render_bar(bar, get_focused_color(fade, 1), 1);
    endTriangles();
    popTransform();
    Widget::render();
}

/* The track between the arrows, the arrows (pressed while their action holds) and the thumb;
 * the highlight copy takes the cells a column further and fades along the track by the value.
 */
void WidgetScroll::render_bar(const Geometry &bar, const vec4 &color, int highlight) {
    const int w = getArrangedWidth(), h = getArrangedHeight(), a = bar.arrow;
    const int drag = action == ACTION_DRAG;
    // A quarter of the image leads from an idle arrow to its pressed cell. The vertical bar uses
    // half of it: its first arrow takes 0.5 to 0.625 when idle and 0.625 to 0.75 when pressed.
    const float back = action == ACTION_STEP_BACK ? 0.25f : 0.0f;
    const float forward = action == ACTION_STEP_FORWARD ? 0.25f : 0.0f;
    vec4 c0 = color, c1 = color;
    if (highlight) {
        // The two ends of the track share the highlight by the value: with an alpha of 0.5, a
        // quarter of the way along gives 0.75 and 0.25, and the middle gives 0.5 at both. Arrows
        // and thumb keep the plain colour.
        float u = get_range() ? float(value) / float(get_range()) : 0.0f;
        c0.w = std::clamp(2.0f * color.w * (1.0f - u), 0.0f, 1.0f);
        c1.w = std::clamp(2.0f * color.w * u, 0.0f, 1.0f);
    }
    if (is_horizontal()) {
        const int k = get_skin_height(Gui::SKIN_HSCROLL) / 4;
        const float s = highlight ? 0.125f : 0.0f;
        renderTrack(1, a, w - a, a, k, highlight ? 0.25f : 0.0f, c0, c1);
        renderQuad(0, 0, 0.5f + s, 0.5f + back, a, k, 0.625f + s, 0.75f + back, color);
        renderQuad(w - a, 0, 0.75f + s, 0.5f + forward, w, h, 0.875f + s, 0.75f + forward, color);
        renderHBar(a, k, bar.position, 0, bar.thumb, s, drag ? 0.75f : 0.5f, color);
    } else {
        const int k = get_skin_width(Gui::SKIN_VSCROLL) / 4;
        const float s = highlight ? 0.25f : 0.0f;
        renderTrack(0, a, h - a, a, k, s, c0, c1);
        renderQuad(0, 0, 0.5f + s, 0.5f + back / 2, k, a, 0.75f + s, 0.625f + back / 2, color);
        renderQuad(0, h - a, 0.5f + s, 0.75f + forward / 2, k, h, 0.75f + s, 0.875f + forward / 2,
                   color);
        renderVBar(k, a, 0, bar.position, bar.thumb, 0.5f + s, drag ? 0.125f : 0.0f, color);
    }
}
