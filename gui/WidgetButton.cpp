/*
 * Lays out and draws a button's caption, image and skin panel. arrange measures the content and
 * sets the size, widen then adds spare room, and render relies on the text box and extra width
 * these two leave behind, so layout has to come before drawing.
 */
#include "gui/WidgetButton.h"

#include "gui/Gui.h"

#include <algorithm>

namespace {

// The caption is laid out this much narrower than its box, as labels are.
constexpr int BUTTON_TEXT_MARGIN = 4;
constexpr float BUTTON_FADE_MIN = 1e-6f;

} // namespace

WidgetButton::WidgetButton(Gui *gui, const char *str) : WidgetToggleable(WIDGET_BUTTON, gui) {
    setText(str);
}

// The caption's box keeps the width it had, so wrapped captions wrap in the room given.
void WidgetButton::arrange() {
    if (text_width > 0)
        text_width -= BUTTON_TEXT_MARGIN;
    if (text_height > 0)
        text_height -= BUTTON_TEXT_MARGIN;
    get_text_size(text.get(), text_width, text_height, 1);
    extra_width = 0;
    int width = text_width, height = text_height;
    if (texture.get()) {
        width += texture.getWidth() + get_text_inset();
        height = std::max(height, texture.getHeight());
    }
    // With a 64 x 32 skin image and font size 16 the panel adds 16 + 8 = 24 to the width and 8 to
    // the height, and the width is at least 32.
    if (background) {
        const int w = get_skin_width(Gui::SKIN_BUTTON), h = get_skin_height(Gui::SKIN_BUTTON);
        width += getFontSize() + h / 4;
        height += h / 4;
        width = std::max(width, w / 2);
    }
    resize(width, height);
    widen(getRequestedWidth());
}

void WidgetButton::expand(int width, int) {
    if ((getFlags() & GUI_ALIGN_OVERLAP) || !(getFlags() & GUI_ALIGN_EXPAND))
        return;
    widen(width);
}

void WidgetButton::widen(int width) {
    const int more = width - getArrangedWidth();
    if (more <= 0)
        return;
    // Both grow by the same amount, so text_width - extra_width remains the caption's own width,
    // which render needs to align it. Widening 80 to 100 with a caption of 60 gives 80 - 20 = 60.
    text_width += more;
    extra_width += more;
    resize(width, getArrangedHeight());
}

void WidgetButton::render() {
    const int width = getArrangedWidth(), height = getArrangedHeight();
    const int on = getState() > 0;
    const vec4 color = get_color(1);
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    const int cw = get_skin_width(Gui::SKIN_BUTTON) / 4;
    const int ch = get_skin_height(Gui::SKIN_BUTTON) / 4;
    if (background) {
        const float focus = get_focus_animation();
        // The pressed picture lies in the lower half of the skin image, hence the offset of 0.5.
        const float t = on ? 0.5f : 0.0f;
        beginTriangles(get_skin_texture(Gui::SKIN_BUTTON));
        renderBox(cw, ch, width, height, 0.0f, t, 0.5f, t + 0.5f, color);
        if (focus > BUTTON_FADE_MIN)
            renderBox(cw, ch, width, height, 0.5f, t, 1.0f, t + 0.5f,
                      get_focused_color(focus, 1));
        endTriangles();
    }
    // Moved after the panel is drawn, so the content shifts while the panel stays in place.
    if (on)
        translateTransform(1, 1);
    // The image and the gap after it go before the caption, the pair placed as one.
    const int image = texture.get() ? texture.getWidth() + get_text_inset() : 0;
    const int x = get_aligned_x(width, text_width - extra_width + image, ch / 2);
    if (texture.get()) {
        const int y = (height - texture.getHeight()) / 2;
        beginTriangles(texture.getTexture());
        renderQuad(x, y, x + texture.getWidth(), y + texture.getHeight(), color);
        endTriangles();
    }
    render_text(x + image, (height - text_height) / 2, get_font_color(get_hover_animation(), 1),
                text.get(), text_width - BUTTON_TEXT_MARGIN, text_height);
    // The base class draws outside the button's own translation.
    popTransform();
    Widget::render();
}
