/* D3D9RenderPost: the post effects of the Direct3D 9 back end, drawn as the base draws them.
 * begin keeps the surfaces bound on render targets 1 to 3 (those the device has) and the depth
 * surface and unbinds them, so that the post chain may read the textures behind them and draw
 * into target 0 alone; end binds them again and gives the references back.
 *
 * Rules of use: made by D3D9Render; main thread only, with D3D9Ext holding the device; end
 * after each begin. A target that held nothing is saved and restored empty.
 */

#pragma once

#include "render/core/RenderPost.h"

struct IDirect3DSurface9;

class D3D9RenderPost : public RenderPost {
public:
    using RenderPost::RenderPost;
    ~D3D9RenderPost() override;

    void begin() override;
    void end() override;

private:
    enum { NUM_SAVED_TARGETS = 3 };

    // The saved targets' count on this device (from target 1).
    static int saved_count();
    void release_saved();

    IDirect3DSurface9 *saved_targets[NUM_SAVED_TARGETS] = {};
    IDirect3DSurface9 *saved_depth = nullptr;
};
