// The render settings: every setter's default and clamps and the reset, the side effects of the
// environment, luminance, colour and material setters, the render element and the settings file
// (checked by xmllint), the state record (parsed by Python's struct) and the environment, colour
// and lens textures, with the environment projection and the half conversion checked against
// numpy.

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "corelib/Xml.h"
#include "image/Image.h"
#include "render/core/EnvironmentProjection.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

constexpr float NONE = NAN;

// One setting as the tables describe it: kind f (float), i (int), b (switch), 3 and 4
// (vectors), t (texture name), m (material list).
struct Setting {
    const char *name;
    char kind;
    float value[4];
    float low;
    float high;
    int non_negative;
    void (Render::*set_float)(float);
    float (Render::*get_float)() const;
    void (Render::*set_int)(int);
    int (Render::*get_int)() const;
    void (Render::*set_vec3)(const vec3 &);
    const vec3 &(Render::*get_vec3)() const;
    void (Render::*set_vec4)(const vec4 &);
    const vec4 &(Render::*get_vec4)() const;
    int (Render::*set_texture)(const char *);
    void (Render::*set_materials)(const char *);
    const char *(Render::*get_text)() const;
};

Setting settingBase(const char *name, char kind, float low = NONE, float high = NONE) {
    Setting s{};
    s.name = name;
    s.kind = kind;
    s.low = low;
    s.high = high;
    return s;
}

Setting settingFloat(const char *name, void (Render::*set)(float), float (Render::*get)() const,
                     float value, float low, float high) {
    Setting s = settingBase(name, 'f', low, high);
    s.value[0] = value;
    s.set_float = set;
    s.get_float = get;
    return s;
}

Setting settingInt(const char *name, void (Render::*set)(int), int (Render::*get)() const,
                   int value, int low, int high) {
    Setting s = settingBase(name, 'i', float(low), float(high));
    s.value[0] = float(value);
    s.set_int = set;
    s.get_int = get;
    return s;
}

Setting settingBool(const char *name, void (Render::*set)(int), int (Render::*get)() const,
                    int value) {
    Setting s = settingInt(name, set, get, value, INT_MIN, INT_MAX);
    s.kind = 'b';
    return s;
}

Setting settingVec3(const char *name, void (Render::*set)(const vec3 &),
                    const vec3 &(Render::*get)() const, vec3 value) {
    Setting s = settingBase(name, '3');
    std::memcpy(s.value, &value.x, 3 * sizeof(float));
    s.set_vec3 = set;
    s.get_vec3 = get;
    return s;
}

Setting settingVec4(const char *name, void (Render::*set)(const vec4 &),
                    const vec4 &(Render::*get)() const, vec4 value, bool non_negative = false) {
    Setting s = settingBase(name, '4');
    std::memcpy(s.value, &value.x, 4 * sizeof(float));
    s.non_negative = non_negative;
    s.set_vec4 = set;
    s.get_vec4 = get;
    return s;
}

Setting settingTexture(const char *name, int (Render::*set)(const char *),
                       const char *(Render::*get)() const) {
    Setting s = settingBase(name, 't');
    s.set_texture = set;
    s.get_text = get;
    return s;
}

Setting settingMaterials(const char *name, void (Render::*set)(const char *),
                         const char *(Render::*get)() const) {
    Setting s = settingBase(name, 'm');
    s.set_materials = set;
    s.get_text = get;
    return s;
}

// Tables A and B in file and state order.
const Setting SETTINGS[] = {
    settingBool("enabled", &Render::setEnabled, &Render::isEnabled, 1),
    settingFloat("distance_scale", &Render::setDistanceScale, &Render::getDistanceScale, 1.0f,
                 1e-06f, NONE),
    settingFloat("light_distance", &Render::setLightDistance, &Render::getLightDistance, 1e+09f,
                 NONE, NONE),
    settingFloat("decal_distance", &Render::setDecalDistance, &Render::getDecalDistance, 1e+09f,
                 NONE, NONE),
    settingFloat("object_distance", &Render::setObjectDistance, &Render::getObjectDistance, 1e+09f,
                 NONE, NONE),
    settingFloat("clutter_distance", &Render::setClutterDistance, &Render::getClutterDistance,
                 1e+09f, NONE, NONE),
    settingFloat("shadow_distance", &Render::setShadowDistance, &Render::getShadowDistance, 100.0f,
                 NONE, NONE),
    settingFloat("reflection_distance", &Render::setReflectionDistance,
                 &Render::getReflectionDistance, 1e+09f, NONE, NONE),
    settingFloat("stereo_separation", &Render::setStereoSeparation, &Render::getStereoSeparation,
                 0.0f, 0.0f, NONE),
    settingFloat("stereo_distance", &Render::setStereoDistance, &Render::getStereoDistance, 1.0f,
                 1e-06f, NONE),
    settingFloat("tessellation_scale", &Render::setTessellationScale, &Render::getTessellationScale,
                 1.0f, 0.0f, NONE),
    settingFloat("tessellation_factor", &Render::setTessellationFactor,
                 &Render::getTessellationFactor, 1.0f, 0.0f, NONE),
    settingFloat("tessellation_distance", &Render::setTessellationDistance,
                 &Render::getTessellationDistance, 1.0f, 0.0f, NONE),
    settingFloat("animation_stem", &Render::setAnimationStem, &Render::getAnimationStem, 1.0f, 0.0f,
                 NONE),
    settingFloat("animation_leaf", &Render::setAnimationLeaf, &Render::getAnimationLeaf, 1.0f, 0.0f,
                 NONE),
    settingFloat("animation_scale", &Render::setAnimationScale, &Render::getAnimationScale, 1.0f,
                 0.0f, NONE),
    settingVec3("animation_wind", &Render::setAnimationWind, &Render::getAnimationWind,
                {0.0f, 0.0f, 0.0f}),
    settingVec4("ambient_color", &Render::setAmbientColor, &Render::getAmbientColor,
                {0.0f, 0.0f, 0.0f, 1.0f}),
    settingVec4("reflection_color", &Render::setReflectionColor, &Render::getReflectionColor,
                {1.0f, 1.0f, 1.0f, 1.0f}),
    settingVec4("background_color", &Render::setBackgroundColor, &Render::getBackgroundColor,
                {0.0f, 0.0f, 0.0f, 1.0f}),
    settingTexture("environment_texture", &Render::setEnvironmentTextureName,
                   &Render::getEnvironmentTextureName),
    settingFloat("environment_exposure", &Render::setEnvironmentExposure,
                 &Render::getEnvironmentExposure, 1.0f, 0.0f, NONE),
    settingInt("light_prob_mask", &Render::setLightProbMask, &Render::getLightProbMask, 1, INT_MIN,
               INT_MAX),
    settingFloat("light_prob_distance", &Render::setLightProbDistance,
                 &Render::getLightProbDistance, 100.0f, NONE, NONE),
    settingFloat("light_prob_attenuation", &Render::setLightProbAttenuation,
                 &Render::getLightProbAttenuation, 1.0f, 0.001f, 1.0f),
    settingFloat("light_prob_fresnel_bias", &Render::setLightProbFresnelBias,
                 &Render::getLightProbFresnelBias, 1.0f, 0.0f, 1.0f),
    settingFloat("light_prob_fresnel_power", &Render::setLightProbFresnelPower,
                 &Render::getLightProbFresnelPower, 5.0f, 1.0f, NONE),
    settingFloat("light_prob_diffuse_scale", &Render::setLightProbDiffuseScale,
                 &Render::getLightProbDiffuseScale, 1.0f, 0.0f, NONE),
    settingFloat("light_prob_specular_scale", &Render::setLightProbSpecularScale,
                 &Render::getLightProbSpecularScale, 0.0f, 0.0f, NONE),
    settingFloat("occlusion_ambient_screen_radius", &Render::setOcclusionAmbientScreenRadius,
                 &Render::getOcclusionAmbientScreenRadius, 0.05f, 0.0f, 1.0f),
    settingFloat("occlusion_ambient_sample_radius", &Render::setOcclusionAmbientSampleRadius,
                 &Render::getOcclusionAmbientSampleRadius, 1.0f, 1e-06f, NONE),
    settingFloat("occlusion_ambient_perspective", &Render::setOcclusionAmbientPerspective,
                 &Render::getOcclusionAmbientPerspective, 1.0f, 0.0f, NONE),
    settingFloat("occlusion_ambient_attenuation", &Render::setOcclusionAmbientAttenuation,
                 &Render::getOcclusionAmbientAttenuation, 1.0f, 0.0f, 1.0f),
    settingFloat("occlusion_ambient_threshold", &Render::setOcclusionAmbientThreshold,
                 &Render::getOcclusionAmbientThreshold, 1.0f, 1e-06f, NONE),
    settingFloat("occlusion_ambient_emitter", &Render::setOcclusionAmbientEmitter,
                 &Render::getOcclusionAmbientEmitter, 0.0f, 0.0f, 1.0f),
    settingFloat("occlusion_ambient_receiver", &Render::setOcclusionAmbientReceiver,
                 &Render::getOcclusionAmbientReceiver, 1.0f, 0.0f, 1.0f),
    settingFloat("occlusion_ambient_scale", &Render::setOcclusionAmbientScale,
                 &Render::getOcclusionAmbientScale, 1.0f, 0.0f, 1.0f),
    settingFloat("occlusion_ambient_power", &Render::setOcclusionAmbientPower,
                 &Render::getOcclusionAmbientPower, 8.0f, 1e-06f, NONE),
    settingFloat("occlusion_light_screen_radius", &Render::setOcclusionLightScreenRadius,
                 &Render::getOcclusionLightScreenRadius, 0.05f, 0.0f, 1.0f),
    settingFloat("occlusion_light_sample_radius", &Render::setOcclusionLightSampleRadius,
                 &Render::getOcclusionLightSampleRadius, 1.0f, 1e-06f, NONE),
    settingFloat("occlusion_light_perspective", &Render::setOcclusionLightPerspective,
                 &Render::getOcclusionLightPerspective, 1.0f, 0.0f, NONE),
    settingFloat("occlusion_light_attenuation", &Render::setOcclusionLightAttenuation,
                 &Render::getOcclusionLightAttenuation, 1.0f, 0.0f, 1.0f),
    settingFloat("occlusion_light_threshold", &Render::setOcclusionLightThreshold,
                 &Render::getOcclusionLightThreshold, 1.0f, 1e-06f, NONE),
    settingFloat("occlusion_light_emitter", &Render::setOcclusionLightEmitter,
                 &Render::getOcclusionLightEmitter, 1.0f, 0.0f, 1.0f),
    settingFloat("occlusion_light_receiver", &Render::setOcclusionLightReceiver,
                 &Render::getOcclusionLightReceiver, 1.0f, 0.0f, 1.0f),
    settingFloat("occlusion_light_scale", &Render::setOcclusionLightScale,
                 &Render::getOcclusionLightScale, 1.0f, 0.0f, NONE),
    settingFloat("occlusion_light_power", &Render::setOcclusionLightPower,
                 &Render::getOcclusionLightPower, 1.0f, 1e-06f, NONE),
    settingVec3("refraction_dispersion", &Render::setRefractionDispersion,
                &Render::getRefractionDispersion, {1.0f, 1.0f, 1.0f}),
    settingFloat("motion_blur_linear_scale", &Render::setMotionBlurLinearScale,
                 &Render::getMotionBlurLinearScale, 1.0f, 0.0f, NONE),
    settingFloat("motion_blur_angular_scale", &Render::setMotionBlurAngularScale,
                 &Render::getMotionBlurAngularScale, 1.0f, 0.0f, NONE),
    settingFloat("motion_blur_velocity_scale", &Render::setMotionBlurVelocityScale,
                 &Render::getMotionBlurVelocityScale, 1.0f, 0.0f, NONE),
    settingFloat("motion_blur_max_velocity", &Render::setMotionBlurMaxVelocity,
                 &Render::getMotionBlurMaxVelocity, 100.0f, 1e-06f, NONE),
    settingVec4("scattering_sun_color", &Render::setScatteringSunColor,
                &Render::getScatteringSunColor, {1.0f, 1.0f, 1.0f, 1.0f}, true),
    settingVec4("scattering_ray_color", &Render::setScatteringRayColor,
                &Render::getScatteringRayColor, {1.0f, 1.0f, 1.0f, 1.0f}, true),
    settingVec4("scattering_mie_color", &Render::setScatteringMieColor,
                &Render::getScatteringMieColor, {1.0f, 1.0f, 1.0f, 1.0f}, true),
    settingFloat("scattering_inner_angle", &Render::setScatteringInnerAngle,
                 &Render::getScatteringInnerAngle, 1.0f, 0.0f, 180.0f),
    settingFloat("scattering_outer_angle", &Render::setScatteringOuterAngle,
                 &Render::getScatteringOuterAngle, 2.0f, 0.0f, 180.0f),
    settingFloat("scattering_refractive", &Render::setScatteringRefractive,
                 &Render::getScatteringRefractive, 1.0f, 0.0f, NONE),
    settingFloat("scattering_density", &Render::setScatteringDensity, &Render::getScatteringDensity,
                 1.0f, 0.0f, NONE),
    settingFloat("scattering_depolarization", &Render::setScatteringDepolarization,
                 &Render::getScatteringDepolarization, 1.0f, 0.0f, NONE),
    settingFloat("scattering_turbidity", &Render::setScatteringTurbidity,
                 &Render::getScatteringTurbidity, 1.0f, 1.0f, NONE),
    settingVec3("scattering_direction", &Render::setScatteringDirection,
                &Render::getScatteringDirection, {0.0f, 0.0f, 1.0f}),
    settingFloat("scattering_ground", &Render::setScatteringGround, &Render::getScatteringGround,
                 0.0f, NONE, NONE),
    settingFloat("scattering_areal", &Render::setScatteringAreal, &Render::getScatteringAreal, 1.0f,
                 0.0f, NONE),
    settingFloat("scattering_ray_height", &Render::setScatteringRayHeight,
                 &Render::getScatteringRayHeight, 1e+09f, 0.0f, NONE),
    settingFloat("scattering_mie_height", &Render::setScatteringMieHeight,
                 &Render::getScatteringMieHeight, 1e+09f, 0.0f, NONE),
    settingFloat("scattering_greenstein", &Render::setScatteringGreenstein,
                 &Render::getScatteringGreenstein, 0.5f, 0.0f, 1.0f),
    settingFloat("scattering_angularity", &Render::setScatteringAngularity,
                 &Render::getScatteringAngularity, 1.0f, 0.0f, 1.0f),
    settingFloat("scattering_threshold", &Render::setScatteringThreshold,
                 &Render::getScatteringThreshold, 1.0f, 1.0f, NONE),
    settingFloat("scattering_energy", &Render::setScatteringEnergy, &Render::getScatteringEnergy,
                 0.0f, 0.0f, NONE),
    settingFloat("scattering_power", &Render::setScatteringPower, &Render::getScatteringPower, 1.0f,
                 0.0f, NONE),
    settingFloat("scattering_sun", &Render::setScatteringSun, &Render::getScatteringSun, 1.0f, 0.0f,
                 NONE),
    settingFloat("scattering_ray", &Render::setScatteringRay, &Render::getScatteringRay, 1.0f, 0.0f,
                 NONE),
    settingFloat("scattering_mie", &Render::setScatteringMie, &Render::getScatteringMie, 1.0f, 0.0f,
                 NONE),
    settingFloat("volumetric_exposure", &Render::setVolumetricExposure,
                 &Render::getVolumetricExposure, 0.5f, 0.0f, 1.0f),
    settingFloat("volumetric_length", &Render::setVolumetricLength, &Render::getVolumetricLength,
                 0.5f, 0.0f, 1.0f),
    settingFloat("volumetric_attenuation", &Render::setVolumetricAttenuation,
                 &Render::getVolumetricAttenuation, 0.95f, 0.0f, 1.0f),
    settingFloat("glow_threshold", &Render::setGlowThreshold, &Render::getGlowThreshold, 0.1f, 0.0f,
                 NONE),
    settingFloat("glow_small_exposure", &Render::setGlowSmallExposure,
                 &Render::getGlowSmallExposure, 1.0f, 0.0f, NONE),
    settingFloat("glow_medium_exposure", &Render::setGlowMediumExposure,
                 &Render::getGlowMediumExposure, 1.0f, 0.0f, NONE),
    settingFloat("glow_large_exposure", &Render::setGlowLargeExposure,
                 &Render::getGlowLargeExposure, 1.0f, 0.0f, NONE),
    settingFloat("dof_focal_distance", &Render::setDOFFocalDistance, &Render::getDOFFocalDistance,
                 0.0f, 0.0f, NONE),
    settingFloat("dof_far_blur_range", &Render::setDOFFarBlurRange, &Render::getDOFFarBlurRange,
                 50.0f, 1e-06f, NONE),
    settingFloat("dof_far_blur_radius", &Render::setDOFFarBlurRadius, &Render::getDOFFarBlurRadius,
                 1.0f, 0.0f, NONE),
    settingFloat("dof_far_blur_power", &Render::setDOFFarBlurPower, &Render::getDOFFarBlurPower,
                 1.0f, 1e-06f, NONE),
    settingFloat("dof_far_focal_range", &Render::setDOFFarFocalRange, &Render::getDOFFarFocalRange,
                 0.0f, 0.0f, NONE),
    settingFloat("dof_far_focal_scale", &Render::setDOFFarFocalScale, &Render::getDOFFarFocalScale,
                 1.0f, 1.0f, NONE),
    settingFloat("dof_far_focal_power", &Render::setDOFFarFocalPower, &Render::getDOFFarFocalPower,
                 1.0f, 1e-06f, NONE),
    settingFloat("dof_near_blur_range", &Render::setDOFNearBlurRange, &Render::getDOFNearBlurRange,
                 50.0f, 1e-06f, NONE),
    settingFloat("dof_near_blur_radius", &Render::setDOFNearBlurRadius,
                 &Render::getDOFNearBlurRadius, 1.0f, 0.0f, NONE),
    settingFloat("dof_near_blur_power", &Render::setDOFNearBlurPower, &Render::getDOFNearBlurPower,
                 1.0f, 1e-06f, NONE),
    settingFloat("dof_near_focal_range", &Render::setDOFNearFocalRange,
                 &Render::getDOFNearFocalRange, 0.0f, 0.0f, NONE),
    settingFloat("dof_near_focal_scale", &Render::setDOFNearFocalScale,
                 &Render::getDOFNearFocalScale, 1.0f, 1.0f, NONE),
    settingFloat("dof_near_focal_power", &Render::setDOFNearFocalPower,
                 &Render::getDOFNearFocalPower, 1.0f, 1e-06f, NONE),
    settingFloat("hdr_exposure", &Render::setHDRExposure, &Render::getHDRExposure, 0.15f, 0.0f,
                 4.0f),
    settingFloat("hdr_adaptation", &Render::setHDRAdaptation, &Render::getHDRAdaptation, 1.5f,
                 1e-06f, NONE),
    settingFloat("hdr_min_luminance", &Render::setHDRMinLuminance, &Render::getHDRMinLuminance,
                 -10.0f, -10.0f, 10.0f),
    settingFloat("hdr_max_luminance", &Render::setHDRMaxLuminance, &Render::getHDRMaxLuminance,
                 10.0f, -10.0f, 10.0f),
    settingFloat("hdr_threshold", &Render::setHDRThreshold, &Render::getHDRThreshold, 1.0f, 0.0f,
                 NONE),
    settingFloat("hdr_small_exposure", &Render::setHDRSmallExposure, &Render::getHDRSmallExposure,
                 1.0f, 0.0f, NONE),
    settingFloat("hdr_medium_exposure", &Render::setHDRMediumExposure,
                 &Render::getHDRMediumExposure, 1.0f, 0.0f, NONE),
    settingFloat("hdr_large_exposure", &Render::setHDRLargeExposure, &Render::getHDRLargeExposure,
                 1.0f, 0.0f, NONE),
    settingFloat("hdr_bright_exposure", &Render::setHDRBrightExposure,
                 &Render::getHDRBrightExposure, 1.0f, 0.0f, NONE),
    settingBool("hdr_cross_enabled", &Render::setHDRCrossEnabled, &Render::isHDRCrossEnabled, 0),
    settingVec4("hdr_cross_color", &Render::setHDRCrossColor, &Render::getHDRCrossColor,
                {1.0f, 1.0f, 1.0f, 1.0f}),
    settingFloat("hdr_cross_scale", &Render::setHDRCrossScale, &Render::getHDRCrossScale, 1.0f,
                 0.0f, NONE),
    settingInt("hdr_cross_shafts", &Render::setHDRCrossShafts, &Render::getHDRCrossShafts, 4, 2,
               32),
    settingFloat("hdr_cross_length", &Render::setHDRCrossLength, &Render::getHDRCrossLength, 0.2f,
                 0.0f, 2.0f),
    settingFloat("hdr_cross_angle", &Render::setHDRCrossAngle, &Render::getHDRCrossAngle, 45.0f,
                 NONE, NONE),
    settingFloat("hdr_cross_threshold", &Render::setHDRCrossThreshold,
                 &Render::getHDRCrossThreshold, 0.0f, 0.0f, NONE),
    settingBool("hdr_bokeh_enabled", &Render::setHDRBokehEnabled, &Render::isHDRBokehEnabled, 0),
    settingVec4("hdr_bokeh_color", &Render::setHDRBokehColor, &Render::getHDRBokehColor,
                {1.0f, 1.0f, 1.0f, 1.0f}),
    settingFloat("hdr_bokeh_scale", &Render::setHDRBokehScale, &Render::getHDRBokehScale, 1.0f,
                 0.0f, NONE),
    settingFloat("hdr_bokeh_far_size", &Render::setHDRBokehFarSize, &Render::getHDRBokehFarSize,
                 0.5f, 0.0f, 1.0f),
    settingFloat("hdr_bokeh_far_power", &Render::setHDRBokehFarPower, &Render::getHDRBokehFarPower,
                 1.0f, 1e-06f, NONE),
    settingFloat("hdr_bokeh_near_size", &Render::setHDRBokehNearSize, &Render::getHDRBokehNearSize,
                 0.5f, 0.0f, 1.0f),
    settingFloat("hdr_bokeh_near_power", &Render::setHDRBokehNearPower,
                 &Render::getHDRBokehNearPower, 1.0f, 1e-06f, NONE),
    settingFloat("hdr_bokeh_threshold", &Render::setHDRBokehThreshold,
                 &Render::getHDRBokehThreshold, 0.0f, 0.0f, NONE),
    settingTexture("hdr_bokeh_texture_name", &Render::setHDRBokehTextureName,
                   &Render::getHDRBokehTextureName),
    settingBool("hdr_shaft_enabled", &Render::setHDRShaftEnabled, &Render::isHDRShaftEnabled, 0),
    settingVec4("hdr_shaft_color", &Render::setHDRShaftColor, &Render::getHDRShaftColor,
                {1.0f, 1.0f, 1.0f, 1.0f}),
    settingFloat("hdr_shaft_scale", &Render::setHDRShaftScale, &Render::getHDRShaftScale, 1.0f,
                 0.0f, NONE),
    settingFloat("hdr_shaft_length", &Render::setHDRShaftLength, &Render::getHDRShaftLength, 0.5f,
                 0.0f, 1.0f),
    settingFloat("hdr_shaft_attenuation", &Render::setHDRShaftAttenuation,
                 &Render::getHDRShaftAttenuation, 0.95f, 0.0f, 1.0f),
    settingFloat("hdr_shaft_threshold", &Render::setHDRShaftThreshold,
                 &Render::getHDRShaftThreshold, 0.0f, 0.0f, NONE),
    settingBool("hdr_lens_enabled", &Render::setHDRLensEnabled, &Render::isHDRLensEnabled, 0),
    settingVec4("hdr_lens_color", &Render::setHDRLensColor, &Render::getHDRLensColor,
                {1.0f, 1.0f, 1.0f, 1.0f}),
    settingFloat("hdr_lens_scale", &Render::setHDRLensScale, &Render::getHDRLensScale, 1.0f, 0.0f,
                 NONE),
    settingFloat("hdr_lens_length", &Render::setHDRLensLength, &Render::getHDRLensLength, 0.5f,
                 0.0f, 1.0f),
    settingFloat("hdr_lens_radius", &Render::setHDRLensRadius, &Render::getHDRLensRadius, 0.5f,
                 0.0f, 1.0f),
    settingFloat("hdr_lens_threshold", &Render::setHDRLensThreshold, &Render::getHDRLensThreshold,
                 0.0f, 0.0f, NONE),
    settingVec3("hdr_lens_dispersion", &Render::setHDRLensDispersion, &Render::getHDRLensDispersion,
                {1.0f, 1.0f, 1.0f}),
    settingTexture("hdr_lens_texture_name", &Render::setHDRLensTextureName,
                   &Render::getHDRLensTextureName),
    settingFloat("color_brightness", &Render::setColorBrightness, &Render::getColorBrightness, 0.0f,
                 -1.0f, 1.0f),
    settingFloat("color_contrast", &Render::setColorContrast, &Render::getColorContrast, 0.0f,
                 -1.0f, 1.0f),
    settingFloat("color_saturation", &Render::setColorSaturation, &Render::getColorSaturation, 1.0f,
                 0.0f, 2.0f),
    settingFloat("color_gamma", &Render::setColorGamma, &Render::getColorGamma, 1.0f, 0.5f, 1.5f),
    settingTexture("color_texture", &Render::setColorTextureName, &Render::getColorTextureName),
    settingMaterials("render_materials", &Render::setRenderMaterials, &Render::getRenderMaterials),
    settingMaterials("composite_material", &Render::setCompositeMaterial,
                     &Render::getCompositeMaterial),
    settingMaterials("post_materials", &Render::setPostMaterials, &Render::getPostMaterials),
    settingVec4("fade_color", &Render::setFadeColor, &Render::getFadeColor,
                {0.0f, 0.0f, 0.0f, 0.0f}),
};

constexpr int NUM_SETTINGS = sizeof(SETTINGS) / sizeof(SETTINGS[0]);
static_assert(NUM_SETTINGS == 142);

int components(const Setting &s) {
    return s.kind == '3' ? 3 : s.kind == '4' ? 4 : 1;
}

// The stored value as text, exact enough to compare two renders.
std::string stored(const Render &r, const Setting &s) {
    char text[128];
    const float *v = nullptr;
    switch (s.kind) {
    case 'f':
        std::snprintf(text, sizeof(text), "%.9g", (r.*s.get_float)());
        return text;
    case 'i':
    case 'b':
        return std::to_string((r.*s.get_int)());
    case '3':
        v = &(r.*s.get_vec3)().x;
        break;
    case '4':
        v = &(r.*s.get_vec4)().x;
        break;
    default:
        return (r.*s.get_text)();
    }
    std::string out;
    for (int i = 0; i < components(s); i++) {
        std::snprintf(text, sizeof(text), "%.9g ", v[i]);
        out += text;
    }
    return out;
}

// The same text for given values.
std::string expected(const Setting &s, const float *v, const char *text = "") {
    char buffer[128];
    if (s.kind == 'f') {
        std::snprintf(buffer, sizeof(buffer), "%.9g", v[0]);
        return buffer;
    }
    if (s.kind == 'i' || s.kind == 'b')
        return std::to_string(int(v[0]));
    if (s.kind == 't' || s.kind == 'm')
        return text;
    std::string out;
    for (int i = 0; i < components(s); i++) {
        std::snprintf(buffer, sizeof(buffer), "%.9g ", v[i]);
        out += buffer;
    }
    return out;
}

void assign(Render &r, const Setting &s, const float *v, const char *text = "") {
    switch (s.kind) {
    case 'f':
        (r.*s.set_float)(v[0]);
        break;
    case 'i':
    case 'b':
        (r.*s.set_int)(int(v[0]));
        break;
    case '3':
        (r.*s.set_vec3)(vec3(v[0], v[1], v[2]));
        break;
    case '4':
        (r.*s.set_vec4)(vec4(v[0], v[1], v[2], v[3]));
        break;
    case 't':
        (r.*s.set_texture)(text);
        break;
    default:
        (r.*s.set_materials)(text);
        break;
    }
}

// The texture names that load files; the others only store their text.
bool loadsFile(const Setting &s) {
    return s.kind == 't' && std::strcmp(s.name, "hdr_bokeh_texture_name") != 0;
}

// A value apart from the default, inside the clamps, that "%g" prints exactly (at most six
// significant digits).
void randomValue(std::mt19937 &random, const Setting &s, float *v, std::string &text) {
    std::uniform_int_distribution<int> steps(1, 799);
    for (int i = 0; i < 4; i++)
        v[i] = steps(random) / 8.0f - 50.0f;
    if (s.kind == 'f') {
        float low = std::isnan(s.low) ? -50.0f : s.low;
        float high = std::isnan(s.high) ? low + 50.0f : s.high;
        float quantum = high - low <= 2.0f ? 32.0f : 8.0f;
        v[0] = low + (high - low) * (steps(random) / 800.0f);
        v[0] = std::clamp(std::round(v[0] * quantum) / quantum, low, high);
    } else if (s.kind == 'i') {
        v[0] = s.low == INT_MIN ? steps(random) : 2 + steps(random) % 31;
    } else if (s.kind == 'b') {
        v[0] = float(!int(s.value[0]));
    } else if (s.non_negative) {
        for (int i = 0; i < 4; i++)
            v[i] = std::fabs(v[i]);
    }
    text = s.kind == 'm' ? "mat_" + std::to_string(steps(random)) + ",post_b" : "";
    if (s.kind == 't' && !loadsFile(s))
        text = "iris_" + std::to_string(steps(random)) + ".png";
}

void randomSettings(Render &r, unsigned seed) {
    std::mt19937 random(seed);
    for (const Setting &s : SETTINGS) {
        float v[4];
        std::string text;
        randomValue(random, s, v, text);
        if (!loadsFile(s))
            assign(r, s, v, text.c_str());
    }
}

void expectSameSettings(const Render &a, const Render &b) {
    for (const Setting &s : SETTINGS)
        EXPECT_EQ(stored(a, s), stored(b, s)) << s.name;
}

void expectDefaults(const Render &r) {
    for (const Setting &s : SETTINGS)
        EXPECT_EQ(stored(r, s), expected(s, s.value)) << s.name;
}

class RenderSettingsTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        folder = testing::TempDir() + "render_settings_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        host.world_loaded = 1;
        makeRender();
    }
    void TearDown() override {
        RenderFixture::TearDown();
        std::filesystem::remove_all(folder);
    }

    std::string python(const std::vector<std::string> &args) {
        std::vector<std::string> command = {"/usr/bin/python3",
                                            std::string(VELORIN_SOURCE_DIR) +
                                                "/tests/render/core/scripts/render_settings.py"};
        command.insert(command.end(), args.begin(), args.end());
        ProcessResult result = runProgram(command, {.errors_too = true});
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    }
    std::string write(const std::string &name, const std::string &text) {
        std::ofstream(folder + name, std::ios::binary) << text;
        return folder + name;
    }

    std::string folder;
};

/******************************************************************************\
*
* Setters
*
\******************************************************************************/

// Each setting starts at its default; a value below, above and inside its clamps; the reset
// brings every setting back.
TEST_F(RenderSettingsTest, EverySetterClampsAndTheResetRestoresTheDefaults) {
    Render &r = *render;
    expectDefaults(r);
    for (const Setting &s : SETTINGS) {
        r.setDefaults();
        if (s.kind == 'f') {
            float inside = std::isnan(s.low)    ? 123.5f
                           : std::isnan(s.high) ? s.low + 2.5f
                                                : (s.low + s.high) * 0.5f;
            std::vector<std::pair<float, float>> cases = {{inside, inside}};
            if (!std::isnan(s.low))
                cases.insert(cases.end(), {{s.low - 1.0f, s.low}, {NAN, s.low}});
            if (!std::isnan(s.high))
                cases.push_back({s.high + 1.0f, s.high});
            for (auto [value, result] : cases) {
                (r.*s.set_float)(value);
                EXPECT_EQ((r.*s.get_float)(), result) << s.name << " " << value;
            }
        } else if (s.kind == 'i') {
            bool clamped = s.low != INT_MIN;
            std::vector<std::pair<int, int>> cases = {{7, 7}};
            if (clamped)
                cases.insert(cases.end(), {{int(s.low) - 1, int(s.low)},
                                           {int(s.high) + 1, int(s.high)},
                                           {INT_MIN, int(s.low)},
                                           {INT_MAX, int(s.high)}});
            else
                cases.insert(cases.end(), {{-5, -5}, {INT_MIN, INT_MIN}});
            for (auto [value, result] : cases) {
                (r.*s.set_int)(value);
                EXPECT_EQ((r.*s.get_int)(), result) << s.name << " " << value;
            }
        } else if (s.kind == 'b') {
            (r.*s.set_int)(5);
            EXPECT_EQ((r.*s.get_int)(), 5) << s.name;
        } else if (s.kind == '3' || s.kind == '4') {
            const float given[4] = {-1.0f, 2.0f, 0.5f, -3.0f};
            const float kept[4] = {0.0f, 2.0f, 0.5f, 0.0f};
            assign(r, s, given);
            EXPECT_EQ(stored(r, s), expected(s, s.non_negative ? kept : given)) << s.name;
        } else if (!loadsFile(s)) {
            assign(r, s, nullptr, "a,b");
            EXPECT_STREQ((r.*s.get_text)(), "a,b") << s.name;
        }
    }
    randomSettings(r, 1);
    r.setDefaults();
    expectDefaults(r);
    EXPECT_EQ(r.getIDistanceScale(), 1.0f);
}

TEST_F(RenderSettingsTest, TheDistanceScaleKeepsItsInverse) {
    const float cases[][3] = {{0.0f, 1e-6f, 1e6f}, {-5.0f, 1e-6f, 1e6f}, {4.0f, 4.0f, 0.25f}};
    for (const auto &c : cases) {
        render->setDistanceScale(c[0]);
        EXPECT_EQ(render->getDistanceScale(), c[1]);
        EXPECT_EQ(render->getIDistanceScale(), 1.0f / c[1]);
    }
}

// The coefficients are copied from the first entry that moved; the scaled copy and the flag
// follow only real changes of the coefficients or the exposure.
TEST_F(RenderSettingsTest, EnvironmentCoefficientsAndExposure) {
    Render &r = *render;
    EXPECT_EQ(r.isEnvironmentChanged(), 0);
    vec4 given[9];
    for (int i = 0; i < 9; i++)
        given[i] = vec4(i + 1.0f, i * 0.5f, -float(i), 7.0f);
    r.setEnvironmentCoefficients(given);
    EXPECT_EQ(r.isEnvironmentChanged(), 1);
    r.clearEnvironmentChanged();

    vec4 same[9];
    std::copy(given, given + 9, same);
    for (vec4 &c : same) {
        c.w = 99.0f;
        c.x += 5e-7f;
    }
    r.setEnvironmentCoefficients(same);
    EXPECT_EQ(r.isEnvironmentChanged(), 0);
    EXPECT_EQ(r.getEnvironmentCoefficients()[8].w, 7.0f);

    same[4].y += 1.0f;
    r.setEnvironmentCoefficients(same);
    EXPECT_EQ(r.isEnvironmentChanged(), 1);
    for (int i = 0; i < 9; i++) {
        const vec4 &c = r.getEnvironmentCoefficients()[i];
        const vec4 &want = i < 4 ? given[i] : same[i];
        EXPECT_EQ(c.x, want.x) << i;
        EXPECT_EQ(c.y, want.y) << i;
        EXPECT_EQ(c.w, want.w) << i;
    }

    r.clearEnvironmentChanged();
    r.setEnvironmentExposure(1.0f);
    EXPECT_EQ(r.isEnvironmentChanged(), 0);
    r.setEnvironmentExposure(-2.0f);
    EXPECT_EQ(r.getEnvironmentExposure(), 0.0f);
    EXPECT_EQ(r.isEnvironmentChanged(), 1);
    r.clearEnvironmentChanged();
    r.setEnvironmentExposure(-7.0f);
    EXPECT_EQ(r.isEnvironmentChanged(), 0);
    r.setEnvironmentExposure(2.0f);
    const vec4 &scaled = r.getEnvironmentScaledCoefficients()[5];
    const vec4 &source = r.getEnvironmentCoefficients()[5];
    EXPECT_EQ(scaled.x, source.x * 2.0f);
    EXPECT_EQ(scaled.z, source.z * 2.0f);
    EXPECT_EQ(scaled.w, 0.0f);

    r.setDefaults();
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(r.getEnvironmentCoefficients()[i].x, 0.0f);
        EXPECT_EQ(r.getEnvironmentScaledCoefficients()[i].y, 0.0f);
    }
}

// Each bound of the luminance range pulls the other along.
TEST_F(RenderSettingsTest, TheLuminanceBoundsStayOrdered) {
    struct Case {
        bool minimum;
        float value;
        float min;
        float max;
    };
    const Case cases[] = {
        {true, 12.0f, 10.0f, 10.0f}, {false, -20.0f, -10.0f, -10.0f}, {false, 0.0f, -10.0f, 0.0f},
        {true, 0.0f, 0.0f, 0.0f},    {false, 0.25f, 0.0f, 0.25f},     {true, 3.0f, 3.0f, 3.0f},
    };
    for (const Case &c : cases) {
        c.minimum ? render->setHDRMinLuminance(c.value) : render->setHDRMaxLuminance(c.value);
        EXPECT_EQ(render->getHDRMinLuminance(), c.min) << c.value;
        EXPECT_EQ(render->getHDRMaxLuminance(), c.max) << c.value;
    }
}

// The brightness always marks the colour table changed; the other three only for a change of
// 1e-6 or more, judged before the clamp.
TEST_F(RenderSettingsTest, ColourCorrectionMarksTheTableChanged) {
    struct Case {
        void (Render::*set)(float);
        float (Render::*get)() const;
        float value;
        float stored;
        int changed;
    };
    const Case cases[] = {
        {&Render::setColorContrast, &Render::getColorContrast, 5e-7f, 0.0f, 0},
        {&Render::setColorBrightness, &Render::getColorBrightness, 0.0f, 0.0f, 1},
        {&Render::setColorGamma, &Render::getColorGamma, 0.2f, 0.5f, 1},
        {&Render::setColorGamma, &Render::getColorGamma, 0.2f, 0.5f, 1},
        {&Render::setColorGamma, &Render::getColorGamma, 0.5f, 0.5f, 0},
        {&Render::setColorSaturation, &Render::getColorSaturation, 5.0f, 2.0f, 1},
        {&Render::setColorContrast, &Render::getColorContrast, -3.0f, -1.0f, 1},
    };
    EXPECT_EQ(render->isColorChanged(), 1);
    for (const Case &c : cases) {
        render->clearColorChanged();
        (render.get()->*c.set)(c.value);
        EXPECT_EQ((render.get()->*c.get)(), c.stored) << c.value;
        EXPECT_EQ(render->isColorChanged(), c.changed) << c.value;
    }
}

TEST_F(RenderSettingsTest, MaterialListsAndTheAdaptationFactor) {
    render->setCompositeMaterial("composite");
    render->setCompositeMaterial(render->getCompositeMaterial());
    EXPECT_STREQ(render->getCompositeMaterial(), "composite");
    render->setCompositeMaterial(nullptr);
    EXPECT_STREQ(render->getCompositeMaterial(), "");

    const float cases[][3] = {
        {0.5f, 2.0f, 0.25f}, {3.0f, 2.0f, 1.0f}, {1.5f, 1.5f, 1.0f}, {0.0f, 1.5f, 0.0f}};
    for (const auto &c : cases) {
        engine_globals.ftime = c[0];
        render->setHDRAdaptation(c[1]);
        EXPECT_EQ(render->getHDRAdaptationFactor(), c[2]) << c[0];
    }
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

// Random settings written to a settings file that xmllint accepts read back the same.
TEST_F(RenderSettingsTest, SettingsFileRoundTrip) {
    for (unsigned seed : {2u, 3u, 4u}) {
        makeRender();
        randomSettings(*render, seed);
        std::string path = folder + "random.settings";
        ASSERT_EQ(render->saveSettings(path.c_str()), 1);
        ProcessResult lint = runProgram({"xmllint", "--noout", path}, {.errors_too = true});
        EXPECT_EQ(lint.status, 0) << lint.output;
        TestRender written(TestRender::Limits{0, 0});
        randomSettings(written, seed);
        makeRender();
        ASSERT_EQ(render->loadSettings(path.c_str()), 1) << log.errors;
        expectSameSettings(written, *render);
    }
    EXPECT_EQ(log.errors, "");
}

// The defaults write a settings document without a render element, which loads as no change.
TEST_F(RenderSettingsTest, DefaultSettingsWriteNoRenderElement) {
    std::string path = folder + "defaults.settings";
    ASSERT_EQ(render->saveSettings(path.c_str()), 1);
    Xml xml;
    ASSERT_EQ(xml.load(path.c_str()), 1);
    EXPECT_EQ(xml.getName(), "settings");
    EXPECT_EQ(xml.getArg("version"), "1.00");
    EXPECT_EQ(xml.getNumChilds(), 0);
    render->setShadowDistance(5.0f);
    EXPECT_EQ(render->loadSettings(path.c_str()), 1);
    EXPECT_EQ(render->getShadowDistance(), 5.0f);
    EXPECT_EQ(log.errors, "");
}

TEST_F(RenderSettingsTest, SettingsFilesThatAreRefused) {
    struct Case {
        const char *text;
        int result;
        const char *message;
    };
    const Case cases[] = {
        {"<settings version=\"2.00\"><render><shadow_distance>7</shadow_distance></render>"
         "</settings>",
         1, ""},
        {"<settings><render/></settings>", 0, "Render::loadSettings(): bad settings file"},
        {"<settings version=\"\"><render/></settings>", 0,
         "Render::loadSettings(): bad settings file"},
        {"<world version=\"1.00\"><render/></world>", 0,
         "Render::loadSettings(): bad settings file"},
        {"<settings version=\"1.00\"><other/></settings>", 0,
         "Render::loadSettings(): can't load render settings from"},
        {"<settings version=\"1.00\"", 0, "Render::loadSettings(): can't load"},
    };
    for (const Case &c : cases) {
        log.clear();
        std::string path = write("case.settings", c.text);
        EXPECT_EQ(render->loadSettings(path.c_str()), c.result) << c.text;
        EXPECT_NE(log.errors.find(c.message), std::string::npos) << c.text << "\n" << log.errors;
    }
    EXPECT_EQ(render->getShadowDistance(), 7.0f);
    host.world_loaded = 0;
    log.clear();
    EXPECT_EQ(render->loadSettings(write("case.settings", cases[0].text).c_str()), 0);
    EXPECT_EQ(render->saveSettings((folder + "no_world.settings").c_str()), 0);
    EXPECT_EQ(log.warnings, "Render::loadSettings(): world is not loaded\n"
                            "Render::saveSettings(): world is not loaded\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "no_world.settings"));
}

// The reader applies each child through the setter, except the scattering colours, and keeps
// what a short vector or a number that is not finite does not give.
TEST_F(RenderSettingsTest, TheRenderElementReader) {
    struct Case {
        const char *children;
        const char *name;
        const char *stored;
        const char *error;
    };
    const Case cases[] = {
        {"<distance_scale>0</distance_scale>", "distance_scale", "9.99999997e-07", ""},
        {"<scattering_sun_color>-1 0.5 0.5 1</scattering_sun_color>", "scattering_sun_color",
         "-1 0.5 0.5 1 ", ""},
        {"<ambient_color>0.5 0.25</ambient_color>", "ambient_color", "0.5 0.25 0 1 ",
         "Xml::getFloatArrayData(): can't read"},
        {"<ambient_color>1 2 3 4 5</ambient_color>", "ambient_color", "1 2 3 4 ",
         "Xml::getFloatArrayData(): too many array elements"},
        {"<shadow_distance>1e999</shadow_distance>", "shadow_distance", "100",
         "Render::loadWorld(): bad \"shadow_distance\" value"},
        {"<scattering_sun_color>-1e39</scattering_sun_color>", "scattering_sun_color", "1 1 1 1 ",
         "Render::loadWorld(): bad \"scattering_sun_color\" value"},
        {"<hdr_cross_enabled>TRUE</hdr_cross_enabled>", "hdr_cross_enabled", "1", ""},
        {"<hdr_cross_enabled>yes</hdr_cross_enabled>", "hdr_cross_enabled", "0",
         "Xml::getBoolData(): unknown bool value"},
        {"<hdr_cross_shafts>100</hdr_cross_shafts>", "hdr_cross_shafts", "32", ""},
        {"<post_materials>a,b</post_materials><post_materials>c</post_materials>", "post_materials",
         "a,b", ""},
        {"<fog>1</fog><light_prob_mask>6</light_prob_mask>", "light_prob_mask", "6", ""},
    };
    for (const Case &c : cases) {
        render->setDefaults();
        log.clear();
        Xml xml;
        ASSERT_EQ(xml.parse((std::string("<render>") + c.children + "</render>").c_str()), 1);
        EXPECT_EQ(render->loadWorld(&xml), 1);
        for (const Setting &s : SETTINGS) {
            std::string want = std::strcmp(s.name, c.name) ? expected(s, s.value) : c.stored;
            EXPECT_EQ(stored(*render, s), want) << c.children << " " << s.name;
        }
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << c.children << log.errors;
    }
}

// The writer leaves out what holds its default, within 1e-6 for vectors and the four loose
// floats, and an element it leaves empty goes from its document.
TEST_F(RenderSettingsTest, TheRenderElementWriterListsDifferences) {
    struct Case {
        void (*change)(Render &);
        const char *written;
    };
    const Case cases[] = {
        {[](Render &) {}, ""},
        {[](Render &r) { r.setHDRExposure(0.15f + 5e-7f); }, ""},
        {[](Render &r) { r.setShadowDistance(100.00001f); }, "shadow_distance=100"},
        {[](Render &r) { r.setAmbientColor(vec4(5e-7f, 0.0f, 0.0f, 1.0f)); }, ""},
        {[](Render &r) { r.setEnabled(0); }, "enabled=0"},
        {[](Render &r) { r.setEnabled(3); }, ""},
        {[](Render &r) { r.setHDRLensEnabled(2); }, "hdr_lens_enabled=1"},
        {[](Render &r) { r.setLightProbMask(0); }, "light_prob_mask=0"},
        {[](Render &r) { r.setHDRCrossShafts(6); }, "hdr_cross_shafts=6"},
        {[](Render &r) { r.setAnimationWind(vec3(1.0f, 2.5f, 0.0f)); }, "animation_wind=1 2.5 0"},
        {[](Render &r) { r.setPostMaterials("post"); }, "post_materials=post"},
    };
    for (const Case &c : cases) {
        render->setDefaults();
        c.change(*render);
        Xml world("world");
        Xml *element = world.addChild("render");
        EXPECT_EQ(render->saveWorld(element), 1);
        std::string written;
        if (world.getNumChilds()) {
            for (int i = 0; i < element->getNumChilds(); i++)
                written += element->getChild(i)->getName().get() + std::string("=") +
                           element->getChild(i)->getData().get();
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(world.getNumChilds(), *c.written ? 1 : 0) << c.written;
    }
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

// The record of the defaults, parsed field by field by Python's struct, holds the table.
TEST_F(RenderSettingsTest, TheStateRecordOfTheDefaults) {
    Buffer buffer;
    EXPECT_EQ(render->saveState(&buffer), 1);
    ASSERT_EQ(buffer.getSize(), 865);
    std::string path = folder + "defaults.state";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
    std::string kinds;
    std::vector<std::string> want;
    for (const Setting &s : SETTINGS) {
        bool byte = s.kind == 'b' || std::strcmp(s.name, "hdr_cross_shafts") == 0;
        kinds += byte ? 'b' : s.kind == 't' || s.kind == 'm' ? 's' : s.kind;
        for (int i = 0; i < components(s); i++) {
            char text[64];
            std::snprintf(text, sizeof(text), "%.1f", s.value[i]);
            want.push_back(s.kind == 't' || s.kind == 'm' ? "\"\"" : text);
        }
        if (std::strcmp(s.name, "environment_texture") == 0) {
            kinds += 'c';
            want.insert(want.end(), 36, "0.0");
        }
    }
    std::istringstream lines(python({"state", path, kinds}));
    std::string line;
    for (size_t i = 0; std::getline(lines, line); i++) {
        ASSERT_LT(i, want.size());
        if (line[0] != '"')
            line = [](double v) {
                char text[64];
                std::snprintf(text, sizeof(text), "%.1f", v);
                return std::string(text);
            }(std::stod(line));
        EXPECT_EQ(line, want[i]) << i;
    }
}

TEST_F(RenderSettingsTest, RandomSettingsSurviveTheState) {
    vec4 coefficients[9];
    for (int i = 0; i < 9; i++)
        coefficients[i] = vec4(0.5f * i, -1.0f, 2.0f, 3.0f + i);
    for (unsigned seed : {5u, 6u}) {
        makeRender();
        randomSettings(*render, seed);
        render->setEnvironmentCoefficients(coefficients);
        Buffer buffer;
        render->saveState(&buffer);
        TestRender restored(TestRender::Limits{0, 0});
        buffer.seekSet(0);
        EXPECT_EQ(restored.restoreState(&buffer), 1);
        expectSameSettings(*render, restored);
        for (int i = 0; i < 9; i++) {
            EXPECT_EQ(restored.getEnvironmentCoefficients()[i].x, coefficients[i].x);
            EXPECT_EQ(restored.getEnvironmentCoefficients()[i].w, coefficients[i].w);
        }
    }
}

// A number that is not finite is refused; the setting keeps its value.
TEST_F(RenderSettingsTest, TheStateRefusesNumbersThatAreNotFinite) {
    for (float bad : {NAN, INFINITY}) {
        TestRender source(TestRender::Limits{0, 0});
        source.setLightDistance(bad);
        source.setShadowDistance(3.0f);
        Buffer buffer;
        source.saveState(&buffer);
        buffer.seekSet(0);
        makeRender();
        EXPECT_EQ(render->restoreState(&buffer), 1);
        EXPECT_EQ(render->getLightDistance(), 1e9f);
        EXPECT_EQ(render->getShadowDistance(), 3.0f);
    }
}

// A record that ends early or holds a bad string is refused before anything changes.
TEST_F(RenderSettingsTest, AShortStateChangesNothing) {
    Buffer full;
    TestRender source(TestRender::Limits{0, 0});
    source.setShadowDistance(3.0f);
    source.saveState(&full);
    const size_t sizes[] = {0, 1, 100, 200, 864};
    for (size_t size : sizes) {
        Buffer buffer;
        buffer.write(full.getData(), 1, size);
        buffer.seekSet(0);
        log.clear();
        EXPECT_EQ(render->restoreState(&buffer), 0) << size;
        EXPECT_EQ(log.errors, "Render::restoreState(): can't read render state\n");
        expectDefaults(*render);
    }
}

/******************************************************************************\
*
* Textures
*
\******************************************************************************/

// Analytic cubes written by numpy project to numpy's coefficients of the same sum; a uniformly
// white cube lights a white surface white.
TEST_F(RenderSettingsTest, TheEnvironmentProjectionMatchesNumpy) {
    for (const char *name : {"uniform", "face", "zplus"}) {
        const int size = 16;
        std::string path = folder + name + ".raw";
        std::istringstream lines(python({"cube", name, std::to_string(size), path}));
        Image image;
        ASSERT_EQ(image.createCube(size, size, Image::IMAGE_FORMAT_RGBA8), 1);
        std::ifstream(path, std::ios::binary)
            .read(reinterpret_cast<char *>(image.getPixels()), size * size * 6 * 4);
        vec4 coefficients[9];
        projectEnvironmentCube(image, coefficients);
        double want[9][3];
        for (auto &row : want)
            lines >> row[0] >> row[1] >> row[2];
        double scale = std::fabs(want[0][0]);
        for (int i = 0; i < 9; i++) {
            const float *got = &coefficients[i].x;
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(got[c], want[i][c], 1e-5 * scale) << name << " " << i << " " << c;
            EXPECT_EQ(coefficients[i].w, 0.0f);
        }
        if (std::strcmp(name, "uniform") == 0) {
            EXPECT_NEAR(coefficients[0].x, 1.0f, 1e-5f);
        }
    }
}

TEST_F(RenderSettingsTest, HalfTexelsConvertAsNumpyDoesWithInfinityAs65536) {
    std::string path = folder + "halves.raw";
    python({"halves", path});
    std::vector<float> want(65536);
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char *>(want.data()), want.size() * sizeof(float));
    int mismatches = 0;
    for (uint32_t h = 0; h < 65536; h++) {
        bool nan = (h & 0x7c00) == 0x7c00 && (h & 0x3ff) != 0;
        if (!nan && std::memcmp(&want[h], &(const float &)environmentHalfToFloat(uint16_t(h)), 4))
            mismatches++;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(environmentHalfToFloat(0x7c00), 65536.0f);
    EXPECT_EQ(environmentHalfToFloat(0xfc00), -65536.0f);
}

// The setter loads, converts and projects a file; a file that cannot become a cube clears it.
TEST_F(RenderSettingsTest, TheEnvironmentTextureSetter) {
    Image cube;
    cube.createCube(8, 8, Image::IMAGE_FORMAT_RGBA8);
    for (int f = 0; f < 6; f++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                cube.setCube(x, y, f, Image::Pixel(40 * f, 200, x * 30, 255));
    std::string good = folder + "cube.dds";
    ASSERT_EQ(cube.save(good.c_str()), 1);
    vec4 want[9];
    projectEnvironmentCube(cube, want);

    EXPECT_EQ(render->setEnvironmentTextureName(good.c_str()), 1);
    EXPECT_STREQ(render->getEnvironmentTextureName(), good.c_str());
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(render->getEnvironmentCoefficients()[i].x, want[i].x) << i;

    Image flat;
    flat.create3D(4, 4, 4, Image::IMAGE_FORMAT_RGBA8);
    std::string bad = folder + "volume.dds";
    ASSERT_EQ(flat.save(bad.c_str()), 1);
    log.clear();
    EXPECT_EQ(render->setEnvironmentTextureName(bad.c_str()), 0);
    EXPECT_NE(log.errors.find("Render::setEnvironmentTextureName(): bad image type"),
              std::string::npos)
        << log.errors;
    EXPECT_STREQ(render->getEnvironmentTextureName(), "");
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(render->getEnvironmentCoefficients()[i].x, 0.0f);

    Image floats;
    floats.createCube(4, 4, Image::IMAGE_FORMAT_RGBA32F);
    floats.set(0, 0x3f800000);
    std::string float_path = folder + "float.dds";
    ASSERT_EQ(floats.save(float_path.c_str()), 1);
    EXPECT_EQ(render->setEnvironmentTextureName(float_path.c_str()), 1);
    EXPECT_EQ(render->getEnvironmentCoefficients()[0].x, 0.0f);

    log.clear();
    EXPECT_EQ(render->setEnvironmentTextureName((folder + "missing.dds").c_str()), 0);
    EXPECT_NE(log.errors.find("Render::setEnvironmentTextureName(): can't load"),
              std::string::npos);
}

// The colour table must become a 3D image of 8-bit raw channels; anything else clears it.
TEST_F(RenderSettingsTest, TheColourTable) {
    struct Case {
        int format;
        int result;
        const char *error;
    };
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGBA8, 1, ""},
        {Image::IMAGE_FORMAT_RGBA16F, 0, "Render::setColorTextureName(): bad image format"},
    };
    for (const Case &c : cases) {
        Image table;
        table.create3D(4, 4, 4, c.format);
        std::string path = folder + "table.dds";
        ASSERT_EQ(table.save(path.c_str()), 1);
        log.clear();
        render->clearColorChanged();
        EXPECT_EQ(render->setColorTextureName(path.c_str()), c.result);
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
        EXPECT_EQ(render->isColorChanged(), 1);
        EXPECT_STREQ(render->getColorTextureName(), c.result ? path.c_str() : "");
        Image out;
        EXPECT_EQ(render->getColorTextureImage(out), c.result);
        if (c.result) {
            EXPECT_EQ(out.getType(), Image::IMAGE_3D);
        }
    }

    Image table;
    table.create3D(2, 2, 2, Image::IMAGE_FORMAT_RGB8);
    EXPECT_EQ(render->setColorTextureImage(table), 1);
    EXPECT_STREQ(render->getColorTextureName(), "");
    Image out;
    EXPECT_EQ(render->getColorTextureImage(out), 1);
    EXPECT_EQ(out.getWidth(), 2);
    EXPECT_EQ(render->setColorTextureImage(Image()), 1);
    EXPECT_EQ(render->getColorTextureImage(out), 0);

    render->setColorTextureImage(table);
    render->clearColorChanged();
    render->setDefaults();
    EXPECT_EQ(render->getColorTextureImage(out), 0);
    EXPECT_EQ(render->isColorChanged(), 1);
}

TEST_F(RenderSettingsTest, TheLensTextureName) {
    EXPECT_EQ(render->setHDRLensTextureName("lens.png"), 1);
    EXPECT_STREQ(render->getHDRLensTextureName(), "lens.png");
    EXPECT_EQ(render->setHDRLensTextureName(""), 1);
    EXPECT_STREQ(render->getHDRLensTextureName(), "");
    EXPECT_EQ(render->getHDRLensTexture(), nullptr);
}

} // namespace
