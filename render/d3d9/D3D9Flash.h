/* D3D9Flash: the Direct3D 9 back end's Flash renderer. It plays the movie; its textures are
 * Direct3D 9's, bound on sampler 0, and its masks are the stencil of the bound depth-stencil
 * surface (StencilFlash counts them), set through the device's render states directly, past the
 * render state's cache (a view's defaults restore that).
 *
 * Rules of use: main thread only, with D3D9Ext holding the device; a depth-stencil surface with
 * a stencil is bound while masks are drawn. Device fonts are this back end's TrueType
 * fonts.
 */

#pragma once

#include "render/core/BackEndFlash.h"
#include "render/d3d9/D3D9FontTTF.h"
#include "render/d3d9/D3D9Texture.h"

class D3D9Flash : public BackEndFlash<D3D9Flash, D3D9FontTTF, D3D9Texture> {
public:
    D3D9Flash() = default;
    // Loads the movie; the renderer exists also when loading failed.
    explicit D3D9Flash(const char *name) { load(name); }
    ~D3D9Flash() override { clear(); }

    void end_mask() override;
    void begin_mask_write() override;
    void begin_mask_test() override;

protected:
    void clear_stencil() override;
    void enable_stencil() override;
};
