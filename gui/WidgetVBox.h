/* WidgetVBox: a container that stacks its children from top to bottom, and the root of every
 * Gui. WidgetHBox lays its children out from left to right by the same rules turned sideways,
 * and WidgetGridBox in rows of a fixed number of columns; both share the rest of this class.
 *
 * Children in the flow (without GUI_ALIGN_OVERLAP) are stacked: arrange sizes the box to hold
 * them with the spacing around and between them and the padding inside its edges; expand grows
 * the box across to the room its parent offers, and along the stack too when the box has
 * GUI_ALIGN_EXPAND; the extra length goes to the flow children with GUI_ALIGN_EXPAND (the last
 * of them takes what is left) and every flow child gets the box's whole inner breadth. They
 * are placed across the stack at the start (GUI_ALIGN_LEFT, in a row GUI_ALIGN_TOP), at the
 * end (GUI_ALIGN_RIGHT, in a row GUI_ALIGN_BOTTOM) or centred; along it one after another,
 * except that GUI_ALIGN_CENTER centres a child alone and a child with GUI_ALIGN_BOTTOM (in a
 * row GUI_ALIGN_RIGHT) moves itself and the children after it to the far end (in a column
 * centring wins, in a row the far end). A child of length 0 takes no room and no spacing.
 *
 * Overlapping children keep the position given to them (from the right or bottom edge with
 * GUI_ALIGN_RIGHT or GUI_ALIGN_BOTTOM), are drawn over the flow and get the mouse before it,
 * the topmost first; the children list is their z-order, the last on top; adding or raising
 * one (unless GUI_ALIGN_FIXED) puts it on top, and GUI_ALIGN_BACKGROUND keeps it below the
 * others. A removed overlapping window or menu box fades out where it was before it goes for
 * good; adding it again ends the fade. Hidden children take no part in anything. Updates,
 * keys, the mouse and the drawing pass to the visible children, the one that holds the focus
 * first; flow children outside the rectangle being drawn are skipped.
 *
 * Drawing: a newly exposed box grows from its top-left corner and fades in with everything
 * inside; with a background the skin's background image lies behind the children; with the
 * stencil set the children are clipped to the box (and to every clipping box around it).
 *
 * Rules of use:
 * - The box does not own its children: they must live as long as they are in it, or leave
 *   it (a deleted child leaves by itself, a fading one too). A child is in one box at a time:
 *   adding it moves it.
 * - Adding a widget that holds the box, or one that would make the tree deeper than
 *   Widget::MAX_DEPTH, is refused.
 * - Spacing is never negative; padding is kept as given.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

#include <vector>

class WidgetVBox : public Widget {
public:
    explicit WidgetVBox(Gui *gui, int space_x = 0, int space_y = 0);
    ~WidgetVBox() override;

    // Negative values become 0; both fields are 16 bits, as are the paddings: values past
    // them are reported and clamped.
    void setSpace(int x, int y);
    int getSpaceX() const { return space[0]; }
    int getSpaceY() const { return space[1]; }
    void setPadding(int left, int right, int top, int bottom);
    int getPaddingLeft() const { return padding[0]; }
    int getPaddingRight() const { return padding[1]; }
    int getPaddingTop() const { return padding[2]; }
    int getPaddingBottom() const { return padding[3]; }
    // Bytes: the low 8 bits of the value, read back signed.
    void setStencil(int value) { stencil = (signed char)value; }
    int getStencil() const { return stencil; }
    void setBackground(int value) { background = (signed char)value; }
    int getBackground() const { return background; }

    void addChild(Widget *widget, int flags = 0) override;
    void removeChild(Widget *widget) override;
    void replaceChild(Widget *widget, Widget *old, int flags = 0) override;
    int isChild(const Widget *widget) const override;
    int getNumChilds() const override;
    Widget *getChild(int num) const override;
    void expose(float time) override;
    void update(float ifps) override;
    void updateMouse(int x, int y) override;
    void keyPress(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;
    void raise(Widget *widget) override;
    void arrange() override;
    void expand(int width, int height) override;
    void render() override;
    void render(int x0, int y0, int x1, int y1) override;

protected:
    // The axis the children follow one another on: 1 for a column, 0 for a row; the flags that
    // place a child at the start and the end across it, and at the far end along it; whether
    // the far end wins over centring.
    struct Axes {
        int along;
        int start_flag;
        int end_flag;
        int far_flag;
        int far_first;
    };

    WidgetVBox(int type, Gui *gui, int space_x, int space_y, const Axes &axes);

    static int isFlow(const Widget *widget);
    static int isOverlap(const Widget *widget);
    const std::vector<Widget *> &getChildren() const { return children; }
    // Left, right, top, bottom.
    int getPadding(int side) const { return padding[side]; }

    // Sets the flow children's positions from the arranged size.
    virtual void place();
    // The scale of the box at expose factor e, growing from its top-left corner.
    virtual vec2 expose_scale(float e) const;
    // Steps 2 to 10 of drawing: everything but the early out of an empty box.
    void render_box(int x0, int y0, int x1, int y1);

private:
    friend class Widget;

    static int length(const Widget *widget, int axis);
    // Where an overlapping child's position counts from.
    int anchor_x(const Widget *child) const;
    int anchor_y(const Widget *child) const;
    int refuses(const Widget *widget) const;
    int holds(const Widget *child, unsigned int seen) const;
    void resize_axes(long long along, long long across);
    int inner_across() const;
    int place_across(const Widget *child) const;
    // The along position of a flow child, from the running position.
    int place_along(size_t index, int running) const;
    void start_hiding(Widget *widget);
    // A fading widget leaves its list (removed for good, added again or deleted).
    void forget_hiding(Widget *widget);
    void stencil_rectangle();
    void render_background(float alpha);
    void render_flow(const std::vector<Widget *> &drawn, unsigned int seen, int layer, int x0,
                     int y0, int x1, int y1);
    void render_overlap(Widget *child, int x0, int y0, int x1, int y1);
    void render_hiding(int x0, int y0, int x1, int y1);

    Axes axes;
    short space[2];
    short padding[4] = {};
    signed char stencil = 0;
    signed char background = 0;
    std::vector<Widget *> children;
    std::vector<Widget *> hiding_children;
    // Counts the changes of the list, so that a pass notices them.
    unsigned int changes = 0;
};
