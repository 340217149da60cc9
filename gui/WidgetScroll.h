/* WidgetScroll: a scroll bar over an object seen through a frame.
 *
 * The object size and the frame size count in any unit (lines of text, pixels); the value is
 * the start of the frame on the object, from 0 to object size - frame size. Every size is at
 * least 1 and the object never smaller than the frame; changing the sizes does not move the
 * value until it is next set, changed or drawn. While the bar is focused: the arrows step by
 * the step size, the track beside the thumb pages by the frame size (both repeating while held:
 * first after 0.2 s, then every 0.1 s), the thumb drags, and each wheel step moves three steps
 * (up towards 0). Changes raise GUI_CHANGED; releases GUI_CLICKED; double clicks
 * GUI_DOUBLE_CLICKED.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"

class WidgetScroll : public Widget {
public:
    explicit WidgetScroll(Gui *gui, int object = 100, int frame = 10, int step = 1, int value = 0);

    // Resets the size set to the skin's length along the orientation.
    void setOrientation(int value);
    int getOrientation() const { return orientation; }
    void setObjectSize(int size);
    int getObjectSize() const { return object_size; }
    void setFrameSize(int size);
    int getFrameSize() const { return frame_size; }
    void setStepSize(int size);
    int getStepSize() const { return step_size; }
    void setValue(int value);
    int getValue() const { return value; }

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    // What a press holds.
    enum {
        ACTION_NONE = 0,
        ACTION_STEP_BACK,
        ACTION_STEP_FORWARD,
        ACTION_PAGE_BACK,
        ACTION_PAGE_FORWARD,
        ACTION_DRAG,
    };

    // The bar along its length: arrow size, track length, thumb length and start.
    struct Geometry {
        int arrow, track, thumb, position;
    };

    int is_horizontal() const { return orientation == GUI_HORIZONTAL; }
    int get_range() const { return object_size - frame_size; }
    Geometry get_geometry() const;
    long long apply_action(long long value) const;
    long long update_buttons_bar(int at, const Geometry &bar, long long value);
    int get_action_at(int at, const Geometry &bar) const;
    void render_bar(const Geometry &bar, const vec4 &color, int highlight);

    int orientation = GUI_HORIZONTAL;
    int object_size = 100;
    int frame_size = 10;
    int step_size = 1;
    int grab_offset = 0;
    int value = 0;
    int action = ACTION_NONE;
    float repeat_time = 0.0f;
};
