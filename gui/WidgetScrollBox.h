/* WidgetScrollBox: a view onto a column of children that may be larger than the view, with a
 * vertical and a horizontal scroll bar.
 *
 * The children live in an inner WidgetVBox that the scroll box owns, beside its two bars
 * (WidgetScroll). The bars count in 1/32 pixel (getScrollScale): object size the content's
 * size, frame size the view's, value the content's offset. In mode 1 a bar shows only while
 * the content does not fit; in mode 3 it never shows and takes no room. The content scrolls
 * by the bars (GUI_CHANGED on the scroll box in each frame a bar moved), by the wheel over a
 * focused widget inside (four font sizes a notch, the innermost scroll box first), by dragging
 * the empty area with the left button, and when a widget inside asks for a point to be shown
 * (showPosition): the view moves just enough, and enclosing scroll boxes follow.
 *
 * Only the visible part of the content is drawn (stencil clipped), and the content gets the
 * mouse only while it lies inside the view or a widget inside holds the grab.
 *
 * Rules of use:
 * - The children are not owned: deleting the scroll box only detaches them.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

class WidgetScroll;
class WidgetVBox;

class WidgetScrollBox : public Widget {
public:
    static constexpr int SCROLL_SCALE = 32;

    explicit WidgetScrollBox(Gui *gui, int space_x = 0, int space_y = 0);
    ~WidgetScrollBox() override;

    // A byte: 256 is no border.
    void setBorder(int value) { border = static_cast<unsigned char>(value); }
    int getBorder() const { return border; }
    int getScrollScale() const { return SCROLL_SCALE; }
    void setVScrollEnabled(int value) { vscroll_enabled = value; }
    int isVScrollEnabled() const { return vscroll_enabled; }
    void setHScrollEnabled(int value) { hscroll_enabled = value; }
    int isHScrollEnabled() const { return hscroll_enabled; }
    // 1: shown while the content does not fit; 3: never shown, no room taken.
    void setVScrollHidden(int mode) { vscroll_hidden = mode; }
    int isVScrollHidden() const { return vscroll_hidden; }
    void setHScrollHidden(int mode) { hscroll_hidden = mode; }
    int isHScrollHidden() const { return hscroll_hidden; }
    int getVScrollObjectSize() const;
    int getVScrollFrameSize() const;
    int getVScrollStepSize() const;
    int getVScrollValue() const;
    // Clamped by the bar.
    void setVScrollValue(int value);
    int getHScrollObjectSize() const;
    int getHScrollFrameSize() const;
    int getHScrollStepSize() const;
    int getHScrollValue() const;
    void setHScrollValue(int value);
    void setSpace(int x, int y);
    int getSpaceX() const;
    int getSpaceY() const;
    void setPadding(int left, int right, int top, int bottom);
    int getPaddingLeft() const;
    int getPaddingRight() const;
    int getPaddingTop() const;
    int getPaddingBottom() const;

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
    Widget *showPosition(Widget *from, int x, int y, int horizontal, int vertical) override;
    void arrange() override;
    void expand(int width, int height) override;
    void render() override;
    void render(int x0, int y0, int x1, int y1) override;

private:
    // Half the border image, 0 without the border.
    int get_border_width() const;
    int get_border_height() const;
    void update_bars();
    // The bar in this frame: sized, given the mouse and drawn when shown; the offset it
    // gives in pixels.
    int render_bar(WidgetScroll *bar, int shown, int x, int y);
    void render_content(int a, int b, int h_offset, int v_offset);
    void update_pan(int a, int b, int h_offset, int v_offset);
    void update_wheel(int v_offset);
    void stencil_rectangle(int a, int b);
    // Moves the bar's view just enough to show the point (in the bar's unit) that lay
    // before it from the view's start.
    static void show_along(WidgetScroll *bar, int point, long long before);

    unsigned char border = 1;
    int pan_x = 0;
    int pan_y = 0;
    WidgetScroll *vscroll;
    WidgetScroll *hscroll;
    int vscroll_enabled = 1;
    int hscroll_enabled = 1;
    int vscroll_hidden = 1;
    int hscroll_hidden = 1;
    unsigned char vscroll_shown = 0;
    unsigned char hscroll_shown = 0;
    WidgetVBox *box;
};
