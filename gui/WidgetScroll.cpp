#include "gui/WidgetScroll.h"

#include "gui/Gui.h"
#include "platform/App.h"

#include <algorithm>

namespace {

// The breadth of a bar across its direction, in pixels.
constexpr int SCROLL_BREADTH = 12;

// Colours of the track and the thumb, fractions of the font colour's alpha.
constexpr float SCROLL_TRACK_ALPHA = 0.25f;
constexpr float SCROLL_THUMB_ALPHA = 0.75f;

} // namespace

WidgetScroll::WidgetScroll(Gui *gui, int object, int frame, int step, int start)
    : Widget(WIDGET_SCROLL, gui) {
    setFrameSize(frame);
    setObjectSize(object);
    setStepSize(step);
    setValue(start);
}

void WidgetScroll::setObjectSize(int size) {
    object_size = std::max({size, frame_size, 1});
    setValue(value);
}

void WidgetScroll::setFrameSize(int size) {
    frame_size = std::max(size, 1);
    object_size = std::max(object_size, frame_size);
    setValue(value);
}

void WidgetScroll::setStepSize(int size) {
    step_size = std::max(size, 1);
}

void WidgetScroll::setValue(int new_value) {
    value = std::clamp(new_value, 0, object_size - frame_size);
}

void WidgetScroll::updateMouse(int x, int y) {
    Widget::updateMouse(x, y);
    if (!isFocused())
        return;
    int buttons = Gui::getMouseButton();
    if (buttons & App::BUTTON_UP)
        setValue(value - step_size);
    if (buttons & App::BUTTON_DOWN)
        setValue(value + step_size);
}

// As long as broad: the container that holds the bar stretches it.
void WidgetScroll::arrange() {
    resize(SCROLL_BREADTH, SCROLL_BREADTH);
}

void WidgetScroll::expand(int width, int height) {
    resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

void WidgetScroll::render() {
    vec4 track = getFontColor(), thumb = getFontColor();
    track.w *= SCROLL_TRACK_ALPHA;
    thumb.w *= SCROLL_THUMB_ALPHA;
    // The thumb spans the frame's share of the bar's length, at the value's share.
    int length = orientation == GUI_VERTICAL ? getHeight() : getWidth();
    int start = int((long long)length * value / object_size);
    int end = int((long long)length * (value + frame_size) / object_size);
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    beginTriangles(nullptr);
    renderQuad(0, 0, getWidth(), getHeight(), track);
    if (orientation == GUI_VERTICAL)
        renderQuad(0, start, getWidth(), end, thumb);
    else
        renderQuad(start, 0, end, getHeight(), thumb);
    endTriangles();
    popTransform();
    Widget::render();
}
