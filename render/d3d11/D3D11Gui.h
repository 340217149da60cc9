/* D3D11Gui: the GUI root of the Direct3D 11 back end (GuiBackEnd): the colour write mask,
 * blending and stencil clipping through state objects, its fonts (D3D11FontTTF,
 * D3D11FontTexture) and the binding of its textures to the pixel shader's slot 0. Dynamic
 * textures get D3D11Texture::USAGE_DYNAMIC.
 *
 * The Guis share a table of blend states by (write mask, source factor, destination factor),
 * each made on first use, and four depth-stencil states (off, test, increment, decrement; no
 * depth test or writes; "reference <= stored"), made by the first beginStencil. destroy and
 * the last Gui's destruction release them all. The first beginStencil of a frame clears the
 * stencil of the depth-stencil view bound to the context. The states go straight to the
 * immediate context, past the renderer's state cache, which the renderer puts right again at
 * the start of each view.
 *
 * Rules of use: made by the Direct3D 11 render manager with the skin directory; main thread
 * only, with D3D11Ext holding the device.
 */

#pragma once

#include "gui/GuiBackEnd.h"

class D3D11Gui : public GuiBackEnd {
public:
    explicit D3D11Gui(const char *path = nullptr);
    ~D3D11Gui() override;

    void destroy(int all) override;
    void bind_texture(Texture *texture) override;

    // The number of blend and depth-stencil states the Guis hold now.
    static int getNumStates();

protected:
    Font *create_font(const char *name) override;
    void apply_buffer_mask(int mask) override;
    void apply_blend(int src, int dest) override;
    void clear_stencil() override;
    void switch_stencil(int on) override;
    void stencil_reference(int reference) override;
    void stencil_operation(StencilPass pass, int reference) override;

private:
    void set_depth_stencil(int state, int reference);
};
