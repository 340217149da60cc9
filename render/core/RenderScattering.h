/* RenderScattering: the atmosphere of one view as its shaders read it. The Rayleigh and Mie
 * extinction of the three channels (from the render's scattering settings, in double
 * precision: the single-precision terms lose the small differences between them), their
 * phase-weighted shares, the camera's height above the ground, the sun disc, and the up and
 * light directions in view space.
 *
 * The scattering pass of the post effects and the shaders that scatter light themselves read
 * the same values, so both take them from here.
 *
 * Rules of use: a value made from the render, the frame driver's current view and the world
 * light at the time of the call; without a light the light direction is left zero and
 * has_light is 0.
 */

#pragma once

#include "math/Vec4.h"

class Light;
class Render;
class RenderRenderer;

class RenderScattering {
public:
    RenderScattering(const Render *render, const RenderRenderer *renderer, Light *light);

    // scattering_power in all four components.
    vec4 power;
    // (colour x strength, 1); zero while reflections are drawn: the sun is not mirrored.
    vec4 sun_color;
    // (1 / (1 - cos outer), outer / (outer - inner), 0, 1) of the sun disc.
    vec4 sun_angle;
    // Both normalised in view space, with w 1.
    vec4 up_direction;
    vec4 light_direction;
    // (ray and Mie falloff over the view's depth, height / zfar, 1).
    vec4 height_falloff;
    // (1 - g^2, 1 + g, 2g, 1) of the Henyey-Greenstein phase.
    vec4 greenstein;
    // (zfar x beta per channel, the extinction at the camera's height x log2 e).
    vec4 ray_beta;
    vec4 mie_beta;
    // (phase-weighted share of the total extinction per channel, angularity or threshold).
    vec4 ray_dash;
    vec4 mie_dash;
    int has_light = 0;
};
