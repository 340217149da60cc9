// The frame driver's material parameters (the states and parameters a material shares with its
// shaders, its named blocks and the ambient pass's), and the fixed-function state that the
// surface and decal passes take from each material.

#include "render/core/RenderRenderer.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderRendererSlots.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"

#include <algorithm>

// Uploads what a material contributes to the bound shader and sets the per-pass fixed-function
// state taken from that material. The two public parameter entry points read the current shader
// and material from the render state, then hand the material to helpers that each fill one named
// block. A helper first looks up its shader uniform through a cached slot and does nothing when
// the shader lacks it, so the shader decides how much work is done. Material values are looked up
// through a second cache, kept on the material, and a missing required value is logged once per
// material and kind of error. The pass-state methods at the end are independent of the uploads and
// of each other, and branch on the pass number where the state depends on it.
extern ConsoleVariableBool render_force_deferred;
extern ConsoleVariableBool render_skip_post_materials;

using namespace render_slots;

namespace {

// The material parameters the blocks are made of, each under its own name-cache slot of the
// material.
enum {
    // These values index material_parameter_names and are also the cache slot numbers passed to
    // the material. Two names sharing a number would share a cached lookup, so each name needs its
    // own.
    DETAIL_DIFFUSE = 0,
    DETAIL_NORMAL,
    DETAIL_SPECULAR,
    FRESNEL_BIAS,
    FRESNEL_POWER,
    TESSELLATION_SCALE,
    TESSELLATION_POWER,
    TESSELLATION_FACTOR,
    TESSELLATION_LENGTH,
    TESSELLATION_DISTANCE,
    TESSELLATION_THRESHOLD,
    TESSELLATION_ATTENUATION,
    ANIMATION_STEM_NOISE,
    ANIMATION_STEM_OFFSET,
    ANIMATION_STEM_RADIUS,
    ANIMATION_STEM_SCALE,
    ANIMATION_LEAF_NOISE,
    ANIMATION_LEAF_OFFSET,
    ANIMATION_LEAF_SCALE,
    GLOW_SCALE,
    REFLECTION_COLOR,
    REFLECTION_SCALE,
    DIFFUSE_SCALE,
    SPECULAR_SCALE,
    SPECULAR_POWER,
    NUM_MATERIAL_SLOTS,
};

// The order must match the enum above entry by entry, since the lookup takes both name and slot
// from the same index. The array size rejects extra names but not missing ones: a name left out
// shifts those after it and leaves a null pointer at the end.
const char *const material_parameter_names[NUM_MATERIAL_SLOTS] = {
    "detail_diffuse",         "detail_normal",
    "detail_specular",        "fresnel_bias",
    "fresnel_power",          "tessellation_scale",
    "tessellation_power",     "tessellation_factor",
    "tessellation_length",    "tessellation_distance",
    "tessellation_threshold", "tessellation_attenuation",
    "animation_stem_noise",   "animation_stem_offset",
    "animation_stem_radius",  "animation_stem_scale",
    "animation_leaf_noise",   "animation_leaf_offset",
    "animation_leaf_scale",   "glow_scale",
    "reflection_color",       "reflection_scale",
    "diffuse_scale",          "specular_scale",
    "specular_power",
};

// The errors a material reports once, by their bit in the material.
enum {
    // Each value is a separate flag on the material, so a fault in one block does not silence the
    // message of another. Both tessellation blocks share one value and so log at most one message
    // between them.
    ERROR_DETAIL = 0,
    ERROR_FRESNEL,
    ERROR_TESSELLATION,
    ERROR_ANIMATION_STEM,
    ERROR_ANIMATION_LEAF,
    ERROR_REFLECTION,
};

// Both factors must be nonzero to count as blending. A material with a source factor but a zero
// destination factor is treated as opaque by the mask and depth choices below.
int material_blends(const Material *material) {
    return material->getBlendSrcFunc() != 0 && material->getBlendDestFunc() != 0;
}

// For parameters whose value is a single number kept in the first component. The number must be a
// valid index, so callers rule out -1 first.
float parameter_x(const Material *material, int num) {
    return material->getParameterValue(num).x;
}
} // namespace

/* Material parameters.
 */

int RenderRenderer::find_entry_parameter(int first, int num, const char *name) const {
    // The first CACHED_ENTRIES numbers map to consecutive slots starting at first. Higher numbers
    // would run into slots belonging to other uniforms, so they are looked up by name on every
    // call instead.
    return num < CACHED_ENTRIES ? find_parameter(first + num, name)
                                : state->findShaderParameter(name);
}

// Resolves a group of parameters as all or nothing. On success nums follows the order of slots,
// which is why callers index it by position and not by enum value.
int RenderRenderer::find_material_parameters(Material *material, const int *slots, int count,
                                             int *nums) {
    for (int i = 0; i < count; i++) {
        nums[i] = material->findParameterCached(material_parameter_names[slots[i]], slots[i]);
        // Stops at the first missing name, leaving the rest of nums unwritten, so callers may read
        // nums only after a return of 1.
        if (nums[i] == -1)
            return 0;
    }
    return 1;
}

// The format must contain exactly one %s, which receives the material name.
void RenderRenderer::report_material(Material *material, int error, const char *format) {
    if (material->isErrorReported(error))
        return;
    // The flag lives on the material, so later draws with it return early above and the log is not
    // flooded each frame.
    material->setErrorReported(error);
    const char *name = material->getName();
    // Passing a null pointer to %s is undefined, so an unnamed material is logged with an empty
    // name.
    Log::error(format, name != nullptr ? name : "");
}

void RenderRenderer::setShaderMaterialParameters(int) {
    Material *material = state->getMaterial();
    // Without both a shader and a material there is nothing to look up or upload, and the uniforms
    // stay as they are.
    if (state->getShader() == nullptr || material == nullptr)
        return;
    set_material_entries(material);
    set_material_detail(material);
    set_material_fresnel(material);
    set_material_textures();
    // Tessellation needs both the global setting and a material that has it; otherwise its
    // uniforms are not even looked up.
    if (render->getTessellation() && material->hasTessellation())
        set_material_tessellation(material);
    set_material_animation(material);
}

void RenderRenderer::set_material_entries(Material *material) {
    // The list is refilled from this material before it is walked, because shared_states is a
    // member reused from draw to draw.
    material->getSharedStates(shared_states);
    for (unsigned char num : shared_states) {
        int location = find_entry_parameter(SLOT_MATERIAL_STATES, num, material->getStateName(num));
        // A shader need not use every shared state, so a missing uniform is normal here and is not
        // reported.
        if (location == -1)
            continue;
        // Toggles go up as booleans; every other state type goes up as the integer index of its
        // value.
        if (material->getStateType(num) == Material::STATE_TOGGLE)
            state->setShaderParameterBool(location, material->getStateValue(num));
        else
            state->setShaderParameterInt(location, material->getStateValue(num));
    }
    for (unsigned char num : material->getSharedParameters()) {
        int location =
            find_entry_parameter(SLOT_MATERIAL_PARAMETERS, num, material->getParameterName(num));
        if (location == -1)
            continue;
        int type = material->getParameterType(num);
        // The uniform's shape follows the parameter type: one float for a slider, rows of four
        // floats for an array, and a single four-float vector for anything else.
        if (type == Material::PARAMETER_SLIDER) {
            state->setShaderParameterFloat(location, material->getParameterSlider(num));
        } else if (type == Material::PARAMETER_ARRAY) {
            // The rows are uploaded straight from their storage as a run of floats. A null or
            // empty array is skipped, since taking the address of row 0 would be invalid, and the
            // uniform keeps its earlier value.
            const ShortVector<vec4> *rows = material->getParameterArrayValues(num);
            if (rows != nullptr && rows->size() > 0)
                state->setShaderParameterFloatArray(location, &(*rows)[0].x, 4, rows->size());
        } else {
            state->setShaderParameterFloat(location, &material->getParameterValue(num).x, 4);
        }
    }
}

// Without a normal detail the specular one is not read either.
void RenderRenderer::set_material_detail(Material *material) {
    int location = find_parameter(SLOT_MATERIAL_DETAIL, "s_material_detail");
    if (location == -1)
        return;
    // Only the diffuse detail is required. The normal and specular ones are looked up separately
    // below because they have defaults.
    const int diffuse_slot[1] = {DETAIL_DIFFUSE};
    int diffuse;
    if (!find_material_parameters(material, diffuse_slot, 1, &diffuse)) {
        report_material(material, ERROR_DETAIL,
                        "RenderRenderer::setShaderMaterialParameters(): can't find detail "
                        "parameters in \"%s\" material\n");
        return;
    }
    int normal = material->findParameterCached("detail_normal", DETAIL_NORMAL);
    int specular = material->findParameterCached("detail_specular", DETAIL_SPECULAR);
    float y = normal != -1 ? parameter_x(material, normal) : 1.0f;
    // With a diffuse detail of 0.5, a specular one of 0.3 and no normal one, the upload is (0.5,
    // 1, 1): the 0.3 is ignored.
    float z = normal != -1 && specular != -1 ? parameter_x(material, specular) : 1.0f;
    state->setShaderParameterVec3(location, parameter_x(material, diffuse), y, z);
}

void RenderRenderer::set_material_fresnel(Material *material) {
    int location = find_parameter(SLOT_MATERIAL_FRESNEL, "s_material_fresnel");
    if (location == -1)
        return;
    const int slots[2] = {FRESNEL_BIAS, FRESNEL_POWER};
    int nums[2];
    if (!find_material_parameters(material, slots, 2, nums)) {
        report_material(material, ERROR_FRESNEL,
                        "RenderRenderer::setShaderMaterialParameters(): can't find fresnel "
                        "parameters in \"%s\" material\n");
        return;
    }
    // The shader receives the bias together with its complement, so it need not compute the range
    // left above the bias. A bias of 0.2 gives 0.2 and 0.8 as the first two components.
    float bias = parameter_x(material, nums[0]);
    state->setShaderParameterVec3(location, bias, 1.0f - bias,
                                  material->getParameterValue(nums[1]).w);
}

// Units without a texture read zero; the shaders do not look at them.
void RenderRenderer::set_material_textures() {
    int location = find_parameter(SLOT_MATERIAL_TEXTURES, "s_material_textures");
    if (location == -1)
        return;
    // One row per texture unit, indexed by unit number, so a shader can find a texture's size from
    // the unit it samples. All rows are uploaded together, even when few units are bound.
    vec4 rows[RenderState::NUM_UNITS];
    for (int unit = 0; unit < RenderState::NUM_UNITS; unit++) {
        const Texture *texture = state->getTexture(Material::STAGE_FRAGMENT, unit);
        if (texture == nullptr)
            continue;
        float width = float(texture->getWidth());
        float height = float(texture->getHeight());
        // A 512 by 256 flat texture gives (512, 256, 1/512, 1/256), the last two being the size of
        // one texel. A 3D texture needs its depth in the third component, so it carries no
        // reciprocals.
        rows[unit] = texture->getType() == Texture::TEXTURE_3D
                         ? vec4(width, height, float(texture->getDepth()), 1.0f)
                         : vec4(width, height, 1.0f / width, 1.0f / height);
    }
    state->setShaderParameterFloatArray(location, &rows[0].x, 4, RenderState::NUM_UNITS);
}

// The factor and distance blocks are looked up and filled independently, so a shader may use
// either one alone, and missing parameters for one do not stop the other.
void RenderRenderer::set_material_tessellation(Material *material) {
    static const char *const error = "RenderRenderer::setShaderMaterialParameters(): can't find "
                                     "tessellation parameters in \"%s\" material\n";
    int location =
        find_parameter(SLOT_MATERIAL_TESSELLATION_FACTOR, "s_material_tessellation_factor");
    if (location != -1) {
        // The order here fixes the order of the uniform's components. Scale and factor are also
        // multiplied by global settings, while power and attenuation come from the material alone.
        const int slots[4] = {TESSELLATION_SCALE, TESSELLATION_POWER, TESSELLATION_FACTOR,
                              TESSELLATION_ATTENUATION};
        int nums[4];
        if (find_material_parameters(material, slots, 4, nums))
            state->setShaderParameterVec4(
                location, parameter_x(material, nums[0]) * render->getTessellationScale(),
                parameter_x(material, nums[1]),
                parameter_x(material, nums[2]) * render->getTessellationFactor(),
                parameter_x(material, nums[3]));
        else
            report_material(material, ERROR_TESSELLATION, error);
    }
    location =
        find_parameter(SLOT_MATERIAL_TESSELLATION_DISTANCE, "s_material_tessellation_distance");
    if (location != -1) {
        const int slots[3] = {TESSELLATION_LENGTH, TESSELLATION_DISTANCE, TESSELLATION_THRESHOLD};
        int nums[3];
        // The global distance setting stretches both the threshold and the distance, so their
        // ratio stays as the material defines it.
        float distance = render->getTessellationDistance();
        // The order of components differs from the slots: threshold, then reciprocals of distance
        // and length. With a threshold of 10, a distance of 40, a length of 5 and a global
        // distance of 2, the result is about (20, 0.0125, 0.2). The small constant keeps a zero
        // distance or length from dividing by zero.
        if (find_material_parameters(material, slots, 3, nums))
            state->setShaderParameterVec3(
                location, parameter_x(material, nums[2]) * distance,
                1.0f / (parameter_x(material, nums[1]) * distance + 0.000001f),
                1.0f / (parameter_x(material, nums[0]) + 0.000001f));
        else
            report_material(material, ERROR_TESSELLATION, error);
    }
}

// Leaves and wind sway only what has a stem.
void RenderRenderer::set_material_animation(Material *material) {
    // The stem uniform acts as the switch for the whole method: a shader without it gets no leaf
    // or wind upload either.
    int location = find_parameter(SLOT_MATERIAL_ANIMATION_STEM, "s_material_animation_stem");
    if (location == -1)
        return;
    float time = render->getAnimationTime();
    const int stem_slots[4] = {ANIMATION_STEM_NOISE, ANIMATION_STEM_OFFSET, ANIMATION_STEM_RADIUS,
                               ANIMATION_STEM_SCALE};
    int nums[4];
    // Time is multiplied into the scale here, so the shader gets a ready phase: a scale of 0.5 at
    // time 12 arrives as 6. The global stem strength scales only the offset. A material lacking
    // these parameters is reported, but the leaf and wind uploads still go ahead.
    if (find_material_parameters(material, stem_slots, 4, nums))
        state->setShaderParameterVec4(location, parameter_x(material, nums[0]),
                                      parameter_x(material, nums[1]) * render->getAnimationStem(),
                                      parameter_x(material, nums[2]),
                                      parameter_x(material, nums[3]) * time);
    else
        report_material(material, ERROR_ANIMATION_STEM,
                        "RenderRenderer::setShaderMaterialParameters(): can't find animation stem "
                        "parameters in \"%s\" material\n");
    location = find_parameter(SLOT_MATERIAL_ANIMATION_LEAF, "s_material_animation_leaf");
    if (location != -1) {
        const int leaf_slots[3] = {ANIMATION_LEAF_NOISE, ANIMATION_LEAF_OFFSET,
                                   ANIMATION_LEAF_SCALE};
        // Reuses nums from the stem lookup; only its first three entries are filled and read here.
        if (find_material_parameters(material, leaf_slots, 3, nums))
            state->setShaderParameterVec3(location, parameter_x(material, nums[0]),
                                          parameter_x(material, nums[1]) *
                                              render->getAnimationLeaf(),
                                          parameter_x(material, nums[2]) * time);
        else
            report_material(material, ERROR_ANIMATION_LEAF,
                            "RenderRenderer::setShaderMaterialParameters(): can't find animation "
                            "leaf parameters in \"%s\" material\n");
    }
    location = find_parameter(SLOT_MATERIAL_ANIMATION_WIND, "s_material_animation_wind");
    if (location != -1) {
        vec3 wind;
        // The wind is transformed by the current view's modelview, so this upload depends on the
        // view being set beforehand and must be repeated when the view changes.
        mul3(wind, view.modelview, render->getAnimationWind());
        state->setShaderParameterFloat(location, &wind.x, 3);
    }
}

/* Ambient pass parameters.
 */

void RenderRenderer::setShaderMaterialAmbientParameters(int) {
    Material *material = state->getMaterial();
    if (state->getShader() == nullptr || material == nullptr)
        return;
    int location = find_parameter(SLOT_MATERIAL_DEFERRED, "s_material_deferred");
    if (location != -1) {
        // Both scales are optional and no error is reported for them. Absent ones act as a scale
        // of 1, giving 2 and 4. A diffuse scale of 0.5 gives 1 and a specular scale of 0.25 gives
        // 1, but specular is read only when diffuse exists.
        int diffuse = material->findParameterCached("diffuse_scale", DIFFUSE_SCALE);
        int specular = material->findParameterCached("specular_scale", SPECULAR_SCALE);
        state->setShaderParameterVec2(
            location, diffuse != -1 ? 2.0f * parameter_x(material, diffuse) : 2.0f,
            diffuse != -1 && specular != -1 ? 4.0f * parameter_x(material, specular) : 4.0f);
    }
    Light *light = scene->worldLight;
    set_ambient_shading(material, light);
    set_ambient_light(light);
    set_ambient_reflection(material);
}

// A world light that the deferred pass already shades leaves the ambient pass unlit by it.
void RenderRenderer::set_ambient_shading(Material *material, Light *light) {
    int location = find_parameter(SLOT_MATERIAL_SHADING, "s_material_shading");
    if (location == -1)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    // The null test must come first, since it keeps the host from being asked about a light that
    // is not there. The force setting counts only while deferred rendering is on.
    if (light == nullptr ||
        (render->getDeferred() && (*render_force_deferred.get() || host->isLightDeferred(light)))) {
        // The neutral values are written explicitly because otherwise the uniform could still hold
        // the shading of an earlier draw.
        state->setShaderParameterVec3(location, 0.0f, 0.0f, 1.0f);
        return;
    }
    vec3 shading = RenderLights::get_material_shading(material, host->getLightShading(light));
    state->setShaderParameterFloat(location, &shading.x, 3);
}

void RenderRenderer::set_ambient_light(Light *light) {
    int direction_location = find_parameter(SLOT_LIGHT_DIRECTION, "s_light_direction");
    int color_location = find_parameter(SLOT_LIGHT_COLOR, "s_light_color");
    // With no world light the color is zeroed, and the direction still gets a unit vector, so a
    // shader that uses it never works with a stale or zero-length one. Shadows and scattering are
    // skipped.
    if (light == nullptr) {
        if (direction_location != -1)
            state->setShaderParameterVec3(direction_location, 0.0f, 0.0f, 1.0f);
        if (color_location != -1)
            state->setShaderParameterVec4(color_location, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    RenderSceneHost *host = RenderSceneHost::get();
    if (direction_location != -1) {
        mat4 transform;
        // The light's world transform is taken into view space and its third column is used as the
        // direction. Normalizing removes any scale held in the node or view transform.
        mul(transform, view.modelview, host->getWorldTransform(host->getNode(light)));
        vec3 direction = normalize(transform.getColumn3(2));
        state->setShaderParameterFloat(direction_location, &direction.x, 3);
    }
    if (color_location != -1) {
        vec4 color = host->getLightShaderColor(light);
        state->setShaderParameterFloat(color_location, &color.x, 4);
    }
    // Shadow parameters are set only when the shader has a light direction, which serves as the
    // sign that it lights the surface at all.
    if (direction_location != -1 && lights != nullptr)
        lights->setShaderShadowParameters();
    // The up-direction uniform is looked up only to learn whether the shader uses scattering; its
    // location is not kept.
    if (host->getLightScattering(light) &&
        find_parameter(SLOT_SCATTERING_UP_DIRECTION, "s_scattering_up_direction") != -1)
        setShaderScatteringParameters(light);
}

// The transform, center and radius come from the renderer's data for the material's reflection
// textures, so they are uploaded even when the material lacks the color parameters checked at the
// end.
void RenderRenderer::set_ambient_reflection(Material *material) {
    Texture *planar = material->getReflectionTexture2D();
    Texture *cube = material->getReflectionTextureCube();
    int location =
        find_parameter(SLOT_MATERIAL_REFLECTION_TRANSFORM, "s_material_reflection_transform");
    if (location != -1)
        state->setShaderParameterFloat(location, render->getReflectionMatrix(planar).mat, 16);
    location = find_parameter(SLOT_MATERIAL_REFLECTION_CENTER, "s_material_reflection_center");
    if (location != -1) {
        vec4 center;
        // The reflection center is moved into view space; the transform yields four components, of
        // which the first three are sent.
        mul(center, view.modelview, render->getReflectionVector(cube));
        state->setShaderParameterFloat(location, &center.x, 3);
    }
    location = find_parameter(SLOT_MATERIAL_REFLECTION_RADIUS, "s_material_reflection_radius");
    if (location != -1)
        state->setShaderParameterFloat(location, render->getReflectionWeight(cube));
    location = find_parameter(SLOT_MATERIAL_REFLECTION_COLOR, "s_material_reflection_color");
    if (location == -1)
        return;
    const int slots[2] = {REFLECTION_COLOR, REFLECTION_SCALE};
    int nums[2];
    if (!find_material_parameters(material, slots, 2, nums)) {
        report_material(material, ERROR_REFLECTION,
                        "RenderRenderer::setShaderMaterialAmbientParameters(): can't find "
                        "reflection parameters in \"%s\" material\n");
        return;
    }
    // Material color, global reflection color and material scale are multiplied per channel: 0.5,
    // 0.8 and 2 give 0.8. The fourth components of both colors are dropped.
    vec3 color = vec3(material->getParameterValue(nums[0])) * vec3(render->getReflectionColor()) *
                 parameter_x(material, nums[1]);
    state->setShaderParameterFloat(location, &color.x, 3);
}

/* Pass state.
 */

/* The deferred pass writes depth only for surfaces it shades itself (opaque, or blended but
 * drawn into the deferred buffers); glow and parallax targets are written where the material
 * fills them.
 */
void RenderRenderer::setMaterialMasks(int pass, Material *material) {
    // Passes other than deferred and ambient leave the buffer masks as they were, and the deferred
    // branch does not touch buffer 2.
    if (pass == Material::PASS_DEFERRED) {
        // A blended material that is not marked post-deferred gets no depth write, and only the
        // alpha of buffer 0 is written. Clearing the depth mask has the same effect on an opaque
        // one.
        int depth =
            material->getDepthMask() && (!material_blends(material) || material->getPostDeferred());
        state->setBufferMask(0, depth ? RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH
                                      : RenderState::BUFFER_ALPHA);
        // Without a glow mask the colors of buffer 1 are still written, but its alpha is
        // protected, so whatever earlier draws put there survives.
        state->setBufferMask(1, material->getGlowMask()
                                    ? RenderState::BUFFER_COLOR
                                    : RenderState::BUFFER_COLOR & ~RenderState::BUFFER_ALPHA);
        // A mask of 0 blocks writing to buffer 3 completely.
        state->setBufferMask(3, material->getParallaxMask() ? RenderState::BUFFER_COLOR : 0);
    } else if (pass == Material::PASS_AMBIENT) {
        // Color is written in the ambient pass whatever the material; only the depth write follows
        // its depth mask.
        state->setBufferMask(0, material->getDepthMask()
                                    ? RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH
                                    : RenderState::BUFFER_COLOR);
    }
}

/* An opaque material lit in the ambient pass of the main view meets the depth the deferred pass
 * laid down exactly; every other draw tests against it.
 */
void RenderRenderer::setMaterialDepthFunc(int pass, Material *material) {
    if (pass != Material::PASS_AMBIENT)
        return;
    // Every condition must hold, because an equal test rejects any pixel whose depth was not
    // already laid down by the same surface. If the deferred pass was skipped, or one of the flags
    // marks another kind of view, such a test would make the surface vanish, so the looser test is
    // used.
    int equal = material->hasAmbientLight() && !material_blends(material) &&
                !render->skipDeferred() && !*render_skip_post_materials.get() && !node_flag &&
                !view_flag && !reflection_flag;
    state->setDepthFunc(equal ? RenderState::DEPTH_EQUAL : RenderState::DEPTH_LEQUAL);
}

// Lights add to what the ambient pass drew: only the source factor follows the material.
void RenderRenderer::setMaterialBlend(int pass, Material *material) {
    int src = material->getBlendSrcFunc();
    int dest = material->getBlendDestFunc();
    if (pass == Material::PASS_AMBIENT) {
        // Both factors are needed, matching material_blends. Otherwise blending is switched off
        // explicitly, so factors left by a previous material do not carry over.
        if (src != 0 && dest != 0)
            state->setBlendFunc(src, dest);
        else
            state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    } else if (pass >= Material::PASS_LIGHT_PROB && pass <= Material::PASS_LIGHT_WORLD) {
        // The range check relies on the light passes having consecutive numbers. A full source
        // factor is the default, so opaque surfaces add each light whole.
        int light_src = RenderState::BLEND_ONE;
        // A source factor based on alpha is kept so that a faint surface takes less light: with
        // source alpha 0.25, a light value of 0.8 adds 0.2. Other blend factors fall back to one.
        if (src != 0 && dest != 0 &&
            (src == RenderState::BLEND_SRC_ALPHA || src == RenderState::BLEND_ONE_MINUS_SRC_ALPHA))
            light_src = src;
        state->setBlendFunc(light_src, RenderState::BLEND_ONE);
    }
}

void RenderRenderer::setMaterialAlphaTest(int pass, Material *material) {
    // Set on every draw of these two passes, including to off, so the state of one material does
    // not leak into the next.
    if (pass == Material::PASS_DEFERRED || pass == Material::PASS_AMBIENT)
        state->setAlphaToCoverage(material->getAlphaTest());
}

void RenderRenderer::setMaterialCullFace(int, Material *material) {
    // Two-sided materials must draw back faces as well, so culling is turned off for them in every
    // pass.
    state->setCullFace(material->getTwoSided() ? RenderState::CULL_NONE : RenderState::CULL_BACK);
}

void RenderRenderer::setMaterialPolygonOffset(int, Material *material) {
    int offset = material->getOffset();
    // The offset becomes a constant bias with its sign reversed: 5 gives -0.5 and -5 gives 0.5.
    // Zero is passed as a plain 0, since multiplying it by -0.1 would give negative zero.
    state->setPolygonOffset(0.0f, offset != 0 ? float(offset) * -0.1f : 0.0f, nullptr);
}
