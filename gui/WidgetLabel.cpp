#include "gui/WidgetLabel.h"

#include <algorithm>

WidgetLabel::WidgetLabel(Gui *gui, const char *str) : Widget(WIDGET_LABEL, gui) {
    setText(str);
}

void WidgetLabel::setText(const char *str) {
    text = str ? str : "";
}

void WidgetLabel::updateMouse(int x, int y) {
    if (has_click_callback()) {
        Widget::updateMouse(x, y);
        update_buttons(x, y);
    } else {
        update_hover(x, y);
    }
}

void WidgetLabel::arrange() {
    int text_width, text_height;
    get_text_size(text.get(), text_width, text_height);
    resize(text_width, std::max(text_height, getFontSize()));
}

void WidgetLabel::expand(int width, int) {
    if ((getFlags() & GUI_ALIGN_EXPAND) && !(getFlags() & GUI_ALIGN_OVERLAP))
        resize(std::max(getArrangedWidth(), width), getArrangedHeight());
}

// In the parent's coordinates: a label pushes no transform.
void WidgetLabel::render() {
    render_text(getPositionX(), getPositionY(), getFontColor(), text.get());
    Widget::render();
}
