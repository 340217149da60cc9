/* WidgetVBox: a container that stacks its children from top to bottom. WidgetHBox lays its
 * children out from left to right by the same rules turned sideways.
 *
 * arrange sizes the box to hold its children with the spacing around and between them. expand
 * grows the box across to the room its parent offers, and along the stack too when the box was
 * added with GUI_ALIGN_EXPAND; the extra length goes to the children added with
 * GUI_ALIGN_EXPAND (the last of them takes what is left) and every child gets the box's whole
 * inner breadth. The children are then placed: across the stack at the start (GUI_ALIGN_LEFT,
 * in a row GUI_ALIGN_TOP), at the end (GUI_ALIGN_RIGHT, in a row GUI_ALIGN_BOTTOM) or centred;
 * along it one after another, except that a child with GUI_ALIGN_BOTTOM (in a row
 * GUI_ALIGN_RIGHT) moves itself and the children after it to the far end. A child of length 0
 * takes no room and no spacing. Updates, typed characters, the pointer and the drawing pass to
 * every child.
 *
 * Rules of use:
 * - The box does not own its children: they must live as long as the box.
 * - addChild sets the child's flags; a child is added once.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

#include <vector>

class WidgetVBox : public Widget {
public:
    explicit WidgetVBox(Gui *gui, int space_x = 0, int space_y = 0);

    void addChild(Widget *widget, int flags);

    int isChild(const Widget *widget) const override;
    void update(float ifps) override;
    void checkCallbacks(int x, int y) override;
    void keyPressUnicode(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;
    void arrange() override;
    void expand(int width, int height) override;
    void render() override;

protected:
    // The axis the children follow one another on: 1 for a column, 0 for a row; the flags that
    // place a child at the start and the end across it, and at the far end along it.
    struct Axes {
        int along;
        int start_flag;
        int end_flag;
        int far_flag;
    };

    WidgetVBox(int type, Gui *gui, int space_x, int space_y, const Axes &axes);

private:
    static int length(const Widget *widget, int axis);
    void resize_axes(int along, int across);
    void place();

    Axes axes;
    int space[2];
    std::vector<Widget *> children;
};
