#include "render/d3d9/D3D9RenderPasses.h"

#include "render/core/RenderRendererSlots.h"
#include "render/core/RenderState.h"
#include "render/d3d9/D3D9Ext.h"

#include <algorithm>

using namespace render_slots;

void D3D9RenderLights::render_light_prob_rect(float x0, float y0, float x1, float y1,
                                              const Vector<vec4> &entries) {
    int bounds = state->findShaderParameter("s_light_prob_bounds", SLOT_LIGHT_PROB_BOUNDS);
    int parameters =
        state->findShaderParameter("s_light_prob_parameters", SLOT_LIGHT_PROB_PARAMETERS);
    // Direct3D 9 puts pixel centres on whole coordinates: the quad moves up and left by half a
    // pixel to cover the pixels OpenGL's does and to read the buffers at their texel centres.
    const int *viewport = D3D9Ext::getViewport();
    vec4 batch[PROB_BATCH_ENTRIES];
    for (int begin = 0; begin < entries.size(); begin += PROB_BATCH_ENTRIES) {
        int num = std::min(PROB_BATCH_ENTRIES, entries.size() - begin);
        std::copy_n(&entries[begin], num, batch);
        std::fill(batch + num, batch + PROB_BATCH_ENTRIES, vec4(0.0f));
        set_light_prob_bounds(bounds, batch, PROB_BATCH_ENTRIES);
        if (parameters != -1)
            state->setShaderParameterFloatArray(parameters, &batch->x, 4, PROB_BATCH_ENTRIES);
        state->flushShader();
        render_light_prob_quad(x0, y0, x1, y1, -1.0f / float(std::max(viewport[2], 1)),
                               1.0f / float(std::max(viewport[3], 1)));
    }
}
