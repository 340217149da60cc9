#include "gui/WidgetLabel.h"

namespace {

// What arrange takes off the text box before measuring: render lays the text out 4 pixels
// narrower than the box, so the box is that much wider than the text.
constexpr int LABEL_MARGIN = 4;

} // namespace

WidgetLabel::WidgetLabel(Gui *gui, const char *str) : Widget(WIDGET_LABEL, gui) {
    setText(str);
}

void WidgetLabel::setText(const char *str) {
    text = str ? str : "";
    runCallback(GUI_CHANGED);
}

void WidgetLabel::updateMouse(int x, int y) {
    update_clickable(x, y);
}

// The width kept from the last layout limits the lines of wrapped and rich text.
void WidgetLabel::arrange() {
    if (text_width > 0)
        text_width -= LABEL_MARGIN;
    if (text_height > 0)
        text_height -= LABEL_MARGIN;
    // No text is no line at all.
    if (text.empty())
        text_width = text_height = 0;
    else
        get_text_size(text.get(), text_width, text_height, 1);
    resize(text_width, text_height);
    if (getArrangedWidth() < getRequestedWidth()) {
        text_width = getRequestedWidth();
        resize(text_width, getArrangedHeight());
    }
    if (getArrangedHeight() < getRequestedHeight()) {
        text_height = getRequestedHeight();
        resize(getArrangedWidth(), text_height);
    }
}

void WidgetLabel::expand(int width, int) {
    if ((getFlags() & GUI_ALIGN_OVERLAP) || !(getFlags() & GUI_ALIGN_EXPAND))
        return;
    if (getArrangedWidth() < width) {
        text_width += width - getArrangedWidth();
        resize(width, getArrangedHeight());
    }
}

// In the parent's coordinates: a label pushes no transform.
void WidgetLabel::render() {
    render_text(getPositionX(), getPositionY(), get_font_color(0.0f, 1), text.get(),
                text_width - LABEL_MARGIN, text_height);
    Widget::render();
}
