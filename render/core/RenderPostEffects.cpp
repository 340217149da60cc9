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

#include <cstdio>

using namespace post_slots;

int RenderPost::get_materials(Material **materials, const char *const *names, int count,
                              const char *function, const char *what, const char *variable) {
    int found = 1;
    for (int i = 0; i < count; i++) {
        materials[i] = get_material(names[i]);
        found &= materials[i] != nullptr;
    }
    if (found)
        return 1;
    Log::error("RenderPost::%s(): can't find %s\n", function, what);
    char line[128];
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
    state->setBlendFunc(RenderState::BLEND_ZERO, RenderState::BLEND_SRC_COLOR);
    set_state(material, STATE_INSCATTERING, 0);
    renderMaterial(material, "deferred_depth", deferred->depth);
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    set_state(material, STATE_INSCATTERING, 1);
    renderMaterial(material, "deferred_depth", deferred->depth);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    renderer->popView();
}

void RenderPost::setScatteringParameters(Material *material, Light *light, Texture *reference) {
    const RenderScattering scattering(render, renderer, light);
    set_parameter(material, PARAMETER_POWER, scattering.power);
    set_parameter(material, PARAMETER_SUN_COLOR, scattering.sun_color);
    set_parameter(material, PARAMETER_SUN_ANGLE, scattering.sun_angle);
    set_projection_parameter(material, reference);
    set_parameter(material, PARAMETER_UP_DIRECTION, scattering.up_direction);
    if (scattering.has_light)
        set_parameter(material, PARAMETER_LIGHT_DIRECTION, scattering.light_direction);
    set_parameter(material, PARAMETER_HEIGHT_FALLOFF, scattering.height_falloff);
    set_parameter(material, PARAMETER_GREENSTEIN, scattering.greenstein);
    set_parameter(material, PARAMETER_RAY_BETA, scattering.ray_beta);
    set_parameter(material, PARAMETER_MIE_BETA, scattering.mie_beta);
    set_parameter(material, PARAMETER_RAY_DASH, scattering.ray_dash);
    set_parameter(material, PARAMETER_MIE_DASH, scattering.mie_dash);
}
