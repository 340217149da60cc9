/* GLGui: the GUI root of the OpenGL back end. It adds to the Gui base the colour write mask,
 * blending and stencil clipping in OpenGL, its textures (texture images of the back end,
 * clamped, linear, anisotropy 16) and their binding to unit 0.
 *
 * The mask, the blend pair and the clipping level are cached for one frame: render resets
 * them (mask 15, blending SRC_ALPHA / ONE_MINUS_SRC_ALPHA, no level) before the base draws the
 * widgets, and a call that repeats the cached value reaches no OpenGL. These calls go straight
 * to OpenGL, past the renderer's state cache, which the renderer puts right again with
 * RenderState::restore at the start of each view.
 *
 * Clipping: the level counts the open clipping regions. A shape drawn after incrementStencil
 * raises the stored value by one inside every region already open; after decrementStencil it
 * lowers it again; after testStencil colour passes only where the value reaches the level,
 * inside all open regions. The stencil buffer is cleared by the first beginStencil of a frame.
 *
 * Fonts: a TrueType font (GLFontTTF) for a null name or one containing ".ttf" or ".TTF"
 * anywhere, a bitmap font (GLFontTexture) otherwise.
 *
 * Rules of use: made by the OpenGL render manager with the skin directory; main thread only,
 * with the context current.
 */

#pragma once

#include "gui/Gui.h"

class GLGui : public Gui {
public:
    GLGui();
    explicit GLGui(const char *path);

    void render() override;

    int getBufferMask() const { return buffer_mask; }
    int getStencilLevel() const { return stencil_level; }

    void bind_texture(Texture *texture) override;
    void setBufferMask(int mask) override;
    void setBlendFunc(int src, int dest) override;
    void beginStencil() override;
    void endStencil() override;
    void enableStencil() override;
    void disableStencil() override;
    void incrementStencil() override;
    void decrementStencil() override;
    void testStencil() override;

protected:
    Font *create_font(const char *name) override;
    TextureImage *create_texture(const Image &image, int dynamic) override;

private:
    void reset_cache();

    int buffer_mask = GUI_BUFFER_ALL;
    int blend_src = GUI_BLEND_SRC_ALPHA;
    int blend_dest = GUI_BLEND_ONE_MINUS_SRC_ALPHA;
    int stencil_level = -1;
};
