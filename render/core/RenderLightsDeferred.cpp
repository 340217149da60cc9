// The deferred light pass: one additive full-screen draw of a built-in material per light (or
// per batch of spot lights), after the light's shadow maps when it has them.

#include "render/core/RenderLights.h"

#include "corelib/ConsoleVariable.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "render/core/LightScissor.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "render/resources/Texture.h"
#include "world/Node.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

extern ConsoleVariableBool render_use_scissors;
extern ConsoleVariableBool render_show_scissors;
extern ConsoleVariableBool render_force_no_shadows;

namespace {

int is_set(const ConsoleVariableBool &variable) {
    return *variable.get();
}

// The material's names and profiler labels of the omni, projected and world kinds.
struct LightKind {
    int pass;
    const char *material;
    const char *intersection;
    const char *render;
};

constexpr LightKind LIGHT_KINDS[] = {
    {Material::PASS_LIGHT_OMNI, "render_light_omni", "RPShadowOmniIntersection: ",
     "RPShadowOmniRender: "},
    {Material::PASS_LIGHT_PROJ, "render_light_proj", "RPShadowProjIntersection: ",
     "RPShadowProjRender: "},
    {Material::PASS_LIGHT_WORLD, "render_light_world", "RPShadowWorldIntersection: ",
     "RPShadowWorldRender: "},
};

const LightKind &kind_of(int pass) { return LIGHT_KINDS[pass - Material::PASS_LIGHT_OMNI]; }

} // namespace

// The built-in materials of a view and their shaders: the spot material's, and the shadowed
// and plain shaders of the other three kinds; null where a material is missing.
struct RenderLights::DeferredShaders {
    Material *spot = nullptr;
    Shader *spot_shader = nullptr;
    Material *materials[3] = {};
    Shader *shadow_shaders[3] = {};
    Shader *shaders[3] = {};
};

void RenderLights::get_deferred_shaders(const RenderDeferredTextures *deferred,
                                        DeferredShaders &shaders) {
    shaders.spot = get_material("render_light_spot");
    if (shaders.spot != nullptr) {
        post->set_projection_parameter(shaders.spot, deferred->depth);
        shaders.spot_shader = shaders.spot->getAmbientShader(Material::PASS_LIGHT_SPOT);
    }
    for (int i = 0; i < 3; i++) {
        const LightKind &kind = LIGHT_KINDS[i];
        Material *material = get_material(kind.material);
        shaders.materials[i] = material;
        if (material == nullptr)
            continue;
        post->set_projection_parameter(material, deferred->depth);
        material->setLightReceiveShadow(kind.pass, 1);
        shaders.shadow_shaders[i] = material->getAmbientShader(kind.pass);
        material->setLightReceiveShadow(kind.pass, 0);
        shaders.shaders[i] = material->getAmbientShader(kind.pass);
    }
}

/* The scene sorts spot lights of one light mask next to each other, so a batch is a run of
 * the list. The main world light rendered its maps before the view; another world light fits
 * its splits to this view before it renders them.
 */
void RenderLights::renderDeferred(RenderScene *scene, const RenderDeferredTextures *deferred,
                                  const Vector<Node *> &excluded, int shadows) {
    viewport_mask = renderer->getViewportMask();
    DeferredShaders shaders;
    get_deferred_shaders(deferred, shaders);
    renderer->saveCamera();
    RenderSceneHost *host = RenderSceneHost::get();
    Vector<Light *> &lights = scene->deferredLights;
    for (int i = 0; i < lights.size();) {
        Light *light = lights[i];
        int type = host->getType(host->getNode(light));
        if (type == Node::LIGHT_SPOT) {
            int num = std::max(scene->getNumDeferredSpotLights(i), 1);
            render_deferred_spot(&lights[i], num, shaders.spot, shaders.spot_shader, deferred);
            i += num;
            continue;
        }
        i++;
        int k = type - Node::LIGHT_OMNI;
        if (k < 0 || k > 2)
            continue;
        int light_shadows = shadows;
        if (type == Node::LIGHT_WORLD && light == scene->worldLight)
            light_shadows = 0;
        else if (type == Node::LIGHT_WORLD && shadows)
            host->updateLightShadowSplits(light);
        void (RenderLights::*draw)(Light *, Material *, Shader *, Shader *,
                                   const RenderDeferredTextures *, const Vector<Node *> &, int) =
            type == Node::LIGHT_OMNI   ? &RenderLights::render_deferred_omni
            : type == Node::LIGHT_PROJ ? &RenderLights::render_deferred_proj
                                       : &RenderLights::render_deferred_world;
        (this->*draw)(light, shaders.materials[k], shaders.shadow_shaders[k], shaders.shaders[k],
                      deferred, excluded, light_shadows);
    }
}

/* One light over the whole screen: the camera position and clip distances stay those of the
 * view, which the light shaders read. A flipped depth texture draws upside down, so the winding
 * is toggled around the draw to keep the same faces.
 */
void RenderLights::render_light_pass(int pass, Material *material, Shader *shader,
                                     const RenderDeferredTextures *deferred) {
    int flipped = deferred->depth != nullptr && deferred->depth->isFlipped();
    float f = flipped ? 1.0f : -1.0f;
    renderer->setProjection(ortho(-1.0f, 1.0f, f, -f, -1.0f, 1.0f));
    renderer->restoreCamera();
    state->setBufferMask(0, 15);
    state->setDepthFunc(0);
    state->setMaterialTextures(pass, material);
    render->addMaterials(1);
    state->setShader(shader);
    render->addShaders(1);
    renderer->setShaderParameters();
    renderer->setShaderMaterialParameters(pass);
    setShaderLightParameters(pass);
    setShaderMaterialLightParameters(pass);
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
    state->flushShader();
    post->render_screen_triangle(flipped);
}

void RenderLights::show_scissor() {
    if (!is_set(render_use_scissors) || !is_set(render_show_scissors))
        return;
    const LightScissor &scissor = renderer->getLightScissor();
    engine_globals.visualizer->renderRectangle(scissor.getX(), scissor.getY(), scissor.getWidth(),
                                               scissor.getHeight(), vec4(1.0f, 1.0f, 0.0f, 1.0f));
}

// Additive blending, limited to the light's rectangle when scissors are on.
void RenderLights::begin_light_view(int scissor) {
    renderer->pushView();
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    if (scissor && is_set(render_use_scissors)) {
        const LightScissor &rect = renderer->getLightScissor();
        state->setScissor(rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight());
    }
}

void RenderLights::end_light_view(int scissor) {
    if (scissor && is_set(render_use_scissors))
        state->setScissor(0.0f, 0.0f, 1.0f, 1.0f);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
}

void RenderLights::render_deferred_spot(Light *const *lights, int num, Material *material,
                                        Shader *shader, const RenderDeferredTextures *deferred) {
    if (shader == nullptr || !set_light_spot(lights, num))
        return;
    show_scissor();
    if (!renderer->getNodeFlag())
        render->addLights(num);
    begin_light_view(1);
    render_light_pass(Material::PASS_LIGHT_SPOT, material, shader, deferred);
    end_light_view(1);
    renderer->popView();
}

void RenderLights::render_deferred_omni(Light *light, Material *material, Shader *shadow_shader,
                                        Shader *shader, const RenderDeferredTextures *deferred,
                                        const Vector<Node *> &excluded, int shadows) {
    render_deferred_light(Material::PASS_LIGHT_OMNI, light, material, shadow_shader, shader,
                          deferred, excluded, shadows);
}

void RenderLights::render_deferred_proj(Light *light, Material *material, Shader *shadow_shader,
                                        Shader *shader, const RenderDeferredTextures *deferred,
                                        const Vector<Node *> &excluded, int shadows) {
    render_deferred_light(Material::PASS_LIGHT_PROJ, light, material, shadow_shader, shader,
                          deferred, excluded, shadows);
}

void RenderLights::render_deferred_world(Light *light, Material *material, Shader *shadow_shader,
                                         Shader *shader, const RenderDeferredTextures *deferred,
                                         const Vector<Node *> &excluded, int shadows) {
    render_deferred_light(Material::PASS_LIGHT_WORLD, light, material, shadow_shader, shader,
                          deferred, excluded, shadows);
}

// Shadows need the view's consent, depth textures and the light's own; omni and projected
// lights draw them only within their shadow reach and the render's shadow distance.
int RenderLights::is_shadowed(int pass, Light *light, int shadows) const {
    if (!shadows || !render->hasDepthTextures() || is_set(render_force_no_shadows))
        return 0;
    RenderLightSource source;
    RenderSceneHost::get()->getLightSource(light, source);
    if (!source.shadow)
        return 0;
    if (pass == Material::PASS_LIGHT_WORLD)
        return 1;
    float d = source.camera_distance;
    return d <= source.shadow_distance + source.fade_distance && d <= render->getShadowDistance();
}

// Gathers the casters and renders the maps; 1 when the maps stay with the light for the view.
int RenderLights::render_light_shadows(int pass, Light *light, const Vector<Node *> &excluded) {
    int keep = intersect_light_shadows(pass, light, excluded);
    render_light_maps(pass, light);
    return keep;
}

int RenderLights::intersect_light_shadows(int pass, Light *light, const Vector<Node *> &excluded) {
    render->beginProfiler(kind_of(pass).intersection);
    int keep = pass == Material::PASS_LIGHT_OMNI   ? intersection_shadow_omni(light, excluded)
               : pass == Material::PASS_LIGHT_PROJ ? intersection_shadow_proj(light, excluded)
                                                   : intersection_shadow_world(light, excluded);
    render->endProfiler();
    return keep;
}

void RenderLights::render_light_maps(int pass, Light *light) {
    render->beginProfiler(kind_of(pass).render);
    if (pass == Material::PASS_LIGHT_OMNI)
        render_shadow_omni(light, split_casters[0]);
    else if (pass == Material::PASS_LIGHT_PROJ)
        render_shadow_proj(light, split_casters[0]);
    else
        render_shadow_world(light, split_casters);
    render->endProfiler();
}

// The maps go back to their pools and the light forgets them.
void RenderLights::release_light_maps(Light *light) {
    Texture *color = nullptr;
    Texture *depth = nullptr;
    RenderSceneHost::get()->takeLightTextures(light, color, depth);
    render->releaseTexture(color);
    render->releaseTexture(depth);
}

// The setup of an omni, projected or world light by its pass.
int RenderLights::compute_light_of_pass(int pass, Light *light) {
    return pass == Material::PASS_LIGHT_OMNI   ? set_light_omni(light)
           : pass == Material::PASS_LIGHT_PROJ ? set_light_proj(light)
                                               : set_light_world(light);
}

void RenderLights::beginKeptSetups() {
    keep_setups = 1;
    kept_setups.clear();
}

void RenderLights::endKeptSetups() {
    keep_setups = 0;
    kept_setups.clear();
}

/* A setup reads the light, the view, the render's settings and, for the fields it leaves, the
 * block and the scissor before it; it writes the block, the scissor and the volumes' box,
 * sphere and frustum whole (the spot spheres it leaves alone). With the light, the view, the
 * block and the scissor bit for bit the same as at a kept setup, it would leave what that one
 * left.
 */
int RenderLights::set_light_of_pass(int pass, Light *light) {
    if (!keep_setups)
        return compute_light_of_pass(pass, light);
    static_assert(std::is_trivially_copyable_v<LightParameters>);
    static_assert(std::is_trivially_copyable_v<LightScissor>);
    RenderSceneHost *host = RenderSceneHost::get();
    const mat4 &world = host->getWorldTransform(host->getNode(light));
    LightScissor &scissor = renderer->getLightScissor();
    // What the setup reads and what it leaves, each beside its kept copy.
    auto inputs = [&](KeptSetup &kept, auto visit) {
        return visit(kept.world, world) && visit(kept.modelview, renderer->getModelview()) &&
               visit(kept.imodelview, renderer->getIModelview()) &&
               visit(kept.camera, renderer->getCameraPosition()) &&
               visit(kept.parameters_before, parameters) && visit(kept.scissor_before, scissor);
    };
    auto outputs = [&](KeptSetup &kept, auto visit) {
        visit(kept.parameters, parameters);
        visit(kept.scissor, scissor);
        visit(kept.camera_box, camera_volume.box);
        visit(kept.camera_sphere, camera_volume.sphere);
        visit(kept.camera_frustum, camera_volume.frustum);
        visit(kept.world_box, world_volume.box);
        visit(kept.world_sphere, world_volume.sphere);
        visit(kept.world_frustum, world_volume.frustum);
    };
    auto same = [](const auto &k, const auto &live) {
        return std::memcmp(&k, &live, sizeof(k)) == 0;
    };
    for (KeptSetup &kept : kept_setups) {
        if (kept.light == light && kept.pass == pass && inputs(kept, same)) {
            outputs(kept, [](auto &k, auto &live) { live = k; });
            return kept.result;
        }
    }
    if (kept_setups.size() >= MAX_KEPT_SETUPS)
        return compute_light_of_pass(pass, light);
    kept_setups.append(KeptSetup());
    KeptSetup &kept = *kept_setups.last();
    kept.light = light;
    kept.pass = pass;
    inputs(kept, [](auto &k, const auto &live) {
        k = live;
        return true;
    });
    kept.result = compute_light_of_pass(pass, light);
    outputs(kept, [](auto &k, auto &live) { k = live; });
    return kept.result;
}

void RenderLights::set_light_textures(int pass, Light *light, Material *material) {
    RenderSceneHost *host = RenderSceneHost::get();
    Texture *color = nullptr;
    Texture *depth = nullptr;
    host->getLightTextures(light, color, depth);
    if (pass != Material::PASS_LIGHT_WORLD)
        material->setLightImage(host->getLightImage(light));
    material->setLightColor(color != nullptr ? color : render->getEmptyShadowColorTexture(pass));
    material->setLightDepth(depth != nullptr ? depth : render->getEmptyShadowDepthTexture(pass));
}

void RenderLights::render_deferred_light(int pass, Light *light, Material *material,
                                         Shader *shadow_shader, Shader *shader,
                                         const RenderDeferredTextures *deferred,
                                         const Vector<Node *> &excluded, int shadows) {
    if (shadow_shader == nullptr || shader == nullptr)
        return;
    if (!set_light_of_pass(pass, light))
        return;
    int scissor = pass != Material::PASS_LIGHT_WORLD;
    if (scissor)
        show_scissor();
    if (!renderer->getNodeFlag())
        render->addLights(1);
    int shadowed = is_shadowed(pass, light, shadows);
    int keep = shadowed ? render_light_shadows(pass, light, excluded) : 0;
    set_light_textures(pass, light, material);
    begin_light_view(scissor);
    Texture *color = nullptr;
    Texture *depth = nullptr;
    RenderSceneHost *host = RenderSceneHost::get();
    host->getLightTextures(light, color, depth);
    material->setLightReceiveShadow(pass, depth != nullptr);
    render_light_pass(pass, material, depth != nullptr ? shadow_shader : shader, deferred);
    end_light_view(scissor);
    material->setLightImage(nullptr);
    material->setLightColor(nullptr);
    material->setLightDepth(nullptr);
    renderer->popView();
    if (shadowed && !keep)
        release_light_maps(light);
}
