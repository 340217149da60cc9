/* Gui: the root of one widget tree and the owner of what the tree shares.
 *
 * A Gui has a size in pixels, a default font, a skin (22 images, SKIN_*), the colours, alphas
 * and animation speeds widgets are drawn with, its mouse state and cursor, a tooltip, the
 * keyboard dispatch and the queue of the frame's widget callbacks. Its root is a WidgetVBox
 * that the Gui owns; top-level widgets are children of it, and the tree operations here act
 * on it. Each graphics back end derives its Gui and implements the per-API operations (fonts,
 * textures, binding, the colour mask, blending and stencil clipping); the rest is common.
 *
 * Shared by every Gui of the process (there is one keyboard and one mouse): the focus, the
 * mouse button (App::BUTTON_* bits) and the mouse grab (0 none, 1 grabbed, 2 grabbed by a
 * left press on a widget); the caches of fonts by name, of textures by file name and by
 * embedded resource (reference counted) and of skins by directory; the transform stack; the
 * rich-text and word-wrap layouts with the font manager they name fonts through. The first Gui
 * makes the shared objects, the last one deletes them and everything cached.
 *
 * A frame: beginFrame (the size; the default font begins the fixed-function state), then
 * render with the mouse (the tree is arranged, expanded to the Gui, given the mouse and drawn;
 * the queued callbacks run; a press on empty space focuses the root and grabs the mouse; the
 * tooltip and the cursor are drawn), endFrame. update advances the Gui clock and the tree.
 * keyPress hands a typed character (or an App::KEY_* code) to the key-press hook, then to the
 * tree that holds the focus, then to this tree.
 *
 * Rules of use:
 * - A back end's constructor stores the skin directory (with its slash) and calls init, which
 *   loads the default font ("font.ttf"), the skin and the resource file ("gui.rc") from it.
 * - A dictionary collection still in progress is written when the Gui goes.
 * - destroy releases what was made on the graphics device (fonts' glyph pages, textures,
 *   the widgets' own); it is made again on next use. The engine calls it when the device is
 *   lost.
 * - Widgets are owned by their creators and may outlive the Gui: a Gui that goes with widgets
 *   still registered logs their number and leaves them without a Gui.
 * - A callback may delete widgets, also ones whose callbacks wait in the queue: those entries
 *   are skipped.
 * - Queueing a callback costs the same however many wait: a frame of thousands of events
 *   allocates nothing once the queue has grown.
 * - Main thread only.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "gui/GuiMaterialBase.h"
#include "gui/Widget.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

#include <unordered_set>
#include <vector>

class Font;
class FontRich;
class FontWrap;
class Image;
class Texture;
class TextureImage;
class WidgetCallbackBase;
class WidgetVBox;

// Colour write mask bits.
enum {
    GUI_BUFFER_RED = 1,
    GUI_BUFFER_GREEN = 2,
    GUI_BUFFER_BLUE = 4,
    GUI_BUFFER_ALPHA = 8,
    GUI_BUFFER_ALL = 15,
};

// Blend factors; either factor 0 turns blending off.
enum {
    GUI_BLEND_NONE = 0,
    GUI_BLEND_ZERO,
    GUI_BLEND_ONE,
    GUI_BLEND_SRC_COLOR,
    GUI_BLEND_ONE_MINUS_SRC_COLOR,
    GUI_BLEND_SRC_ALPHA,
    GUI_BLEND_ONE_MINUS_SRC_ALPHA,
    GUI_BLEND_DEST_COLOR,
    GUI_BLEND_ONE_MINUS_DEST_COLOR,
    GUI_BLEND_DEST_ALPHA,
    GUI_BLEND_ONE_MINUS_DEST_ALPHA,
};

// The cursors the GUI draws itself, cells of the skin's mouse image.
enum {
    GUI_CURSOR_NONE = 0,
    GUI_CURSOR_ARROW,
    GUI_CURSOR_NA,
    GUI_CURSOR_DND,
    GUI_CURSOR_WIDTH,
    GUI_CURSOR_HEIGHT,
    GUI_CURSOR_NESW,
    GUI_CURSOR_NWSE,
    GUI_CURSOR_MOVE,
    GUI_CURSOR_ROTATE,
    GUI_CURSOR_SCALE,
};

// What a numeric edit line lets through (validate).
enum {
    GUI_VALIDATOR_ANY = 0,
    GUI_VALIDATOR_INT,
    GUI_VALIDATOR_UINT,
    GUI_VALIDATOR_FLOAT,
};

// A corner of a textured shape: where it lies and its texture coordinate (x and y used).
struct GuiCorner {
    vec3 point;
    vec3 texcoord;
};

class Gui {
public:
    // The skin images, by id.
    enum {
        SKIN_MOUSE = 0,
        SKIN_BACKGROUND,
        SKIN_SELECTION,
        SKIN_TOOLTIP,
        SKIN_VPANED,
        SKIN_HPANED,
        SKIN_BORDER,
        SKIN_TABBOX,
        SKIN_WINDOW,
        SKIN_BUTTON,
        SKIN_CHECKBOX,
        SKIN_COMBOBOX,
        SKIN_TREEBOX,
        SKIN_VSPACER,
        SKIN_HSPACER,
        SKIN_VSLIDER,
        SKIN_HSLIDER,
        SKIN_VSCROLL,
        SKIN_HSCROLL,
        SKIN_SPINBOX,
        SKIN_EDITOR,
        SKIN_WHITE,
        NUM_SKIN_TEXTURES,
    };

    // A batch is drawn and opened again once it holds more vertices than this.
    static constexpr int MAX_BATCH_VERTICES = 8191;

    struct Skin {
        String path;
        TextureImage *textures[NUM_SKIN_TEXTURES] = {};
    };

    virtual ~Gui();
    Gui(const Gui &) = delete;
    Gui &operator=(const Gui &) = delete;

    /* The frame.
     */
    // Stores the size and begins the default font's drawing state.
    virtual void beginFrame(int width, int height);
    virtual void endFrame();
    virtual void update(float ifps);
    // Releases what the GUI made on the graphics device; with all set also the fonts' and the
    // cached textures', which are made again on use.
    virtual void destroy(int all);
    // The mouse of this frame: position, the shared button, whether to draw the cursor.
    virtual void setMouse(int x, int y, int button, int show);
    // The frame's mouse step, drawing and callbacks, after setMouse.
    virtual void render();
    void render(int x, int y, int button, int show);
    // Negative sizes become 0.
    void setSize(int width, int height);
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    float getTime() const { return time; }

    /* Keyboard.
     */
    void keyPress(unsigned int key);
    // A hook that sees every key first and consumes it by returning non-zero.
    void setKeyPressFunc(int (*func)(unsigned int key)) { key_press_func = func; }
    // The focused widget's use of the key, 0 without a focus.
    int getKeyActivity(unsigned int key) const;
    // Non-zero while the GUI owns the input: a modal widget, or a focus or grab that is not
    // the root's.
    int getActivity() const;
    // Whether the edit line may apply key at position of text (zero-terminated code points).
    static int validate(int validator, const unsigned int *text, int position, unsigned int key);

    /* The tree, through the root.
     */
    void addChild(Widget *widget, int flags = 0);
    void removeChild(Widget *widget);
    void replaceChild(Widget *widget, Widget *old, int flags = 0);
    int isChild(const Widget *widget) const;
    int getNumChilds() const;
    Widget *getChild(int num) const;
    WidgetVBox *getRoot() const { return root; }
    void setEnabled(int value);
    int isEnabled() const;
    // Hiding also takes the focus away from the tree.
    void setHidden(int value);
    int isHidden() const;

    /* Focus and mouse state: the focus, button and grab are shared by every Gui.
     */
    static Widget *getFocus();
    static void setFocus(Widget *widget);
    static int getMouseButton();
    static void setMouseButton(int button);
    static int getMouseGrab();
    static void setMouseGrab(int grab);
    Widget *getPermanentFocus() const;
    void addPermanentFocus(Widget *widget);
    // Refocuses the new top of the stack, or the saved focus once it is empty.
    void removePermanentFocus(Widget *widget);
    // Kept only while no permanent focus exists.
    void setSavedFocus(Widget *widget);
    Widget *getSavedFocus() const { return saved_focus; }
    void setOverlappedFocus(Widget *widget) { overlapped_focus = widget; }
    Widget *getOverlappedFocus() const { return overlapped_focus; }
    void setMouseEnabled(int value) { mouse_enabled = value; }
    int isMouseEnabled() const { return mouse_enabled; }
    int getMouseShow() const { return mouse_show; }
    // Setting a cursor marks it as chosen for this frame; unchosen it returns to the arrow.
    void setMouseCursor(int cursor);
    int getMouseCursor() const { return mouse_cursor; }
    // A widget drawn at the mouse instead of the skin's cursor.
    void setMouseSprite(Widget *sprite) { mouse_sprite = sprite; }
    Widget *getMouseSprite() const { return mouse_sprite; }
    int getMouseX() const { return mouse_x; }
    int getMouseY() const { return mouse_y; }
    int getMouseDX() const { return mouse_dx; }
    int getMouseDY() const { return mouse_dy; }

    /* Widgets and their callbacks.
     */
    void addWidget(Widget *widget);
    // Also forgets the widget wherever the GUI keeps it: focus, mouse state, queued callbacks.
    void removeWidget(Widget *widget);
    int isWidget(const Widget *widget) const;
    int getNumWidgets() const { return int(widgets.size()); }
    // Queues the pair once per frame.
    void addCallback(WidgetCallbackBase *callback, Widget *widget);
    int getNumCallbacks() const;

    /* Look.
     */
    void setExposeSpeed(float speed);
    float getExposeSpeed() const { return expose_speed; }
    void setFadeInSpeed(float speed);
    float getFadeInSpeed() const { return fade_in_speed; }
    void setFadeOutSpeed(float speed);
    float getFadeOutSpeed() const { return fade_out_speed; }
    // Past Widget::MAX_FONT_SIZE either way is reported and clamped (0 and below draw no text).
    void setDefaultSize(int size);
    int getDefaultSize() const { return default_size; }
    void setDefaultColor(const vec4 &color) { default_color = color; }
    const vec4 &getDefaultColor() const { return default_color; }
    void setDefaultAlpha(float alpha) { default_alpha = alpha; }
    float getDefaultAlpha() const { return default_alpha; }
    void setFocusedEnabled(int value) { focused_enabled = value; }
    int isFocusedEnabled() const { return focused_enabled; }
    void setFocusedColor(const vec4 &color) { focused_color = color; }
    const vec4 &getFocusedColor() const { return focused_color; }
    void setFocusedAlpha(float alpha) { focused_alpha = alpha; }
    float getFocusedAlpha() const { return focused_alpha; }
    void setDisabledEnabled(int value) { disabled_enabled = value; }
    int isDisabledEnabled() const { return disabled_enabled; }
    void setDisabledColor(const vec4 &color) { disabled_color = color; }
    const vec4 &getDisabledColor() const { return disabled_color; }
    void setDisabledAlpha(float alpha) { disabled_alpha = alpha; }
    float getDisabledAlpha() const { return disabled_alpha; }
    void setTransparentEnabled(int value) { transparent_enabled = value; }
    int isTransparentEnabled() const { return transparent_enabled; }
    void setTransparentColor(const vec4 &color) { transparent_color = color; }
    const vec4 &getTransparentColor() const { return transparent_color; }
    void setTransparentAlpha(float alpha) { transparent_alpha = alpha; }
    float getTransparentAlpha() const { return transparent_alpha; }
    void setToolTipSize(int size) { tooltip_size = size; }
    int getToolTipSize() const { return tooltip_size; }
    void setToolTipColor(const vec4 &color) { tooltip_color = color; }
    const vec4 &getToolTipColor() const { return tooltip_color; }
    void setToolTipAlpha(float alpha) { tooltip_alpha = alpha; }
    float getToolTipAlpha() const { return tooltip_alpha; }
    void setToolTipTime(float seconds) { tooltip_time = seconds; }
    float getToolTipTime() const { return tooltip_time; }
    // The tooltip drawn in this frame, at (x, y).
    void setToolTip(int x, int y, const char *text);
    const char *getToolTipText() const { return tooltip_text.get(); }

    // Six or eight hexadecimal digits (red, green, blue, alpha), with or without "#", as 0..1;
    // anything else is reported and gives opaque red.
    static vec4 getColor(const char *str);
    // The same reading without the report: 0 for any other text, color untouched.
    static int parseColor(const char *str, vec4 &color);

    /* The resource file and the dictionary.
     */
    // Reads an XML resource file (root "resource" with a version): animation speeds, the
    // default font size, colours and alphas. Fields read before a failure stay set.
    int setResource(const char *name);
    // Writes a collection in progress, then reads the translations of a dictionary file.
    int loadDictionary(const char *name);
    // Writes a collection in progress, then collects every translated text for that file.
    int saveDictionary(const char *name);
    // Writes a collection in progress, then forgets the translations and the file.
    void clearDictionary();
    // The translation of the text, or the text itself (also while collecting).
    const char *translate(const char *text);

    /* Resources, shared by every Gui.
     */
    // Null for a null or empty name and for a font that could not be made, which stays
    // failed; "default" is the font the engine ships in this Gui's folder, the one it starts
    // with, on every back end.
    Font *loadFont(const char *name);
    // The font file of a Gui's folder.
    static constexpr const char *FONT_FILE = "font.ttf";
    // 0 when the font cannot be loaded; the default font stays.
    int setFont(const char *name);
    Font *getFont() const { return font; }
    // An image file (a red placeholder when it cannot be loaded), shared by name.
    TextureImage *loadTexture(const char *name);
    // An embedded image (corelib/Resource.h), shared by resource.
    TextureImage *loadTexture(const char **resource);
    // A texture of a copy of the image, not shared.
    TextureImage *createTexture(const Image &image, int dynamic = 0);
    // One reference less; the texture goes with its last. Needs no Gui: a widget may give its
    // textures back after its Gui went.
    static void releaseTexture(TextureImage *texture);
    // Null for a null path.
    Skin *loadSkin(const char *path);
    int setSkin(const char *path);
    Skin *getSkin() const { return skin; }
    // The image id of the current skin; null for an id outside the skin.
    TextureImage *getSkinImage(int id) const;
    // The texture of the skin image id of the current skin.
    Texture *getTexture(int id) const;
    // Half the size of the border image: the frame thickness of containers.
    int getBorderWidth() const;
    int getBorderHeight() const;
    const char *getPath() const { return path.get(); }
    static FontRich *getFontRich();
    static FontWrap *getFontWrap();
    void setMaterial(GuiMaterialBase *value) { material = value; }
    GuiMaterialBase *getMaterial() const { return material; }

    /* Drawing, in GUI pixels through the top of the transform stack.
     */
    // Null binds the white skin image.
    void beginTriangles(Texture *texture);
    void endTriangles();
    void beginLines();
    void endLines();
    void renderTriangle(const vec2 &p0, const vec2 &t0, const vec4 &c0, const vec2 &p1,
                        const vec2 &t1, const vec4 &c1, const vec2 &p2, const vec2 &t2,
                        const vec4 &c2);
    // Corners (x0, y0), (x0, y1), (x1, y1), (x1, y0) with the colours in that order.
    void renderQuad(float x0, float y0, float s0, float t0, const vec4 &c00, const vec4 &c01,
                    float x1, float y1, float s1, float t1, const vec4 &c11, const vec4 &c10);
    void renderQuad(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1,
                    const vec2 &p2, const vec4 &c2, const vec2 &p3, const vec4 &c3);
    void renderLine(const vec2 &p0, const vec4 &c0, const vec2 &p1, const vec4 &c1);
    // Continues a line strip from the batch's last vertex.
    void addLinePoint(float x, float y, const vec4 &color);
    // A strip of lines through num points (z kept) in one colour, starting no line from what
    // the batch held; a full batch is drawn and the strip goes on in a new one.
    void renderLineStrip(const vec3 *points, int num, const vec4 &color);
    // The fan of triangles (0, i - 1, i) of num corners (z kept) with the x and y of their
    // texture coordinates, in one colour.
    void renderFan(const GuiCorner *corners, int num, const vec4 &color);
    // Nine quads over (0, 0)-(w, h): the corners of a x b pixels from the four quarters of the
    // texture rectangle (s0, t0)-(s1, t1), the edges and the centre stretched from the
    // one-texel cross between them.
    void renderBox(int a, int b, int w, int h, float s0, float t0, float s1, float t1,
                   const vec4 &color);

    void pushTransform();
    void popTransform();
    void mulTransform(const mat4 &m);
    void translateTransform(int x, int y);
    void scaleTransform(float x, float y);
    static int getNumTransforms();
    static const mat4 &getTransform();

    /* The per-API operations.
     */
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

protected:
    Gui();

    // The default font, the skin and the resource file ("gui.rc") of the directory.
    int init();

    // A TrueType font for a null name or one containing ".ttf" or ".TTF", else a bitmap font.
    virtual Font *create_font(const char *name) = 0;
    // A texture of a copy of the image; dynamic asks for one whose pixels change often.
    virtual TextureImage *create_texture(const Image &image, int dynamic) = 0;

    String path;

private:
    friend class Widget;

    struct QueuedCallback {
        WidgetCallbackBase *callback;
        Widget *widget;
    };

    enum Batch {
        BATCH_NONE,
        BATCH_LINES,
        BATCH_TRIANGLES,
    };

    // Forgets the widget in this Gui's own records.
    void forget(const Widget *widget);
    void forget_callbacks(const Widget *widget);
    void forget_callback(const WidgetCallbackBase *callback);
    template <class Named>
    void drop_callbacks(Named named);
    void run_callbacks();
    // The queue's set of pairs: whether one is queued, and the set made again from the queue
    // in a table of that many slots.
    int is_queued(const WidgetCallbackBase *callback, const Widget *widget) const;
    void index_queued(size_t slots);
    // Writes the collected dictionary when a file collects it, which ends the collection; 1 once
    // written.
    int save_dictionary();
    void update_empty_focus();
    void render_tooltip();
    void render_cursor();
    void apply_transform();
    void check_batch();
    TextureImage *cache_texture(TextureImage *texture);

    // Every Gui's records of the widget, and the shared ones.
    static void forget_everywhere(const Widget *widget);
    static void forget_callback_everywhere(const WidgetCallbackBase *callback);

    GuiMaterialBase *material = nullptr;
    float time = 0.0f;
    int width = 1024;
    int height = 768;
    float expose_speed = 6.0f;
    float fade_in_speed = 8.0f;
    float fade_out_speed = 4.0f;
    int default_size = 14;
    int focused_enabled = 1;
    int disabled_enabled = 1;
    int transparent_enabled = 1;
    vec4 default_color;
    vec4 focused_color;
    vec4 disabled_color;
    vec4 transparent_color;
    float default_alpha = 1.0f;
    float focused_alpha = 1.0f;
    float disabled_alpha = 0.8f;
    float transparent_alpha = 0.8f;
    int tooltip_size = 12;
    vec4 tooltip_color;
    float tooltip_alpha = 0.95f;
    float tooltip_time = 0.4f;
    String tooltip_text;
    int tooltip_x = 0;
    int tooltip_y = 0;
    int mouse_enabled = 1;
    int mouse_show = 0;
    int mouse_cursor = GUI_CURSOR_ARROW;
    int cursor_set = 0;
    Widget *mouse_sprite = nullptr;
    int mouse_x = 0;
    int mouse_y = 0;
    int mouse_dx = 0;
    int mouse_dy = 0;
    int (*key_press_func)(unsigned int key) = nullptr;
    Widget *saved_focus = nullptr;
    Widget *overlapped_focus = nullptr;
    std::vector<Widget *> permanent_focus;
    WidgetVBox *root = nullptr;
    std::unordered_set<const Widget *> widgets;
    std::vector<QueuedCallback> callbacks;
    // The pairs of the queue for the test of addCallback, open-addressed in a power-of-two
    // table kept at most half full; it keeps its room when the queue empties.
    std::vector<QueuedCallback> queued_set;
    size_t queued_count = 0;
    // Set while the queue runs: entries of deleted widgets are then blanked, not removed.
    int running_callbacks = 0;
    Font *font = nullptr;
    Skin *skin = nullptr;
    Map<String, String> dictionary;
    // The file that collects the translated texts, empty when none does.
    String dictionary_name;
    // The open batch and its texture, to open it again when it is full.
    Batch batch = BATCH_NONE;
    Texture *batch_texture = nullptr;
};
