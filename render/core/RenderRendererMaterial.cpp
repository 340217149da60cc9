// The fixed-function state that the surface and decal passes take from each material.

#include "render/core/RenderRenderer.h"

#include "corelib/ConsoleVariable.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderState.h"

extern ConsoleVariableBool render_skip_post_materials;

namespace {

int material_blends(const Material *material) {
    return material->getBlendSrcFunc() != 0 && material->getBlendDestFunc() != 0;
}

} // namespace

/* The deferred pass writes depth only for surfaces it shades itself (opaque, or blended but
 * drawn into the deferred buffers); glow and parallax targets are written where the material
 * fills them.
 */
void RenderRenderer::setMaterialMasks(int pass, Material *material) {
    if (pass == Material::PASS_DEFERRED) {
        int depth = material->getDepthMask() &&
                    (!material_blends(material) || material->getPostDeferred());
        state->setBufferMask(0, depth ? RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH
                                      : RenderState::BUFFER_ALPHA);
        state->setBufferMask(1, material->getGlowMask() ? RenderState::BUFFER_COLOR
                                                        : RenderState::BUFFER_COLOR &
                                                              ~RenderState::BUFFER_ALPHA);
        state->setBufferMask(3, material->getParallaxMask() ? RenderState::BUFFER_COLOR : 0);
    } else if (pass == Material::PASS_AMBIENT) {
        state->setBufferMask(0, material->getDepthMask()
                                    ? RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH
                                    : RenderState::BUFFER_COLOR);
    }
}

/* An opaque material lit in the ambient pass of the main view meets the depth the deferred pass
 * laid down exactly; every other draw tests against it.
 */
void RenderRenderer::setMaterialDepthFunc(int pass, Material *material) {
    if (pass != Material::PASS_AMBIENT)
        return;
    int equal = material->hasAmbientLight() && !material_blends(material) &&
                !render->skipDeferred() && !*render_skip_post_materials.get() && !node_flag &&
                !view_flag && !reflection_flag;
    state->setDepthFunc(equal ? RenderState::DEPTH_EQUAL : RenderState::DEPTH_LEQUAL);
}

// Lights add to what the ambient pass drew: only the source factor follows the material.
void RenderRenderer::setMaterialBlend(int pass, Material *material) {
    int src = material->getBlendSrcFunc();
    int dest = material->getBlendDestFunc();
    if (pass == Material::PASS_AMBIENT) {
        if (src != 0 && dest != 0)
            state->setBlendFunc(src, dest);
        else
            state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    } else if (pass >= Material::PASS_LIGHT_PROB && pass <= Material::PASS_LIGHT_WORLD) {
        int light_src = RenderState::BLEND_ONE;
        if (src != 0 && dest != 0 &&
            (src == RenderState::BLEND_SRC_ALPHA || src == RenderState::BLEND_ONE_MINUS_SRC_ALPHA))
            light_src = src;
        state->setBlendFunc(light_src, RenderState::BLEND_ONE);
    }
}

void RenderRenderer::setMaterialAlphaTest(int pass, Material *material) {
    if (pass == Material::PASS_DEFERRED || pass == Material::PASS_AMBIENT)
        state->setAlphaToCoverage(material->getAlphaTest());
}

void RenderRenderer::setMaterialCullFace(int, Material *material) {
    state->setCullFace(material->getTwoSided() ? RenderState::CULL_NONE : RenderState::CULL_BACK);
}

void RenderRenderer::setMaterialPolygonOffset(int, Material *material) {
    int offset = material->getOffset();
    state->setPolygonOffset(0.0f, offset != 0 ? float(offset) * -0.1f : 0.0f, nullptr);
}
