/* WidgetGroupBox: a column of children inside the skin's border, with an optional title set
 * into the border's top edge.
 *
 * The children live in an inner WidgetVBox that the group box owns: the child operations, the
 * spacing, padding and stencil act on it. Without a background the group box never takes the
 * focus (clicks go through to the children); with one, a click on its empty area focuses it.
 *
 * Rules of use:
 * - The children are not owned: deleting the group box only detaches them.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Widget.h"

class WidgetVBox;

class WidgetGroupBox : public Widget {
public:
    explicit WidgetGroupBox(Gui *gui, const char *text = nullptr, int space_x = 0,
                            int space_y = 0);
    ~WidgetGroupBox() override;

    void setText(const char *value) { text = value ? value : ""; }
    const char *getText() const { return text.get(); }
    void setSpace(int x, int y);
    int getSpaceX() const;
    int getSpaceY() const;
    void setPadding(int left, int right, int top, int bottom);
    int getPaddingLeft() const;
    int getPaddingRight() const;
    int getPaddingTop() const;
    int getPaddingBottom() const;
    void setStencil(int value);
    int getStencil() const;
    void setBackground(int value);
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
    void arrange() override;
    void expand(int width, int height) override;
    void render() override;
    void render(int x0, int y0, int x1, int y1) override;

private:
    // The title's height, 0 without one.
    int get_title_height() const;
    void render_titled_frame(int tw, int th);
    void update_grab();

    String text;
    int background = 0;
    WidgetVBox *box;
};
