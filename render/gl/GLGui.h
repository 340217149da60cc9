/* GLGui: the GUI root of the OpenGL back end (GuiBackEnd): the colour write mask, blending and
 * stencil clipping in OpenGL, its fonts (GLFontTTF, GLFontTexture) and the binding of its
 * textures to unit 0.
 *
 * These calls go straight to OpenGL, past the renderer's state cache, which the renderer puts
 * right again with RenderState::restore at the start of each view.
 *
 * Rules of use: made by the OpenGL render manager with the skin directory; main thread only,
 * with the context current.
 */

#pragma once

#include "gui/GuiBackEnd.h"

class GLGui : public GuiBackEnd {
public:
    GLGui();
    explicit GLGui(const char *path);

    void bind_texture(Texture *texture) override;

protected:
    Font *create_font(const char *name) override;
    void apply_buffer_mask(int mask) override;
    void apply_blend(int src, int dest) override;
    void clear_stencil() override;
    void switch_stencil(int on) override;
    void stencil_reference(int reference) override;
    void stencil_operation(StencilPass pass, int reference) override;
};
