// The terrain materials while the terrain draws: the stage starts and what the terrain asks
// for each surface, handed to the current shader as its s_terrain_* parameters. A parameter
// the current shader does not have is left out.

#include "objects/ObjectTerrainMaterial.h"

#include "corelib/ConsoleVariable.h"
#include "objects/ObjectTerrain.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"

#include <cmath>

extern ConsoleVariableBool render_show_normals;

namespace {

// The fragment stage of the render state's (stage, unit) texture bindings.
constexpr int TERRAIN_MATERIAL_FRAGMENT = 4;

RenderState *terrain_material_state() {
    return engine_globals.render != nullptr ? engine_globals.render->getState() : nullptr;
}

void terrain_material_parameter(const char *name, const float *values, int count) {
    RenderState *state = terrain_material_state();
    if (state == nullptr)
        return;
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloat(location, values, count);
}

// A column of the upper 3 x 3 part, of unit length; a vanishing one is scaled up instead.
vec3 terrain_material_axis(const mat4 &m, int column) {
    vec3 axis = m.getColumn3(column);
    float length2 = dot(axis, axis);
    return length2 < 1e-18f ? axis * 1e9f : axis * (1.0f / std::sqrt(length2));
}

} // namespace

/* The detail stage of a pass other than the shadow pass picks a shader per surface (its layers'
 * detail modes), so it starts with an empty cache and no shader. The shadow pass draws every
 * surface with the plain combination, and the far stages with whatever combination was last
 * set, as the one shader their whole stage uses.
 */
void ObjectTerrainMaterial::beginStage(int stage, int pass, RenderSurface *surface,
                                       Material *material) {
    this->pass = pass;
    render_surface = surface;
    render_material = material;
    find_states(stage);
    if (engine_globals.render == nullptr)
        return;
    RenderRenderer *renderer = engine_globals.render->getRenderer();
    renderer->setShader(pass, nullptr);
    if (stage == STAGE_DETAIL && pass != Material::PASS_SHADOW) {
        shaders_found.reset();
        return;
    }
    if (stage == STAGE_DETAIL)
        set_states(ShaderKey());
    renderer->setShaderSurface(pass, surface, material_shader(), material);
    set_axes();
    if (stage != STAGE_DETAIL && pass != Material::PASS_SHADOW)
        bind_stage_textures();
}

void ObjectTerrainMaterial::find_states(int stage) {
    const char *names[NUM_SHADER_STATES] = {"detail_0", "detail_1", "detail_2", "detail_3",
                                            "triplanar"};
    for (int i = 0; i < NUM_SHADER_STATES; i++)
        state_indices[i] = render_material != nullptr ? render_material->findState(names[i]) : -1;
    if (render_material == nullptr)
        return;
    int state = render_material->findState("surface");
    if (state != -1)
        render_material->setState(state, stage);
}

void ObjectTerrainMaterial::set_states(const ShaderKey &key) {
    for (int i = 0; i < NUM_SHADER_STATES; i++) {
        if (state_indices[i] != -1)
            render_material->setState(state_indices[i], key.values[i]);
    }
}

// The states set before it is taken choose among the material's variants for terrains.
Shader *ObjectTerrainMaterial::material_shader() const {
    return render_material != nullptr ? render_material->getShader(pass, Node::OBJECT_TERRAIN)
                                      : nullptr;
}

/* Each combination of layer detail modes and the triplanar flag sets the material's states
 * once per drawing; surfaces of the same combination reuse its shader.
 */
Shader *ObjectTerrainMaterial::find_shader(const Layer *layers, int triplanar) {
    ShaderKey key;
    for (int i = 0; i < MAX_LAYERS; i++)
        key.values[i] = layers[i].detail;
    key.values[MAX_LAYERS] = triplanar;
    int index = key.index();
    if (!shaders_found[size_t(index)]) {
        set_states(key);
        shaders[index] = material_shader();
        shaders_found.set(size_t(index));
    }
    return shaders[index];
}

int ObjectTerrainMaterial::ShaderKey::index() const {
    int index = 0;
    for (int i = 0; i < MAX_LAYERS; i++)
        index = index * NUM_DETAILS + values[i];
    return index * 2 + values[MAX_LAYERS];
}

// The far stages' diffuse and normal textures: the object-wide ones or the render's defaults.
void ObjectTerrainMaterial::bind_stage_textures() {
    const Render &render = *engine_globals.render;
    RenderState *state = render.getState();
    Texture *diffuse =
        diffuse_texture_name.empty() ? render.getWhiteTexture2D() : diffuse_texture.get();
    state->setTexture(TERRAIN_MATERIAL_FRAGMENT, 0,
                      *render_show_normals.get() ? render.getGrayTexture2D() : diffuse);
    state->setTexture(TERRAIN_MATERIAL_FRAGMENT, 1,
                      normal_texture_name.empty() ? render.getBlackTexture2D()
                                                  : normal_texture.get());
}

/* A surface's own texture when it has streamed in, else the object-wide one when named (its
 * flag then set), else the render's default. Each layer's textures follow from unit 3 on.
 */
void ObjectTerrainMaterial::bind_textures(SurfaceRecord &surface, const Layer *layers) {
    const Render &render = *engine_globals.render;
    RenderState *state = render.getState();
    RenderSharedPtr<Texture> *shared[NUM_SURFACE_TEXTURES] = {&diffuse_texture, &normal_texture,
                                                              &mask_texture};
    const String *names[NUM_SURFACE_TEXTURES] = {&diffuse_texture_name, &normal_texture_name,
                                                 &mask_texture_name};
    Texture *defaults[NUM_SURFACE_TEXTURES] = {
        render.getWhiteTexture2D(), render.getBlackTexture2D(), render.getBlackTexture2D()};
    float flags[NUM_SURFACE_TEXTURES] = {};
    for (int kind = 0; kind < NUM_SURFACE_TEXTURES; kind++) {
        Texture *texture = nullptr;
        if (!surface.texture_names[kind].empty())
            texture = surface.textures[kind].get();
        if (texture == nullptr && !names[kind]->empty()) {
            texture = shared[kind]->get();
            flags[kind] = 1.0f;
        } else if (texture == nullptr) {
            texture = defaults[kind];
        }
        state->setTexture(TERRAIN_MATERIAL_FRAGMENT, kind, texture);
    }
    terrain_material_parameter("s_terrain_texcoord", flags, NUM_SURFACE_TEXTURES);
    for (int i = 0; i < MAX_LAYERS; i++) {
        if (layers[i].material == -1)
            continue;
        MaterialRecord &m = *materials[size_t(layers[i].material)];
        state->setTexture(TERRAIN_MATERIAL_FRAGMENT, 3 + 2 * i,
                          *render_show_normals.get() ? render.getGrayTexture2D()
                                                     : m.diffuse_texture.get());
        state->setTexture(TERRAIN_MATERIAL_FRAGMENT, 4 + 2 * i, m.normal_texture.get());
    }
}

// The object's axes z, x and y in view space.
void ObjectTerrainMaterial::set_axes() const {
    const mat4 m =
        engine_globals.render->getRenderer()->getModelview() * owner->getWorldTransform();
    const char *names[3] = {"s_terrain_normal", "s_terrain_tangent", "s_terrain_binormal"};
    const int columns[3] = {2, 0, 1};
    for (int i = 0; i < 3; i++) {
        vec3 axis = terrain_material_axis(m, columns[i]);
        terrain_material_parameter(names[i], &axis.x, 3);
    }
}

int ObjectTerrainMaterial::bindPatchMaterial(int x, int y) {
    SurfaceRecord *s = find_surface(x, y, "bindPatchMaterial");
    if (s == nullptr)
        return 0;
    if (pass == Material::PASS_SHADOW)
        return s->cast_shadow;
    Layer layers[MAX_LAYERS];
    int num = getSurfaceLayers(x, y, layers);
    Shader *shader = find_shader(layers, s->triplanar);
    if (engine_globals.render != nullptr) {
        engine_globals.render->getRenderer()->setShaderSurface(pass, render_surface, shader,
                                                                render_material);
        set_axes();
        bind_textures(*s, layers);
    }
    if (num == 0)
        return 1;
    float values[4][MAX_LAYERS];
    for (int i = 0; i < MAX_LAYERS; i++) {
        values[0][i] = layers[i].overlap_value;
        values[1][i] = layers[i].overlap_ithreshold;
        values[2][i] = layers[i].diffuse_scale;
        values[3][i] = layers[i].normal_scale;
    }
    terrain_material_parameter("s_terrain_overlap_value", values[0], MAX_LAYERS);
    terrain_material_parameter("s_terrain_overlap_ithreshold", values[1], MAX_LAYERS);
    terrain_material_parameter("s_terrain_diffuse_scale", values[2], MAX_LAYERS);
    terrain_material_parameter("s_terrain_normal_scale", values[3], MAX_LAYERS);
    const char *transforms[MAX_LAYERS] = {"s_terrain_transform_0", "s_terrain_transform_1",
                                          "s_terrain_transform_2", "s_terrain_transform_3"};
    for (int i = 0; i < MAX_LAYERS; i++) {
        if (layers[i].material != -1)
            terrain_material_parameter(transforms[i],
                                       &materials[size_t(layers[i].material)]->transform.x, 4);
    }
    return 1;
}

int ObjectTerrainMaterial::bindSurfaceMaterial(int x, int y) {
    if (pass != Material::PASS_SHADOW)
        return 1;
    const SurfaceRecord *s = find_surface(x, y, "bindSurfaceMaterial");
    return s != nullptr && s->cast_shadow;
}

void ObjectTerrainMaterial::setSurfacePosition(float x, float y) {
    const float position[2] = {x, y};
    terrain_material_parameter("s_terrain_position", position, 2);
}

void ObjectTerrainMaterial::setLodDistance(float distance) {
    float idistance = 1.0f / distance;
    terrain_material_parameter("s_terrain_ilod_distance", &idistance, 1);
}

void ObjectTerrainMaterial::setParameters(const vec4 &parameters) {
    terrain_material_parameter("s_terrain_parameters", &parameters.x, 4);
    if (RenderState *state = terrain_material_state())
        state->flushShader();
}
