// The light parameter block and the current material's lighting terms into the current shader.

#include "render/core/RenderLights.h"

#include "corelib/Log.h"
#include "render/core/Material.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderRendererSlots.h"
#include "render/core/RenderState.h"

#include <algorithm>
#include <cmath>

using namespace render_slots;

namespace {

// Cache slots of the material parameters the light shaders read.
enum {
    // The slots count up from 22 to 28. Each is paired with one parameter name in the lookups
    // below, so a new entry belongs at the end, where it shifts no existing slot.
    PARAMETER_DIFFUSE_SCALE = 22,
    PARAMETER_SPECULAR_SCALE,
    PARAMETER_SPECULAR_POWER,
    PARAMETER_PHONG_RIM_WIDTH,
    PARAMETER_PHONG_RIM_SCALE,
    PARAMETER_ANISOTROPY_ANGLE,
    PARAMETER_ANISOTROPY_SCALE,
};

// The first component of a parameter, or -1 when the material lacks it.
int find_material_parameter(Material *material, const char *name, int slot) {
    return material->findParameterCached(name, slot);
}

// num has to be an index that a lookup returned. Callers test it against -1 first, because nothing
// here does.
float material_x(const Material *material, int num) {
    return material->getParameterValue(num).x;
}

} // namespace

// Answers -1 when the current shader has no such parameter. Every setter below tests for that and
// skips its upload, which lets one routine serve shaders that declare different subsets of the
// block.
int RenderLights::find_parameter(int slot, const char *name) const {
    return state->findShaderParameter(name, slot);
}

/* Camera-space forms of the block's world positions.
 */

void RenderLights::set_camera_points(int slot, const char *name, const vec4 *points) {
    // The lookup comes before the transforms, so a shader without the parameter costs no matrix
    // work.
    int location = find_parameter(slot, name);
    if (location == -1)
        return;
    vec4 camera[NUM_BATCH_LIGHTS];
    // All NUM_BATCH_LIGHTS entries are transformed and sent whatever the batch's real size, so
    // points must hold at least that many.
    for (int i = 0; i < NUM_BATCH_LIGHTS; i++)
        mul(camera[i], renderer->getModelview(), points[i]);
    state->setShaderParameterFloatArray(location, &camera[0].x, 4, NUM_BATCH_LIGHTS);
}

void RenderLights::set_shadow_offsets() {
    set_camera_points(SLOT_LIGHT_SHADOW_OFFSETS, "s_light_shadow_offsets",
                      parameters.shadow_offsets);
}

void RenderLights::set_shadow_iradius() {
    int location = find_parameter(SLOT_LIGHT_SHADOW_IRADIUS, "s_light_shadow_iradius");
    // The inverse radius and the ambient term go up first, then the softness at two and four times
    // its value: a softness of 1.5 is sent as 3 and 6.
    if (location != -1)
        state->setShaderParameterVec4(location, 1.0f / parameters.shadow_radius,
                                      parameters.shadow_ambient,
                                      parameters.shadow_softness * 2.0f,
                                      parameters.shadow_softness * 4.0f);
}

// Sends NUM_SPLITS matrices of 16 floats in one array starting at the first, which relies on the
// matrices lying back to back in the block.
void RenderLights::set_shadow_projections() {
    int location = find_parameter(SLOT_LIGHT_SHADOW_PROJECTIONS, "s_light_shadow_projections");
    if (location != -1)
        state->setShaderParameterFloatArray(location, parameters.shadow_projections[0].mat, 16,
                                            NUM_SPLITS);
}

/* The light's parameters. Spot batches stop at the colours and radii; the probes add their
 * environment; the shadowed kinds add their shadow maps' parameters.
 */
void RenderLights::setShaderLightParameters(int pass) {
    if (state->getShader() == nullptr)
        return;
    // Each value is sent only if the shader asks for it. The singular names take the first light
    // of the block, the plural ones the whole batch, so single-light and batch shaders are served
    // by the same code.
    const LightParameters &p = parameters;
    const mat4 &modelview = renderer->getModelview();
    int location = find_parameter(SLOT_LIGHT_POSITION, "s_light_position");
    if (location != -1) {
        vec3 position;
        mul(position, modelview, vec3(p.position[0]));
        state->setShaderParameterFloat(location, &position.x, 3);
    }
    set_camera_points(SLOT_LIGHT_POSITIONS, "s_light_positions", p.position);
    location = find_parameter(SLOT_LIGHT_DIRECTION, "s_light_direction");
    if (location != -1) {
        vec3 direction;
        // A direction has to turn with the camera but not be shifted by its position, hence mul3
        // here where the position above uses mul.
        mul3(direction, modelview, vec3(p.direction));
        state->setShaderParameterFloat(location, &direction.x, 3);
    }
    location = find_parameter(SLOT_LIGHT_COLOR, "s_light_color");
    if (location != -1)
        state->setShaderParameterFloat(location, &p.color[0].x, 4);
    location = find_parameter(SLOT_LIGHT_COLORS, "s_light_colors");
    if (location != -1)
        state->setShaderParameterFloatArray(location, &p.color[0].x, 4, NUM_BATCH_LIGHTS);
    const vec4 &r = p.radius;
    const vec4 &a = p.attenuation;
    // Reciprocals let the shader multiply instead of divide. The fourth component is the first
    // light's inverse root of attenuation: an attenuation of 4 gives 0.5.
    location = find_parameter(SLOT_LIGHT_IRADIUS, "s_light_iradius");
    if (location != -1)
        state->setShaderParameterVec4(location, 1.0f / r.x, 1.0f / r.y, 1.0f / r.z,
                                      inverse_root(a.x));
    // One factor per light joins attenuation and radius: attenuation 4 with radius 10 gives 0.5 /
    // 10 = 0.05.
    location = find_parameter(SLOT_LIGHT_IRADIUSES, "s_light_iradiuses");
    if (location != -1)
        state->setShaderParameterVec4(location, inverse_root(a.x) / r.x, inverse_root(a.y) / r.y,
                                      inverse_root(a.z) / r.z, inverse_root(a.w) / r.w);
    location = find_parameter(SLOT_LIGHT_ATTENUATIONS, "s_light_attenuations");
    if (location != -1)
        state->setShaderParameterVec4(location, 1.0f / a.x, 1.0f / a.y, 1.0f / a.z, 1.0f / a.w);
    // Unlike the positions and the direction, the transform and the projection are sent as the
    // block holds them, without the modelview.
    location = find_parameter(SLOT_LIGHT_TRANSFORM, "s_light_transform");
    if (location != -1)
        state->setShaderParameterFloat(location, p.transform.mat, 16);
    location = find_parameter(SLOT_LIGHT_PROJECTION, "s_light_projection");
    if (location != -1)
        state->setShaderParameterFloat(location, p.projection.mat, 16);
    // Probes leave here, so no shadow parameter is looked up or sent for them.
    if (pass == Material::PASS_LIGHT_PROB) {
        location = find_parameter(SLOT_LIGHT_ENVIRONMENT, "s_light_environment");
        if (location != -1)
            state->setShaderParameterFloatArray(location, &p.environment[0].x, 4,
                                                NUM_ENVIRONMENT);
        return;
    }
    if (pass != Material::PASS_LIGHT_SPOT)
        set_shadow_parameters();
}

void RenderLights::set_shadow_parameters() {
    // The singular offset and projection carry one shadow map's values, the projection being that
    // of split 0. The three helpers called in between send the array forms, and
    // setShaderShadowParameters shares them.
    const LightParameters &p = parameters;
    int location = find_parameter(SLOT_LIGHT_SHADOW_OFFSET, "s_light_shadow_offset");
    if (location != -1) {
        vec3 offset;
        mul(offset, renderer->getModelview(), vec3(p.shadow_offset));
        state->setShaderParameterFloat(location, &offset.x, 3);
    }
    set_shadow_offsets();
    set_shadow_iradius();
    // Biases are kept in thousandths: a shadow_bias of 5 reaches the shader as 0.005.
    location = find_parameter(SLOT_LIGHT_SHADOW_DEPTH_BIAS, "s_light_shadow_depth_bias");
    if (location != -1)
        state->setShaderParameterVec3(location, p.shadow_bias * 0.001f, p.shadow_slope * 0.001f,
                                      p.translucent_bias * 0.001f);
    location = find_parameter(SLOT_LIGHT_SHADOW_DEPTH_RANGE, "s_light_shadow_depth_range");
    if (location != -1)
        state->setShaderParameterFloat(location, p.depth_range, 2);
    location = find_parameter(SLOT_LIGHT_SHADOW_PROJECTION, "s_light_shadow_projection");
    if (location != -1)
        state->setShaderParameterFloat(location, p.shadow_projections[0].mat, 16);
    set_shadow_projections();
}

// Sends again just the shadow offsets, radius terms and split projections from the block. The
// light's colours, biases and depth range in the shader stay as setShaderLightParameters left
// them.
void RenderLights::setShaderShadowParameters() {
    if (state->getShader() == nullptr)
        return;
    set_shadow_offsets();
    set_shadow_iradius();
    set_shadow_projections();
}

/* The material's lighting terms.
 */

float RenderLights::inverse_root(float a) {
    // Zero, negative and tiny values all give 1e9, which is the inverse root of 1e-18 itself, so
    // the result is finite and has no jump at the threshold.
    return a < 1e-18f ? 1e9f : 1.0f / std::sqrt(a);
}

// The material scales a light's (diffuse, specular, power) only with all three of its terms;
// with the diffuse term alone only the diffuse light.
vec3 RenderLights::get_material_shading(Material *material, const vec3 &light) {
    vec3 ret = light;
    int diffuse = find_material_parameter(material, "diffuse_scale", PARAMETER_DIFFUSE_SCALE);
    int specular = find_material_parameter(material, "specular_scale", PARAMETER_SPECULAR_SCALE);
    int power = find_material_parameter(material, "specular_power", PARAMETER_SPECULAR_POWER);
    // With a light of (1, 0.5, 16) and terms 0.8, 2 and 4 the result is (0.8, 1, 64). If the
    // material lacks specular_power it is (0.8, 0.5, 16), and without diffuse_scale the light
    // passes unscaled even when the other two exist.
    if (diffuse != -1)
        ret.x *= material_x(material, diffuse);
    if (diffuse != -1 && specular != -1 && power != -1) {
        ret.y *= material_x(material, specular);
        ret.z *= material_x(material, power);
    }
    // The power sent to the shader is kept strictly positive, whatever the light or the material
    // holds.
    ret.z = std::max(ret.z, 0.000001f);
    return ret;
}

void RenderLights::set_material_shading(Material *material) {
    const LightParameters &p = parameters;
    int location = find_parameter(SLOT_MATERIAL_SHADING, "s_material_shading");
    if (location != -1) {
        vec3 shading =
            get_material_shading(material, vec3(p.diffuse[0], p.specular[0], p.power[0]));
        state->setShaderParameterFloat(location, &shading.x, 3);
    }
    location = find_parameter(SLOT_MATERIAL_SHADINGS, "s_material_shadings");
    if (location == -1)
        return;
    // The material's terms are applied to each light of the batch separately. The fourth component
    // is only padding, as the array is sent as vec4s.
    vec4 shadings[NUM_BATCH_LIGHTS];
    for (int i = 0; i < NUM_BATCH_LIGHTS; i++)
        shadings[i] = vec4(
            get_material_shading(material, vec3(p.diffuse[i], p.specular[i], p.power[i])), 0.0f);
    state->setShaderParameterFloatArray(location, &shadings[0].x, 4, NUM_BATCH_LIGHTS);
}

void RenderLights::set_material_phong_rim(Material *material) {
    int location = find_parameter(SLOT_MATERIAL_PHONG_RIM, "s_material_phong_rim");
    if (location == -1)
        return;
    int width = find_material_parameter(material, "phong_rim_width", PARAMETER_PHONG_RIM_WIDTH);
    int scale = find_material_parameter(material, "phong_rim_scale", PARAMETER_PHONG_RIM_SCALE);
    // The rim needs both terms. When one is missing the shader's parameter is left untouched, and
    // the caller still goes on to the anisotropy.
    if (width == -1 || scale == -1) {
        Log::error("RenderLights::setShaderMaterialLightParameters(): can't find phong-rim "
                   "parameters in \"%s\" material\n",
                   material->getName());
        return;
    }
    // A rim narrower than the shaders resolve fades out instead of sharpening further.
    float w = material_x(material, width);
    if (w < 0.01f)
        state->setShaderParameterVec2(location, 1.0f - 0.01f, std::clamp(w * 100.0f, 0.0f, 1.0f));
    else
        state->setShaderParameterVec2(location, 1.0f - w, material_x(material, scale));
}

/* The sine and cosine of the angle in degrees by short polynomials, good to about 1e-3: the
 * angle is folded into [-pi/2, pi/2] around pi first.
 */
void RenderLights::get_anisotropy_rotation(float angle, float &s, float &c) {
    const float turn = 6.2831855f;
    const float pi = 3.1415927f;
    float l = angle * 0.017453292f;
    // Brings the angle into one turn. Truncation rounds towards zero, so a negative angle needs
    // one turn more: -90 degrees is -1.571, turns becomes -1 and l ends as 4.712. An exact -360
    // ends as a full turn instead of 0, which the folding below maps to the same result.
    float turns = std::trunc(l / turn);
    if (l < 0.0f)
        turns -= 1.0f;
    l -= turns * turn;
    // The sine of pi - l equals that of l, while the cosine changes sign, which t = -1 restores.
    // Folding o at either end flips the cosine once more, so t becomes 1. For 30 degrees o is
    // 2.618, folds to 0.524, and the results are about 0.5 and 0.866.
    float o = pi - l;
    float t = -1.0f;
    if (o < -pi * 0.5f) {
        o = -pi - o;
        t = 1.0f;
    } else if (o > pi * 0.5f) {
        o = pi - o;
        t = 1.0f;
    }
    // Both series are even in o apart from the sine's leading factor, so they share its square.
    float v = o * o;
    s = o * (1.0f + v * (0.00761f * v - 0.16605f));
    c = t * (1.0f + v * (0.03705f * v - 0.4967f));
}

void RenderLights::set_material_anisotropy(Material *material) {
    int location = find_parameter(SLOT_MATERIAL_ANISOTROPY, "s_material_anisotropy");
    if (location == -1)
        return;
    int angle =
        find_material_parameter(material, "anisotropy_angle", PARAMETER_ANISOTROPY_ANGLE);
    int scale =
        find_material_parameter(material, "anisotropy_scale", PARAMETER_ANISOTROPY_SCALE);
    // As with the rim, both terms are required, and the shader's parameter keeps its value when
    // either is missing.
    if (angle == -1 || scale == -1) {
        Log::error("RenderLights::setShaderMaterialLightParameters(): can't find anisotropy "
                   "parameters in \"%s\" material\n",
                   material->getName());
        return;
    }
    float s = 0.0f;
    float c = 0.0f;
    get_anisotropy_rotation(material_x(material, angle), s, c);
    float k = material_x(material, scale);
    // The four values form a symmetric 2x2 matrix that scales by k along one axis and by 1/k
    // across it, turned by the angle, so its determinant stays 1. At angle 0 with k = 2 it is (2,
    // 0, 0, 0.5); k = 1 gives the identity at about any angle. The scale must not be zero, since
    // it divides.
    float cross = s * c * (1.0f / k - k);
    state->setShaderParameterVec4(location, s * s / k + k * c * c, cross, cross,
                                  c * c / k + k * s * s);
}

void RenderLights::setShaderMaterialLightParameters(int) {
    Material *material = state->getMaterial();
    if (state->getShader() == nullptr || material == nullptr)
        return;
    // The three setters each look up their own parameter and share no results, so their order does
    // not matter. They read the light block as it stands, which must therefore be filled for the
    // current light beforehand.
    set_material_shading(material);
    set_material_phong_rim(material);
    set_material_anisotropy(material);
}
