/* D3D11RenderPost: the post effects of the Direct3D 11 back end. Every effect runs as the base
 * draws it but three:
 * - begin keeps the bound colour targets (up to four) and depth target and unbinds them, so
 *   that the post chain may read them; end binds them again;
 * - scattering is one pass with dual-source blending (the pass's first output added, the
 *   target multiplied by its second output). On a multisampled window at feature level 10.1 it
 *   draws twice: per pixel first, marking what it drew in the stencil ("single" state), then
 *   per sample where nothing is marked ("multiple" state). Both states are made on the first
 *   scattering pass, multisampled or not;
 * - the HDR bokeh draws one point per 2 x 2 pixels of the viewport (an instanced draw without
 *   vertex buffer; the geometry stage makes the sprites), reading the colour and depth in the
 *   vertex stage, with the far and near blur ranges on the material.
 *
 * Rules of use: made by D3D11Render; main thread only, with D3D11Ext holding the device.
 * destroyResources releases the two states (device lost); the next pass makes them again.
 */

#pragma once

#include "render/core/RenderPost.h"

class D3D11Render;
struct ID3D11DepthStencilState;
struct ID3D11DepthStencilView;
struct ID3D11RenderTargetView;

class D3D11RenderPost : public RenderPost {
public:
    explicit D3D11RenderPost(D3D11Render *render);
    ~D3D11RenderPost() override;

    void destroyResources() override;
    void begin() override;
    void end() override;
    void renderScattering(Light *light, const RenderDeferredTextures *deferred) override;
    void renderHDRBokeh(Material *material, Texture *color, Texture *depth) override;

private:
    enum { NUM_SAVED_TARGETS = 4 };

    int create_stencil_states();
    void release_stencil_states();
    void release_saved();
    void render_scattering_per_sample(Material *material, Texture *depth);
    void draw_bokeh_points(Texture *color, Texture *depth);

    D3D11Render *d3d11_render;
    ID3D11RenderTargetView *saved_targets[NUM_SAVED_TARGETS] = {};
    ID3D11DepthStencilView *saved_depth = nullptr;
    ID3D11DepthStencilState *single_state = nullptr;
    ID3D11DepthStencilState *multiple_state = nullptr;
};
