/* The Direct3D 9 back end's frame driver and light passes. The frame driver runs unchanged on
 * Direct3D 9 and adds nothing to its base; it exists so that each back end owns its own
 * pipeline objects. The light probes differ: a shader model 3.0 program has no loop bounded by
 * a constant count, so each screen quad draws exactly four probes (44 entries, a short last
 * batch filled with zero probes, which reach no pixel) and no count is passed; the quads move by
 * half a pixel, so that they cover OpenGL's pixels. The post effects are D3D9RenderPost's.
 */

#pragma once

#include "render/core/RenderLights.h"
#include "render/core/RenderRenderer.h"
#include "render/d3d9/D3D9RenderPost.h"

class D3D9RenderRenderer : public RenderRenderer {
public:
    using RenderRenderer::RenderRenderer;
    ~D3D9RenderRenderer() override = default;
};

class D3D9RenderLights : public RenderLights {
public:
    // Probes drawn by one screen quad, and their entries.
    static constexpr int PROB_BATCH = 4;
    static constexpr int PROB_BATCH_ENTRIES = PROB_BATCH * PROB_ENTRIES;

    using RenderLights::RenderLights;
    ~D3D9RenderLights() override = default;

    void render_light_prob_rect(float x0, float y0, float x1, float y1,
                                const Vector<vec4> &entries) override;
};
