#include "render/core/RenderScattering.h"

#include "math/Mat4.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"

#include <algorithm>
#include <cmath>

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

// A direction turned into the view; one too short to normalise is scaled up instead.
vec4 view_direction(const mat4 &m, const vec3 &v) {
    vec3 r(m.mat[0] * v.x + m.mat[4] * v.y + m.mat[8] * v.z,
           m.mat[1] * v.x + m.mat[5] * v.y + m.mat[9] * v.z,
           m.mat[2] * v.x + m.mat[6] * v.y + m.mat[10] * v.z);
    float length2 = dot(r, r);
    return vec4(length2 < 1e-18f ? r * 1e9f : r * (1.0f / std::sqrt(length2)), 1.0f);
}

vec4 scattering_beta(const double *beta, float zfar, double extinction) {
    return vec4(float(zfar * beta[0]), float(zfar * beta[1]), float(zfar * beta[2]),
                float(extinction * 1.442695));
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

RenderScattering::RenderScattering(const Render *r, const RenderRenderer *renderer, Light *light)
    : power(r->getScatteringPower()) {
    const Coefficients c = scattering_coefficients(r);
    float zfar = renderer->getZFar();
    const mat4 &modelview = renderer->getModelview();
    float height = dot(vec3(renderer->getCameraPosition()), r->getScatteringDirection()) -
                   r->getScatteringGround();
    float outer = r->getScatteringOuterAngle();
    float inner = std::min(r->getScatteringInnerAngle(), outer);
    float g = r->getScatteringGreenstein();
    float areal = zfar * r->getScatteringAreal();

    sun_color = vec4(0.0f);
    if (!renderer->getReflectionFlag()) {
        sun_color = r->getScatteringSunColor() * r->getScatteringSun();
        sun_color.w = 1.0f;
    }
    // An inner angle at or above the outer one gives an infinite ratio, a disc without a rim.
    sun_angle = vec4(1.0f / (1.0f - std::cos(outer * 0.017453292f)), outer / (outer - inner),
                     0.0f, 1.0f);
    up_direction = view_direction(modelview, r->getScatteringDirection());
    light_direction = vec4(0.0f);
    if (light != nullptr) {
        RenderSceneHost *host = RenderSceneHost::get();
        light_direction =
            view_direction(modelview, host->getWorldTransform(host->getNode(light)).getColumn3(2));
        has_light = 1;
    }
    height_falloff = vec4(areal / (r->getScatteringRayHeight() * 0.6931472f),
                          areal / (r->getScatteringMieHeight() * 0.6931472f), height / zfar, 1.0f);
    greenstein = vec4(1.0f - g * g, 1.0f + g, 2.0f * g, 1.0f);
    ray_beta = scattering_beta(c.ray, zfar, std::exp(-double(height) / r->getScatteringRayHeight()));
    mie_beta = scattering_beta(c.mie, zfar, std::exp(-double(height) / r->getScatteringMieHeight()));
    ray_dash = scattering_dash(c.ray, 0.059683103, c, r->getScatteringRayColor(),
                               r->getScatteringEnergy(), r->getScatteringAngularity());
    mie_dash = scattering_dash(c.mie, 0.07957747, c, r->getScatteringMieColor(),
                               r->getScatteringEnergy(), r->getScatteringThreshold());
}
