/* RenderSettings: the named render settings that parameterise how a world is drawn, and the
 * table that describes them.
 *
 * Every setting has an element name (its name in world and settings files), a kind, a default
 * and a pair of accessors on Render (setX/getX, isX for switches). The fields below are in the
 * order of the table, which is also the order of the render element and of the saved state, so
 * neither may be reordered. Render holds one RenderSettings; its accessors clamp and apply the
 * side effects (RenderSettings.cpp), and the readers, writers and the reset walk the table.
 *
 * Rules of use:
 * - Write the fields only through Render's setters, except where a reader stores a value
 *   unclamped on purpose (RAW rows).
 * - Switches are ints stored as given: any non-zero value counts as on.
 * - Main thread only; there is no lock.
 */

#pragma once

#include "corelib/String.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Render;

struct RenderSettings {
    int enabled;
    float distance_scale;
    float light_distance;
    float decal_distance;
    float object_distance;
    float clutter_distance;
    float shadow_distance;
    float reflection_distance;
    float stereo_separation;
    float stereo_distance;
    float tessellation_scale;
    float tessellation_factor;
    float tessellation_distance;
    float animation_stem;
    float animation_leaf;
    float animation_scale;
    vec3 animation_wind;
    vec4 ambient_color;
    vec4 reflection_color;
    vec4 background_color;
    String environment_texture;
    float environment_exposure;
    int light_prob_mask;
    float light_prob_distance;
    float light_prob_attenuation;
    float light_prob_fresnel_bias;
    float light_prob_fresnel_power;
    float light_prob_diffuse_scale;
    float light_prob_specular_scale;
    float occlusion_ambient_screen_radius;
    float occlusion_ambient_sample_radius;
    float occlusion_ambient_perspective;
    float occlusion_ambient_attenuation;
    float occlusion_ambient_threshold;
    float occlusion_ambient_emitter;
    float occlusion_ambient_receiver;
    float occlusion_ambient_scale;
    float occlusion_ambient_power;
    float occlusion_light_screen_radius;
    float occlusion_light_sample_radius;
    float occlusion_light_perspective;
    float occlusion_light_attenuation;
    float occlusion_light_threshold;
    float occlusion_light_emitter;
    float occlusion_light_receiver;
    float occlusion_light_scale;
    float occlusion_light_power;
    vec3 refraction_dispersion;
    float motion_blur_linear_scale;
    float motion_blur_angular_scale;
    float motion_blur_velocity_scale;
    float motion_blur_max_velocity;
    vec4 scattering_sun_color;
    vec4 scattering_ray_color;
    vec4 scattering_mie_color;
    float scattering_inner_angle;
    float scattering_outer_angle;
    float scattering_refractive;
    float scattering_density;
    float scattering_depolarization;
    float scattering_turbidity;
    vec3 scattering_direction;
    float scattering_ground;
    float scattering_areal;
    float scattering_ray_height;
    float scattering_mie_height;
    float scattering_greenstein;
    float scattering_angularity;
    float scattering_threshold;
    float scattering_energy;
    float scattering_power;
    float scattering_sun;
    float scattering_ray;
    float scattering_mie;
    float volumetric_exposure;
    float volumetric_length;
    float volumetric_attenuation;
    float glow_threshold;
    float glow_small_exposure;
    float glow_medium_exposure;
    float glow_large_exposure;
    float dof_focal_distance;
    float dof_far_blur_range;
    float dof_far_blur_radius;
    float dof_far_blur_power;
    float dof_far_focal_range;
    float dof_far_focal_scale;
    float dof_far_focal_power;
    float dof_near_blur_range;
    float dof_near_blur_radius;
    float dof_near_blur_power;
    float dof_near_focal_range;
    float dof_near_focal_scale;
    float dof_near_focal_power;
    float hdr_exposure;
    float hdr_adaptation;
    float hdr_min_luminance;
    float hdr_max_luminance;
    float hdr_threshold;
    float hdr_small_exposure;
    float hdr_medium_exposure;
    float hdr_large_exposure;
    float hdr_bright_exposure;
    int hdr_cross_enabled;
    vec4 hdr_cross_color;
    float hdr_cross_scale;
    int hdr_cross_shafts;
    float hdr_cross_length;
    float hdr_cross_angle;
    float hdr_cross_threshold;
    int hdr_bokeh_enabled;
    vec4 hdr_bokeh_color;
    float hdr_bokeh_scale;
    float hdr_bokeh_far_size;
    float hdr_bokeh_far_power;
    float hdr_bokeh_near_size;
    float hdr_bokeh_near_power;
    float hdr_bokeh_threshold;
    String hdr_bokeh_texture_name;
    int hdr_shaft_enabled;
    vec4 hdr_shaft_color;
    float hdr_shaft_scale;
    float hdr_shaft_length;
    float hdr_shaft_attenuation;
    float hdr_shaft_threshold;
    int hdr_lens_enabled;
    vec4 hdr_lens_color;
    float hdr_lens_scale;
    float hdr_lens_length;
    float hdr_lens_radius;
    float hdr_lens_threshold;
    vec3 hdr_lens_dispersion;
    String hdr_lens_texture_name;
    float color_brightness;
    float color_contrast;
    float color_saturation;
    float color_gamma;
    String color_texture;
    String render_materials;
    String composite_material;
    String post_materials;
    vec4 fade_color;
};

// One row of the settings table: the field, the setter that readers and the reset go through,
// and the default.
struct RenderSettingInfo {
    enum {
        FLOAT = 0,
        INT,
        BOOL,
        VEC3,
        VEC4,
        TEXTURE,
        MATERIALS,
    };
    enum {
        // The writer leaves the value out while it is within 1e-6 of the default.
        LOOSE = 1 << 0,
        // Files and states store the value as given, not through the clamping setter.
        RAW = 1 << 1,
        // Saved states carry the low byte of the value only.
        BYTE = 1 << 2,
    };

    const char *name;
    int kind;
    int flags;
    float value[4];
    float RenderSettings::*float_field;
    int RenderSettings::*int_field;
    vec3 RenderSettings::*vec3_field;
    vec4 RenderSettings::*vec4_field;
    String RenderSettings::*text_field;
    void (Render::*set_float)(float);
    void (Render::*set_int)(int);
    void (Render::*set_vec3)(const vec3 &);
    void (Render::*set_vec4)(const vec4 &);
    int (Render::*set_texture)(const char *);
    void (Render::*set_materials)(const char *);
};

constexpr int NUM_RENDER_SETTINGS = 142;

// The settings in file and state order.
const RenderSettingInfo *getRenderSettings();
