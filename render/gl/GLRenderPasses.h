/* The OpenGL back end's frame driver and light passes: the API-independent passes run
 * unchanged on OpenGL, so these add nothing to their bases; they exist so that each back end
 * owns its own pipeline objects.
 */

#pragma once

#include "render/core/RenderLights.h"
#include "render/core/RenderRenderer.h"

class GLRenderRenderer : public RenderRenderer {
public:
    using RenderRenderer::RenderRenderer;
    ~GLRenderRenderer() override = default;
};

class GLRenderLights : public RenderLights {
public:
    using RenderLights::RenderLights;
    ~GLRenderLights() override = default;
};
