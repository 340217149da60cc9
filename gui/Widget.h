/* Widget: the base of every element of the GUI.
 *
 * A widget belongs to one Gui from construction to destruction (registered in it) and sits in
 * at most one parent container. It keeps its geometry (a position in the parent, the size
 * asked for with setWidth and setHeight and the size that arrange and expand computed; the
 * larger of the two is its size), its flags (GUI_ALIGN_*), its font settings (0, null or zero
 * colour meaning the Gui's defaults), a tooltip, thirteen event callbacks with keyboard
 * accelerators, and attachments to widgets whose values it exchanges.
 *
 * Events. runCallback raises an event when the widget and all its ancestors are enabled: the
 * callback set for it (when enabled) is queued in the Gui with the widget and runs after the
 * frame's drawing, each (callback, widget) pair at most once per frame. Nothing runs inside
 * the mouse or keyboard steps.
 *
 * The mouse rules (updateMouse, with the position relative to the widget): the widget under
 * the mouse is entered (GUI_ENTER, GUI_LEAVE) and hovered; a press of a real button (left,
 * middle, right, aux) takes the focus (GUI_FOCUS_OUT on the old, GUI_FOCUS_IN on the new) and
 * raises the widget unless the mouse is grabbed or lies over the focused widget too (an
 * overlapping widget has the press first); a click elsewhere takes the focus away; a press
 * on a disabled widget focuses it without an event and grabs the mouse until the release;
 * dragging from a widget with a GUI_DRAG_DROP callback onto another shows the drop cursor
 * (GUI_CURSOR_DND over a widget with its own GUI_DRAG_DROP callback, else GUI_CURSOR_NA) and
 * the release queues the target's GUI_DRAG_DROP callback with the dragged widget. While a
 * permanent focus (a modal window) exists, widgets outside it treat the mouse as outside and
 * ignore their accelerators. update_hover is the passive variant (enter and leave only) and
 * update_buttons the click rules of leaf widgets (clicks, double clicks, presses, the grab).
 *
 * The keyboard rules (keyPress): Tab moves the focus along the next-focus chain (Shift: the
 * previous-focus chain) to the first enabled widget; the walk stays inside the Gui's tree,
 * follows only registered widgets and ends at the first widget met twice. Accelerators whose
 * key and modifiers the App reports raise their events.
 *
 * Drawing. Subclasses draw in their parent's coordinates through the Gui's transform stack,
 * its fixed-function batches and its stencil clipping, with the tints and animations below
 * (all 0 to 1, on the Gui clock), and call the base render last, which places the tooltip.
 *
 * Rules of use:
 * - Owned by whoever created it; containers never delete their children. A deleted widget
 *   leaves its parent (or the box it fades out in), its Gui (the focus, the mouse state, the
 *   queued callbacks) and its attachments, also when its Gui went first.
 * - Event ids and child indices are the caller's to check (the script API checks them).
 * - Trees are at most MAX_DEPTH levels deep: deeper children are refused with an error.
 * - Positions and sizes lie within MAX_SIZE pixels: a file or a script that asks for more is
 *   reported and gets the bound; layouts sum their children in wider numbers and keep the
 *   result within the bound too.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "math/Vec4.h"

#include <vector>

class Font;
class Gui;
class Texture;
class WidgetCallbackBase;
class WidgetVBox;
struct GuiCorner;
struct mat4;

// The events a widget raises, indices of its callbacks.
enum {
    GUI_SHOW = 0,
    GUI_HIDE,
    GUI_FOCUS_IN,
    GUI_FOCUS_OUT,
    GUI_CHANGED,
    GUI_CLICKED,
    GUI_DOUBLE_CLICKED,
    GUI_PRESSED,
    GUI_RELEASED,
    GUI_KEY_PRESSED,
    GUI_ENTER,
    GUI_LEAVE,
    GUI_DRAG_DROP,
    GUI_NUM_CALLBACKS,
};

// Flags of a widget, read by its container. Left, right, top, bottom and center place a child
// in the flow and expand lets it take the room left over; an overlapping child keeps its own
// position above the flow and gets the mouse first; background puts it below the other
// overlapping children; fixed keeps it from being raised.
enum {
    GUI_ALIGN_CENTER = 1,
    GUI_ALIGN_LEFT = 2,
    GUI_ALIGN_RIGHT = 4,
    GUI_ALIGN_TOP = 8,
    GUI_ALIGN_BOTTOM = 16,
    GUI_ALIGN_EXPAND = 32,
    GUI_ALIGN_OVERLAP = 64,
    GUI_ALIGN_BACKGROUND = 128,
    GUI_ALIGN_FIXED = 256,
};

// Orientations of spacers, sliders and scroll bars: any value but horizontal draws vertically.
enum {
    GUI_VERTICAL = 0,
    GUI_HORIZONTAL = 1,
};

// How attached widgets exchange their value.
enum {
    GUI_ATTACH_LOG10 = 1,
    GUI_ATTACH_MIN_EXPAND = 2,
    GUI_ATTACH_MAX_EXPAND = 4,
};

// The type ids that getType returns, one per widget class; dialogs (9) have no constant.
enum {
    WIDGET_VBOX = 0,
    WIDGET_HBOX = 1,
    WIDGET_VPANED = 2,
    WIDGET_HPANED = 3,
    WIDGET_GRIDBOX = 4,
    WIDGET_GROUPBOX = 5,
    WIDGET_TABBOX = 6,
    WIDGET_SCROLLBOX = 7,
    WIDGET_WINDOW = 8,
    WIDGET_LABEL = 10,
    WIDGET_SPRITE = 11,
    WIDGET_CANVAS = 12,
    WIDGET_ICON = 13,
    WIDGET_BUTTON = 14,
    WIDGET_CHECKBOX = 15,
    WIDGET_COMBOBOX = 16,
    WIDGET_MENUBAR = 17,
    WIDGET_MENUBOX = 18,
    WIDGET_LISTBOX = 19,
    WIDGET_TREEBOX = 20,
    WIDGET_SPACER = 21,
    WIDGET_SLIDER = 22,
    WIDGET_SCROLL = 23,
    WIDGET_SPINBOX = 24,
    WIDGET_EDITLINE = 25,
    WIDGET_EDITTEXT = 26,
    WIDGET_UNKNOWN = 27,
};

class Widget {
public:
    // The deepest tree of widgets; the XML reader nests no deeper either.
    static constexpr int MAX_DEPTH = 1024;
    // The most pixels a widget spans, or lies away from its parent's origin: a container may
    // add up a few of them, and 1/32 pixels of them, in an int.
    static constexpr int MAX_SIZE = 1 << 29;
    // The largest font size (a glyph taller than a large screen) and row of items, and the most
    // items, tabs or menu entries a widget holds: so many rows of that size, twice over, still
    // fit an int of pixels.
    static constexpr int MAX_FONT_SIZE = 4096;
    static constexpr int MAX_ITEMS = 1 << 17;
    // A position or size computed in wider numbers, into -MAX_SIZE .. MAX_SIZE.
    static int clampSize(long long value);
    // A tooltip place that no render has set.
    static constexpr int TOOLTIP_UNPLACED = -1000000;

    Widget(int type, Gui *gui);
    virtual ~Widget();
    Widget(const Widget &) = delete;
    Widget &operator=(const Widget &) = delete;

    int getType() const { return type; }
    // "WidgetVBox" ... "WidgetUnknown" (27 and any unknown id).
    const char *getTypeName() const;
    static const char *getTypeName(int type);
    Gui *getGui() const { return gui; }
    // The Gui of the topmost ancestor.
    Gui *getParentGui() const;
    Widget *getParent() const { return parent; }
    // Takes the widget out of its current parent (unless the new one lies inside this widget).
    void setParent(Widget *widget);

    void setFlags(int value) { flags = value; }
    int getFlags() const { return flags; }
    void setEnabled(int value);
    // 1 only when this widget and every ancestor are enabled.
    int isEnabled() const;
    void setHidden(int value);
    int isHidden() const { return hidden; }
    void setData(const char *value) { data = value ? value : ""; }
    const char *getData() const { return data.get(); }

    void setFocus();
    void setPermanentFocus();
    // Gives up the focus and leaves the permanent-focus stack.
    void removeFocus();
    int isFocused() const;
    // Empties the shared focus, button and grab, with the leave and focus-out events.
    void clear_focus();
    // Links this -> widget as next and widget -> this as previous; null clears the next link.
    void setNextFocus(Widget *widget);
    Widget *getNextFocus() const { return next_focus; }
    Widget *getPreviousFocus() const { return previous_focus; }

    // Beyond MAX_SIZE either way is reported and clamped.
    void setPosition(int x, int y);
    int getPositionX() const { return position_x; }
    int getPositionY() const { return position_y; }
    // The position in GUI pixels, valid after the frame's mouse step.
    int getScreenPositionX() const;
    int getScreenPositionY() const;
    // The size asked for; negative values become 0, values past MAX_SIZE are reported and
    // become MAX_SIZE.
    void setWidth(int value);
    void setHeight(int value);
    // The larger of the size asked for and the arranged size.
    int getWidth() const;
    int getHeight() const;
    int getMouseX() const { return mouse_x; }
    int getMouseY() const { return mouse_y; }
    void setMouseCursor(int cursor);
    int getMouseCursor() const;

    // A font from the Gui's font cache; a name that cannot be loaded returns to the default.
    void setFont(const char *name);
    Font *getFont() const;
    // Negative sizes become 0; sizes past MAX_FONT_SIZE are reported and become it.
    void setFontSize(int size);
    // The own size, or the Gui's default size for 0.
    int getFontSize() const;
    void setFontColor(const vec4 &color) { font_color = color; }
    // The own colour, or the Gui's default colour when every component is within 1e-6 of 0.
    vec4 getFontColor() const;
    void setFontOutline(int value) { font_outline = short(value); }
    int getFontOutline() const { return font_outline; }
    void setFontHSpacing(int value) { font_hspacing = short(value); }
    int getFontHSpacing() const { return font_hspacing; }
    void setFontVSpacing(int value) { font_vspacing = short(value); }
    int getFontVSpacing() const { return font_vspacing; }
    // Bytes: the low 8 bits of the value, read back signed.
    void setFontRich(int value) { font_rich = (signed char)value; }
    int getFontRich() const { return font_rich; }
    void setFontWrap(int value) { font_wrap = (signed char)value; }
    int getFontWrap() const { return font_wrap; }

    void setToolTip(const char *text) { tooltip = text ? text : ""; }
    const char *getToolTip() const { return tooltip.get(); }

    // Deletes the event's previous callback (and forgets it where it waits to run), keeps this
    // one and enables it.
    void setCallback(int event, WidgetCallbackBase *callback);
    WidgetCallbackBase *getCallback(int event) const { return callbacks[event].callback; }
    void setCallbackAccel(int event, unsigned int key, int ctrl, int alt, int shift);
    int isCallbackAccel(unsigned int key, int ctrl, int alt, int shift) const;
    void setCallbackEnabled(int event, int value) { callbacks[event].enabled = value; }
    int isCallbackEnabled(int event) const { return callbacks[event].enabled; }
    // Raises the event on this widget when it is enabled.
    void runCallback(int event);

    int getNumAttaches() const { return int(attaches.size()); }
    Widget *getAttachWidget(int num) const { return attaches[size_t(num)].widget; }
    const char *getAttachFormat(int num) const { return attaches[size_t(num)].format.get(); }
    int getAttachMultiplier(int num) const { return attaches[size_t(num)].multiplier; }
    int getAttachFlags(int num) const { return attaches[size_t(num)].flags; }

    virtual void addAttach(Widget *widget, const char *format = nullptr, int multiplier = 1,
                           int flags = 0);
    virtual void removeAttach(Widget *widget);
    virtual void addChild(Widget *widget, int flags = 0);
    virtual void removeChild(Widget *widget);
    // Puts widget in the place of old.
    virtual void replaceChild(Widget *widget, Widget *old, int flags = 0);
    // 1 for this widget (containers: and for everything inside).
    virtual int isChild(const Widget *widget) const;
    virtual int getNumChilds() const;
    virtual Widget *getChild(int num) const;
    // Starts the expose animation at that time.
    virtual void expose(float time);
    virtual void update(float ifps);
    virtual void updateMouse(int x, int y);
    virtual void keyPress(unsigned int key);
    // Non-zero when the widget uses that key itself.
    virtual int getKeyActivity(unsigned int key) const;
    // Asks the parent to bring this widget to the front.
    virtual void raise(Widget *widget);
    // Passes the request up with the point moved by this widget's position; without a parent
    // the answer is this widget.
    virtual Widget *showPosition(Widget *from, int x, int y, int horizontal, int vertical);
    virtual void arrange();
    virtual void expand(int width, int height);
    // Releases what the widget made on the graphics device.
    virtual void clear();
    virtual void render();
    // The rectangle (x0, y0)-(x1, y1) in the widget's coordinates that needs drawing.
    virtual void render(int x0, int y0, int x1, int y1);
    // Queues the event's callback with that widget.
    virtual void run_callback(int event, Widget *widget);

protected:
    // The arranged size that subclasses compute, kept within 0 .. MAX_SIZE.
    void resize(long long width, long long height);
    int getArrangedWidth() const { return arranged_width; }
    int getArrangedHeight() const { return arranged_height; }
    int getRequestedWidth() const { return width; }
    int getRequestedHeight() const { return height; }
    int isEntered() const { return entered; }
    int isHovered() const { return hovered; }
    void setHiding(int value) { hiding = value != 0; }
    int isHiding() const { return hiding; }
    // Whether widget is this one or one of its ancestors.
    int isInside(const Widget *widget) const;
    // The mouse position of a widget that applies no mouse rules of its own; every widget
    // stores its position through here.
    void store_mouse(int x, int y) {
        mouse_x = x;
        mouse_y = y;
        mouse_away_x = away[0];
        mouse_away_y = away[1];
    }
    // While one lives, the widgets that get the mouse had it moved out of their reach by (dx,
    // dy) pixels (a scroll box does so for its content while the mouse is outside its window):
    // they take no hover, focus or clicks, and their screen positions add the distance back.
    class MouseAway {
    public:
        MouseAway(int dx, int dy);
        ~MouseAway();
        MouseAway(const MouseAway &) = delete;
        MouseAway &operator=(const MouseAway &) = delete;

    private:
        int saved[2];
    };
    // Whether the widget as a child of this one would pass MAX_DEPTH (reported).
    int refuses_child(const Widget *widget) const;
    // A container forgets that it held the child, without the removal's work.
    static void detach(Widget *child) { child->parent = nullptr; }

    // The real buttons held (left, middle, right, aux): not the wheel, not the double click.
    static int get_buttons();
    // Whether the key is not this widget's: the focused widget uses it, or a modal widget
    // lies outside this one.
    int is_key_taken(unsigned int key) const;
    // The accelerators of clickable leaf widgets: each one whose modifiers match and whose key
    // the App reports takes the key, whether its callback is enabled or not; while the widget
    // is enabled its own action runs, then the event is raised.
    void key_click_accelerators(void (*action)(Widget *widget));

    void update_hover(int x, int y);
    void update_buttons(int x, int y);
    // Widgets that are clickable only while they have click callbacks: the full mouse and
    // click rules then, else only enter and leave.
    void update_clickable(int x, int y);
    // A double click inside the arranged size: raises GUI_DOUBLE_CLICKED and turns the button
    // set into a left press for the rest of the frame; 1 when it did.
    int update_double_click(int x, int y);
    int has_click_callback() const;

    // Text in the widget's font settings: plain, wrapped (width is the wrapping width when
    // keep_width is set) or rich.
    void get_text_size(const char *str, int &width, int &height, int keep_width = 0) const;
    void render_text(int x, int y, const vec4 &color, const char *str, int width = 0,
                     int height = 0);
    // Plain text of zero-terminated code points.
    void get_unicode_size(const unsigned int *str, int &width, int &height) const;
    void render_unicode(int x, int y, const vec4 &color, const unsigned int *str);
    int get_font_height() const;
    // Sliders and scroll bars: horizontal ones along the first skin image, vertical ones
    // along the second. The size set becomes half the image along the bar; arranged, the bar
    // is a quarter of the image across and at least that along; an expanding bar in the flow
    // grows along.
    void set_bar_size(int horizontal, int hid, int vid);
    void arrange_bar(int horizontal, int hid, int vid);
    void expand_bar(int horizontal, int width, int height);
    // A framed container in its parent's flow takes the offered width, and the offered height
    // too with GUI_ALIGN_EXPAND; an overlapping one keeps its size.
    void expand_frame(int width, int height);
    // The pixel size and the texture of a skin image (Gui::SKIN_*), 0 and null without one.
    int get_skin_width(int id) const;
    int get_skin_height(int id) const;
    Texture *get_skin_texture(int id) const;
    int get_glyph_width(unsigned int code) const;
    // A quarter of the font size, where plain text sits above its line's bottom.
    int get_text_inset() const;

    float get_expose() const;
    float get_animation(float start, int active) const;
    // The start that keeps an animation running at speed continuous when it turns round.
    float restart_animation(float start, float speed) const;
    float get_focus_animation() const;
    float get_hover_animation() const;
    vec4 get_color(int active) const;
    vec4 get_focused_color(float factor, int active) const;
    vec4 get_button_color(float factor, int active) const;
    vec4 get_text_color(const vec4 &color, float factor, int active) const;
    vec4 get_font_color(float factor, int active) const;

    void beginTriangles(Texture *texture);
    void endTriangles();
    void beginLines();
    void endLines();
    void setBlendFunc(int src, int dest);
    void setBufferMask(int mask);
    // Rectangles in whole pixels: one colour with the whole texture or a texture rectangle,
    // four corner colours, or a gradient across (left to right) or down (top to bottom).
    void renderQuad(int x0, int y0, int x1, int y1, const vec4 &color);
    void renderQuad(int x0, int y0, float s0, float t0, int x1, int y1, float s1, float t1,
                    const vec4 &color);
    void renderQuad(int x0, int y0, float s0, float t0, const vec4 &c00, const vec4 &c01,
                    int x1, int y1, float s1, float t1, const vec4 &c11, const vec4 &c10);
    void renderHGradient(int x0, int y0, float s0, float t0, const vec4 &c0, int x1, int y1,
                         float s1, float t1, const vec4 &c1);
    void renderVGradient(int x0, int y0, float s0, float t0, const vec4 &c0, int x1, int y1,
                         float s1, float t1, const vec4 &c1);
    void renderTriangle(const vec2 &p0, const vec2 &t0, const vec4 &c0, const vec2 &p1,
                        const vec2 &t1, const vec4 &c1, const vec2 &p2, const vec2 &t2,
                        const vec4 &c2);
    void renderQuad(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1,
                    const vec2 &p2, const vec4 &c2, const vec2 &p3, const vec4 &c3);
    void renderLine(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1);
    void addLinePoint(int x, int y, const vec4 &color);
    void renderLineStrip(const vec3 *points, int num, const vec4 &color);
    void renderFan(const GuiCorner *corners, int num, const vec4 &color);
    // A skin image cut into corners of a x b pixels and a stretched one-texel cross, over
    // (0, 0)-(w, h), from the texture rectangle (s0, t0)-(s1, t1).
    void renderBox(int a, int b, int w, int h, float s0, float t0, float s1, float t1,
                   const vec4 &color);
    // Eight quads around (x0, y0)-(x1, y1), inside undrawn: corners of a x b pixels from the
    // quarters of the whole image, the edges stretched from the one-texel cross between them.
    void renderFrame(int a, int b, int x0, int y0, int x1, int y1, const vec4 &color);
    // A slider or scroll bar l pixels long from (x, y), b thick, from the texture cell whose
    // top-left is (s, t) (a quarter of the image high): caps a/4 long, and a grip a long in
    // the middle when the bar is at least 3a/2 long.
    void renderHBar(int a, int b, int x, int y, int l, float s, float t, const vec4 &color);
    // The same bar running down, a thick, with cap size b.
    void renderVBar(int a, int b, int x, int y, int l, float s, float t, const vec4 &color);
    // A track from `from` to `to` along x (horizontal) or y, `thickness` across: caps `cap`
    // long from the first and last eighths of a quarter-wide strip of the image starting at
    // `across`, the middle stretched from between them; the colour runs from c0 to c1.
    void renderTrack(int horizontal, int from, int to, int cap, int thickness, float across,
                     const vec4 &c0, const vec4 &c1);

    void pushTransform();
    void popTransform();
    void mulTransform(const mat4 &m);
    void translateTransform(int x, int y);
    void scaleTransform(float x, float y);

    void beginStencil();
    void endStencil();
    void enableStencil();
    void disableStencil();
    void incrementStencil();
    void decrementStencil();
    void testStencil();

private:
    friend class Gui;
    friend class WidgetVBox;

    struct Callback {
        WidgetCallbackBase *callback = nullptr;
        int enabled = 1;
        unsigned int key = 0;
        unsigned char ctrl = 0;
        unsigned char alt = 0;
        unsigned char shift = 0;
    };

    struct Attach {
        Widget *widget;
        String format;
        int multiplier;
        int flags;
    };

    float get_time() const;
    int is_outside(int x, int y) const;
    void mouse_outside(int buttons, int grab);
    void mouse_inside(int buttons, int grab);
    void mouse_take_focus();
    void mouse_leave();
    int is_reachable() const;
    void mouse_enter(int reachable);
    void mouse_enter_leave(int grab);
    void mouse_drag_drop(int buttons, int grab);
    void mouse_disabled_grab();
    void key_tab();
    void key_accelerators();
    // Null action: the base's accelerators.
    void run_accelerators(void (*action)(Widget *widget));
    void place_tooltip();
    // The levels above this widget, counting it.
    int getDepth() const;
    template <class Char>
    void render_plain(int x, int y, const vec4 &color, const Char *str);

    unsigned char type;
    Gui *gui;
    Widget *parent = nullptr;
    int flags = 0;
    unsigned char enabled = 1;
    unsigned char hidden = 0;
    unsigned char hiding = 0;
    // The box whose hiding list holds the widget while it fades out.
    WidgetVBox *hiding_box = nullptr;
    String data;
    Widget *next_focus = nullptr;
    Widget *previous_focus = nullptr;
    int position_x = 0;
    int position_y = 0;
    int width = 0;
    int height = 0;
    int arranged_width = 0;
    int arranged_height = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    // How far the mouse had been moved away when the position was stored (MouseAway).
    int mouse_away_x = 0;
    int mouse_away_y = 0;
    // The distance of the MouseAway scopes open now, for every widget of the process.
    static int away[2];
    unsigned char entered = 0;
    unsigned char hovered = 0;
    float expose_time = -1e9f;
    float focus_time = -1e9f;
    float hover_time = -1e9f;
    Font *font = nullptr;
    int font_size = 0;
    vec4 font_color = vec4(0.0f);
    short font_outline = 0;
    short font_hspacing = 0;
    short font_vspacing = 0;
    signed char font_rich = 0;
    signed char font_wrap = 0;
    Widget *drop_partner = nullptr;
    String tooltip;
    unsigned char tooltip_armed = 1;
    int tooltip_x = 0;
    int tooltip_y = 0;
    Callback callbacks[GUI_NUM_CALLBACKS];
    std::vector<int> accelerators;
    std::vector<Attach> attaches;
};
