/* The name-cache slots of the post materials' states and parameters, and the setters that go
 * through them. They lie clear of the slots that the material's own helpers and the frame
 * driver use; each slot always carries the same name. A material that does not declare the
 * name is left alone.
 */

#pragma once

#include "math/Vec4.h"
#include "render/core/Material.h"

namespace post_slots {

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
    PARAMETER_AMBIENT_EMITTER,
    PARAMETER_AMBIENT_RECEIVER,
    PARAMETER_AMBIENT_SCALE,
    PARAMETER_AMBIENT_POWER,
    PARAMETER_LIGHT_EMITTER,
    PARAMETER_LIGHT_RECEIVER,
    PARAMETER_LIGHT_SCALE,
    PARAMETER_LIGHT_POWER,
    NUM_PARAMETER_SLOTS,
};

enum {
    STATE_SUN = 200,
    STATE_INSCATTERING,
    STATE_DISPERSION,
    NUM_STATE_SLOTS,
};

inline constexpr const char *parameter_names[NUM_PARAMETER_SLOTS - PARAMETER_PROJECTION] = {
    "projection", "power",       "sun_color",  "sun_angle", "up_direction",
    "light_direction", "height_falloff", "greenstein", "ray_beta", "mie_beta",
    "ray_dash",   "mie_dash",    "dispersion", "texcoord", "attenuation",
    "exposure",   "parameters",  "threshold",  "ambient_emitter", "ambient_receiver",
    "ambient_scale", "ambient_power", "light_emitter", "light_receiver", "light_scale",
    "light_power",
};

inline constexpr const char *state_names[NUM_STATE_SLOTS - STATE_SUN] = {
    "sun",
    "inscattering",
    "dispersion",
};

inline void set_parameter(Material *material, int slot, const vec4 &value) {
    int num = material->findParameterCached(parameter_names[slot - PARAMETER_PROJECTION], slot);
    if (num >= 0)
        material->setParameterValue(num, value);
}

inline void set_state(Material *material, int slot, int value) {
    int num = material->findStateCached(state_names[slot - STATE_SUN], slot);
    if (num >= 0)
        material->setState(num, value);
}

} // namespace post_slots
