/* The null back end's frame driver, light passes and post effects: the API-independent passes
 * run unchanged against the null objects, so these add nothing to their bases.
 */

#pragma once

#include "render/core/RenderLights.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"

class NULLRenderRenderer : public RenderRenderer {
public:
    using RenderRenderer::RenderRenderer;
};

class NULLRenderLights : public RenderLights {
public:
    using RenderLights::RenderLights;
};

class NULLRenderPost : public RenderPost {
public:
    using RenderPost::RenderPost;
};
