#include "gui/WidgetLabel.h"

#include <algorithm>

WidgetLabel::WidgetLabel(Gui *gui, const char *str) : Widget(WIDGET_LABEL, gui) {
    setText(str);
}

void WidgetLabel::setText(const char *str) {
    text = str ? str : "";
}

void WidgetLabel::arrange() {
    int text_width, text_height;
    get_text_size(text.get(), text_width, text_height);
    resize(text_width, std::max(text_height, getFontSize()));
}

void WidgetLabel::render() {
    render_text(0, 0, getFontColor(), text.get());
}
