// Screen-space occlusion and volumetric shadows: half-size samples widened by separable blurs.

#include "render/core/RenderPost.h"

#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderPostSlots.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

using namespace post_slots;

namespace {

// One kind of occlusion's settings and the slot of its first emitter-receiver-scale-power
// parameter.
struct OcclusionSettings {
    // Goes to the shader unscaled, unlike sample_radius, which is first divided by zfar.
    float screen_radius;
    float sample_radius;
    float perspective;
    float attenuation;
    // Used by the two blur passes only; the occlusion pass never receives it.
    float threshold;
    // Emitter and receiver reach the shader as one minus the setting, so 0.3 is sent as 0.7.
    float emitter;
    float receiver;
    float scale;
    float power;
    // Receiver, scale and power are written to the three slots after this one, so the enum must
    // keep each group of four consecutive and in that order.
    int first_slot;
};

OcclusionSettings ambient_settings(const Render *r) {
    // The initialiser is positional and nine of the fields are floats, so a getter out of the
    // struct's order would still compile and feed the wrong setting.
    return {r->getOcclusionAmbientScreenRadius(), r->getOcclusionAmbientSampleRadius(),
            r->getOcclusionAmbientPerspective(),  r->getOcclusionAmbientAttenuation(),
            r->getOcclusionAmbientThreshold(),    r->getOcclusionAmbientEmitter(),
            r->getOcclusionAmbientReceiver(),     r->getOcclusionAmbientScale(),
            r->getOcclusionAmbientPower(),        PARAMETER_AMBIENT_EMITTER};
}

OcclusionSettings light_settings(const Render *r) {
    return {r->getOcclusionLightScreenRadius(), r->getOcclusionLightSampleRadius(),
            r->getOcclusionLightPerspective(),  r->getOcclusionLightAttenuation(),
            r->getOcclusionLightThreshold(),    r->getOcclusionLightEmitter(),
            r->getOcclusionLightReceiver(),     r->getOcclusionLightScale(),
            r->getOcclusionLightPower(),        PARAMETER_LIGHT_EMITTER};
}

// The sample radius is in depth units: the linear depth is stored divided by zfar.
void set_occlusion_parameters(RenderPost *post, Material *occlusion, Material *hblur,
                              Material *vblur, const OcclusionSettings &s, float zfar,
                              Texture *depth) {
    post->set_projection_parameter(occlusion, depth);
    // With a sample radius of 2 and a zfar of 1000, r is 0.002 and attenuation is multiplied by
    // 250000 below. Both the radius and zfar must be non-zero, since each ends up as a divisor.
    float r = s.sample_radius / zfar;
    set_parameter(occlusion, PARAMETER_PARAMETERS,
                  vec4(s.screen_radius, r, s.perspective * r, s.attenuation / (r * r)));
    set_parameter(occlusion, s.first_slot, vec4(1.0f - s.emitter));
    set_parameter(occlusion, s.first_slot + 1, vec4(1.0f - s.receiver));
    set_parameter(occlusion, s.first_slot + 2, vec4(s.scale));
    set_parameter(occlusion, s.first_slot + 3, vec4(s.power));
    set_parameter(hblur, PARAMETER_THRESHOLD, vec4(s.threshold));
    set_parameter(vblur, PARAMETER_THRESHOLD, vec4(s.threshold));
}

} // namespace

/* Intermediate passes.
 */

TextureRender *RenderPost::begin_target(Texture *texture) {
    // Opens an off-screen pass and must be paired with one end_target. The result is null when
    // there is no texture or no render target to be had; switch_target and end_target accept that
    // null.
    TextureRender *target = nullptr;
    if (texture != nullptr)
        target = render->getTextureRenderPost(texture->getWidth(), texture->getHeight());
    if (target != nullptr)
        target->setColorTexture(0, texture);
    // The view is pushed even without a target, which is why end_target pops it unconditionally.
    renderer->pushView();
    if (target != nullptr)
        target->enable();
    state->restore();
    return target;
}

// Moves an open pass on to another texture without touching the view stack. The target was
// obtained for the first texture's width and height, so the new texture should have the same size.
void RenderPost::switch_target(TextureRender *target, Texture *texture) {
    // The finished draw is flushed while its own texture is still attached, before the attachment
    // changes.
    if (target != nullptr)
        target->flush();
    state->clearTextures();
    if (target != nullptr)
        target->setColorTexture(0, texture);
}

// Undoes begin_target in reverse: flush, disable, pop the view, and only then give the target back
// for reuse.
void RenderPost::end_target(TextureRender *target) {
    if (target != nullptr) {
        target->flush();
        target->disable();
    }
    renderer->popView();
    if (target != nullptr)
        render->releaseTextureRender(target);
}

void RenderPost::draw_into(Texture *texture, Material *material,
                           const RenderNamedTexture *textures) {
    TextureRender *target = begin_target(texture);
    renderPostMaterial2D(material, textures);
    end_target(target);
}

void RenderPost::draw_into(Texture *texture, Material *material, const char *texture_name,
                           Texture *input) {
    // The list carries no count, so it ends with a pair of nulls.
    const RenderNamedTexture textures[] = {{texture_name, input}, {nullptr, nullptr}};
    draw_into(texture, material, textures);
}

// The target is both input and output. A null one makes this method open the pass, and the caller
// must then close it with end_target; an open one is switched to the new sample texture and must
// already be half size.
Texture *RenderPost::render_occlusion_sample(Material *material,
                                             const RenderDeferredTextures *deferred,
                                             TextureRender *&target) {
    // Integer division rounds down, so a 1281 pixel wide view gives 640.
    Texture *sample = render->getTextureOcclusionSample(state->getWidth() / 2,
                                                         state->getHeight() / 2);
    if (target == nullptr)
        target = begin_target(sample);
    else
        switch_target(target, sample);
    const RenderNamedTexture textures[] = {{"deferred_depth", deferred->depth},
                                           {"deferred_normal", deferred->normal},
                                           {nullptr, nullptr}};
    renderPostMaterial2D(material, textures);
    return sample;
}

/* Occlusion.
 */

Texture *RenderPost::widen_occlusion(Material *hblur, Texture *occlusion,
                                     const RenderDeferredTextures *deferred,
                                     Texture *(Render::*pool)(int, int)) {
    // Only the width is brought to full size here: for a 1280x720 view, a 640x360 input becomes
    // 1280x360, and the vertical blur that follows supplies the height. The member pointer selects
    // the ambient or the light texture getter.
    Texture *widened = (render->*pool)(state->getWidth(), state->getHeight() / 2);
    const RenderNamedTexture textures[] = {{"sample", occlusion},
                                           {"deferred_depth", deferred->depth},
                                           {nullptr, nullptr}};
    draw_into(widened, hblur, textures);
    // The input is consumed: the caller must not use it after this call.
    render->releaseTexture(occlusion);
    return widened;
}

// Samples, computes occlusion at half size, then blurs horizontally and vertically up to full
// size. Both textures are handed to the caller through the references, and the sample can be
// passed on to renderOcclusionLight to save that pass. If the materials are not available, neither
// reference is written, so the caller should set them beforehand.
void RenderPost::renderOcclusionAmbient(const RenderDeferredTextures *deferred, Texture *&sample,
                                        Texture *&ambient) {
    static const char *const names[] = {"render_occlusion_sample", "render_occlusion_ambient",
                                        "render_occlusion_ambient_hblur",
                                        "render_occlusion_ambient_vblur"};
    Material *m[4];
    if (!get_materials(m, names, 4, "renderOcclusionAmbient", "ambient occlusion material",
                       "render_occlusion"))
        return;
    set_occlusion_parameters(this, m[1], m[2], m[3], ambient_settings(render),
                             renderer->getZFar(), deferred->depth);
    int width = state->getWidth();
    int height = state->getHeight();

    // Starting from null makes render_occlusion_sample open the pass; the occlusion draw then
    // switches the same target, so one end_target closes both.
    TextureRender *target = nullptr;
    sample = render_occlusion_sample(m[0], deferred, target);
    Texture *occlusion = render->getTextureOcclusionAmbient(width / 2, height / 2);
    switch_target(target, occlusion);
    renderMaterial(m[1], "sample", sample);
    end_target(target);

    Texture *widened =
        widen_occlusion(m[2], occlusion, deferred, &Render::getTextureOcclusionAmbient);

    ambient = render->getTextureDeferredAmbient(width, height);
    const RenderNamedTexture vblur[] = {{"sample", widened},
                                        {"deferred_depth", deferred->depth},
                                        {nullptr, nullptr}};
    draw_into(ambient, m[3], vblur);
    render->releaseTexture(widened);
}

// Takes the sample left by the ambient pass, or renders one when it is null. Unlike the ambient
// version it returns no texture: the last blur draws straight into the caller's current target.
void RenderPost::renderOcclusionLight(const RenderDeferredTextures *deferred, Texture *sample,
                                      const RenderScreenTextures *screen) {
    static const char *const names[] = {"render_occlusion_sample", "render_occlusion_color",
                                        "render_occlusion_light", "render_occlusion_light_hblur",
                                        "render_occlusion_light_vblur"};
    Material *m[5];
    if (!get_materials(m, names, 5, "renderOcclusionLight", "light occlusion material",
                       "render_occlusion"))
        return;
    set_occlusion_parameters(this, m[2], m[3], m[4], light_settings(render),
                             renderer->getZFar(), deferred->depth);
    int width = state->getWidth();
    int height = state->getHeight();

    // A half-size copy of the screen colour, in the HDR or LDR kind the renderer is using, matches
    // the size of the other inputs of the light pass.
    Texture *color = render->getHDR() ? render->getTextureScreenHDR(width / 2, height / 2)
                                      : render->getTextureScreenLDR(width / 2, height / 2);
    TextureRender *target = begin_target(color);
    renderMaterial(m[1], "screen_color", screen->color);
    // The target is already open for the colour copy, so the sample is drawn by switching it and
    // no second view is pushed.
    if (sample == nullptr)
        sample = render_occlusion_sample(m[0], deferred, target);
    Texture *occlusion = render->getTextureOcclusionLight(width / 2, height / 2);
    switch_target(target, occlusion);
    const RenderNamedTexture light[] = {{"sample", sample}, {"color", color}, {nullptr, nullptr}};
    renderPostMaterial2D(m[2], light);
    end_target(target);
    // The colour copy is read by the light pass, so it is released only after end_target has
    // flushed that pass.
    render->releaseTexture(color);

    Texture *widened =
        widen_occlusion(m[3], occlusion, deferred, &Render::getTextureOcclusionLight);

    const RenderNamedTexture vblur[] = {{"sample", widened},
                                        {"deferred_depth", deferred->depth},
                                        {"deferred_color", deferred->color},
                                        {"screen_color", screen->color},
                                        {nullptr, nullptr}};
    // No target is enabled here; the push and pop only keep the restored state from leaking into
    // the caller's view.
    renderer->pushView();
    state->restore();
    renderPostMaterial2D(m[4], vblur);
    renderer->popView();
    render->releaseTexture(widened);
}

/* Volumetric shadows.
 */

void RenderPost::renderVolumetric(Light *light, const RenderDeferredTextures *deferred) {
    static const char *const names[] = {"render_volumetric_sample", "render_volumetric_shadow"};
    Material *m[2];
    if (!get_materials(m, names, 2, "renderVolumetric", "volumetric material",
                       "render_volumetric"))
        return;
    vec2 position;
    float factor = 0.0f;
    get_light_position(light, position, factor);
    // The factor scales the exposure, so a light this faint is skipped before any texture is
    // taken. It starts at zero, so a factor left unset also ends here.
    if (factor < 1e-6f)
        return;
    set_parameter(m[1], PARAMETER_TEXCOORD,
                  vec4(position.x, position.y, render->getVolumetricLength(), 0.0f));
    set_parameter(m[1], PARAMETER_ATTENUATION, vec4(render->getVolumetricAttenuation()));
    // An exposure of 0.5 with a factor of 0.4 is sent as 0.2.
    set_parameter(m[1], PARAMETER_EXPOSURE, vec4(render->getVolumetricExposure() * factor));
    int width = state->getWidth() / 2;
    int height = state->getHeight() / 2;

    Texture *sample = render->getTextureVolumetric(width, height);
    TextureRender *target = begin_target(sample);
    renderMaterial(m[0], "deferred_depth", deferred->depth);
    // The sample stays held while the second texture is taken, because the shadow pass reads one
    // and writes the other. Equal sizes let one target serve both.
    Texture *shadow = render->getTextureVolumetric(width, height);
    switch_target(target, shadow);
    renderMaterial(m[1], "sample", sample);
    end_target(target);
    render->releaseTexture(sample);

    renderer->pushView();
    state->restore();
    // The source is weighted by zero and the destination by the source colour, so the copy
    // multiplies the picture: a pixel of 0.8 under a shadow value of 0.25 becomes 0.2, and white
    // changes nothing.
    state->setBlendFunc(RenderState::BLEND_ZERO, RenderState::BLEND_SRC_COLOR);
    renderMaterial("render_copy", "color", shadow);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    renderer->popView();
    render->releaseTexture(shadow);
}
