/* Gui: the root of the engine's graphical user interface, as far as it exists so far.
 *
 * Each graphics back end derives its own Gui and implements the per-API operations: the fonts
 * and textures it makes, the texture it binds for the following drawing, the colour write mask
 * and blending, and stencil clipping. The base keeps what every back end shares: its skin
 * directory, its size, its default font (the directory's "font.ttf"), size and colour, and the
 * optional material that takes over the mask and the blending. The engine's window GUI is made
 * by the render manager and driven once per frame.
 *
 * The root holds its child widgets (gui/Widget.h). Children added with GUI_ALIGN_OVERLAP
 * overlap the others: they are drawn after them at their own positions, in the order added, the
 * last on top; raise moves one to the top. Keys go to the focused widget; keyPress answers
 * whether it took the key, so the engine handles only the others. A typed character goes to
 * the child that holds the focus (or the focused widget outside the children) first, then to
 * every other child.
 * GUI textures come from image files through a cache keyed by name with a reference count: a
 * file that cannot be loaded gives a 2 x 2 transparent placeholder under its name, and the
 * texture goes at its last releaseTexture.
 *
 * Rules of use:
 * - A back end's constructor stores the skin directory (with its slash) and then calls init,
 *   which makes the default font through the back end's create_font.
 * - destroy releases what the GUI made on the graphics device (the font's glyph pages and every
 *   texture); it is made again on next use. The engine calls it when the device is lost.
 * - Widgets are owned by their creator; a widget leaves the GUI (its child list and the focus)
 *   when it is deleted. Textures still held when the GUI goes are deleted with it.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

#include <vector>

class Font;
class Image;
class Texture;
class TextureImage;
class Widget;

// Alignment flags of a child. In a box, left, right, top and bottom place a child, and expand
// lets it take the room left over; an overlapping child of the GUI keeps its own position above
// the others.
enum {
    GUI_ALIGN_LEFT = 2,
    GUI_ALIGN_RIGHT = 4,
    GUI_ALIGN_TOP = 8,
    GUI_ALIGN_BOTTOM = 16,
    GUI_ALIGN_EXPAND = 32,
    GUI_ALIGN_OVERLAP = 64,
};

// What a material that draws a GUI (a GUI object in a world) takes over from the back end: the
// colour mask, the blending and every 2D transform the GUI draws with. The base ignores them all.
class GuiMaterialBase {
public:
    virtual ~GuiMaterialBase() = default;
    virtual void setBufferMask(int) {}
    virtual void setBlendFunc(int, int) {}
    virtual void setTransform(const mat4 &) {}
};

class Gui {
public:
    // Colour write mask bits and blend factors (either factor 0 turns blending off).
    enum {
        BUFFER_RED = 1,
        BUFFER_GREEN = 2,
        BUFFER_BLUE = 4,
        BUFFER_ALPHA = 8,
        BUFFER_ALL = 15,
    };

    enum {
        BLEND_NONE = 0,
        BLEND_ZERO,
        BLEND_ONE,
        BLEND_SRC_COLOR,
        BLEND_ONE_MINUS_SRC_COLOR,
        BLEND_SRC_ALPHA,
        BLEND_ONE_MINUS_SRC_ALPHA,
        BLEND_DEST_COLOR,
        BLEND_ONE_MINUS_DEST_COLOR,
        BLEND_DEST_ALPHA,
        BLEND_ONE_MINUS_DEST_ALPHA,
    };

    virtual ~Gui();
    Gui(const Gui &) = delete;
    Gui &operator=(const Gui &) = delete;

    // The engine's calls: the window size, the frame steps and the input it passes on.
    void setSize(int width, int height);
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // What the GUI made on the graphics device goes (the font's glyph pages and the textures)
    // and is made again on next use. The engine's device-lost handler passes 1, a handle of a
    // lost device 0; both free the same.
    virtual void destroy(int release);
    virtual void update(float ifps);
    virtual void setMouse(int x, int y, int buttons, int hidden);
    virtual void beginFrame(int width, int height);
    virtual void endFrame();
    void setMouseEnabled(int enabled) { mouse_enabled = enabled; }
    int isMouseEnabled() const { return mouse_enabled; }
    int getMouseX() const { return mouse_x; }
    int getMouseY() const { return mouse_y; }
    // The pointer buttons the GUI is handling, and whether a widget grabbed the pointer.
    int getMouseButton() const { return mouse_button; }
    void setMouseGrab(int grab) { mouse_grab = grab; }
    int getMouseGrab() const { return mouse_grab; }
    // Non-zero while a pointer button is held on the GUI: a widget is being worked.
    int getActivity() const { return mouse_button != 0; }
    // The cursor shape the window shows (0 the arrow).
    void setMouseCursor(int cursor) { mouse_cursor = cursor; }
    int getMouseCursor() const { return mouse_cursor; }
    // A key press, given to the focused widget: 1 when it took the key.
    int keyPress(unsigned int key);
    // A typed character, given to the holder of the focus first, then to the other children.
    void keyPressUnicode(unsigned int key);
    // Non-zero when the focused widget takes that key.
    int getKeyActivity(unsigned int key) const;

    // One focus for every GUI, so that a GUI in the world and the window's never both take keys.
    void setFocus(Widget *widget) { focus = widget; }
    Widget *getFocus() const { return focus; }
    void setPermanentFocus(Widget *widget) { permanent_focus = widget; }
    Widget *getPermanentFocus() const { return permanent_focus; }

    void addChild(Widget *widget, int flags);
    void removeChild(Widget *widget);
    // Whether the widget is a child or lies inside one.
    int isChild(const Widget *widget) const;
    // Draws an overlapping child above the other overlapping ones.
    void raise(Widget *widget);
    int getNumChildren() const { return int(children.size()); }
    Widget *getChild(int num) const;

    // Six or eight hexadecimal digits (red, green, blue, alpha), with or without "#", as 0..1;
    // anything else is reported and gives opaque red.
    static vec4 getColor(const char *str);
    // The same reading without the report: 0 for any other text, color untouched.
    static int parseColor(const char *str, vec4 &color);

    TextureImage *loadTexture(const char *name);
    TextureImage *createTexture(const Image &image);
    void releaseTexture(TextureImage *texture);

    const char *getPath() const { return path.get(); }
    Font *getFont() const { return font; }
    int getDefaultSize() const { return default_size; }
    const vec4 &getDefaultColor() const { return default_color; }
    void setMaterial(GuiMaterialBase *value) { material = value; }
    GuiMaterialBase *getMaterial() const { return material; }

    // The back end's drawing, in the order a back end replaces it. render draws the children
    // through the fixed-function layer with alpha blending.
    virtual void render();
    // One frame's drawing with the pointer at (x, y): the input the GUI handles, then render.
    void render(int x, int y, int buttons, int show);

protected:
    Gui();

    // The default font of the skin directory.
    int init();

    // A TrueType font for a null name or one containing ".ttf" or ".TTF", else a bitmap font.
    virtual Font *create_font(const char *name) = 0;
    // A texture of a copy of the image; dynamic asks for one whose pixels change often.
    virtual TextureImage *create_texture(const Image &image, int dynamic) = 0;
    virtual void bind_texture(Texture *texture) = 0;
    virtual void setBufferMask(int mask) = 0;
    virtual void setBlendFunc(int src, int dest) = 0;
    // Clipping levels: begin opens one, end closes it; enable and disable switch the test
    // while a level is open; increment and decrement draw into the stencil only; test draws
    // where the stencil holds at least the current level.
    virtual void beginStencil() = 0;
    virtual void endStencil() = 0;
    virtual void enableStencil() = 0;
    virtual void disableStencil() = 0;
    virtual void incrementStencil() = 0;
    virtual void decrementStencil() = 0;
    virtual void testStencil() = 0;

    String path;

private:
    friend class Widget;

    struct Child {
        Widget *widget;
        int flags;
    };

    struct CachedTexture {
        String name; // empty for a texture made from an image
        TextureImage *texture;
        int references;
    };

    // The drawing offset of the widget being drawn.
    void translate(int x, int y);
    void renderChild(Widget *widget, int x, int y);
    // The topmost child under the point, or null.
    Widget *getChildAt(int x, int y) const;
    // Forgets a widget that is going: child, focus and permanent focus.
    void forget(const Widget *widget);

    Font *font = nullptr;
    GuiMaterialBase *material = nullptr;
    int width = 1024;
    int height = 768;
    int default_size = 14;
    vec4 default_color;
    int mouse_enabled = 1;
    int mouse_x = 0;
    int mouse_y = 0;
    int mouse_button = 0;
    int mouse_grab = 0;
    int mouse_cursor = 0;
    int translate_x = 0;
    int translate_y = 0;
    static inline Widget *focus = nullptr;
    Widget *permanent_focus = nullptr;
    std::vector<Child> children;
    std::vector<CachedTexture> textures;
};
