/* WidgetVPaned: two children one above the other with a separator bar between them; dragging
 * the bar shifts the room the paned gained beyond its contents between the two. WidgetHPaned
 * puts them side by side by the same rules turned sideways.
 *
 * The bar's place is a value in [-32767, 32767]: 0 splits the extra room evenly, the ends give
 * all of it to one side, and the value keeps its meaning when the paned is resized. Pressing
 * the bar grabs the mouse; each frame the drag moves the value raises GUI_CHANGED, the release
 * GUI_CLICKED, a double click on the bar GUI_DOUBLE_CLICKED. A click elsewhere in the paned
 * leaves the focus where it was, for the child under the mouse to take.
 *
 * Rules of use:
 * - Only a paned of exactly two children works: with any other number it draws nothing, gives
 *   nobody the mouse and arranges to the bar's size.
 * - The paned does not own its children; a child is in one container at a time.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

#include <vector>

class WidgetVPaned : public Widget {
public:
    static constexpr int MAX_VALUE = 32767;

    explicit WidgetVPaned(Gui *gui);
    ~WidgetVPaned() override;

    // Clamped to [-MAX_VALUE, MAX_VALUE].
    void setValue(int value);
    int getValue() const { return value; }

    // The share of extra pixels the first child gains beyond half of them, at that value.
    static int getShift(int value, int extra);
    // The value that puts the bar offset pixels from the drag's anchor.
    static int getDragValue(long long offset, int extra);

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

protected:
    // along: 1 when the children follow one another down, 0 across.
    WidgetVPaned(int type, Gui *gui, int along);

private:
    int is_working() const { return children.size() == 2; }
    int refuses(const Widget *widget) const;
    int length(const Widget *widget) const;
    int breadth(const Widget *widget) const;
    void resize_axes(int l, int b);
    // The bar's thickness: the separator image across the bar.
    int get_thickness() const;
    int is_on_bar(int at) const;
    void update_drag(int at, Widget *previous);
    void update_cursor(int x, int y);
    void render_bar();
    void render_child(Widget *child, int x0, int y0, int x1, int y1);

    int along;
    int extra = 0;
    int anchor = 0;
    int value = 0;
    std::vector<Widget *> children;
};
