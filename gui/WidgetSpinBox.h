/* WidgetSpinBox: up and down arrows that step an integer.
 *
 * The value stays inside the range of the minimum and the maximum (either may be the larger).
 * While focused, a press on the upper half steps +1 and the lower half -1 at once, then again
 * while held: first after 0.15 s plus the repeat interval, the interval 0.05 s shrinking as the
 * mouse is dragged further above or below the widget; the wheel steps by one. Changes raise
 * GUI_CHANGED and write the value into attached edit lines; releases GUI_CLICKED; double clicks
 * GUI_DOUBLE_CLICKED. An attached edit line's wheel and Up and Down keys step it too.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"

class WidgetSpinBox : public Widget {
public:
    explicit WidgetSpinBox(Gui *gui, int min = 0, int max = 100, int value = 0);

    void setMinValue(int value) { min_value = value; }
    int getMinValue() const { return min_value; }
    void setMaxValue(int value) { max_value = value; }
    int getMaxValue() const { return max_value; }
    // Writes the attached edit lines whenever GUI_CHANGED is enabled, changed or not.
    void setValue(int value);
    int getValue() const { return value; }

    void updateMouse(int x, int y) override;
    void arrange() override;
    using Widget::render;
    void render() override;

private:
    long long update_buttons_spin(int y, long long value);
    void render_halves(const vec4 &color, float s);

    int min_value = 0;
    int max_value = 100;
    int value = 0;
    // +1 while the up arrow is held, -1 the down arrow.
    int direction = 0;
    float repeat_time = 0.0f;
};
