// The effects between the opaque passes and the post chain: deferred composition, scattering
// and refraction.

#include "render/core/RenderPost.h"

#include "corelib/Log.h"
#include "math/Mat4.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderPostSlots.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"

#include <cmath>
#include <cstdio>

using namespace post_slots;

namespace {

// Inverse wavelengths of red (650 nm), green (570 nm) and blue (475 nm), per metre.
constexpr double inverse_wavelengths[3] = {1538461.5384615385, 1754385.9649122804,
                                           2105263.1578947366};
// The Mie scattering's wavelength factors of the three channels.
constexpr double mie_k[3] = {0.6846, 0.6789, 0.6691};
// pi as the shaders see it, in single precision.
constexpr double single_pi = 3.1415927;

// The atmosphere's Rayleigh and Mie extinction per channel, per metre.
struct Coefficients {
    double ray[3];
    double mie[3];
};

Coefficients scattering_coefficients(const Render *render) {
    double n = render->getScatteringRefractive();
    double p = render->getScatteringDepolarization();
    double density = render->getScatteringDensity();
    double turbidity = render->getScatteringTurbidity();
    double ray = 248.05023415027725 * (n * n - 1.0) * (n * n - 1.0) * (6.0 + 3.0 * p) /
                 ((6.0 - 7.0 * p) * 3.0 * density) * render->getScatteringRay();
    double mie = (0.6544 * turbidity - 0.651) * 1e-16 * 0.434 * 4.0 * single_pi * single_pi *
                 single_pi * render->getScatteringMie();
    Coefficients result;
    for (int i = 0; i < 3; i++) {
        double inverse2 = inverse_wavelengths[i] * inverse_wavelengths[i];
        result.ray[i] = ray * inverse2 * inverse2;
        result.mie[i] = mie * mie_k[i] * inverse2;
    }
    return result;
}

vec3 rotate_normalized(const mat4 &m, const vec3 &v) {
    vec3 r(m.mat[0] * v.x + m.mat[4] * v.y + m.mat[8] * v.z,
           m.mat[1] * v.x + m.mat[5] * v.y + m.mat[9] * v.z,
           m.mat[2] * v.x + m.mat[6] * v.y + m.mat[10] * v.z);
    float length2 = dot(r, r);
    if (length2 < 1e-18f)
        return r * 1e9f;
    return r * (1.0f / std::sqrt(length2));
}

// The phase-weighted share of one kind of scattering in the total extinction, per channel.
vec4 scattering_dash(const double *beta, double weight, const Coefficients &c, const vec4 &color,
                     float energy, float w) {
    float v[3];
    for (int i = 0; i < 3; i++)
        v[i] = float(beta[i] * weight * color[i] * energy / (c.mie[i] + c.ray[i] + 1e-6));
    return vec4(v[0], v[1], v[2], w);
}

} // namespace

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
    const Render *r = render;
    const Coefficients c = scattering_coefficients(r);
    float zfar = renderer->getZFar();
    const mat4 &modelview = renderer->getModelview();
    float height = dot(vec3(renderer->getCameraPosition()), r->getScatteringDirection()) -
                   r->getScatteringGround();
    double ray_extinction = std::exp(-double(height) / r->getScatteringRayHeight());
    double mie_extinction = std::exp(-double(height) / r->getScatteringMieHeight());
    float outer = r->getScatteringOuterAngle();
    float inner = std::min(r->getScatteringInnerAngle(), outer);
    float g = r->getScatteringGreenstein();
    float areal = zfar * r->getScatteringAreal();

    set_parameter(material, PARAMETER_POWER, vec4(r->getScatteringPower()));
    vec4 sun = r->getScatteringSunColor() * r->getScatteringSun();
    sun.w = 1.0f;
    set_parameter(material, PARAMETER_SUN_COLOR,
                  renderer->getReflectionFlag() ? vec4(0.0f) : sun);
    // An inner angle at or above the outer one gives an infinite ratio, a disc without a rim.
    set_parameter(material, PARAMETER_SUN_ANGLE,
                  vec4(1.0f / (1.0f - std::cos(outer * 0.017453292f)), outer / (outer - inner),
                       0.0f, 1.0f));
    set_projection_parameter(material, reference);
    set_parameter(material, PARAMETER_UP_DIRECTION,
                  vec4(rotate_normalized(modelview, r->getScatteringDirection()), 1.0f));
    if (light != nullptr) {
        RenderSceneHost *host = RenderSceneHost::get();
        vec3 direction = host->getWorldTransform(host->getNode(light)).getColumn3(2);
        set_parameter(material, PARAMETER_LIGHT_DIRECTION,
                      vec4(rotate_normalized(modelview, direction), 1.0f));
    }
    set_parameter(material, PARAMETER_HEIGHT_FALLOFF,
                  vec4(areal / (r->getScatteringRayHeight() * 0.6931472f),
                       areal / (r->getScatteringMieHeight() * 0.6931472f), height / zfar, 1.0f));
    set_parameter(material, PARAMETER_GREENSTEIN, vec4(1.0f - g * g, 1.0f + g, 2.0f * g, 1.0f));
    set_parameter(material, PARAMETER_RAY_BETA,
                  vec4(float(zfar * c.ray[0]), float(zfar * c.ray[1]), float(zfar * c.ray[2]),
                       float(ray_extinction * 1.442695)));
    set_parameter(material, PARAMETER_MIE_BETA,
                  vec4(float(zfar * c.mie[0]), float(zfar * c.mie[1]), float(zfar * c.mie[2]),
                       float(mie_extinction * 1.442695)));
    set_parameter(material, PARAMETER_RAY_DASH,
                  scattering_dash(c.ray, 0.059683103, c, r->getScatteringRayColor(),
                                  r->getScatteringEnergy(), r->getScatteringAngularity()));
    set_parameter(material, PARAMETER_MIE_DASH,
                  scattering_dash(c.mie, 0.07957747, c, r->getScatteringMieColor(),
                                  r->getScatteringEnergy(), r->getScatteringThreshold()));
}
