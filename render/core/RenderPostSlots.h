/* The name-cache slots of the post materials' states and parameters, and the setters that go
 * through them. They lie clear of the slots that the material's own helpers and the frame
 * driver use; each slot always carries the same name. A material that does not declare the
 * name is left alone.
 */

#pragma once

#include "math/Vec3.h"
#include "math/Vec4.h"
#include "render/core/Material.h"

#include <cmath>
#include <iterator>

namespace post_slots {

// A slot minus 200 is its index in parameter_names, so a new entry goes at the same place in both
// lists. PARAMETER_POWER is 201 and finds index 1, "power".
enum {
    PARAMETER_PROJECTION = 200,
    PARAMETER_POWER,
    PARAMETER_SUN_COLOR,
    PARAMETER_SUN_ANGLE,
    PARAMETER_UP_DIRECTION,
    PARAMETER_LIGHT_DIRECTION,
    PARAMETER_HEIGHT_FALLOFF,
    PARAMETER_GREENSTEIN,
    PARAMETER_RAY_BETA,
    PARAMETER_MIE_BETA,
    PARAMETER_RAY_DASH,
    PARAMETER_MIE_DASH,
    PARAMETER_DISPERSION,
    PARAMETER_TEXCOORD,
    PARAMETER_ATTENUATION,
    PARAMETER_EXPOSURE,
    PARAMETER_PARAMETERS,
    PARAMETER_THRESHOLD,
    // The ambient group takes 218 to 221 and the light group 222 to 225. The occlusion code
    // reaches the later three of each by adding 1 to 3 to the emitter's slot, so nothing may be
    // inserted within a group.
    PARAMETER_AMBIENT_EMITTER,
    PARAMETER_AMBIENT_RECEIVER,
    PARAMETER_AMBIENT_SCALE,
    PARAMETER_AMBIENT_POWER,
    PARAMETER_LIGHT_EMITTER,
    PARAMETER_LIGHT_RECEIVER,
    PARAMETER_LIGHT_SCALE,
    PARAMETER_LIGHT_POWER,
    PARAMETER_COLOR,
    PARAMETER_DIRECTION,
    PARAMETER_BLUR_RANGE,
    PARAMETER_BLUR_RADIUS,
    PARAMETER_SMALL_EXPOSURE,
    PARAMETER_MEDIUM_EXPOSURE,
    PARAMETER_LARGE_EXPOSURE,
    PARAMETER_INTERPOLATION,
    PARAMETER_MIN_LUMINANCE,
    PARAMETER_MAX_LUMINANCE,
    PARAMETER_BRIGHT_EXPOSURE,
    PARAMETER_LENGTH,
    PARAMETER_RADIUS,
    PARAMETER_OLD_IMODELVIEW_X,
    PARAMETER_OLD_IMODELVIEW_Y,
    PARAMETER_OLD_IMODELVIEW_Z,
    PARAMETER_MODELVIEWPROJECTION_X,
    PARAMETER_MODELVIEWPROJECTION_Y,
    PARAMETER_MODELVIEWPROJECTION_W,
    PARAMETER_MOTION_BLUR_SCALE,
    PARAMETER_FAR_BLUR_RANGE,
    PARAMETER_NEAR_BLUR_RANGE,
    NUM_PARAMETER_SLOTS,
};

// These numbers overlap the parameters' on purpose of lookup: states go through findStateCached
// and parameters through findParameterCached, so 200 means "sun" in one and "projection" in the
// other.
enum {
    STATE_SUN = 200,
    STATE_INSCATTERING,
    STATE_DISPERSION,
    STATE_GLOW,
    STATE_QUADRATIC,
    STATE_AUXILIARY,
    STATE_REFRACTION,
    STATE_MOTION_BLUR,
    STATE_DOF,
    STATE_HDR,
    STATE_LUT,
    NUM_STATE_SLOTS,
};

inline constexpr const char *parameter_names[] = {
    "projection", "power",       "sun_color",  "sun_angle", "up_direction",
    "light_direction", "height_falloff", "greenstein", "ray_beta", "mie_beta",
    "ray_dash",   "mie_dash",    "dispersion", "texcoord", "attenuation",
    "exposure",   "parameters",  "threshold",  "ambient_emitter", "ambient_receiver",
    "ambient_scale", "ambient_power", "light_emitter", "light_receiver", "light_scale",
    "light_power", "color", "direction", "blur_range", "blur_radius",
    "small_exposure", "medium_exposure", "large_exposure", "interpolation", "min_luminance",
    "max_luminance", "bright_exposure", "length", "radius", "old_imodelview_x",
    "old_imodelview_y", "old_imodelview_z", "modelviewprojection_x", "modelviewprojection_y",
    "modelviewprojection_w", "motion_blur_scale", "far_blur_range", "near_blur_range",
};

inline constexpr const char *state_names[] = {
    "sun",
    "inscattering",
    "dispersion",
    "glow",
    "quadratic",
    "auxiliary",
    "refraction",
    "motion_blur",
    "dof",
    "hdr",
    "lut",
};

// One name per slot; the caches hold slots 0 to 255.
static_assert(std::size(parameter_names) == NUM_PARAMETER_SLOTS - PARAMETER_PROJECTION);
// The size checks catch a missing or extra name, but not two names in swapped order.
static_assert(std::size(state_names) == NUM_STATE_SLOTS - STATE_SUN);
// The parameters end at 247, which leaves room for eight more.
static_assert(NUM_PARAMETER_SLOTS <= 256 && NUM_STATE_SLOTS <= 256);

// The index is not range checked, so the slot must be one of the PARAMETER_ values:
// PARAMETER_THRESHOLD, 217, reads index 17. A STATE_ value would compile as well and pick an
// unrelated name.
inline void set_parameter(Material *material, int slot, const vec4 &value) {
    int num = material->findParameterCached(parameter_names[slot - PARAMETER_PROJECTION], slot);
    if (num >= 0)
        material->setParameterValue(num, value);
}

inline void set_state(Material *material, int slot, int value) {
    // A negative number means the name was not found, and the value is then dropped silently.
    int num = material->findStateCached(state_names[slot - STATE_SUN], slot);
    if (num >= 0)
        material->setState(num, value);
}

// 1 when some component differs by more than 1e-6.
inline int differs(const vec3 &a, const vec3 &b) {
    // The comparison gives 0 or 1, which suits the int value of set_state. A NaN component
    // compares false and so does not count as a difference.
    return std::fabs(a.x - b.x) > 1e-6f || std::fabs(a.y - b.y) > 1e-6f ||
           std::fabs(a.z - b.z) > 1e-6f;
}

} // namespace post_slots
