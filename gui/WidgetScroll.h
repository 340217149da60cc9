/* WidgetScroll: a scroll bar over an object seen through a frame.
 *
 * The object size and the frame size count in any unit (lines of text, pixels); the value is
 * the start of the frame on the object, from 0 to object size - frame size. The object is never
 * smaller than the frame, and every size is at least 1. While the bar has the focus, each
 * pointer wheel step that the GUI reports moves the value by the step size: up towards 0, down
 * towards the end; a click on it focuses it. A container stretches it to the room it offers.
 * The bar is drawn as a track with a thumb that shows the frame on the object.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "gui/Widget.h"

// Orientations of bars, sliders and spacers.
enum {
    GUI_VERTICAL = 0,
    GUI_HORIZONTAL,
};

class WidgetScroll : public Widget {
public:
    explicit WidgetScroll(Gui *gui, int object = 100, int frame = 10, int step = 1, int value = 0);

    void setOrientation(int value) {
        orientation = value == GUI_HORIZONTAL ? GUI_HORIZONTAL : GUI_VERTICAL;
    }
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
    int orientation = GUI_VERTICAL;
    int object_size = 1;
    int frame_size = 1;
    int step_size = 1;
    int value = 0;
};
