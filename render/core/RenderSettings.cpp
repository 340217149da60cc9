#include "corelib/Clamp.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

#include <cmath>

/******************************************************************************\
*
* Table
*
\******************************************************************************/

namespace {

using settings_info = RenderSettingInfo;

constexpr settings_info settings_row(const char *name, int kind, int flags) {
    settings_info info = {};
    info.name = name;
    info.kind = kind;
    info.flags = flags;
    return info;
}

constexpr settings_info settings_float(const char *name, float RenderSettings::*field,
                                       void (Render::*set)(float), float value, int flags = 0) {
    settings_info info = settings_row(name, settings_info::FLOAT, flags);
    info.value[0] = value;
    info.float_field = field;
    info.set_float = set;
    return info;
}

constexpr settings_info settings_int(const char *name, int RenderSettings::*field,
                                     void (Render::*set)(int), int value, int flags = 0) {
    settings_info info = settings_row(name, settings_info::INT, flags);
    info.value[0] = float(value);
    info.int_field = field;
    info.set_int = set;
    return info;
}

constexpr settings_info settings_bool(const char *name, int RenderSettings::*field,
                                      void (Render::*set)(int), int value) {
    settings_info info = settings_int(name, field, set, value);
    info.kind = settings_info::BOOL;
    return info;
}

constexpr settings_info settings_vec3(const char *name, vec3 RenderSettings::*field,
                                      void (Render::*set)(const vec3 &), vec3 value) {
    settings_info info = settings_row(name, settings_info::VEC3, 0);
    info.value[0] = value.x;
    info.value[1] = value.y;
    info.value[2] = value.z;
    info.vec3_field = field;
    info.set_vec3 = set;
    return info;
}

constexpr settings_info settings_vec4(const char *name, vec4 RenderSettings::*field,
                                      void (Render::*set)(const vec4 &), vec4 value,
                                      int flags = 0) {
    settings_info info = settings_row(name, settings_info::VEC4, flags);
    info.value[0] = value.x;
    info.value[1] = value.y;
    info.value[2] = value.z;
    info.value[3] = value.w;
    info.vec4_field = field;
    info.set_vec4 = set;
    return info;
}

constexpr settings_info settings_texture(const char *name, String RenderSettings::*field,
                                         int (Render::*set)(const char *)) {
    settings_info info = settings_row(name, settings_info::TEXTURE, 0);
    info.text_field = field;
    info.set_texture = set;
    return info;
}

constexpr settings_info settings_materials(const char *name, String RenderSettings::*field,
                                           void (Render::*set)(const char *)) {
    settings_info info = settings_row(name, settings_info::MATERIALS, 0);
    info.text_field = field;
    info.set_materials = set;
    return info;
}

} // namespace

const RenderSettingInfo *getRenderSettings() {
    using S = RenderSettings;
    using R = Render;
    static const RenderSettingInfo table[NUM_RENDER_SETTINGS] = {
        settings_bool("enabled", &S::enabled, &R::setEnabled, 1),
        settings_float("distance_scale", &S::distance_scale, &R::setDistanceScale, 1.0f),
        settings_float("light_distance", &S::light_distance, &R::setLightDistance, 1e+09f),
        settings_float("decal_distance", &S::decal_distance, &R::setDecalDistance, 1e+09f),
        settings_float("object_distance", &S::object_distance, &R::setObjectDistance, 1e+09f),
        settings_float("clutter_distance", &S::clutter_distance, &R::setClutterDistance, 1e+09f),
        settings_float("shadow_distance", &S::shadow_distance, &R::setShadowDistance, 100.0f),
        settings_float("reflection_distance", &S::reflection_distance, &R::setReflectionDistance,
                       1e+09f),
        settings_float("stereo_separation", &S::stereo_separation, &R::setStereoSeparation, 0.0f),
        settings_float("stereo_distance", &S::stereo_distance, &R::setStereoDistance, 1.0f),
        settings_float("tessellation_scale", &S::tessellation_scale, &R::setTessellationScale,
                       1.0f),
        settings_float("tessellation_factor", &S::tessellation_factor, &R::setTessellationFactor,
                       1.0f),
        settings_float("tessellation_distance", &S::tessellation_distance,
                       &R::setTessellationDistance, 1.0f),
        settings_float("animation_stem", &S::animation_stem, &R::setAnimationStem, 1.0f),
        settings_float("animation_leaf", &S::animation_leaf, &R::setAnimationLeaf, 1.0f),
        settings_float("animation_scale", &S::animation_scale, &R::setAnimationScale, 1.0f),
        settings_vec3("animation_wind", &S::animation_wind, &R::setAnimationWind,
                      {0.0f, 0.0f, 0.0f}),
        settings_vec4("ambient_color", &S::ambient_color, &R::setAmbientColor,
                      {0.0f, 0.0f, 0.0f, 1.0f}),
        settings_vec4("reflection_color", &S::reflection_color, &R::setReflectionColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}),
        settings_vec4("background_color", &S::background_color, &R::setBackgroundColor,
                      {0.0f, 0.0f, 0.0f, 1.0f}),
        settings_texture("environment_texture", &S::environment_texture,
                         &R::setEnvironmentTextureName),
        settings_float("environment_exposure", &S::environment_exposure, &R::setEnvironmentExposure,
                       1.0f),
        settings_int("light_prob_mask", &S::light_prob_mask, &R::setLightProbMask, 1),
        settings_float("light_prob_distance", &S::light_prob_distance, &R::setLightProbDistance,
                       100.0f),
        settings_float("light_prob_attenuation", &S::light_prob_attenuation,
                       &R::setLightProbAttenuation, 1.0f),
        settings_float("light_prob_fresnel_bias", &S::light_prob_fresnel_bias,
                       &R::setLightProbFresnelBias, 1.0f),
        settings_float("light_prob_fresnel_power", &S::light_prob_fresnel_power,
                       &R::setLightProbFresnelPower, 5.0f),
        settings_float("light_prob_diffuse_scale", &S::light_prob_diffuse_scale,
                       &R::setLightProbDiffuseScale, 1.0f),
        settings_float("light_prob_specular_scale", &S::light_prob_specular_scale,
                       &R::setLightProbSpecularScale, 0.0f),
        settings_float("occlusion_ambient_screen_radius", &S::occlusion_ambient_screen_radius,
                       &R::setOcclusionAmbientScreenRadius, 0.05f),
        settings_float("occlusion_ambient_sample_radius", &S::occlusion_ambient_sample_radius,
                       &R::setOcclusionAmbientSampleRadius, 1.0f),
        settings_float("occlusion_ambient_perspective", &S::occlusion_ambient_perspective,
                       &R::setOcclusionAmbientPerspective, 1.0f),
        settings_float("occlusion_ambient_attenuation", &S::occlusion_ambient_attenuation,
                       &R::setOcclusionAmbientAttenuation, 1.0f),
        settings_float("occlusion_ambient_threshold", &S::occlusion_ambient_threshold,
                       &R::setOcclusionAmbientThreshold, 1.0f),
        settings_float("occlusion_ambient_emitter", &S::occlusion_ambient_emitter,
                       &R::setOcclusionAmbientEmitter, 0.0f),
        settings_float("occlusion_ambient_receiver", &S::occlusion_ambient_receiver,
                       &R::setOcclusionAmbientReceiver, 1.0f),
        settings_float("occlusion_ambient_scale", &S::occlusion_ambient_scale,
                       &R::setOcclusionAmbientScale, 1.0f),
        settings_float("occlusion_ambient_power", &S::occlusion_ambient_power,
                       &R::setOcclusionAmbientPower, 8.0f),
        settings_float("occlusion_light_screen_radius", &S::occlusion_light_screen_radius,
                       &R::setOcclusionLightScreenRadius, 0.05f),
        settings_float("occlusion_light_sample_radius", &S::occlusion_light_sample_radius,
                       &R::setOcclusionLightSampleRadius, 1.0f),
        settings_float("occlusion_light_perspective", &S::occlusion_light_perspective,
                       &R::setOcclusionLightPerspective, 1.0f),
        settings_float("occlusion_light_attenuation", &S::occlusion_light_attenuation,
                       &R::setOcclusionLightAttenuation, 1.0f),
        settings_float("occlusion_light_threshold", &S::occlusion_light_threshold,
                       &R::setOcclusionLightThreshold, 1.0f),
        settings_float("occlusion_light_emitter", &S::occlusion_light_emitter,
                       &R::setOcclusionLightEmitter, 1.0f),
        settings_float("occlusion_light_receiver", &S::occlusion_light_receiver,
                       &R::setOcclusionLightReceiver, 1.0f),
        settings_float("occlusion_light_scale", &S::occlusion_light_scale,
                       &R::setOcclusionLightScale, 1.0f),
        settings_float("occlusion_light_power", &S::occlusion_light_power,
                       &R::setOcclusionLightPower, 1.0f),
        settings_vec3("refraction_dispersion", &S::refraction_dispersion,
                      &R::setRefractionDispersion, {1.0f, 1.0f, 1.0f}),
        settings_float("motion_blur_linear_scale", &S::motion_blur_linear_scale,
                       &R::setMotionBlurLinearScale, 1.0f),
        settings_float("motion_blur_angular_scale", &S::motion_blur_angular_scale,
                       &R::setMotionBlurAngularScale, 1.0f),
        settings_float("motion_blur_velocity_scale", &S::motion_blur_velocity_scale,
                       &R::setMotionBlurVelocityScale, 1.0f),
        settings_float("motion_blur_max_velocity", &S::motion_blur_max_velocity,
                       &R::setMotionBlurMaxVelocity, 100.0f),
        settings_vec4("scattering_sun_color", &S::scattering_sun_color, &R::setScatteringSunColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}, RenderSettingInfo::RAW),
        settings_vec4("scattering_ray_color", &S::scattering_ray_color, &R::setScatteringRayColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}, RenderSettingInfo::RAW),
        settings_vec4("scattering_mie_color", &S::scattering_mie_color, &R::setScatteringMieColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}, RenderSettingInfo::RAW),
        settings_float("scattering_inner_angle", &S::scattering_inner_angle,
                       &R::setScatteringInnerAngle, 1.0f),
        settings_float("scattering_outer_angle", &S::scattering_outer_angle,
                       &R::setScatteringOuterAngle, 2.0f),
        settings_float("scattering_refractive", &S::scattering_refractive,
                       &R::setScatteringRefractive, 1.0f),
        settings_float("scattering_density", &S::scattering_density, &R::setScatteringDensity,
                       1.0f),
        settings_float("scattering_depolarization", &S::scattering_depolarization,
                       &R::setScatteringDepolarization, 1.0f),
        settings_float("scattering_turbidity", &S::scattering_turbidity, &R::setScatteringTurbidity,
                       1.0f),
        settings_vec3("scattering_direction", &S::scattering_direction, &R::setScatteringDirection,
                      {0.0f, 0.0f, 1.0f}),
        settings_float("scattering_ground", &S::scattering_ground, &R::setScatteringGround, 0.0f),
        settings_float("scattering_areal", &S::scattering_areal, &R::setScatteringAreal, 1.0f),
        settings_float("scattering_ray_height", &S::scattering_ray_height,
                       &R::setScatteringRayHeight, 1e+09f),
        settings_float("scattering_mie_height", &S::scattering_mie_height,
                       &R::setScatteringMieHeight, 1e+09f),
        settings_float("scattering_greenstein", &S::scattering_greenstein,
                       &R::setScatteringGreenstein, 0.5f),
        settings_float("scattering_angularity", &S::scattering_angularity,
                       &R::setScatteringAngularity, 1.0f),
        settings_float("scattering_threshold", &S::scattering_threshold, &R::setScatteringThreshold,
                       1.0f),
        settings_float("scattering_energy", &S::scattering_energy, &R::setScatteringEnergy, 0.0f),
        settings_float("scattering_power", &S::scattering_power, &R::setScatteringPower, 1.0f),
        settings_float("scattering_sun", &S::scattering_sun, &R::setScatteringSun, 1.0f),
        settings_float("scattering_ray", &S::scattering_ray, &R::setScatteringRay, 1.0f),
        settings_float("scattering_mie", &S::scattering_mie, &R::setScatteringMie, 1.0f),
        settings_float("volumetric_exposure", &S::volumetric_exposure, &R::setVolumetricExposure,
                       0.5f),
        settings_float("volumetric_length", &S::volumetric_length, &R::setVolumetricLength, 0.5f),
        settings_float("volumetric_attenuation", &S::volumetric_attenuation,
                       &R::setVolumetricAttenuation, 0.95f),
        settings_float("glow_threshold", &S::glow_threshold, &R::setGlowThreshold, 0.1f),
        settings_float("glow_small_exposure", &S::glow_small_exposure, &R::setGlowSmallExposure,
                       1.0f),
        settings_float("glow_medium_exposure", &S::glow_medium_exposure, &R::setGlowMediumExposure,
                       1.0f),
        settings_float("glow_large_exposure", &S::glow_large_exposure, &R::setGlowLargeExposure,
                       1.0f),
        settings_float("dof_focal_distance", &S::dof_focal_distance, &R::setDOFFocalDistance, 0.0f),
        settings_float("dof_far_blur_range", &S::dof_far_blur_range, &R::setDOFFarBlurRange, 50.0f),
        settings_float("dof_far_blur_radius", &S::dof_far_blur_radius, &R::setDOFFarBlurRadius,
                       1.0f),
        settings_float("dof_far_blur_power", &S::dof_far_blur_power, &R::setDOFFarBlurPower, 1.0f),
        settings_float("dof_far_focal_range", &S::dof_far_focal_range, &R::setDOFFarFocalRange,
                       0.0f),
        settings_float("dof_far_focal_scale", &S::dof_far_focal_scale, &R::setDOFFarFocalScale,
                       1.0f),
        settings_float("dof_far_focal_power", &S::dof_far_focal_power, &R::setDOFFarFocalPower,
                       1.0f),
        settings_float("dof_near_blur_range", &S::dof_near_blur_range, &R::setDOFNearBlurRange,
                       50.0f),
        settings_float("dof_near_blur_radius", &S::dof_near_blur_radius, &R::setDOFNearBlurRadius,
                       1.0f),
        settings_float("dof_near_blur_power", &S::dof_near_blur_power, &R::setDOFNearBlurPower,
                       1.0f),
        settings_float("dof_near_focal_range", &S::dof_near_focal_range, &R::setDOFNearFocalRange,
                       0.0f),
        settings_float("dof_near_focal_scale", &S::dof_near_focal_scale, &R::setDOFNearFocalScale,
                       1.0f),
        settings_float("dof_near_focal_power", &S::dof_near_focal_power, &R::setDOFNearFocalPower,
                       1.0f),
        settings_float("hdr_exposure", &S::hdr_exposure, &R::setHDRExposure, 0.15f,
                       RenderSettingInfo::LOOSE),
        settings_float("hdr_adaptation", &S::hdr_adaptation, &R::setHDRAdaptation, 1.5f,
                       RenderSettingInfo::LOOSE),
        settings_float("hdr_min_luminance", &S::hdr_min_luminance, &R::setHDRMinLuminance, -10.0f),
        settings_float("hdr_max_luminance", &S::hdr_max_luminance, &R::setHDRMaxLuminance, 10.0f),
        settings_float("hdr_threshold", &S::hdr_threshold, &R::setHDRThreshold, 1.0f),
        settings_float("hdr_small_exposure", &S::hdr_small_exposure, &R::setHDRSmallExposure, 1.0f),
        settings_float("hdr_medium_exposure", &S::hdr_medium_exposure, &R::setHDRMediumExposure,
                       1.0f),
        settings_float("hdr_large_exposure", &S::hdr_large_exposure, &R::setHDRLargeExposure, 1.0f),
        settings_float("hdr_bright_exposure", &S::hdr_bright_exposure, &R::setHDRBrightExposure,
                       1.0f),
        settings_bool("hdr_cross_enabled", &S::hdr_cross_enabled, &R::setHDRCrossEnabled, 0),
        settings_vec4("hdr_cross_color", &S::hdr_cross_color, &R::setHDRCrossColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}),
        settings_float("hdr_cross_scale", &S::hdr_cross_scale, &R::setHDRCrossScale, 1.0f),
        settings_int("hdr_cross_shafts", &S::hdr_cross_shafts, &R::setHDRCrossShafts, 4,
                     RenderSettingInfo::BYTE),
        settings_float("hdr_cross_length", &S::hdr_cross_length, &R::setHDRCrossLength, 0.2f,
                       RenderSettingInfo::LOOSE),
        settings_float("hdr_cross_angle", &S::hdr_cross_angle, &R::setHDRCrossAngle, 45.0f,
                       RenderSettingInfo::LOOSE),
        settings_float("hdr_cross_threshold", &S::hdr_cross_threshold, &R::setHDRCrossThreshold,
                       0.0f),
        settings_bool("hdr_bokeh_enabled", &S::hdr_bokeh_enabled, &R::setHDRBokehEnabled, 0),
        settings_vec4("hdr_bokeh_color", &S::hdr_bokeh_color, &R::setHDRBokehColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}),
        settings_float("hdr_bokeh_scale", &S::hdr_bokeh_scale, &R::setHDRBokehScale, 1.0f),
        settings_float("hdr_bokeh_far_size", &S::hdr_bokeh_far_size, &R::setHDRBokehFarSize, 0.5f),
        settings_float("hdr_bokeh_far_power", &S::hdr_bokeh_far_power, &R::setHDRBokehFarPower,
                       1.0f),
        settings_float("hdr_bokeh_near_size", &S::hdr_bokeh_near_size, &R::setHDRBokehNearSize,
                       0.5f),
        settings_float("hdr_bokeh_near_power", &S::hdr_bokeh_near_power, &R::setHDRBokehNearPower,
                       1.0f),
        settings_float("hdr_bokeh_threshold", &S::hdr_bokeh_threshold, &R::setHDRBokehThreshold,
                       0.0f),
        settings_texture("hdr_bokeh_texture_name", &S::hdr_bokeh_texture_name,
                         &R::setHDRBokehTextureName),
        settings_bool("hdr_shaft_enabled", &S::hdr_shaft_enabled, &R::setHDRShaftEnabled, 0),
        settings_vec4("hdr_shaft_color", &S::hdr_shaft_color, &R::setHDRShaftColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}),
        settings_float("hdr_shaft_scale", &S::hdr_shaft_scale, &R::setHDRShaftScale, 1.0f),
        settings_float("hdr_shaft_length", &S::hdr_shaft_length, &R::setHDRShaftLength, 0.5f),
        settings_float("hdr_shaft_attenuation", &S::hdr_shaft_attenuation,
                       &R::setHDRShaftAttenuation, 0.95f),
        settings_float("hdr_shaft_threshold", &S::hdr_shaft_threshold, &R::setHDRShaftThreshold,
                       0.0f),
        settings_bool("hdr_lens_enabled", &S::hdr_lens_enabled, &R::setHDRLensEnabled, 0),
        settings_vec4("hdr_lens_color", &S::hdr_lens_color, &R::setHDRLensColor,
                      {1.0f, 1.0f, 1.0f, 1.0f}),
        settings_float("hdr_lens_scale", &S::hdr_lens_scale, &R::setHDRLensScale, 1.0f),
        settings_float("hdr_lens_length", &S::hdr_lens_length, &R::setHDRLensLength, 0.5f),
        settings_float("hdr_lens_radius", &S::hdr_lens_radius, &R::setHDRLensRadius, 0.5f),
        settings_float("hdr_lens_threshold", &S::hdr_lens_threshold, &R::setHDRLensThreshold, 0.0f),
        settings_vec3("hdr_lens_dispersion", &S::hdr_lens_dispersion, &R::setHDRLensDispersion,
                      {1.0f, 1.0f, 1.0f}),
        settings_texture("hdr_lens_texture_name", &S::hdr_lens_texture_name,
                         &R::setHDRLensTextureName),
        settings_float("color_brightness", &S::color_brightness, &R::setColorBrightness, 0.0f),
        settings_float("color_contrast", &S::color_contrast, &R::setColorContrast, 0.0f),
        settings_float("color_saturation", &S::color_saturation, &R::setColorSaturation, 1.0f),
        settings_float("color_gamma", &S::color_gamma, &R::setColorGamma, 1.0f),
        settings_texture("color_texture", &S::color_texture, &R::setColorTextureName),
        settings_materials("render_materials", &S::render_materials, &R::setRenderMaterials),
        settings_materials("composite_material", &S::composite_material, &R::setCompositeMaterial),
        settings_materials("post_materials", &S::post_materials, &R::setPostMaterials),
        settings_vec4("fade_color", &S::fade_color, &R::setFadeColor, {0.0f, 0.0f, 0.0f, 0.0f}),
    };
    return table;
}

/******************************************************************************\
*
* Reset
*
\******************************************************************************/

// The setters run in table order, so their side effects follow: the environment coefficients
// are zeroed by the environment texture before the exposure is set, the luminance range is set
// minimum first, and the colour and lens textures are released.
void Render::setDefaults() {
    const RenderSettingInfo *table = getRenderSettings();
    for (int i = 0; i < NUM_RENDER_SETTINGS; i++) {
        const RenderSettingInfo &info = table[i];
        const float *v = info.value;
        switch (info.kind) {
        case RenderSettingInfo::FLOAT:
            (this->*info.set_float)(v[0]);
            break;
        case RenderSettingInfo::INT:
        case RenderSettingInfo::BOOL:
            (this->*info.set_int)(int(v[0]));
            break;
        case RenderSettingInfo::VEC3:
            (this->*info.set_vec3)(vec3(v[0], v[1], v[2]));
            break;
        case RenderSettingInfo::VEC4:
            (this->*info.set_vec4)(vec4(v[0], v[1], v[2], v[3]));
            break;
        case RenderSettingInfo::TEXTURE:
            (this->*info.set_texture)(nullptr);
            break;
        default:
            (this->*info.set_materials)(nullptr);
            break;
        }
    }
    animation_time = 0.0f;
    for (int &counter : statistics)
        counter = 0;
}

/******************************************************************************\
*
* Setters
*
\******************************************************************************/

void Render::setStereoSeparation(float value) {
    settings.stereo_separation = clampAtLeast(value, 0.0f);
}

void Render::setStereoDistance(float value) {
    settings.stereo_distance = clampAtLeast(value, 1e-06f);
}

void Render::setTessellationScale(float value) {
    settings.tessellation_scale = clampAtLeast(value, 0.0f);
}

void Render::setTessellationFactor(float value) {
    settings.tessellation_factor = clampAtLeast(value, 0.0f);
}

void Render::setTessellationDistance(float value) {
    settings.tessellation_distance = clampAtLeast(value, 0.0f);
}

void Render::setAnimationStem(float value) {
    settings.animation_stem = clampAtLeast(value, 0.0f);
}

void Render::setAnimationLeaf(float value) {
    settings.animation_leaf = clampAtLeast(value, 0.0f);
}

void Render::setAnimationScale(float value) {
    settings.animation_scale = clampAtLeast(value, 0.0f);
}

void Render::setLightProbAttenuation(float value) {
    settings.light_prob_attenuation = clampRange(value, 0.001f, 1.0f);
}

void Render::setLightProbFresnelBias(float value) {
    settings.light_prob_fresnel_bias = clampRange(value, 0.0f, 1.0f);
}

void Render::setLightProbFresnelPower(float value) {
    settings.light_prob_fresnel_power = clampAtLeast(value, 1.0f);
}

void Render::setLightProbDiffuseScale(float value) {
    settings.light_prob_diffuse_scale = clampAtLeast(value, 0.0f);
}

void Render::setLightProbSpecularScale(float value) {
    settings.light_prob_specular_scale = clampAtLeast(value, 0.0f);
}

void Render::setOcclusionAmbientScreenRadius(float value) {
    settings.occlusion_ambient_screen_radius = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionAmbientSampleRadius(float value) {
    settings.occlusion_ambient_sample_radius = clampAtLeast(value, 1e-06f);
}

void Render::setOcclusionAmbientPerspective(float value) {
    settings.occlusion_ambient_perspective = clampAtLeast(value, 0.0f);
}

void Render::setOcclusionAmbientAttenuation(float value) {
    settings.occlusion_ambient_attenuation = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionAmbientThreshold(float value) {
    settings.occlusion_ambient_threshold = clampAtLeast(value, 1e-06f);
}

void Render::setOcclusionAmbientEmitter(float value) {
    settings.occlusion_ambient_emitter = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionAmbientReceiver(float value) {
    settings.occlusion_ambient_receiver = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionAmbientScale(float value) {
    settings.occlusion_ambient_scale = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionAmbientPower(float value) {
    settings.occlusion_ambient_power = clampAtLeast(value, 1e-06f);
}

void Render::setOcclusionLightScreenRadius(float value) {
    settings.occlusion_light_screen_radius = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionLightSampleRadius(float value) {
    settings.occlusion_light_sample_radius = clampAtLeast(value, 1e-06f);
}

void Render::setOcclusionLightPerspective(float value) {
    settings.occlusion_light_perspective = clampAtLeast(value, 0.0f);
}

void Render::setOcclusionLightAttenuation(float value) {
    settings.occlusion_light_attenuation = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionLightThreshold(float value) {
    settings.occlusion_light_threshold = clampAtLeast(value, 1e-06f);
}

void Render::setOcclusionLightEmitter(float value) {
    settings.occlusion_light_emitter = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionLightReceiver(float value) {
    settings.occlusion_light_receiver = clampRange(value, 0.0f, 1.0f);
}

void Render::setOcclusionLightScale(float value) {
    settings.occlusion_light_scale = clampAtLeast(value, 0.0f);
}

void Render::setOcclusionLightPower(float value) {
    settings.occlusion_light_power = clampAtLeast(value, 1e-06f);
}

void Render::setMotionBlurLinearScale(float value) {
    settings.motion_blur_linear_scale = clampAtLeast(value, 0.0f);
}

void Render::setMotionBlurAngularScale(float value) {
    settings.motion_blur_angular_scale = clampAtLeast(value, 0.0f);
}

void Render::setMotionBlurVelocityScale(float value) {
    settings.motion_blur_velocity_scale = clampAtLeast(value, 0.0f);
}

void Render::setMotionBlurMaxVelocity(float value) {
    settings.motion_blur_max_velocity = clampAtLeast(value, 1e-06f);
}

void Render::setScatteringInnerAngle(float value) {
    settings.scattering_inner_angle = clampRange(value, 0.0f, 180.0f);
}

void Render::setScatteringOuterAngle(float value) {
    settings.scattering_outer_angle = clampRange(value, 0.0f, 180.0f);
}

void Render::setScatteringRefractive(float value) {
    settings.scattering_refractive = clampAtLeast(value, 0.0f);
}

void Render::setScatteringDensity(float value) {
    settings.scattering_density = clampAtLeast(value, 0.0f);
}

void Render::setScatteringDepolarization(float value) {
    settings.scattering_depolarization = clampAtLeast(value, 0.0f);
}

void Render::setScatteringTurbidity(float value) {
    settings.scattering_turbidity = clampAtLeast(value, 1.0f);
}

void Render::setScatteringAreal(float value) {
    settings.scattering_areal = clampAtLeast(value, 0.0f);
}

void Render::setScatteringRayHeight(float value) {
    settings.scattering_ray_height = clampAtLeast(value, 0.0f);
}

void Render::setScatteringMieHeight(float value) {
    settings.scattering_mie_height = clampAtLeast(value, 0.0f);
}

void Render::setScatteringGreenstein(float value) {
    settings.scattering_greenstein = clampRange(value, 0.0f, 1.0f);
}

void Render::setScatteringAngularity(float value) {
    settings.scattering_angularity = clampRange(value, 0.0f, 1.0f);
}

void Render::setScatteringThreshold(float value) {
    settings.scattering_threshold = clampAtLeast(value, 1.0f);
}

void Render::setScatteringEnergy(float value) {
    settings.scattering_energy = clampAtLeast(value, 0.0f);
}

void Render::setScatteringPower(float value) {
    settings.scattering_power = clampAtLeast(value, 0.0f);
}

void Render::setScatteringSun(float value) {
    settings.scattering_sun = clampAtLeast(value, 0.0f);
}

void Render::setScatteringRay(float value) {
    settings.scattering_ray = clampAtLeast(value, 0.0f);
}

void Render::setScatteringMie(float value) {
    settings.scattering_mie = clampAtLeast(value, 0.0f);
}

void Render::setVolumetricExposure(float value) {
    settings.volumetric_exposure = clampRange(value, 0.0f, 1.0f);
}

void Render::setVolumetricLength(float value) {
    settings.volumetric_length = clampRange(value, 0.0f, 1.0f);
}

void Render::setVolumetricAttenuation(float value) {
    settings.volumetric_attenuation = clampRange(value, 0.0f, 1.0f);
}

void Render::setGlowThreshold(float value) {
    settings.glow_threshold = clampAtLeast(value, 0.0f);
}

void Render::setGlowSmallExposure(float value) {
    settings.glow_small_exposure = clampAtLeast(value, 0.0f);
}

void Render::setGlowMediumExposure(float value) {
    settings.glow_medium_exposure = clampAtLeast(value, 0.0f);
}

void Render::setGlowLargeExposure(float value) {
    settings.glow_large_exposure = clampAtLeast(value, 0.0f);
}

void Render::setDOFFocalDistance(float value) {
    settings.dof_focal_distance = clampAtLeast(value, 0.0f);
}

void Render::setDOFFarBlurRange(float value) {
    settings.dof_far_blur_range = clampAtLeast(value, 1e-06f);
}

void Render::setDOFFarBlurRadius(float value) {
    settings.dof_far_blur_radius = clampAtLeast(value, 0.0f);
}

void Render::setDOFFarBlurPower(float value) {
    settings.dof_far_blur_power = clampAtLeast(value, 1e-06f);
}

void Render::setDOFFarFocalRange(float value) {
    settings.dof_far_focal_range = clampAtLeast(value, 0.0f);
}

void Render::setDOFFarFocalScale(float value) {
    settings.dof_far_focal_scale = clampAtLeast(value, 1.0f);
}

void Render::setDOFFarFocalPower(float value) {
    settings.dof_far_focal_power = clampAtLeast(value, 1e-06f);
}

void Render::setDOFNearBlurRange(float value) {
    settings.dof_near_blur_range = clampAtLeast(value, 1e-06f);
}

void Render::setDOFNearBlurRadius(float value) {
    settings.dof_near_blur_radius = clampAtLeast(value, 0.0f);
}

void Render::setDOFNearBlurPower(float value) {
    settings.dof_near_blur_power = clampAtLeast(value, 1e-06f);
}

void Render::setDOFNearFocalRange(float value) {
    settings.dof_near_focal_range = clampAtLeast(value, 0.0f);
}

void Render::setDOFNearFocalScale(float value) {
    settings.dof_near_focal_scale = clampAtLeast(value, 1.0f);
}

void Render::setDOFNearFocalPower(float value) {
    settings.dof_near_focal_power = clampAtLeast(value, 1e-06f);
}

void Render::setHDRExposure(float value) {
    settings.hdr_exposure = clampRange(value, 0.0f, 4.0f);
}

void Render::setHDRAdaptation(float value) {
    settings.hdr_adaptation = clampAtLeast(value, 1e-06f);
}

void Render::setHDRThreshold(float value) {
    settings.hdr_threshold = clampAtLeast(value, 0.0f);
}

void Render::setHDRSmallExposure(float value) {
    settings.hdr_small_exposure = clampAtLeast(value, 0.0f);
}

void Render::setHDRMediumExposure(float value) {
    settings.hdr_medium_exposure = clampAtLeast(value, 0.0f);
}

void Render::setHDRLargeExposure(float value) {
    settings.hdr_large_exposure = clampAtLeast(value, 0.0f);
}

void Render::setHDRBrightExposure(float value) {
    settings.hdr_bright_exposure = clampAtLeast(value, 0.0f);
}

void Render::setHDRCrossScale(float value) {
    settings.hdr_cross_scale = clampAtLeast(value, 0.0f);
}

void Render::setHDRCrossShafts(int value) {
    settings.hdr_cross_shafts = clampRange(value, 2, 32);
}

void Render::setHDRCrossLength(float value) {
    settings.hdr_cross_length = clampRange(value, 0.0f, 2.0f);
}

void Render::setHDRCrossThreshold(float value) {
    settings.hdr_cross_threshold = clampAtLeast(value, 0.0f);
}

void Render::setHDRBokehScale(float value) {
    settings.hdr_bokeh_scale = clampAtLeast(value, 0.0f);
}

void Render::setHDRBokehFarSize(float value) {
    settings.hdr_bokeh_far_size = clampRange(value, 0.0f, 1.0f);
}

void Render::setHDRBokehFarPower(float value) {
    settings.hdr_bokeh_far_power = clampAtLeast(value, 1e-06f);
}

void Render::setHDRBokehNearSize(float value) {
    settings.hdr_bokeh_near_size = clampRange(value, 0.0f, 1.0f);
}

void Render::setHDRBokehNearPower(float value) {
    settings.hdr_bokeh_near_power = clampAtLeast(value, 1e-06f);
}

void Render::setHDRBokehThreshold(float value) {
    settings.hdr_bokeh_threshold = clampAtLeast(value, 0.0f);
}

void Render::setHDRShaftScale(float value) {
    settings.hdr_shaft_scale = clampAtLeast(value, 0.0f);
}

void Render::setHDRShaftLength(float value) {
    settings.hdr_shaft_length = clampRange(value, 0.0f, 1.0f);
}

void Render::setHDRShaftAttenuation(float value) {
    settings.hdr_shaft_attenuation = clampRange(value, 0.0f, 1.0f);
}

void Render::setHDRShaftThreshold(float value) {
    settings.hdr_shaft_threshold = clampAtLeast(value, 0.0f);
}

void Render::setHDRLensScale(float value) {
    settings.hdr_lens_scale = clampAtLeast(value, 0.0f);
}

void Render::setHDRLensLength(float value) {
    settings.hdr_lens_length = clampRange(value, 0.0f, 1.0f);
}

void Render::setHDRLensRadius(float value) {
    settings.hdr_lens_radius = clampRange(value, 0.0f, 1.0f);
}

void Render::setHDRLensThreshold(float value) {
    settings.hdr_lens_threshold = clampAtLeast(value, 0.0f);
}

void Render::setDistanceScale(float value) {
    settings.distance_scale = clampAtLeast(value, 1e-6f);
    idistance_scale = 1.0f / settings.distance_scale;
}

void Render::setEnvironmentExposure(float value) {
    float exposure = value > 0.0f ? value : 0.0f;
    if (exposure == settings.environment_exposure)
        return;
    settings.environment_exposure = exposure;
    update_environment_scaled();
}

/* Only the entries from the first one whose colour moved by 1e-6 or more are copied (whole,
 * with w); the entries before it keep what they hold.
 */
void Render::setEnvironmentCoefficients(const vec4 *coefficients) {
    static const vec4 zero[9];
    const vec4 *source = coefficients ? coefficients : zero;
    for (int i = 0; i < 9; i++) {
        const vec4 &old = environment_coefficients[i];
        const vec4 &value = source[i];
        if (!(std::fabs(old.x - value.x) < 1e-6f) || !(std::fabs(old.y - value.y) < 1e-6f) ||
            !(std::fabs(old.z - value.z) < 1e-6f)) {
            for (int j = i; j < 9; j++)
                environment_coefficients[j] = source[j];
            update_environment_scaled();
            return;
        }
    }
}

void Render::update_environment_scaled() {
    float exposure = settings.environment_exposure;
    for (int i = 0; i < 9; i++) {
        const vec4 &c = environment_coefficients[i];
        environment_scaled[i] = vec4(c.x * exposure, c.y * exposure, c.z * exposure, 0.0f);
    }
    environment_changed = 1;
}

static vec4 settings_non_negative(const vec4 &value) {
    return vec4(clampAtLeast(value.x, 0.0f), clampAtLeast(value.y, 0.0f),
                clampAtLeast(value.z, 0.0f), clampAtLeast(value.w, 0.0f));
}

void Render::setScatteringSunColor(const vec4 &value) {
    settings.scattering_sun_color = settings_non_negative(value);
}

void Render::setScatteringRayColor(const vec4 &value) {
    settings.scattering_ray_color = settings_non_negative(value);
}

void Render::setScatteringMieColor(const vec4 &value) {
    settings.scattering_mie_color = settings_non_negative(value);
}

// The two bounds stay ordered: the one set last wins.
void Render::setHDRMinLuminance(float value) {
    settings.hdr_min_luminance = clampRange(value, -10.0f, 10.0f);
    if (settings.hdr_max_luminance < settings.hdr_min_luminance)
        settings.hdr_max_luminance = settings.hdr_min_luminance;
}

void Render::setHDRMaxLuminance(float value) {
    settings.hdr_max_luminance = clampRange(value, -10.0f, 10.0f);
    if (settings.hdr_min_luminance > settings.hdr_max_luminance)
        settings.hdr_min_luminance = settings.hdr_max_luminance;
}

float Render::getHDRAdaptationFactor() const {
    return clampRange(engine_globals.ftime / settings.hdr_adaptation, 0.0f, 1.0f);
}

void Render::setColorBrightness(float value) {
    settings.color_brightness = clampRange(value, -1.0f, 1.0f);
    color_changed = 1;
}

/* The colour table is rebuilt only for a change of 1e-6 or more, judged on the value before it
 * is clamped.
 */
void Render::set_color_setting(float &setting, float value, float low, float high) {
    if (std::fabs(setting - value) < 1e-6f)
        return;
    setting = clampRange(value, low, high);
    color_changed = 1;
}

void Render::setColorContrast(float value) {
    set_color_setting(settings.color_contrast, value, -1.0f, 1.0f);
}

void Render::setColorSaturation(float value) {
    set_color_setting(settings.color_saturation, value, 0.0f, 2.0f);
}

void Render::setColorGamma(float value) {
    set_color_setting(settings.color_gamma, value, 0.5f, 1.5f);
}

// A caller may hand back what the getter returned: the text is then already in place.
static void settings_set_text(String &text, const char *value) {
    if (value != text.get())
        text = value;
}

void Render::setRenderMaterials(const char *names) {
    settings_set_text(settings.render_materials, names);
}

void Render::setCompositeMaterial(const char *names) {
    settings_set_text(settings.composite_material, names);
}

void Render::setPostMaterials(const char *names) {
    settings_set_text(settings.post_materials, names);
}

int Render::setHDRBokehTextureName(const char *name) {
    settings.hdr_bokeh_texture_name = name;
    return 1;
}
