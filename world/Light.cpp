/*
 * Holds a light's shared values in range, derives its distance fades from them and ties its bounds
 * to the spatial index. Two small helpers carry the rules of the scale, bias, distance and size
 * setters, and one fade curve serves both the visible and the shadow distance with a common fade
 * length. An ellipsoid light changes its extent through set_ellipsoid, which passes the new bounds
 * on to set_bounds. A clone receives its shared values from copyLight, which ends with the node's
 * part.
 */
#include "world/Light.h"

#include "corelib/Clamp.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>

namespace {

// Scales, biases and distances: a value greater than 0, else 0 (NaN included).
float light_positive(float value) {
    return value > 0.0f ? value : 0.0f;
}

// A size byte: -1 (the renderer's default) for any negative value; a size past the byte's
// range stops at its top instead of wrapping to a negative value.
signed char light_size(int size) {
    return static_cast<signed char>(size < 0 ? -1 : std::min(size, 127));
}

// Gives 1 below the limit, then falls in a straight line to 0 over the fade length: with limit 100
// and fade 20, distance 110 gives 0.5 and 120 or more gives 0.
float light_fade(float distance, float limit, float fade) {
    if (distance < limit)
        return 1.0f;
    // The floor of 1e-6 keeps a fade of 0, the default, from dividing by zero; the light then cuts
    // off almost at once past the limit.
    return clampRange(1.0f - (distance - limit) / std::max(fade, 1e-6f), 0.0f, 1.0f);
}

} // namespace

Light::Light(int type) : Node(type) {}

void Light::setMultiplier(float value) {
    multiplier = clampRange(value, 0.0f, 1000.0f);
}

void Light::setAttenuation(float value) {
    // The lower bound keeps 1 / sqrt(attenuation) in LightProb::addContribution at about 31.6 or
    // less.
    attenuation = clampRange(value, 0.001f, 1.0f);
}

void Light::setDiffuseScale(float value) {
    diffuse_scale = light_positive(value);
}

void Light::setSpecularScale(float value) {
    specular_scale = light_positive(value);
}

void Light::setSpecularPower(float value) {
    specular_power = light_positive(value);
}

void Light::setShadowSize(int size) {
    shadow_size = light_size(size);
}

void Light::setTranslucentSize(int size) {
    translucent_size = light_size(size);
}

void Light::setShadowAmbient(float value) {
    shadow_ambient = clampRange(value, 0.0f, 1.0f);
}

void Light::setShadowBias(float value) {
    shadow_bias = light_positive(value);
}

void Light::setShadowSlope(float value) {
    shadow_slope = light_positive(value);
}

void Light::setShadowSoftness(float value) {
    shadow_softness = light_positive(value);
}

void Light::setTranslucentBias(float value) {
    translucent_bias = light_positive(value);
}

void Light::setDeferredDistance(float distance) {
    deferred_distance = light_positive(distance);
}

void Light::setVisibleDistance(float distance) {
    visible_distance = light_positive(distance);
}

void Light::setShadowDistance(float distance) {
    shadow_distance = light_positive(distance);
}

void Light::setFadeDistance(float distance) {
    fade_distance = light_positive(distance);
}

float Light::visible_fade(float distance) const {
    return light_fade(distance, visible_distance, fade_distance);
}

float Light::shadow_fade(float distance) const {
    return light_fade(distance, shadow_distance, fade_distance);
}

float Light::getFadedDiffuseScale(float distance) const {
    return diffuse_scale * visible_fade(distance);
}

float Light::getFadedSpecularScale(float distance) const {
    return specular_scale * visible_fade(distance);
}

float Light::getFadedShadowAmbient(float distance) const {
    // Blends from 1 towards the ambient by the fade: ambient 0.2 at fade 0.5 gives 1 - 0.8 * 0.5 =
    // 0.6.
    return 1.0f + (shadow_ambient - 1.0f) * shadow_fade(distance);
}

void Light::set_bounds(const BoundBox &box, const BoundSphere &sphere) {
    bound_box = box;
    bound_sphere = sphere;
    // Runs last, so the bound getters already return the new pair during the update.
    update_spatial();
}

void Light::set_ellipsoid(vec3 &radius, const vec3 &value) {
    // value may be the very vector that radius refers to, as in the LightOmni constructor; each
    // component is read before it is written, so that works.
    for (int i = 0; i < 3; i++)
        radius[i] = value[i] >= 0.0f ? value[i] : 0.0f;
    // Radii (3, 1, 2) give a box from (-3, -1, -2) to (3, 1, 2) and a sphere of radius 3 about the
    // origin.
    set_bounds(BoundBox(-radius, radius),
               BoundSphere(vec3(0.0f), std::max({radius.x, radius.y, radius.z})));
}

void Light::update_transform() {
    update_sector_sphere();
    update_triggers_sphere();
}

void Light::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSphereHandler(this, 1.0f / 3.0f, vec4(vec3(color), 1.0f));
}

// Arrows along both directions of the three axes, from the point where shadow projections
// start.
void Light::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr || !shadow)
        return;
    const mat4 &transform = getWorldTransform();
    vec3 origin = transform * shadow_offset;
    for (int axis = 0; axis < 3; axis++) {
        // The column is not normalised, so the node's scale stretches the arrows too.
        vec3 direction = transform.getColumn3(axis) * (2.0f / 3.0f);
        visualizer->renderDirection(origin, direction, color);
        visualizer->renderDirection(origin, -direction, color);
    }
}

void Light::copyLight(Light *light) const {
    light->light_mask = light_mask;
    light->viewport_mask = viewport_mask;
    light->deferred = deferred;
    light->shadow = shadow;
    light->translucent = translucent;
    light->color = color;
    light->shadow_offset = shadow_offset;
    // The stored values already obey the clamps, so the setters pass them on unchanged; a size of
    // -1 stays -1. The bounds are not copied here: clone gives the new light its radii first, and
    // those set them.
    light->setMultiplier(multiplier);
    light->setAttenuation(attenuation);
    light->setDiffuseScale(diffuse_scale);
    light->setSpecularScale(specular_scale);
    light->setSpecularPower(specular_power);
    light->setShadowSize(shadow_size);
    light->setTranslucentSize(translucent_size);
    light->setShadowAmbient(shadow_ambient);
    light->setShadowBias(shadow_bias);
    light->setShadowSlope(shadow_slope);
    light->setShadowSoftness(shadow_softness);
    light->setTranslucentBias(translucent_bias);
    light->setDeferredDistance(deferred_distance);
    light->setVisibleDistance(visible_distance);
    light->setShadowDistance(shadow_distance);
    light->setFadeDistance(fade_distance);
    copy(light);
}
