/* WidgetSlider: an integer value dragged along a track.
 *
 * The value stays inside the range of the minimum and the maximum (either may be the larger;
 * changing them does not move the value until it is next set). While the slider is focused a
 * press on the thumb drags it, a press beside it makes the thumb jump centred under the mouse,
 * and the wheel steps a tenth of the range (up towards the minimum). Every change raises
 * GUI_CHANGED and writes the value into the attached labels and edit lines in the
 * attachment's format; every release after a press raises GUI_CLICKED. Range arithmetic is in
 * 64 bits, so any int range works.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"

class WidgetSlider : public Widget {
public:
    explicit WidgetSlider(Gui *gui, int min = 0, int max = 100, int value = 0);

    // Resets the size set to the skin's length along the orientation.
    void setOrientation(int value);
    int getOrientation() const { return orientation; }
    // At least a sixteenth of the skin image.
    void setButtonWidth(int value);
    int getButtonWidth() const { return button_width; }
    void setButtonHeight(int value);
    int getButtonHeight() const { return button_height; }
    void setMinValue(int value) { min_value = value; }
    int getMinValue() const { return min_value; }
    void setMaxValue(int value) { max_value = value; }
    int getMaxValue() const { return max_value; }
    // Writes the attached widgets whenever GUI_CHANGED is enabled, changed or not.
    void setValue(int value);
    int getValue() const { return value; }

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    int is_horizontal() const { return orientation == GUI_HORIZONTAL; }
    int get_button_size() const { return is_horizontal() ? button_width : button_height; }
    // The room the thumb moves in and its place there.
    int get_track_length() const;
    int get_thumb_position() const;
    // The value at a thumb start, when the track has room.
    long long get_value_at(int position, long long value) const;
    long long update_buttons_drag(int at, int position, long long value);
    void render_track(int horizontal, const vec4 &color, float highlight);
    void render_thumb(int position, const vec4 &color, float s);

    int orientation = GUI_HORIZONTAL;
    int button_width = 0;
    int button_height = 0;
    int min_value = 0;
    int max_value = 100;
    int grab_offset = 0;
    int value = 0;
    // Set while the thumb is dragged.
    int pressed = 0;
};
