/* The Direct3D 11 back end's frame driver and light passes: the API-independent passes run
 * unchanged on Direct3D 11, so these add nothing to their bases; they exist so that each back
 * end owns its own pipeline objects. The post effects, which differ, are D3D11RenderPost's.
 */

#pragma once

#include "render/core/RenderLights.h"
#include "render/core/RenderRenderer.h"
#include "render/d3d11/D3D11RenderPost.h"

class D3D11RenderRenderer : public RenderRenderer {
public:
    using RenderRenderer::RenderRenderer;
    ~D3D11RenderRenderer() override = default;
};

class D3D11RenderLights : public RenderLights {
public:
    using RenderLights::RenderLights;
    ~D3D11RenderLights() override = default;
};
