// Glow, depth of field and high dynamic range: blurs at half size and below whose results
// wait, taken, for the final composite.

#include "render/core/RenderPost.h"

#include "math/FastTrig.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderPostSlots.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"

#include <cmath>

using namespace post_slots;

namespace {

// Blur radii are in pixels of the half-size image; 1/310 scales the setting to its height.
constexpr float DOF_RADIUS_SCALE = 0.0032258064f;
// Wider blurs would sample outside what the shaders were written for.
constexpr float DOF_MAX_RADIUS = 64.0f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Indices into the material array of renderHDR, whose list of names must have the same order: a
// new entry goes into both at the same place, before NUM_HDR_MATERIALS, which gives the arrays
// their size.
enum {
    HDR_SAMPLE = 0,
    HDR_LUMINANCE,
    HDR_BRIGHT,
    HDR_HBLUR,
    HDR_VBLUR,
    HDR_COMPOSITE,
    HDR_CROSS,
    HDR_BOKEH,
    HDR_SHAFT,
    HDR_LENS,
    HDR_NORMALIZE,
    NUM_HDR_MATERIALS,
};

// Shared by glow and HDR, whose composite materials both weigh a small, a medium and a large blur.
void set_exposures(Material *material, float small, float medium, float large) {
    set_parameter(material, PARAMETER_SMALL_EXPOSURE, vec4(small));
    set_parameter(material, PARAMETER_MEDIUM_EXPOSURE, vec4(medium));
    set_parameter(material, PARAMETER_LARGE_EXPOSURE, vec4(large));
}

// fmin keeps the limit when the setting is not a number.
float dof_radius(float setting, int half_height) {
    // A setting of 4 at a half height of 540 gives 4 * 540 / 310, about 7 pixels, so the blur
    // covers the same share of the picture at any resolution. A setting of 40 would give about 70
    // and is held at 64.
    return std::fmin(setting * float(half_height) * DOF_RADIUS_SCALE, DOF_MAX_RADIUS);
}

// Drops the alpha of the setting; brightness comes from the separate scale.
vec3 scaled_color(const vec4 &color, float scale) {
    return vec3(color.x, color.y, color.z) * scale;
}

} // namespace

// Tells which optional HDR effects are to be drawn. The zeros matter, since set_hdr_extras writes
// a flag only for an extra that is enabled.
struct RenderPost::HDRExtras {
    int cross = 0;
    int bokeh = 0;
    int shaft = 0;
    int lens = 0;
};

/* Shared passes.
 */

void RenderPost::draw_chain(Texture *texture, Material *material,
                            const RenderNamedTexture *textures, const ChainPass *passes,
                            int count) {
    // The first draw fills the given texture from the named inputs, and each further pass reads
    // one texture and writes another. One target serves the whole chain and is only switched
    // between passes, so begin and end are called once.
    TextureRender *target = begin_target(texture);
    renderPostMaterial2D(material, textures);
    for (int i = 0; i < count; i++) {
        // The switch comes before the draw, and a pass must not read the texture it draws into.
        // The chains in this file therefore alternate between two textures.
        switch_target(target, passes[i].into);
        renderMaterial(passes[i].material, "color", passes[i].color);
    }
    end_target(target);
}

/* Each level blurs horizontally into a texture of the destination's width and the source's
 * height, then vertically into the destination, so each pass also shrinks the image along
 * its own axis.
 */
void RenderPost::blur_levels(Material *hblur, Material *vblur, Texture *source, Texture **levels,
                             Texture *(Render::*pool)(int, int)) {
    // For a 1920 x 1080 screen and a 960 x 540 source, the levels are 480 x 270, 240 x 135 and 60
    // x 33. The textures between the two blurs are 480 x 540, 240 x 270 and 60 x 135. Integer
    // division rounds the odd sizes down.
    static const int divisors[] = {4, 8, 32};
    int width = state->getWidth();
    int height = state->getHeight();
    int source_height = height / 2;
    for (int i = 0; i < 3; i++) {
        int level_width = width / divisors[i];
        int level_height = height / divisors[i];
        // The pool is a pointer to a member function of Render, so glow and HDR can share this
        // code and still draw into textures of their own kind.
        Texture *narrow = (render->*pool)(level_width, source_height);
        draw_into(narrow, hblur, "color", source);
        levels[i] = (render->*pool)(level_width, level_height);
        draw_into(levels[i], vblur, "color", narrow);
        // Read for the last time by the vertical blur, so it can go back before the next level
        // asks for one.
        render->releaseTexture(narrow);
        // The next level starts from this smaller, already blurred image, which makes wide blurs
        // cheap. The levels stay taken, and the caller must release all three; the first source
        // remains the caller's as well.
        source = levels[i];
        source_height = level_height;
    }
}

/* Glow.
 */

void RenderPost::renderGlow(const RenderDeferredTextures *deferred,
                            const RenderScreenTextures *screen, Texture *&glow) {
    static const char *const names[] = {"render_glow_sample", "render_glow_hblur",
                                        "render_glow_vblur", "render_glow_composite"};
    Material *m[4];
    // On failure glow keeps the value the caller gave it, and no texture has been taken.
    if (!get_materials(m, names, 4, "renderGlow", "glow materials", "render_glow"))
        return;
    set_parameter(m[0], PARAMETER_THRESHOLD, vec4(render->getGlowThreshold()));
    set_exposures(m[3], render->getGlowSmallExposure(), render->getGlowMediumExposure(),
                  render->getGlowLargeExposure());
    int width = state->getWidth();
    int height = state->getHeight();

    // Selects what glows at half size, 960 x 540 on a 1920 x 1080 screen, from the colour and
    // depth of the screen and the deferred colour.
    Texture *sample = render->getTextureGlow(width / 2, height / 2);
    const RenderNamedTexture inputs[] = {{"screen_color", screen->color},
                                         {"deferred_depth", deferred->depth},
                                         {"deferred_color", deferred->color},
                                         {nullptr, nullptr}};
    draw_into(sample, m[0], inputs);
    Texture *levels[3];
    blur_levels(m[1], m[2], sample, levels, &Render::getTextureGlow);
    // The first level was blurred directly from this texture, so it could not be released before
    // blur_levels returned.
    render->releaseTexture(sample);

    // The combined result has the size of the small level, a quarter of the screen in each
    // direction. It stays taken when the method returns, unlike the three levels.
    glow = render->getTextureGlow(width / 4, height / 4);
    const RenderNamedTexture sizes[] = {
        {"small", levels[0]}, {"medium", levels[1]}, {"large", levels[2]}, {nullptr, nullptr}};
    draw_into(glow, m[3], sizes);
    for (Texture *level : levels)
        render->releaseTexture(level);
}

/* Depth of field.
 */

void RenderPost::renderDOF(const RenderDeferredTextures *deferred,
                           const RenderScreenTextures *screen, Texture *&dof) {
    // The far blur uses the first three; the extrude materials at 3 and 4 serve the near blur
    // alone.
    static const char *const names[] = {"render_dof_sample", "render_dof_hblur", "render_dof_vblur",
                                        "render_dof_hextrude", "render_dof_vextrude"};
    Material *m[5];
    if (!get_materials(m, names, 5, "renderDOF", "DOF materials", "render_dof"))
        return;
    const Render *r = render;
    float zfar = renderer->getZFar();
    int height = state->getHeight() / 2;
    // Taken only after the materials were found, so on failure the caller's pointer is unchanged.
    dof = render->getTextureDOF(state->getWidth() / 2, height);

    float radius = dof_radius(r->getDOFFarBlurRadius(), height);
    set_parameter(m[0], PARAMETER_BLUR_RANGE,
                  vec4((r->getDOFFocalDistance() + r->getDOFFarFocalRange()) / zfar,
                       -zfar / r->getDOFFarBlurRange(), r->getDOFFarBlurPower(), 0.0f));
    set_parameter(m[1], PARAMETER_BLUR_RADIUS, vec4(radius));
    set_parameter(m[2], PARAMETER_BLUR_RADIUS, vec4(radius));
    // The far blur has to be drawn at this point, because the near blur below writes its own range
    // and radius into the same materials.
    render_dof_blur(m, deferred, screen->color, dof, 0);

    float near = r->getDOFFocalDistance() - r->getDOFNearFocalRange();
    // Not a number skips it as well.
    if (!(near > 1e-6f))
        return;
    radius = dof_radius(r->getDOFNearBlurRadius(), height);
    set_parameter(
        m[0], PARAMETER_BLUR_RANGE,
        vec4(near / zfar, zfar / r->getDOFNearBlurRange(), r->getDOFNearBlurPower(), 0.0f));
    // Starts at 1 because the sample material takes a range instead of a radius. Unlike for the
    // far blur, the two extrude materials need the radius too.
    for (int i = 1; i < 5; i++)
        set_parameter(m[i], PARAMETER_BLUR_RADIUS, vec4(radius));
    // The far result is both input and output, so the near blur is laid over an image that already
    // has its background blurred.
    render_dof_blur(m, deferred, dof, dof, 1);
}

/* The sample pass writes the blur amount beside the colour and the blurs spread it; for the
 * near blur the extrude passes first spread it over its surroundings.
 */
void RenderPost::render_dof_blur(Material *const *m, const RenderDeferredTextures *deferred,
                                 Texture *color, Texture *dof, int near) {
    int width = state->getWidth() / 2;
    int height = state->getHeight() / 2;
    // Two working textures are needed even when color and dof are the same: color is read by the
    // first pass only and dof is written by the last one only, so they never meet in one draw.
    Texture *a = render->getTextureDOF(width, height);
    Texture *b = render->getTextureDOF(width, height);
    const RenderNamedTexture sample[] = {
        {"color", color}, {"deferred_depth", deferred->depth}, {nullptr, nullptr}};
    // An entry names the material, the texture it reads and the one it writes. The sample pass
    // fills a; the far chain goes a, b, dof.
    const ChainPass far_passes[] = {{m[1], a, b}, {m[2], b, dof}};
    // The two extrude passes go from a to b and back, so that the blur finds its input in a, just
    // as in the far chain. The counts given below must match the lengths of these arrays.
    const ChainPass near_passes[] = {{m[3], a, b}, {m[4], b, a}, {m[1], a, b}, {m[2], b, dof}};
    if (near)
        draw_chain(a, m[0], sample, near_passes, 4);
    else
        draw_chain(a, m[0], sample, far_passes, 2);
    render->releaseTexture(a);
    render->releaseTexture(b);
}

/* High dynamic range.
 */

int RenderPost::render_hdr_average(Texture *source, Texture **average) {
    // Reduces a texture to its average in a single texel. It returns 1 and hands over a 1 x 1
    // texture that the caller must release, or returns 0 and leaves *average alone. The source
    // stays with the caller in both cases.
    static const char *const names[] = {"render_hdr_average", "render_hdr_scale"};
    Material *m[2];
    if (!get_materials(m, names, 2, "render_hdr_average", "HDR materials", "render_hdr"))
        return 0;
    // The same test as in set_hdr_parameters, so that averaging, adaptation and normalisation
    // agree on the mode.
    set_state(m[0], STATE_QUADRATIC, render->getHDR() == 2);
    // The size must be a power of four for the divisions to end at exactly 1: 256, 64, 16, 4, 1,
    // which takes four reductions. Starting from 128 would go 32, 8, 2, 0 and ask for an empty
    // texture.
    int size = 256;
    Texture *texture = render->getTextureHDR(size, size);
    draw_into(texture, m[0], "color", source);
    // Each 4 x 4 reduction averages sixteen texels into one.
    while (size > 1) {
        size /= 4;
        Texture *smaller = render->getTextureHDR(size, size);
        draw_into(smaller, m[1], "color", texture);
        // The larger texture goes back as soon as it has been reduced, so no more than two are
        // held at a time.
        render->releaseTexture(texture);
        texture = smaller;
    }
    *average = texture;
    return 1;
}

// Draws one streak pass per shaft. The streaks add up only because render_hdr_bloom has set
// additive blending before the call; this method leaves blending alone.
int RenderPost::renderHDRCross(Material *material, Texture *texture) {
    int count = render->getHDRCrossShafts();
    float height = float(state->getHeight());
    float aspect = 1.0f;
    float sign = 1.0f;
    if (texture != nullptr) {
        // The step is given in texture coordinates, where a unit is longer across than down on a
        // wide picture. With a height of 1080 and a 480 x 270 texture, the aspect is 0.5625 and
        // 0.5625 / 1080 is 1/1920, so the step is one screen pixel along either axis.
        aspect = float(texture->getHeight()) / float(texture->getWidth());
        // A flipped texture has its rows in the opposite order, so the vertical part of the
        // direction changes sign with it.
        sign = texture->isFlipped() ? -1.0f : 1.0f;
    }
    for (int i = 0; i < count; i++) {
        // Spreads the shafts evenly over the full circle from the set angle: four shafts at 45
        // degrees point to 45, 135, 225 and 315. A count of zero never enters the loop, so it is
        // never a divisor.
        float angle = render->getHDRCrossAngle() + float(i) * 360.0f / float(count);
        float s = 0.0f;
        float c = 0.0f;
        fast_sincos(angle * DEGREES_TO_RADIANS, s, c);
        set_parameter(material, PARAMETER_DIRECTION,
                      vec4(s * aspect / height, sign * c / height, render->getHDRCrossLength(),
                           2.0f / height));
        renderMaterial(material, "color", texture);
    }
    return count;
}

// Writes the settings that don't depend on the light or on the extras. It has to run before the
// first HDR draw, as the materials hold the values the passes read.
void RenderPost::set_hdr_parameters(Material *const *m, Texture *glow) {
    const Render *r = render;
    int quadratic = r->getHDR() == 2;
    // Without a glow texture the sample pass uses the variant that doesn't read one.
    set_state(m[HDR_SAMPLE], STATE_GLOW, glow != nullptr);
    set_state(m[HDR_LUMINANCE], STATE_QUADRATIC, quadratic);
    set_state(m[HDR_NORMALIZE], STATE_QUADRATIC, quadratic);
    set_parameter(m[HDR_LUMINANCE], PARAMETER_EXPOSURE, vec4(r->getHDRExposure()));
    set_parameter(m[HDR_LUMINANCE], PARAMETER_INTERPOLATION, vec4(r->getHDRAdaptationFactor()));
    set_parameter(m[HDR_LUMINANCE], PARAMETER_MIN_LUMINANCE, vec4(r->getHDRMinLuminance()));
    set_parameter(m[HDR_LUMINANCE], PARAMETER_MAX_LUMINANCE, vec4(r->getHDRMaxLuminance()));
    set_parameter(m[HDR_BRIGHT], PARAMETER_THRESHOLD, vec4(r->getHDRThreshold()));
    set_exposures(m[HDR_COMPOSITE], r->getHDRSmallExposure(), r->getHDRMediumExposure(),
                  r->getHDRLargeExposure());
    set_parameter(m[HDR_NORMALIZE], PARAMETER_BRIGHT_EXPOSURE, vec4(r->getHDRBrightExposure()));
}

/* An extra whose colour is black adds nothing, so it is not drawn. */
RenderPost::HDRExtras RenderPost::set_hdr_extras(Material *const *m, Light *light) {
    const Render *r = render;
    HDRExtras extras;
    // Parameters are written only for an enabled cross with a noticeable length. Otherwise the
    // flag stays 0 and the material keeps old values, which no pass reads.
    if (r->isHDRCrossEnabled() && r->getHDRCrossLength() > 1e-6f) {
        vec3 color = scaled_color(r->getHDRCrossColor(), r->getHDRCrossScale());
        set_parameter(m[HDR_CROSS], PARAMETER_COLOR, vec4(color, 1.0f));
        set_parameter(m[HDR_CROSS], PARAMETER_THRESHOLD, vec4(r->getHDRCrossThreshold()));
        extras.cross = differs(color, vec3(0.0f));
    }
    // Bokeh also requires depth of field, whose focal distance and ranges decide where it appears.
    if (r->isHDRBokehEnabled() && r->getDOF()) {
        vec3 color = scaled_color(r->getHDRBokehColor(), r->getHDRBokehScale());
        set_parameter(m[HDR_BOKEH], PARAMETER_COLOR, vec4(color, 1.0f));
        set_parameter(m[HDR_BOKEH], PARAMETER_THRESHOLD, vec4(r->getHDRBokehThreshold()));
        extras.bokeh = differs(color, vec3(0.0f));
    }
    vec2 position(0.0f, 0.0f);
    // Stays 0 without a light or with the shafts disabled, and the block below is then skipped.
    // Otherwise get_light_position supplies it together with the position on the screen.
    float factor = 0.0f;
    if (light != nullptr && r->isHDRShaftEnabled())
        get_light_position(light, position, factor);
    if (factor > 1e-6f) {
        // The factor scales the colour, so the shafts fade gradually: a scale of 0.5 with a factor
        // of 0.2 leaves a tenth of the colour.
        vec3 color = scaled_color(r->getHDRShaftColor(), r->getHDRShaftScale() * factor);
        set_parameter(m[HDR_SHAFT], PARAMETER_COLOR, vec4(color, 1.0f));
        set_parameter(m[HDR_SHAFT], PARAMETER_TEXCOORD,
                      vec4(position.x, position.y, r->getHDRShaftLength(), 0.0f));
        set_parameter(m[HDR_SHAFT], PARAMETER_THRESHOLD, vec4(r->getHDRShaftThreshold()));
        set_parameter(m[HDR_SHAFT], PARAMETER_ATTENUATION, vec4(r->getHDRShaftAttenuation()));
        extras.shaft = differs(color, vec3(0.0f));
    }
    if (r->isHDRLensEnabled()) {
        vec3 color = scaled_color(r->getHDRLensColor(), r->getHDRLensScale());
        const vec3 &dispersion = r->getHDRLensDispersion();
        // As for refraction, channels are treated separately only when the dispersion is not (1,
        // 1, 1).
        set_state(m[HDR_LENS], STATE_DISPERSION, differs(dispersion, vec3(1.0f)));
        set_parameter(m[HDR_LENS], PARAMETER_COLOR, vec4(color, 1.0f));
        set_parameter(m[HDR_LENS], PARAMETER_LENGTH, vec4(r->getHDRLensLength()));
        set_parameter(m[HDR_LENS], PARAMETER_RADIUS, vec4(r->getHDRLensRadius()));
        set_parameter(m[HDR_LENS], PARAMETER_THRESHOLD, vec4(r->getHDRLensThreshold()));
        set_parameter(m[HDR_LENS], PARAMETER_DISPERSION, vec4(dispersion, 1.0f));
        extras.lens = differs(color, vec3(0.0f));
    }
    return extras;
}

/* A pass into a new texture of the HDR pool, blurred in place: the light shafts stretched
 * towards the sun from the bright pass, and the lens flare.
 */
Texture *RenderPost::render_hdr_blurred(Material *const *m, Material *material, Texture *input,
                                        int width, int height) {
    Texture *texture = render->getTextureHDR(width, height);
    // The horizontal blur writes into this second texture and the vertical one back into the
    // first, so the result ends where the chain began. The second is released here; the first is
    // handed to the caller, who has to release it or pass it on.
    Texture *blurred = render->getTextureHDR(width, height);
    const RenderNamedTexture inputs[] = {{"color", input}, {nullptr, nullptr}};
    const ChainPass passes[] = {{m[HDR_HBLUR], texture, blurred}, {m[HDR_VBLUR], blurred, texture}};
    draw_chain(texture, material, inputs, passes, 2);
    render->releaseTexture(blurred);
    return texture;
}

/* The three bloom sizes in one pass, then the extras added over them. */
void RenderPost::render_hdr_bloom(Material *const *m, const HDRExtras &extras, Texture **levels,
                                  Texture *shafts, const RenderDeferredTextures *deferred,
                                  Texture *bloom) {
    const RenderNamedTexture sizes[] = {
        {"small", levels[0]}, {"medium", levels[1]}, {"large", levels[2]}, {nullptr, nullptr}};
    TextureRender *target = begin_target(bloom);
    // This pass must run before additive blending is set. It overwrites what the pool texture held
    // from earlier use, which would otherwise be added to the bloom.
    renderPostMaterial2D(m[HDR_COMPOSITE], sizes);
    // From here on each draw adds to the target, so the order of the extras does not change the
    // sum. Cross and bokeh start from the small level.
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    if (extras.cross)
        renderHDRCross(m[HDR_CROSS], levels[0]);
    if (extras.bokeh)
        renderHDRBokeh(m[HDR_BOKEH], levels[0], deferred->depth);
    if (shafts != nullptr)
        renderMaterial("render_copy", "color", shafts);
    // Blending is shared state; left additive, the normalising pass would add to old contents.
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    end_target(target);
}

/* The bloom is normalised by its own average luminance; the lens flare grows from the middle
 * bloom size.
 */
void RenderPost::render_hdr_outputs(Material *const *m, const HDRExtras &extras, Texture *bloom,
                                    Texture *medium, Texture **textures) {
    // Takes over the bloom texture and releases it on every path. The medium level is only read
    // and stays with the caller.
    Texture *average = nullptr;
    int averaged = render_hdr_average(bloom, &average);
    // When the average can't be made, both entries of the array stay as they were, so there is
    // never a lens flare without a bloom.
    if (averaged) {
        textures[1] = render->getTextureHDR(state->getWidth() / 4, state->getHeight() / 4);
        const RenderNamedTexture inputs[] = {
            {"color", bloom}, {"luminance", average}, {nullptr, nullptr}};
        draw_into(textures[1], m[HDR_NORMALIZE], inputs);
        render->releaseTexture(average);
    }
    // Both the average and the normalising pass read the bloom, so it can't be released earlier.
    render->releaseTexture(bloom);
    if (averaged && extras.lens)
        textures[2] = render_hdr_blurred(m, m[HDR_LENS], medium, state->getWidth() / 8,
                                         state->getHeight() / 8);
}

/* Eye adaptation blends this frame's average towards the luminance adapted up to the previous
 * frame, which the render keeps in the other of its two 1 x 1 pools; this frame's bright pass,
 * bloom and composite all use that previous luminance.
 */
void RenderPost::renderHDR(Light *light, const RenderDeferredTextures *deferred,
                           const RenderScreenTextures *screen, Texture *glow, Texture **textures) {
    // The order is that of the enum above, which the passes use to pick their material.
    static const char *const names[NUM_HDR_MATERIALS] = {
        "render_hdr_sample", "render_hdr_luminance", "render_hdr_bright",   "render_hdr_hblur",
        "render_hdr_vblur",  "render_hdr_composite", "render_hdr_cross",    "render_hdr_bokeh",
        "render_hdr_shaft",  "render_hdr_lens",      "render_hdr_normalize"};
    Material *m[NUM_HDR_MATERIALS];
    if (!get_materials(m, names, NUM_HDR_MATERIALS, "renderHDR", "HDR materials", "render_hdr"))
        return;
    // Settings and extras are written before the first texture is taken; the flags in extras then
    // decide which optional passes run.
    set_hdr_parameters(m, glow);
    HDRExtras extras = set_hdr_extras(m, light);
    int width = state->getWidth();
    int height = state->getHeight();

    Texture *sample = render->getTextureHDR(width / 2, height / 2);
    const RenderNamedTexture inputs[] = {
        {"screen_color", screen->color}, {"glow", glow}, {nullptr, nullptr}};
    draw_into(sample, m[HDR_SAMPLE], inputs);
    Texture *average = nullptr;
    // The average needs two more materials, so it can still fail at this point. The sample is then
    // given back and the array is left untouched.
    if (!render_hdr_average(sample, &average)) {
        render->releaseTexture(sample);
        return;
    }
    Texture *previous = render->getTextureHDRLuminancePrevious(1, 1);
    const RenderNamedTexture adapt[] = {
        {"average", average}, {"luminance", previous}, {nullptr, nullptr}};
    // Reads the old luminance and writes the new one into a texture of the other pool, because a
    // pass can't read the texture it draws to. It is not released here, since its value is needed
    // as the previous luminance of the next frame.
    draw_into(render->getTextureHDRLuminance(1, 1), m[HDR_LUMINANCE], adapt);
    render->releaseTexture(average);
    // The first result is the old luminance, the very texture the bright pass reads below, so the
    // composite works with the same exposure as the bloom.
    textures[0] = previous;

    Texture *bright = render->getTextureHDR(width / 2, height / 2);
    // Judges brightness relative to the adapted luminance and keeps half size, as shafts and blur
    // levels both start from this texture.
    const RenderNamedTexture bright_inputs[] = {
        {"sample", sample}, {"luminance", previous}, {nullptr, nullptr}};
    draw_into(bright, m[HDR_BRIGHT], bright_inputs);
    render->releaseTexture(sample);
    Texture *shafts = nullptr;
    // The shafts read the bright pass, so they have to be drawn before it is released. A null
    // pointer tells render_hdr_bloom that there are none.
    if (extras.shaft)
        shafts = render_hdr_blurred(m, m[HDR_SHAFT], bright, width / 2, height / 2);
    Texture *levels[3];
    blur_levels(m[HDR_HBLUR], m[HDR_VBLUR], bright, levels, &Render::getTextureHDR);
    render->releaseTexture(bright);

    Texture *bloom = render->getTextureHDR(width / 4, height / 4);
    render_hdr_bloom(m, extras, levels, shafts, deferred, bloom);
    render->releaseTexture(shafts);
    // The small and the large level have had their last reader. The middle one is held a little
    // longer, because the lens flare grows from it in the call below.
    render->releaseTexture(levels[0]);
    render->releaseTexture(levels[2]);
    render_hdr_outputs(m, extras, bloom, levels[1], textures);
    render->releaseTexture(levels[1]);
}
