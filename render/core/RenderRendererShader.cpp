// The frame driver's shader selection and shader parameters: what every draw makes current and
// sends to its shader, and the fixed-function state a pass takes from a material.

#include "render/core/RenderRenderer.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "math/Projection.h"
#include "math/QuickSort.h"
#include "math/Simd.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "world/Node.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern ConsoleVariableBool render_show_mipmaps;
extern ConsoleVariableBool render_show_normals;
extern ConsoleVariableBool render_force_deferred;
extern ConsoleVariableBool render_skip_post_materials;

namespace {

// Cache slots of the renderer's parameters in every shader.
enum {
    SLOT_VIEWPORT = 0,
    SLOT_DEPTH_RANGE,
    SLOT_SOLID_COLOR,
    SLOT_AMBIENT_COLOR,
    SLOT_ENVIRONMENT,
    SLOT_PROJECTION,
    SLOT_IMODELVIEW,
    SLOT_CAMERA_POSITION,
    SLOT_POLYGON_FRONT,
    SLOT_TRANSFORM,
    SLOT_INSTANCES,
    SLOT_LIGHT_DIRECTION = 13,
    SLOT_LIGHT_COLOR,
    SLOT_SCATTERING_UP_DIRECTION = 29,
    SLOT_MATERIAL_STATES = 38,
    SLOT_MATERIAL_PARAMETERS = 102,
    SLOT_MATERIAL_DETAIL = 166,
    SLOT_MATERIAL_FRESNEL,
    SLOT_MATERIAL_TEXTURES,
    SLOT_MATERIAL_TESSELLATION_FACTOR,
    SLOT_MATERIAL_TESSELLATION_DISTANCE,
    SLOT_MATERIAL_ANIMATION_STEM,
    SLOT_MATERIAL_ANIMATION_LEAF,
    SLOT_MATERIAL_ANIMATION_WIND,
    SLOT_MATERIAL_REFLECTION_TRANSFORM,
    SLOT_MATERIAL_REFLECTION_CENTER,
    SLOT_MATERIAL_REFLECTION_RADIUS,
    SLOT_MATERIAL_REFLECTION_COLOR,
    SLOT_MATERIAL_SHADING,
    SLOT_MATERIAL_DEFERRED = 180,
    SLOT_SURFACE_DISTANCES = 183,
    SLOT_SURFACE_BOUND_SPHERE,
    SLOT_SPACER_NUM_SPACERS,
    SLOT_SPACER_PARAMETERS,
    SLOT_SPACER_TRANSFORMS,
};

// Past this many entries the state slots would run into the parameter slots, and those into
// the named blocks.
constexpr int CACHED_ENTRIES = SLOT_MATERIAL_PARAMETERS - SLOT_MATERIAL_STATES;

// What the spacer arrays of the shaders hold.
constexpr int MAX_SPACERS = 8;

// The material parameters the blocks are made of, each under its own name-cache slot of the
// material.
enum {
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

const char *const material_parameter_names[NUM_MATERIAL_SLOTS] = {
    "detail_diffuse",         "detail_normal",          "detail_specular",
    "fresnel_bias",           "fresnel_power",          "tessellation_scale",
    "tessellation_power",     "tessellation_factor",    "tessellation_length",
    "tessellation_distance",  "tessellation_threshold", "tessellation_attenuation",
    "animation_stem_noise",   "animation_stem_offset",  "animation_stem_radius",
    "animation_stem_scale",   "animation_leaf_noise",   "animation_leaf_offset",
    "animation_leaf_scale",   "glow_scale",             "reflection_color",
    "reflection_scale",       "diffuse_scale",          "specular_scale",
    "specular_power",
};

// The errors a material reports once, by their bit in the material.
enum {
    ERROR_DETAIL = 0,
    ERROR_FRESNEL,
    ERROR_TESSELLATION,
    ERROR_ANIMATION_STEM,
    ERROR_ANIMATION_LEAF,
    ERROR_REFLECTION,
};

int is_blending(const Material *material) {
    return material->getBlendSrcFunc() != 0 && material->getBlendDestFunc() != 0;
}

float parameter_x(const Material *material, int num) {
    return material->getParameterValue(num).x;
}

// Three upper rows of modelview * transform, with their element exchanges for the spacers.
void spacer_rows(float *rows, const mat4 &modelview, const mat4 &transform) {
    const mat4 *matrices[1] = {&transform};
    Simd::mulMat4Rows(rows, modelview, matrices, 1);
    std::swap(rows[0], rows[3]);
    std::swap(rows[1], rows[7]);
    std::swap(rows[5], rows[8]);
}

// A zero size scales to the largest float, never to an infinity.
float spacer_scale(float size) {
    return size > 0.0f ? 2.0f / size : std::numeric_limits<float>::max();
}

} // namespace

/* Shader selection.
 */

void RenderRenderer::setShader(int pass, Shader *shader) {
    state->setShader(shader);
    current_material = nullptr;
    if (shader == nullptr)
        return;
    render->addShaders(1);
    setShaderParameters();
    setShaderTransform(mat4_identity);
    setShaderMaterialParameters(pass);
    // The light passes' own parameters come with the light passes.
    if (pass == Material::PASS_AMBIENT)
        setShaderMaterialAmbientParameters(pass);
    state->flushShader();
}

void RenderRenderer::setMaterial(int pass, Material *material) {
    state->setMaterialTextures(pass, material);
    if (material != nullptr)
        render->addMaterials(1);
}

void RenderRenderer::use_shader(int, Shader *shader) {
    if (shader == state->getShader())
        return;
    state->setShader(shader);
    current_material = nullptr;
    if (shader == nullptr)
        return;
    render->addShaders(1);
    setShaderParameters();
}

void RenderRenderer::apply_material(int pass, Material *material) {
    setShaderMaterialParameters(pass);
    if (pass == Material::PASS_AMBIENT)
        setShaderMaterialAmbientParameters(pass);
    current_material = material;
}

/* A shadow pass needs a material's textures only where they decide coverage: a fading surface,
 * alpha testing or tessellation. Otherwise the material is made current without binding them.
 */
void RenderRenderer::setShaderSurface(int pass, RenderSurface *surface, Shader *shader,
                                      Material *material) {
    use_shader(pass, shader);
    if (material != current_material) {
        if (pass == Material::PASS_SHADOW && !surface->fading && material != nullptr &&
            !material->getAlphaTest() && !material->hasTessellation())
            state->setMaterial(material);
        else
            setMaterial(pass, material);
        apply_material(pass, material);
        if (material != nullptr)
            set_debug_textures(pass, material);
    }
    if (surface->transform != nullptr)
        setShaderTransform(*surface->transform);
    setShaderSurfaceParameters(surface);
    state->flushShader();
}

void RenderRenderer::setShaderDecal(int pass, ObjectDecal *, Shader *shader, Material *material) {
    use_shader(pass, shader);
    if (material != current_material) {
        setMaterial(pass, material);
        apply_material(pass, material);
    }
    state->flushShader();
}

// The render state forgets the material too, so that the next one is applied whatever it is.
void RenderRenderer::resetShader() {
    state->setShader(nullptr);
    state->setMaterial(nullptr);
    current_material = nullptr;
}

/* The debug views replace the diffuse images of opaque materials: blended surfaces keep theirs,
 * so what shows through them still reads. The units are counted as the material's textures were
 * bound.
 */
void RenderRenderer::set_debug_textures(int pass, Material *material) {
    int mipmaps = *render_show_mipmaps.get();
    if ((!mipmaps && !*render_show_normals.get()) || is_blending(material))
        return;
    const Vector<Material::TextureBinding> &bindings = material->getTextureBindings();
    int unit = 0;
    for (int i = 0; i < bindings.size(); i++) {
        const Material::TextureBinding &binding = bindings[i];
        if ((binding.flags & Material::BINDING_ENABLED) == 0 ||
            (unsigned(binding.pass_mask) & (1u << pass)) == 0)
            continue;
        if (binding.unit != -1)
            unit = binding.unit;
        Texture *texture = material->getTexture(i);
        if (binding.type == Material::TEXTURE_IMAGE && texture != nullptr &&
            texture->getType() == Texture::TEXTURE_2D && unit >= 0 &&
            unit < RenderState::NUM_UNITS && std::strstr(material->getTextureName(i), "diffuse")) {
            Texture *debug = mipmaps ? render->getMipmapTexture(texture->getWidth(),
                                                                texture->getHeight())
                                     : render->getGrayTexture2D();
            if (debug != nullptr)
                state->setTexture(Material::STAGE_FRAGMENT, unit, debug);
        }
        unit++;
    }
}

/* Frame parameters.
 */

int RenderRenderer::find_parameter(int slot, const char *name) const {
    return state->findShaderParameter(name, slot);
}

void RenderRenderer::setShaderParameters() {
    if (state->getShader() == nullptr)
        return;
    float width = float(state->getWidth());
    float height = float(state->getHeight());
    int location = find_parameter(SLOT_VIEWPORT, "s_viewport");
    if (location != -1)
        state->setShaderParameterVec4(location, width, height, 1.0f / width, 1.0f / height);
    location = find_parameter(SLOT_DEPTH_RANGE, "s_depth_range");
    if (location != -1)
        state->setShaderParameterVec4(location, view.znear, view.zfar, 1.0f / view.znear,
                                      1.0f / view.zfar);
    location = find_parameter(SLOT_SOLID_COLOR, "s_solid_color");
    if (location != -1)
        state->setShaderParameterFloat(location, &solid_color.x, 4);
    location = find_parameter(SLOT_AMBIENT_COLOR, "s_ambient_color");
    if (location != -1)
        state->setShaderParameterFloat(location, &render->getAmbientColor().x, 4);
    location = find_parameter(SLOT_ENVIRONMENT, "s_environment");
    if (location != -1)
        state->setShaderParameterFloatArray(location, &render->getEnvironmentScaledCoefficients()->x,
                                            4, 9);
    location = find_parameter(SLOT_PROJECTION, "s_projection");
    if (location != -1) {
        mat4 projection =
            apiProjection(view.reference_projection, state->getWidth(), state->getHeight());
        state->setShaderParameterFloat(location, projection.mat, 16);
    }
    location = find_parameter(SLOT_IMODELVIEW, "s_imodelview");
    if (location != -1)
        state->setShaderParameterFloat(location, view.imodelview.mat, 16);
    location = find_parameter(SLOT_CAMERA_POSITION, "s_camera_position");
    if (location != -1) {
        vec3 camera;
        mul(camera, view.modelview, vec3(camera_position));
        state->setShaderParameterFloat(location, &camera.x, 3);
    }
    setShaderPolygonFront();
}

void RenderRenderer::setShaderPolygonFront() {
    int location = find_parameter(SLOT_POLYGON_FRONT, "s_polygon_front");
    if (location != -1)
        state->setShaderParameterFloat(location,
                                       state->getCullFace() == RenderState::CULL_FRONT ? -1.0f
                                                                                       : 1.0f);
}

/* Transforms.
 */

void RenderRenderer::setShaderTransform(const float *rows) {
    int location = find_parameter(SLOT_TRANSFORM, "s_transform");
    if (location != -1)
        state->setShaderParameterArray(location, rows, 12 * int(sizeof(float)));
}

void RenderRenderer::setShaderTransform(const mat4 &transform) {
    alignas(16) float rows[12];
    const mat4 *matrices[1] = {&transform};
    Simd::mulMat4Rows(rows, view.modelview, matrices, 1);
    setShaderTransform(rows);
}

// The shader's instance array holds what the render's instance buffer does.
int RenderRenderer::clamp_instances(int count) const {
    int max_instances = render->getMaxInstances();
    if (count > max_instances) {
        Log::error("RenderRenderer::setShaderInstances(): %d instances, at most %d\n", count,
                   max_instances);
        return max_instances;
    }
    return std::max(count, 0);
}

void RenderRenderer::setShaderInstances(const float *rows, int count) {
    count = clamp_instances(count);
    int location = find_parameter(SLOT_INSTANCES, "s_instances");
    if (location != -1 && count > 0)
        state->setShaderParameterArray(location, rows, count * 12 * int(sizeof(float)));
}

void RenderRenderer::setShaderInstances(const mat4 *transforms, int count) {
    count = clamp_instances(count);
    auto *rows = static_cast<float *>(render->getInstanceData());
    if (rows == nullptr)
        return;
    for (int i = 0; i < count; i++) {
        const mat4 *matrices[1] = {&transforms[i]};
        Simd::mulMat4Rows(rows + 12 * i, view.modelview, matrices, 1);
    }
    setShaderInstances(rows, count);
}

/* Material parameters.
 */

int RenderRenderer::find_entry_parameter(int first, int num, const char *name) const {
    return num < CACHED_ENTRIES ? find_parameter(first + num, name)
                                : state->findShaderParameter(name);
}

int RenderRenderer::find_material_parameters(Material *material, const int *slots, int count,
                                             int *nums) {
    for (int i = 0; i < count; i++) {
        nums[i] = material->findParameterCached(material_parameter_names[slots[i]], slots[i]);
        if (nums[i] == -1)
            return 0;
    }
    return 1;
}

void RenderRenderer::report_material(Material *material, int error, const char *format) {
    if (material->isErrorReported(error))
        return;
    material->setErrorReported(error);
    const char *name = material->getName();
    Log::error(format, name != nullptr ? name : "");
}

void RenderRenderer::setShaderMaterialParameters(int) {
    Material *material = state->getMaterial();
    if (state->getShader() == nullptr || material == nullptr)
        return;
    set_material_entries(material);
    set_material_detail(material);
    set_material_fresnel(material);
    set_material_textures();
    if (render->getTessellation() && material->hasTessellation())
        set_material_tessellation(material);
    set_material_animation(material);
}

void RenderRenderer::set_material_entries(Material *material) {
    material->getSharedStates(shared_states);
    for (unsigned char num : shared_states) {
        int location = find_entry_parameter(SLOT_MATERIAL_STATES, num, material->getStateName(num));
        if (location == -1)
            continue;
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
        if (type == Material::PARAMETER_SLIDER) {
            state->setShaderParameterFloat(location, material->getParameterSlider(num));
        } else if (type == Material::PARAMETER_ARRAY) {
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
    float bias = parameter_x(material, nums[0]);
    state->setShaderParameterVec3(location, bias, 1.0f - bias,
                                  material->getParameterValue(nums[1]).w);
}

// Units without a texture read zero; the shaders do not look at them.
void RenderRenderer::set_material_textures() {
    int location = find_parameter(SLOT_MATERIAL_TEXTURES, "s_material_textures");
    if (location == -1)
        return;
    vec4 rows[RenderState::NUM_UNITS];
    for (int unit = 0; unit < RenderState::NUM_UNITS; unit++) {
        const Texture *texture = state->getTexture(Material::STAGE_FRAGMENT, unit);
        if (texture == nullptr)
            continue;
        float width = float(texture->getWidth());
        float height = float(texture->getHeight());
        rows[unit] = texture->getType() == Texture::TEXTURE_3D
                         ? vec4(width, height, float(texture->getDepth()), 1.0f)
                         : vec4(width, height, 1.0f / width, 1.0f / height);
    }
    state->setShaderParameterFloatArray(location, &rows[0].x, 4, RenderState::NUM_UNITS);
}

void RenderRenderer::set_material_tessellation(Material *material) {
    static const char *const error = "RenderRenderer::setShaderMaterialParameters(): can't find "
                                     "tessellation parameters in \"%s\" material\n";
    int location = find_parameter(SLOT_MATERIAL_TESSELLATION_FACTOR, "s_material_tessellation_factor");
    if (location != -1) {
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
        float distance = render->getTessellationDistance();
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
    int location = find_parameter(SLOT_MATERIAL_ANIMATION_STEM, "s_material_animation_stem");
    if (location == -1)
        return;
    float time = render->getAnimationTime();
    const int stem_slots[4] = {ANIMATION_STEM_NOISE, ANIMATION_STEM_OFFSET, ANIMATION_STEM_RADIUS,
                               ANIMATION_STEM_SCALE};
    int nums[4];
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
        if (find_material_parameters(material, leaf_slots, 3, nums))
            state->setShaderParameterVec3(
                location, parameter_x(material, nums[0]),
                parameter_x(material, nums[1]) * render->getAnimationLeaf(),
                parameter_x(material, nums[2]) * time);
        else
            report_material(material, ERROR_ANIMATION_LEAF,
                            "RenderRenderer::setShaderMaterialParameters(): can't find animation "
                            "leaf parameters in \"%s\" material\n");
    }
    location = find_parameter(SLOT_MATERIAL_ANIMATION_WIND, "s_material_animation_wind");
    if (location != -1) {
        vec3 wind;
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
    if (light == nullptr || (render->getDeferred() && (*render_force_deferred.get() ||
                                                       host->isLightDeferred(light)))) {
        state->setShaderParameterVec3(location, 0.0f, 0.0f, 1.0f);
        return;
    }
    vec3 shading = host->getLightShading(light);
    int diffuse = material->findParameterCached("diffuse_scale", DIFFUSE_SCALE);
    int specular = material->findParameterCached("specular_scale", SPECULAR_SCALE);
    int power = material->findParameterCached("specular_power", SPECULAR_POWER);
    if (diffuse != -1)
        shading.x *= parameter_x(material, diffuse);
    if (diffuse != -1 && specular != -1 && power != -1) {
        shading.y *= parameter_x(material, specular);
        shading.z *= parameter_x(material, power);
    }
    state->setShaderParameterVec3(location, shading.x, shading.y, std::max(shading.z, 0.000001f));
}

void RenderRenderer::set_ambient_light(Light *light) {
    int direction_location = find_parameter(SLOT_LIGHT_DIRECTION, "s_light_direction");
    int color_location = find_parameter(SLOT_LIGHT_COLOR, "s_light_color");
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
        mul(transform, view.modelview, host->getWorldTransform(host->getNode(light)));
        vec3 direction = normalize(transform.getColumn3(2));
        state->setShaderParameterFloat(direction_location, &direction.x, 3);
    }
    // The light's shadow parameters come with the light passes.
    if (color_location != -1) {
        vec4 color = host->getLightShaderColor(light);
        state->setShaderParameterFloat(color_location, &color.x, 4);
    }
    if (host->getLightScattering(light) &&
        find_parameter(SLOT_SCATTERING_UP_DIRECTION, "s_scattering_up_direction") != -1)
        setShaderScatteringParameters(light);
}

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
    vec3 color = vec3(material->getParameterValue(nums[0])) * vec3(render->getReflectionColor()) *
                 parameter_x(material, nums[1]);
    state->setShaderParameterFloat(location, &color.x, 3);
}

/* The scattering coefficients are those of the post effects' scattering pass, which is not
 * built yet: the shaders keep their defaults until it is.
 */
void RenderRenderer::setShaderScatteringParameters(Light *) {}

/* Surface and spacer parameters.
 */

void RenderRenderer::setShaderSurfaceParameters(const RenderSurface *surface) {
    int location = find_parameter(SLOT_SURFACE_DISTANCES, "s_surface_distances");
    if (location == -1 || surface->object == nullptr)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    float k = render->getDistanceScale();
    vec4 d = host->getSurfaceDistances(surface->object, surface->surface);
    state->setShaderParameterVec4(location, k * d.x, k * d.y, 1.0f / (k * d.z), 1.0f / (k * d.w));
    location = find_parameter(SLOT_SURFACE_BOUND_SPHERE, "s_surface_bound_sphere");
    if (location != -1) {
        BoundSphere bs = host->getSurfaceParentBoundSphere(surface->object, surface->surface);
        const vec3 &center = bs.getCenter();
        state->setShaderParameterVec4(location, center.x, center.y, center.z, bs.getRadius());
    }
}

/* The nearest spacers win: each kind is sorted by its distance from the camera and, while more
 * than the shaders hold remain, the longer list loses its farthest (the ellipses on a tie).
 */
int RenderRenderer::setShaderSpacerParameters(const BoundBox &bb, Vector<Node *> &nodes,
                                              int mask) {
    if (state->getShader() == nullptr)
        return 0;
    int location = find_parameter(SLOT_SPACER_NUM_SPACERS, "s_spacer_num_spacers");
    if (location == -1)
        return -1;
    RenderSceneHost *host = RenderSceneHost::get();
    host->getNodesInBox(bb, Node::WORLD_SPACER, nodes);
    vec3 camera(camera_position);
    for (int kind = 0; kind < 2; kind++) {
        spacer_keys[kind].clear();
        spacer_indices[kind].clear();
    }
    for (int i = 0; i < nodes.size(); i++) {
        if ((host->getSpacerMask(nodes[i]) & mask) == 0)
            continue;
        int kind = host->isSpacerEllipse(nodes[i]) ? 1 : 0;
        spacer_keys[kind].append(length2(host->getWorldBoundSphere(nodes[i]).getCenter() - camera));
        spacer_indices[kind].append(i);
    }
    int counts[2];
    for (int kind = 0; kind < 2; kind++) {
        counts[kind] = spacer_indices[kind].size();
        if (counts[kind] > 1)
            quickSort(spacer_keys[kind].get(), spacer_indices[kind].get(), counts[kind]);
    }
    while (counts[0] + counts[1] > MAX_SPACERS)
        counts[counts[0] > counts[1] ? 0 : 1]--;
    state->setShaderParameterIVec2(location, counts[0], counts[0] + counts[1]);
    int num = counts[0] + counts[1];
    if (num == 0)
        return 1;
    vec4 parameters[MAX_SPACERS];
    alignas(16) float rows[12 * MAX_SPACERS];
    for (int i = 0; i < num; i++) {
        Node *node = nodes[i < counts[0] ? spacer_indices[0][i] : spacer_indices[1][i - counts[0]]];
        vec4 size = host->getSpacerSize(node);
        parameters[i] = vec4(spacer_scale(size.x), spacer_scale(size.y), spacer_scale(size.z), size.w);
        spacer_rows(rows + 12 * i, view.modelview, host->getWorldTransform(node));
    }
    location = find_parameter(SLOT_SPACER_PARAMETERS, "s_spacer_parameters");
    if (location != -1)
        state->setShaderParameterFloatArray(location, &parameters[0].x, 4, num);
    location = find_parameter(SLOT_SPACER_TRANSFORMS, "s_spacer_transforms");
    if (location != -1)
        state->setShaderParameterFloatArray(location, rows, 4, 3 * num);
    return 1;
}
