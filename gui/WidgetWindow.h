/* WidgetWindow: the GUI's top-level frame: a skinned panel with an optional title that holds
 * its children in an inner vertical box it owns.
 *
 * Added as an overlapping child, a moveable window follows a drag of the left button (snapping
 * to the area's edges within the snap distance); a sizeable one is resized by drags at its
 * edges (6 pixels wide), the content taking at least its own size; a titleable one collapses to
 * its title and frame at a double click and expands at the next. A window stays at least the
 * frame's side width (m, a quarter of the skin's window image) inside the area it is drawn in.
 * A blendable window fades towards the Gui's transparent colours while it does not hold the
 * focus; a floatable one then shrinks (towards a quarter of its size) and tilts in perspective
 * towards the nearest edges of the area, the mouse mapped back through the same transform, and
 * takes no hover meanwhile. Size changes raise GUI_PRESSED once each; a press held on the window
 * raises GUI_PRESSED every frame and GUI_RELEASED at the release.
 *
 * The focus: a window that takes the focus gives it back to the child that held it last; a
 * collapsed window keeps it.
 *
 * Rules of use:
 * - The children are not owned: deleting the window only detaches them.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Widget.h"
#include "math/Mat4.h"

class WidgetVBox;

class WidgetWindow : public Widget {
public:
    explicit WidgetWindow(Gui *gui, const char *str = nullptr, int space_x = 0, int space_y = 0);
    ~WidgetWindow() override;

    void setMoveable(int value) { moveable = value; }
    int isMoveable() const { return moveable; }
    void setSizeable(int value) { sizeable = value; }
    int isSizeable() const { return sizeable; }
    // Also expands a collapsed window at once.
    void setTitleable(int value);
    int isTitleable() const { return titleable; }
    void setBlendable(int value) { blendable = value; }
    int isBlendable() const { return blendable; }
    void setFloatable(int value) { floatable = value; }
    int isFloatable() const { return floatable; }
    void setSnapDistance(int value) { snap_distance = value; }
    int getSnapDistance() const { return snap_distance; }
    // GUI_ALIGN_CENTER, GUI_ALIGN_LEFT (the default) or GUI_ALIGN_RIGHT; anything else puts the
    // title at the window's left edge.
    void setTextAlign(int value) { text_align = value; }
    int getTextAlign() const { return text_align; }
    void setText(const char *str) { text = str ? str : ""; }
    const char *getText() const { return text.get(); }
    void setSpace(int x, int y);
    int getSpaceX() const;
    int getSpaceY() const;
    void setPadding(int left, int right, int top, int bottom);
    int getPaddingLeft() const;
    int getPaddingRight() const;
    int getPaddingTop() const;
    int getPaddingBottom() const;

    // 1 while collapsed to the title; the blend (0 .. 1) and float (0 .. 0.5) factors.
    int isCollapsed() const { return collapsed; }
    float getBlendFactor() const { return blend; }
    float getFloatFactor() const { return float_factor; }
    // The float effect's transform of the last drawing, in the window's coordinates.
    const mat4 &getWindowTransform() const { return window_transform; }
    // The transform of the float effect for a window at (x, y) of size w x h in the area (x0,
    // y0)-(x1, y1), at float factor f.
    static mat4 getFloatTransform(int x, int y, int w, int h, int x0, int y0, int x1, int y1,
                                  float f);
    // A point on the transformed window mapped back onto the window (w x h).
    static vec2 getFloatInverse(const mat4 &transform, int w, int h, float x, float y);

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
    void render() override;
    void render(int x0, int y0, int x1, int y1) override;

protected:
    WidgetWindow(int type, Gui *gui, const char *str, int space_x, int space_y);

private:
    struct Colors;

    // The skin's window image: its size (W_s x H_s) and the frame's side width m = W_s / 4.
    int get_skin_w() const;
    int get_skin_h() const;
    float get_collapse() const;
    // Steps of drawing.
    void keep_reachable(int &x, int &y, int x0, int y0, int x1, int y1) const;
    void drift(int &x, int &y, int x0, int y0, int x1, int y1) const;
    void move_and_size(int x0, int y0, int x1, int y1);
    void resize_edge(int edge_low, int edge_high, int delta, int &user, int minimum,
                     int &origin);
    void render_frame(int w, int h, int title_h, const vec4 &color);
    void render_content(float appear, float collapse, int title_h);
    void hover_edges();
    void grab_mouse();
    static void set_edge_cursor(Widget *widget, int edges);

    String text;
    int text_align = GUI_ALIGN_LEFT;
    int moveable = 1;
    int sizeable = 0;
    int titleable = 0;
    int blendable = 0;
    int floatable = 0;
    int snap_distance = 0;
    WidgetVBox *box;
    int collapsed = 0;
    float collapse_time = -1e9f;
    float blend = 1.0f;
    float float_factor = 0.0f;
    int min_width = 0;
    int min_height = 0;
    int user_width = 0;
    int user_height = 0;
    int drag_x = 0;
    int drag_y = 0;
    int moved = 0;
    int seen_width = 0;
    int seen_height = 0;
    // The edges under the mouse (GUI grab bits 16 top, 32 bottom, 64 left, 128 right).
    int edges = 0;
    Widget *focus_child;
    mat4 window_transform;
    int title_width = 0;
    int title_height = 0;
};
