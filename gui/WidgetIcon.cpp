/*
 * Draws the quarter of the image that matches the toggle state, blends the highlight quarter over
 * it as the hover animation rises, and puts the caption on top.
 */
#include "gui/WidgetIcon.h"

#include "gui/Gui.h"

namespace {

constexpr float ICON_FADE_MIN = 1e-6f;

} // namespace

WidgetIcon::WidgetIcon(Gui *gui, const char *name) : WidgetToggleable(WIDGET_ICON, gui) {
    if (name)
        setTexture(name);
}

void WidgetIcon::arrange() {
    if (texture.get() == nullptr) {
        resize(0, 0);
        return;
    }
    const int width = getRequestedWidth(), height = getRequestedHeight();
    // Each side falls back on its own: a 64 by 48 image with only a width of 100 requested gives
    // 100 by 24.
    resize(width ? width : texture.getWidth() / 2, height ? height : texture.getHeight() / 2);
}

void WidgetIcon::render() {
    const float hover = get_hover_animation();
    const int on = getState() > 0;
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    if (texture.get()) {
        const int w = texture.getWidth() / 2, h = texture.getHeight() / 2;
        // On samples the image from 0.5 to 1 vertically, off from 0 to 0.5.
        const float t = on ? 0.5f : 0.0f;
        beginTriangles(texture.getTexture());
        renderQuad(0, 0, 0.0f, t, w, h, 0.5f, t + 0.5f, get_color(1));
        if (hover > ICON_FADE_MIN)
            renderQuad(0, 0, 0.5f, t, w, h, 1.0f, t + 0.5f, get_focused_color(hover, 1));
        endTriangles();
    }
    if (!text.empty()) {
        int tw = 0, th = 0;
        get_text_size(text.get(), tw, th);
        const int x = get_aligned_x(getArrangedWidth(), tw, 0);
        // Moves only the caption, and popTransform ends the shift.
        if (on)
            translateTransform(1, 1);
        render_text(x, (getArrangedHeight() - th) / 2, get_font_color(hover, 1), text.get(), tw,
                    th);
    }
    popTransform();
    Widget::render();
}
