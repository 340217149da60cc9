/* Widget: the base of every element of the GUI.
 *
 * A widget belongs to one Gui, from which it takes its default font, size and colour, and
 * draws through the Gui's back end and the fixed-function layer: text in its font, triangle
 * batches with a GUI texture (or none), line batches of points, filled rectangles, with the
 * blending it asks for, at the offset of the translated drawing it is inside. Coordinates are
 * pixels from the top left of the GUI, shifted by that offset.
 *
 * Derived widgets replace the virtual operations: the per-frame update, the pointer at a
 * position inside the widget, the key press (1 when taken) and the keys it takes, raise (of a
 * child), arrange (of its children and its own size), expand (growing to the room a container
 * gives it) and the drawing. The size set with setWidth and setHeight is the least that
 * arrange leaves; arrange and expand may make a widget larger.
 *
 * Rules of use:
 * - Owned by whoever created it; deleting it removes it from the GUI's children and focus.
 * - Draw only inside Gui::render (the GUI's transform and blending are set there). A line
 *   batch takes points in pairs, one line each.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "math/Vec4.h"

class Font;
class Gui;
class TextureImage;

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
    Widget(int type, Gui *gui);
    virtual ~Widget();
    Widget(const Widget &) = delete;
    Widget &operator=(const Widget &) = delete;

    int getType() const { return type; }
    Gui *getGui() const { return gui; }

    void setFlags(int value) { flags = value; }
    int getFlags() const { return flags; }
    void setPosition(int x, int y);
    int getPositionX() const { return position_x; }
    int getPositionY() const { return position_y; }
    void setWidth(int value);
    int getWidth() const { return width; }
    void setHeight(int value);
    int getHeight() const { return height; }

    // A font of its own from the file; a null or empty name returns to the GUI's.
    void setFont(const char *name);
    void setFontSize(int size);
    int getFontSize() const { return font_size; }
    void setFontColor(const vec4 &color) { font_color = color; }
    const vec4 &getFontColor() const { return font_color; }
    void setFontOutline(int outline) { font_outline = outline; }
    int getFontOutline() const { return font_outline; }

    void setFocus();
    void setPermanentFocus();
    // Gives up the focus and the permanent focus, where this widget holds them.
    void removeFocus();

    virtual int isChild(const Widget *widget) const;
    virtual void update(float ifps);
    virtual void checkCallbacks(int x, int y);
    virtual int keyPress(unsigned int key);
    virtual void keyPressUnicode(unsigned int key);
    virtual int getKeyActivity(unsigned int key) const;
    virtual void raise(Widget *widget);
    virtual void arrange();
    // Grows to at least width x height.
    virtual void expand(int width, int height);
    virtual void render();

protected:
    // The arranged size, never below the size that was set.
    void resize(int width, int height);
    int getRequestWidth() const { return request_width; }
    int getRequestHeight() const { return request_height; }

    void get_text_size(const char *str, int &width, int &height) const;
    void render_text(int x, int y, const vec4 &color, const char *str);
    // The same for zero-terminated code points.
    void render_text(int x, int y, const vec4 &color, const unsigned int *str);
    // The advance of one character in the widget's font.
    int get_glyph_width(unsigned int code) const;

    void beginTriangles(TextureImage *texture);
    void endTriangles();
    void beginLines();
    void endLines();
    void addLinePoint(int x, int y, const vec4 &color);
    void addRectangle(int x0, int y0, int x1, int y1, const vec4 &color);
    // Blend factors of Gui (5 and 6 blend by alpha, 0 and 0 do not blend).
    void setBlendFunc(int src, int dest);

    // Draws what follows shifted by (x, y), until the matching endTranslate.
    void beginTranslate(int x, int y);
    void endTranslate(int x, int y);

private:
    // A GUI that goes first leaves its children without one.
    friend class Gui;

    Font *getTextFont() const;
    template <typename Char>
    void render_any_text(int x, int y, const vec4 &color, const Char *str);

    int type;
    Gui *gui;
    int flags = 0;
    int position_x = 0;
    int position_y = 0;
    int width = 0;
    int height = 0;
    int request_width = 0;
    int request_height = 0;
    Font *font = nullptr;
    int font_size;
    vec4 font_color;
    int font_outline = 0;
};
