// The shadow maps of the lights: the pre-passes, the shadow step of each light kind, the map
// sizes and the drawing of a projected and a world light's maps.

#include "render/core/RenderLights.h"

#include "corelib/ConsoleVariable.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"
#include "world/Node.h"

#include <algorithm>

extern ConsoleVariableBool render_skip_translucent;

namespace {

constexpr int SHADOW_MIN_SIZE = 16;
// The quadrant of each world light split in its atlas, in split sizes.
constexpr int SPLIT_X[] = {0, 1, 0, 1};
constexpr int SPLIT_Y[] = {0, 0, 1, 1};

// The splits a world light has, as many as its atlas holds.
int num_world_splits(const RenderLightSource &source) {
    return std::clamp(source.num_splits, 0, int(RenderLights::NUM_SPLITS));
}
const vec4 NO_FILTER = vec4(1.0f);

} // namespace

void RenderLights::renderShadows(RenderScene *scene, const Vector<Node *> &excluded) {
    viewport_mask = renderer->getViewportMask();
    renderer->saveCamera();
    RenderSceneHost *host = RenderSceneHost::get();
    for (Light *light : scene->lights) {
        int type = host->getType(host->getNode(light));
        if (type == Node::LIGHT_OMNI) {
            shadow_omni(light, excluded);
        } else if (type == Node::LIGHT_PROJ) {
            shadow_proj(light, excluded);
        } else if (type == Node::LIGHT_WORLD) {
            host->updateLightShadowSplits(light);
            shadow_world(light, excluded);
        }
    }
}

void RenderLights::renderWorldShadows(RenderScene *scene, const Vector<Node *> &excluded) {
    if (scene->worldLight == nullptr)
        return;
    viewport_mask = renderer->getViewportMask();
    renderer->saveCamera();
    RenderSceneHost::get()->updateLightShadowSplits(scene->worldLight);
    shadow_world(scene->worldLight, excluded);
}

// The maps stay with the light until the end of the view, whatever the casters say: the
// pre-passes run before the views that read them.
void RenderLights::shadow_omni(Light *light, const Vector<Node *> &excluded) {
    if (set_light_omni(light) && is_shadowed(Material::PASS_LIGHT_OMNI, light, 1))
        render_light_shadows(Material::PASS_LIGHT_OMNI, light, excluded);
}

void RenderLights::shadow_proj(Light *light, const Vector<Node *> &excluded) {
    if (set_light_proj(light) && is_shadowed(Material::PASS_LIGHT_PROJ, light, 1))
        render_light_shadows(Material::PASS_LIGHT_PROJ, light, excluded);
}

void RenderLights::shadow_world(Light *light, const Vector<Node *> &excluded) {
    if (set_light_world(light) && is_shadowed(Material::PASS_LIGHT_WORLD, light, 1))
        render_light_shadows(Material::PASS_LIGHT_WORLD, light, excluded);
}

// A far light covers few pixels: each halving of the map pairs with a doubling of the distance
// measured in light radii.
int RenderLights::get_shadow_size(const BoundSphere &sphere, int size) const {
    vec3 camera = vec3(renderer->getCameraPosition());
    float r = sphere.getRadius();
    float e = length(sphere.getCenter() - camera) - r;
    while (e > 2.0f * r && size > SHADOW_MIN_SIZE) {
        size /= 2;
        e *= 0.5f;
    }
    return size;
}

/* The camera is saved so that each view set on the target can be followed by restoreCamera:
 * the shaders then keep the camera position and clip distances of the view being lit.
 */
void RenderLights::begin_shadow_target(TextureRender *target, int mask) {
    renderer->pushView();
    renderer->saveCamera();
    state->clearTextures();
    target->enable();
    state->restore();
    state->setBufferMask(0, mask);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
}

void RenderLights::end_shadow_target(TextureRender *target) {
    target->flush();
    target->disable();
    renderer->popView();
    render->releaseTextureRender(target);
}

// The light's previous map of the same kind goes back to its pool before the new one is hung.
void RenderLights::replace_light_texture(Light *light, Texture *texture, int color) {
    RenderSceneHost *host = RenderSceneHost::get();
    Texture *old_color = nullptr;
    Texture *old_depth = nullptr;
    host->getLightTextures(light, old_color, old_depth);
    Texture *&old = color ? old_color : old_depth;
    if (old != texture)
        render->releaseTexture(old);
    old = texture;
    host->setLightTextures(light, old_color, old_depth);
}

/* A depth map draws with the light's bias against acne; a colour map draws as it is. A flipped
 * target draws upside down, so the winding is toggled around the draw.
 */
void RenderLights::render_casters(Light *light, Vector<RenderSurface *> &list, Texture *target,
                                  int depth) {
    if (list.size() == 0)
        return;
    if (depth)
        state->setPolygonOffset(parameters.shadow_bias, parameters.shadow_slope, target);
    int flipped = target->isFlipped();
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
    if (depth)
        render_shadow_surfaces(light, list);
    else
        render_translucent_surfaces(light, list);
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
    if (depth)
        state->setPolygonOffset(0.0f, 0.0f, nullptr);
}

// Casters whose material lets light through darken the colour map instead of the depth map.
void RenderLights::split_translucent(const Vector<RenderSurface *> &casters, int translucent) {
    Vector<RenderSurface *> &list = translucent ? translucent_surfaces : shadow_surfaces;
    list.clear();
    for (RenderSurface *caster : casters)
        if ((caster->material->getCastTranslucent() != 0) == (translucent != 0))
            list.append(caster);
}

int RenderLights::has_translucent_map(const RenderLightSource &source, int casters) const {
    return !*render_skip_translucent.get() && render->getTranslucent() && source.translucent &&
           casters;
}

/* The x axis is mirrored, and y too unless the target is flipped, to match the texture space
 * the light shaders sample.
 */
void RenderLights::set_shadow_view(const mat4 &projection, const mat4 &view, Texture *target) {
    mat4 modelview;
    mul(modelview, scale(-1.0f, target->isFlipped() ? 1.0f : -1.0f, 1.0f), view);
    renderer->setProjection(projection);
    renderer->setModelview(modelview);
    renderer->restoreCamera();
}

// A projected light looks down its own axes from the shadow origin.
void RenderLights::set_proj_shadow_view(Light *light, const RenderLightSource &source,
                                        Texture *target) {
    RenderSceneHost *host = RenderSceneHost::get();
    mat4 iworld;
    inverse(iworld, host->getWorldTransform(host->getNode(light)));
    mat4 rotation_only;
    rotation(rotation_only, iworld);
    mat4 view;
    mul(view, rotation_only, translate(-vec3(parameters.shadow_offset)));
    set_shadow_view(source.projection, view, target);
}

void RenderLights::render_shadow_proj(Light *light, Vector<RenderSurface *> &casters) {
    if (!renderer->getNodeFlag())
        render->addShadows(1);
    RenderLightSource source;
    RenderSceneHost::get()->getLightSource(light, source);
    Texture *depth =
        render->getTextureShadowDepthProj(get_shadow_size(world_volume.sphere,
                                                          render->getShadowSizeProj(source.shadow_size)));
    TextureRender *target = render->getTextureRenderShadowDepthProj(depth);
    replace_light_texture(light, depth, 0);
    target->setDepthTexture(depth);
    begin_shadow_target(target, RenderState::BUFFER_DEPTH);
    state->clear(RenderState::BUFFER_DEPTH, nullptr, 1.0f, 0);
    set_proj_shadow_view(light, source, depth);
    split_translucent(casters, 0);
    render_casters(light, shadow_surfaces, depth, 1);
    end_shadow_target(target);
    split_translucent(casters, 1);
    if (!has_translucent_map(source, translucent_surfaces.size() > 0))
        return;
    Texture *color = render->getTextureShadowColorProj(
        get_shadow_size(world_volume.sphere, render->getShadowSizeProj(source.translucent_size)));
    target = render->getTextureRenderShadowColorProj(color);
    replace_light_texture(light, color, 1);
    target->setColorTexture(0, color);
    begin_shadow_target(target, RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH);
    set_proj_shadow_view(light, source, depth);
    state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, &NO_FILTER, 1.0f, 0);
    render_casters(light, translucent_surfaces, color, 0);
    end_shadow_target(target);
}

void RenderLights::set_split_view(const RenderLightSource &source, int split, int size,
                                  Texture *target) {
    set_shadow_view(source.split_projections[split], source.split_modelviews[split], target);
    state->setViewport(size * SPLIT_X[split], size * SPLIT_Y[split], size, size);
}

/* Each split draws into its quadrant of one atlas; a split whose casters include translucent
 * ones also draws those into the same quadrant of the colour atlas.
 */
void RenderLights::render_shadow_world(Light *light, Vector<RenderSurface *> *splits) {
    if (!renderer->getNodeFlag())
        render->addShadows(1);
    RenderLightSource source;
    RenderSceneHost::get()->getLightSource(light, source);
    int num = num_world_splits(source);
    int size = render->getShadowSizeWorld(source.shadow_size);
    Texture *depth = render->getTextureShadowDepthProj(size * 2);
    TextureRender *target = render->getTextureRenderShadowDepthProj(depth);
    replace_light_texture(light, depth, 0);
    target->setDepthTexture(depth);
    begin_shadow_target(target, RenderState::BUFFER_DEPTH);
    state->clear(RenderState::BUFFER_DEPTH, nullptr, 1.0f, 0);
    int translucent_splits = 0;
    for (int i = 0; i < num; i++) {
        set_split_view(source, i, size, depth);
        split_translucent(splits[i], 1);
        translucent_splits |= (translucent_surfaces.size() > 0) << i;
        split_translucent(splits[i], 0);
        render_casters(light, shadow_surfaces, depth, 1);
    }
    end_shadow_target(target);
    if (has_translucent_map(source, translucent_splits))
        render_world_translucent(light, source, splits, translucent_splits);
}

void RenderLights::render_world_translucent(Light *light, const RenderLightSource &source,
                                            Vector<RenderSurface *> *splits, int translucent) {
    int size = render->getShadowSizeWorld(source.translucent_size);
    Texture *color = render->getTextureShadowColorProj(size * 2);
    TextureRender *target = render->getTextureRenderShadowColorProj(color);
    replace_light_texture(light, color, 1);
    target->setColorTexture(0, color);
    begin_shadow_target(target, RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH);
    state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, &NO_FILTER, 1.0f, 0);
    for (int i = 0; i < num_world_splits(source); i++) {
        if (!(translucent & (1 << i)))
            continue;
        set_split_view(source, i, size, color);
        parameters.shadow_offset = parameters.shadow_offsets[i];
        split_translucent(splits[i], 1);
        render_casters(light, translucent_surfaces, color, 0);
    }
    end_shadow_target(target);
}
