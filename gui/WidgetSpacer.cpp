/*
 * Fills spare room in a layout with a stretched skin image. arrange sets the least size, expand
 * lengthens it along the orientation, and render draws the result in three pieces.
 */
#include "gui/WidgetSpacer.h"

#include "gui/Gui.h"

#include <algorithm>

WidgetSpacer::WidgetSpacer(Gui *gui) : Widget(WIDGET_SPACER, gui) {}

// The mouse is ignored altogether, and the base class is not told of it either.
void WidgetSpacer::updateMouse(int, int) {}

void WidgetSpacer::arrange() {
    if (orientation == GUI_HORIZONTAL)
        resize(get_skin_width(Gui::SKIN_HSPACER),
               std::max(get_skin_height(Gui::SKIN_HSPACER), getRequestedHeight()));
    else
        resize(std::max(get_skin_width(Gui::SKIN_VSPACER), getRequestedWidth()),
               get_skin_height(Gui::SKIN_VSPACER));
}

void WidgetSpacer::expand(int width, int height) {
    // No expand flag is needed, only overlapping spacers are left alone.
    if (getFlags() & GUI_ALIGN_OVERLAP)
        return;
    if (orientation == GUI_HORIZONTAL)
        resize(std::max(getArrangedWidth(), width), getArrangedHeight());
    else
        resize(getArrangedWidth(), std::max(getArrangedHeight(), height));
}

// Two caps of half the image and the middle stretched from the image's centre texel.
void WidgetSpacer::render() {
    const int horizontal = orientation == GUI_HORIZONTAL;
    const int id = horizontal ? Gui::SKIN_HSPACER : Gui::SKIN_VSPACER;
    const int side = horizontal ? get_skin_width(id) : get_skin_height(id);
    const int w = getArrangedWidth(), h = getArrangedHeight();
    const vec4 color = get_color(1);
    // An image without length would divide by zero below, so nothing is drawn for it.
    if (side > 0) {
        const int d = side / 2;
        // One texel in texture units. For a side of 16, d is 8 and q 0.0625, so the middle samples
        // 0.4375 to 0.5625.
        const float q = 1.0f / float(side);
        pushTransform();
        translateTransform(getPositionX(), getPositionY());
        setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
        beginTriangles(get_skin_texture(id));
        if (horizontal) {
            renderQuad(0, 0, 0.0f, 0.0f, d, h, 0.5f + q, 1.0f, color);
            renderQuad(w - d, 0, 0.5f - q, 0.0f, w, h, 1.0f, 1.0f, color);
            // The length never falls below the skin's after arrange, so the middle has no negative
            // width; at exactly 16 it is empty.
            renderQuad(d, 0, 0.5f - q, 0.0f, w - d, h, 0.5f + q, 1.0f, color);
        } else {
            renderQuad(0, 0, 0.0f, 0.0f, w, d, 1.0f, 0.5f + q, color);
            renderQuad(0, h - d, 0.0f, 0.5f - q, w, h, 1.0f, 1.0f, color);
            renderQuad(0, d, 0.0f, 0.5f - q, w, h - d, 1.0f, 0.5f + q, color);
        }
        endTriangles();
        popTransform();
    }
    Widget::render();
}
