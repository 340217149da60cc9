/* WidgetSpacer: a decorative horizontal or vertical line from the skin's spacer images.
 *
 * It spans whatever its container offers along its orientation (no GUI_ALIGN_EXPAND needed)
 * and ignores the mouse entirely: no focus, no enter or leave, no tooltip tracking.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"

class WidgetSpacer : public Widget {
public:
    explicit WidgetSpacer(Gui *gui);

    void setOrientation(int value) { orientation = value; }
    int getOrientation() const { return orientation; }

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    int orientation = GUI_HORIZONTAL;
};
