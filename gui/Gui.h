/* Gui: the root of the engine's graphical user interface, as far as it exists so far.
 *
 * Each graphics back end derives its own Gui and implements the per-API operations: the fonts
 * and textures it makes, the texture it binds for the following drawing, the colour write mask
 * and blending, and stencil clipping. The base keeps what every back end shares: its skin
 * directory, its size, its default font (the directory's "font.ttf"), size and colour, and the
 * optional material that takes over the mask and the blending. The engine's window GUI is made
 * by the render manager and driven once per frame; widgets, the skin images and the drawing of
 * the tree are not built yet, so the frame operations only keep the size and the mouse switch.
 *
 * Rules of use:
 * - A back end's constructor stores the skin directory (with its slash) and then calls init,
 *   which makes the default font through the back end's create_font.
 * - destroy releases what the GUI made on the graphics device (the font's glyph pages); it is
 *   made again on next use. The engine calls it when the device is lost.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "math/Vec4.h"

class Font;
class Image;
class Texture;
class TextureImage;

// What a material that draws a GUI (a GUI object in a world) takes over from the back end.
class GuiMaterialBase {
public:
    virtual ~GuiMaterialBase() = default;
    virtual void setBufferMask(int mask) = 0;
    virtual void setBlendFunc(int src, int dest) = 0;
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
    virtual void update(float ifps);
    virtual void beginFrame(int width, int height);
    virtual void render();
    void setMouseEnabled(int enabled) { mouse_enabled = enabled; }
    int isMouseEnabled() const { return mouse_enabled; }
    void setMouse(int x, int y, int buttons, int hidden);
    void keyPressUnicode(unsigned int key);

    // What the GUI made on the graphics device goes (the font's glyph pages) and is made again
    // on next use. The engine's device-lost handler passes 1, a handle of a lost device 0; both
    // free the same so far.
    virtual void destroy(int release);

    const char *getPath() const { return path.get(); }
    Font *getFont() const { return font; }
    int getDefaultSize() const { return default_size; }
    const vec4 &getDefaultColor() const { return default_color; }
    void setMaterial(GuiMaterialBase *value) { material = value; }
    GuiMaterialBase *getMaterial() const { return material; }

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
    Font *font = nullptr;
    GuiMaterialBase *material = nullptr;
    int width = 1024;
    int height = 768;
    int default_size = 14;
    vec4 default_color;
    int mouse_enabled = 1;
};
