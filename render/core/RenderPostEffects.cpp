// The effects between the opaque passes and the post chain: deferred composition, scattering
// and refraction.

#include "render/core/RenderPost.h"

#include "corelib/Log.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderPostSlots.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScattering.h"
#include "render/core/RenderState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace post_slots;

// Looks up a whole set of materials for one effect. On failure it logs, switches the effect off
// through its console variable and returns 0. The array may then hold null entries, so the caller
// must return without using it. Callers do this before taking textures, except render_hdr_average,
// whose source belongs to its own caller.
int RenderPost::get_materials(Material **materials, const char *const *names, int count,
                              const char *function, const char *what, const char *variable) {
    int found = 1;
    for (int i = 0; i < count; i++) {
        materials[i] = get_material(names[i]);
        // One missing material clears the flag for good, but the loop goes on, so the array has
        // been filled to its end in either case.
        found &= materials[i] != nullptr;
    }
    if (found)
        return 1;
    Log::error("RenderPost::%s(): can't find %s\n", function, what);
    char line[128];
    // For the variable "render_glow" the command is "render_glow 0 && render_restart". snprintf
    // cuts a longer text at 127 characters, which the names used here don't come near.
    std::snprintf(line, sizeof(line), "%s 0 && render_restart", variable);
    RenderHost::get()->runConsole(line);
    return 0;
}

void RenderPost::renderDeferred(const RenderDeferredTextures *deferred) {
    static const char *const names[] = {"render_deferred"};
    Material *material = nullptr;
    if (!get_materials(&material, names, 1, "renderDeferred", "deferred material",
                       "render_deferred"))
        return;
    // The projection follows the depth texture, although depth is not among the inputs bound
    // below.
    set_projection_parameter(material, deferred->depth);
    const RenderNamedTexture textures[] = {{"deferred_color", deferred->color},
                                           {"deferred_normal", deferred->normal},
                                           {"deferred_ambient", deferred->ambient},
                                           {"deferred_light", deferred->light},
                                           {nullptr, nullptr}};
    renderer->pushView();
    renderPostMaterial2D(material, textures);
    renderer->popView();
}

void RenderPost::renderRefraction(const RenderScreenTextures *screen, Texture *refraction) {
    static const char *const names[] = {"render_refraction_sample"};
    Material *material = nullptr;
    if (!get_materials(&material, names, 1, "renderRefraction", "refraction material",
                       "render_refraction"))
        return;
    const vec3 &dispersion = render->getRefractionDispersion();
    // A dispersion of (1, 1, 1) treats the three colour channels alike, so the variant that
    // separates them is chosen only for other values: (1, 0.98, 0.96) turns it on. The parameter
    // is set in both cases, so no old value stays in the material.
    set_state(material, STATE_DISPERSION, differs(dispersion, vec3(1.0f)));
    set_parameter(material, PARAMETER_DISPERSION, vec4(dispersion, 1.0f));
    const RenderNamedTexture textures[] = {{"screen_color", screen->color},
                                           {"refraction", refraction},
                                           {nullptr, nullptr}};
    renderer->pushView();
    renderPostMaterial2D(material, textures);
    renderer->popView();
}

/* The extinction pass multiplies the target by what survives the way through the air; the
 * in-scattering pass adds the light scattered towards the camera.
 */
void RenderPost::renderScattering(Light *light, const RenderDeferredTextures *deferred) {
    static const char *const names[] = {"render_scattering_sample"};
    Material *material = nullptr;
    if (!get_materials(&material, names, 1, "renderScattering", "scattering material",
                       "render_scattering"))
        return;
    set_state(material, STATE_SUN, render->getScatteringOuterAngle() > 1e-6f);
    setScatteringParameters(material, light, deferred->depth);
    renderer->pushView();
    state->restore();
    // ZERO and SRC_COLOR give target * source, and ONE and ONE below give target + source. The
    // order matters: a background of 0.8 with extinction 0.5 and in-scattered light 0.1 becomes
    // 0.8 * 0.5 + 0.1 = 0.5. Adding first would dim the scattered light too and give 0.45.
    state->setBlendFunc(RenderState::BLEND_ZERO, RenderState::BLEND_SRC_COLOR);
    set_state(material, STATE_INSCATTERING, 0);
    renderMaterial(material, "deferred_depth", deferred->depth);
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    // Both passes use one material, so the state has to be changed between the draws. It stays at
    // 1 afterwards, and the next call sets it to 0 again before its first pass.
    set_state(material, STATE_INSCATTERING, 1);
    renderMaterial(material, "deferred_depth", deferred->depth);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    renderer->popView();
}

// Prepares the scattering material for a caller that draws with it itself. The in-scattering state
// is not touched here, so that choice, and the blending that goes with it, is the caller's. The
// result is null when the material can't be found, after the effect has been switched off.
Material *RenderPost::get_scattering_material(const char *function, Light *light,
                                             const RenderDeferredTextures *deferred) {
    RenderHost *host = RenderHost::get();
    Material *material = host->findMaterial("render_scattering_sample");
    if (material == nullptr) {
        // Here function is the complete prefix of the message, while get_materials puts
        // "RenderPost::" before the name it receives.
        Log::error("%s: can't find scattering material\n", function);
        host->runConsole("render_scattering 0 && render_restart");
        return nullptr;
    }
    set_state(material, STATE_SUN, render->getScatteringOuterAngle() > 1e-6f);
    setScatteringParameters(material, light, deferred->depth);
    return material;
}

// Finds the state by its name on each call, for states without a slot of their own. A material
// that lacks the state is left alone without a message.
void RenderPost::set_named_state(Material *material, const char *name, int value) {
    int num = material->findState(name);
    if (num >= 0)
        material->setState(num, value);
}

// The same depth ranges as set_blur_ranges, so that the bokeh covers the depths that the depth of
// field blurs; only power and size come from the HDR bokeh settings. With focal distance 10, near
// focal range 4 and zfar 100 the near edge is 0.06.
void RenderPost::set_bokeh_parameters(Material *material) const {
    auto set_range = [material](const char *name, const vec4 &value) {
        int num = material->findParameter(name);
        if (num >= 0)
            material->setParameterValue(num, value);
    };
    float zfar = renderer->getZFar();
    float focal = render->getDOFFocalDistance();
    set_range("far_blur_range", vec4((focal + render->getDOFFarFocalRange()) / zfar,
                                     zfar / render->getDOFFarBlurRange(),
                                     render->getHDRBokehFarPower(), render->getHDRBokehFarSize()));
    float near = focal - render->getDOFNearFocalRange();
    // Used when the near focal range reaches the camera: the zero factor in y gives depth no
    // influence on the near side.
    vec4 near_range(0.0f, 0.0f, 1.0f, 0.0f);
    if (near >= 1e-6f)
        near_range = vec4(std::max(near, 0.0f) / zfar, zfar / render->getDOFNearBlurRange(),
                          render->getHDRBokehNearPower(), render->getHDRBokehNearSize());
    set_range("near_blur_range", near_range);
}

/* The iris child keeps the bokeh material itself free of the setting's texture; the name is
 * given to it only when it changed, as giving it loads the texture. The texture it replaces
 * goes with its last reference and may still be bound, so the bindings are dropped first.
 */
Material *RenderPost::get_bokeh_material(Material *material) {
    const char *name = render->getHDRBokehTextureName();
    // With no texture named, the material is used directly and no child is made.
    if (name == nullptr || name[0] == '\0')
        return material;
    // Made once, at the first call with a texture name, and reused from then on.
    if (iris_material == nullptr)
        iris_material = material->inherit();
    int iris = iris_material->findTexture("iris");
    if (iris >= 0) {
        const char *current = iris_material->getImageTextureName(iris);
        // A slot without a name gives null, which strcmp must not receive; it counts as changed.
        if (current == nullptr || std::strcmp(current, name) != 0) {
            state->clearTextures();
            iris_material->setImageTextureName(iris, name);
        }
    }
    return iris_material;
}

Shader *RenderPost::get_bokeh_shader(const char *function, Material *material, Texture *color,
                                     Texture *depth) {
    // The parameters go to the material passed in, before the iris child may take its place in the
    // variable. From there on, binding, shader lookup and messages use the chosen material.
    set_bokeh_parameters(material);
    material = get_bokeh_material(material);
    renderer->setMaterial(Material::PASS_POST, material);
    const RenderNamedTexture textures[] = {
        {"color", color}, {"deferred_depth", depth}, {nullptr, nullptr}};
    bind_textures(material, textures);
    Shader *shader = material->getShader(Material::PASS_POST, Material::OBJECT_DUMMY);
    // By now the material is set and its textures are bound, but no shader is. The caller must not
    // draw when it gets null.
    if (shader == nullptr) {
        Log::error("%s: can't find post shader in \"%s\" material\n", function,
                   material->getName());
        return nullptr;
    }
    renderer->setShader(Material::PASS_POST, shader);
    return shader;
}

void RenderPost::setScatteringParameters(Material *material, Light *light, Texture *reference) {
    // Computes the values once from the settings, the view and the light, so that renderScattering
    // and get_scattering_material hand the same ones to the shader.
    const RenderScattering scattering(render, renderer, light);
    set_parameter(material, PARAMETER_POWER, scattering.power);
    set_parameter(material, PARAMETER_SUN_COLOR, scattering.sun_color);
    set_parameter(material, PARAMETER_SUN_ANGLE, scattering.sun_angle);
    set_projection_parameter(material, reference);
    set_parameter(material, PARAMETER_UP_DIRECTION, scattering.up_direction);
    // Without a light there is no direction to give, and the material keeps the one it had.
    if (scattering.has_light)
        set_parameter(material, PARAMETER_LIGHT_DIRECTION, scattering.light_direction);
    set_parameter(material, PARAMETER_HEIGHT_FALLOFF, scattering.height_falloff);
    set_parameter(material, PARAMETER_GREENSTEIN, scattering.greenstein);
    set_parameter(material, PARAMETER_RAY_BETA, scattering.ray_beta);
    set_parameter(material, PARAMETER_MIE_BETA, scattering.mie_beta);
    set_parameter(material, PARAMETER_RAY_DASH, scattering.ray_dash);
    set_parameter(material, PARAMETER_MIE_DASH, scattering.mie_dash);
}
