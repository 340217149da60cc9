/* WidgetIcon: a clickable image with an optional caption, and optionally a toggle.
 *
 * The image holds four quarters: the normal look on the left, the highlight on the right
 * (drawn over it as the mouse hovers), off in the top half and on in the bottom half. The
 * icon is as large as a quarter of the image, or as the size set where one is set; without
 * an image it has no size of its own (the size set still shows in getWidth and getHeight).
 * The caption does not count in the size; it is centred vertically, placed by the text
 * alignment, and moves a pixel right and down while the icon is on.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/WidgetToggleable.h"

class WidgetIcon : public WidgetToggleable {
public:
    // The name is the image file, as setTexture.
    explicit WidgetIcon(Gui *gui, const char *name = nullptr);

    void arrange() override;
    using Widget::render;
    void render() override;
};
