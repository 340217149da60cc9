/* D3D11Flash: the Direct3D 11 back end's Flash renderer. It plays the movie; its textures are
 * Direct3D 11's, bound on pixel slot 0, and its masks are the stencil of the bound
 * depth-stencil view (StencilFlash counts them).
 *
 * Masks set state objects on the immediate context directly, past the render state's cache (a
 * view's defaults restore that): two blend states (source-alpha blending writing every channel;
 * no blending and no channel written) and three depth-stencil states without depth test or
 * writes (stencil off; stencil tested equal and kept; stencil always replaced). Every instance
 * shares the five states: they are made at the first mask that finds them missing and released
 * with the last instance and by clear_resources.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device; a depth-stencil view with
 * a stencil is bound while masks are drawn. Device fonts are this back end's TrueType
 * fonts.
 */

#pragma once

#include "render/core/BackEndFlash.h"
#include "render/d3d11/D3D11FontTTF.h"
#include "render/d3d11/D3D11Texture.h"

class D3D11Flash : public BackEndFlash<D3D11Flash, D3D11FontTTF, D3D11Texture> {
public:
    D3D11Flash();
    // Loads the movie; the renderer exists also when loading failed.
    explicit D3D11Flash(const char *name);
    ~D3D11Flash() override;

    void clear_resources() override;

    void begin_mask() override;
    void end_mask() override;
    void begin_mask_write() override;
    void begin_mask_test() override;

protected:
    void clear_stencil() override;
    void enable_stencil() override;
};
