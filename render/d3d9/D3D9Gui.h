/* D3D9Gui: the GUI root of the Direct3D 9 back end (GuiBackEnd): the colour write mask,
 * blending and stencil clipping through render states, its fonts (D3D9FontTTF,
 * D3D9FontTexture) and the binding of its textures to stage 0 with their own sampler states.
 * Dynamic textures get D3D9Texture::USAGE_DYNAMIC.
 *
 * The first beginStencil of a frame clears the stencil of the bound depth-stencil surface.
 * The render states go straight to the device, past the renderer's state cache, which the
 * renderer puts right again at the start of each view.
 *
 * Rules of use: made by the Direct3D 9 render manager with the skin directory; main thread
 * only, with D3D9Ext holding the device.
 */

#pragma once

#include "gui/GuiBackEnd.h"

class D3D9Gui : public GuiBackEnd {
public:
    explicit D3D9Gui(const char *path = nullptr);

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
