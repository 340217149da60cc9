// The forward light passes: the surfaces and decal pieces that a light reaches are drawn once
// more with their material's shader for the light's pass, added to the colour target by the
// material's blend.

#include "render/core/RenderLights.h"

#include "corelib/ConsoleVariable.h"
#include "render/core/LightScissor.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "world/Node.h"

#include <algorithm>

extern ConsoleVariableBool render_use_scissors;

namespace {

int use_scissors() {
    return *render_use_scissors.get();
}

// A light reaches what shares a bit of its mask with both the item and the item's material.
int masks_meet(int light_mask, int mask, const Material *material) {
    return (light_mask & mask) != 0 && (light_mask & material->getLightMask()) != 0;
}

/* Touching boxes overlap. The answer changes from surface to surface along a list, so the six
 * comparisons are combined without branches.
 */
int boxes_overlap(const BoundBox &a, const BoundBox &b) {
    const vec3 &a0 = a.getMin();
    const vec3 &a1 = a.getMax();
    const vec3 &b0 = b.getMin();
    const vec3 &b1 = b.getMax();
    return (a0.x <= b1.x) & (b0.x <= a1.x) & (a0.y <= b1.y) & (b0.y <= a1.y) & (a0.z <= b1.z) &
           (b0.z <= a1.z);
}

// A projected light's frustum holds the surface's sphere and box, narrowed by its portals.
int inside_frustum(const BoundFrustum &frustum, const BoundSphere &bs, const BoundBox &bb) {
    return frustum.insidePortals(bs) && frustum.inside(bs) && frustum.insidePortals(bb) &&
           frustum.inside(bb);
}

} // namespace

/* What a lit walk hangs on each material around its draw: the light's image, its translucent
 * map (for materials that receive translucency, else the empty colour map) and its depth map
 * (the empty one when the light holds none, which lights unshadowed).
 */
struct RenderLights::LightTextures {
    Texture *image = nullptr;
    Texture *color = nullptr;
    Texture *empty_color = nullptr;
    Texture *depth = nullptr;

    void set(Material *material) const {
        material->setLightImage(image);
        material->setLightColor(
            color != nullptr && material->getReceiveTranslucent() ? color : empty_color);
        material->setLightDepth(depth);
    }
    static void clear(Material *material) {
        material->setLightImage(nullptr);
        material->setLightColor(nullptr);
        material->setLightDepth(nullptr);
    }
};

/* Entry points.
 */

void RenderLights::renderOpacity(RenderScene *scene, Vector<RenderSurface *> &surfaces,
                                 const Vector<Node *> &excluded, int shadows) {
    viewport_mask = renderer->getViewportMask();
    render_light_prob_surfaces(surfaces, 1);
    render_forward_lights(scene, scene->forwardLights, &RenderScene::getNumForwardSpotLights,
                          surfaces, excluded, 1, shadows);
}

// Transparent receivers read the maps that the opaque or deferred pass kept for them.
void RenderLights::renderTransparent(RenderScene *scene, Vector<RenderSurface *> &surfaces,
                                     const Vector<Node *> &excluded) {
    viewport_mask = renderer->getViewportMask();
    render_light_prob_surfaces(surfaces, 0);
    render_forward_lights(scene, scene->lights, &RenderScene::getNumSpotLights, surfaces, excluded,
                          0, 0);
}

/* The scene sorts spot lights of one light mask next to each other, so a batch is a run of
 * the list. The main world light rendered its maps before the view; another world light fits
 * its splits to this view before it renders them.
 */
void RenderLights::render_forward_lights(RenderScene *scene, Vector<Light *> &list, SpotCount count,
                                         Vector<RenderSurface *> &surfaces,
                                         const Vector<Node *> &excluded, int opacity, int shadows) {
    RenderSceneHost *host = RenderSceneHost::get();
    for (int i = 0; i < list.size();) {
        Light *light = list[i];
        int type = host->getType(host->getNode(light));
        if (type == Node::LIGHT_SPOT) {
            int num = std::max((scene->*count)(i), 1);
            render_forward_spot(&list[i], num, surfaces, opacity);
            i += num;
            continue;
        }
        i++;
        int light_shadows = shadows;
        if (type == Node::LIGHT_WORLD && light == scene->worldLight)
            light_shadows = 0;
        else if (type == Node::LIGHT_WORLD && shadows)
            host->updateLightShadowSplits(light);
        if (type == Node::LIGHT_OMNI)
            render_forward_omni(light, surfaces, excluded, opacity, light_shadows);
        else if (type == Node::LIGHT_PROJ)
            render_forward_proj(light, surfaces, excluded, opacity, light_shadows);
        else if (type == Node::LIGHT_WORLD)
            render_forward_world(light, surfaces, excluded, opacity, light_shadows);
    }
}

/* Decals are lit by every visible light even when its setup finds no rectangle (portals that
 * cull a spot light still leave the decal on a surface it reaches): they use no scissor, render
 * no maps and read those the light holds.
 */
void RenderLights::renderDecals(RenderScene *scene, Vector<ObjectDecal *> &decals) {
    viewport_mask = renderer->getViewportMask();
    if (decals.size() == 0)
        return;
    state->setBufferMask(0, 15);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    state->setCullFace(RenderState::CULL_BACK);
    RenderSceneHost *host = RenderSceneHost::get();
    Vector<Light *> &lights = scene->lights;
    for (int i = 0; i < lights.size();) {
        int num = 1;
        if (host->getType(host->getNode(lights[i])) == Node::LIGHT_SPOT)
            num = std::max(scene->getNumSpotLights(i), 1);
        render_decal_light(scene, i, num, decals);
        i += num;
    }
    end_list_state();
}

void RenderLights::render_decal_light(RenderScene *scene, int i, int num,
                                      Vector<ObjectDecal *> &decals) {
    RenderSceneHost *host = RenderSceneHost::get();
    Light *light = scene->lights[i];
    int pass = Material::PASS_LIGHT_SPOT + host->getType(host->getNode(light)) - Node::LIGHT_SPOT;
    if (pass < Material::PASS_LIGHT_SPOT || pass > Material::PASS_LIGHT_WORLD)
        return;
    if (pass == Material::PASS_LIGHT_SPOT)
        set_light_spot(&scene->lights[i], num);
    else
        set_light_of_pass(pass, light);
    int mask = host->getLightMask(light);
    lit_decals.clear();
    receiver_decals.clear();
    nonreceiver_decals.clear();
    for (ObjectDecal *decal : decals) {
        // A piece without a material has nothing to draw with.
        Material *material = host->getDecalMaterial(decal);
        if (material == nullptr || !masks_meet(mask, host->getDecalLightMask(decal), material))
            continue;
        if (pass == Material::PASS_LIGHT_SPOT)
            lit_decals.append(decal);
        else if (material->getLightReceiveShadow(pass))
            receiver_decals.append(decal);
        else
            nonreceiver_decals.append(decal);
    }
    if (pass == Material::PASS_LIGHT_SPOT) {
        render_decals(lit_decals, pass);
        return;
    }
    render_shadow_decals(light, receiver_decals, pass);
    render_shadow_nondecals(light, nonreceiver_decals, pass);
}

/* Lights of each kind.
 */

void RenderLights::render_forward_spot(Light *const *lights, int num,
                                       Vector<RenderSurface *> &surfaces, int opacity) {
    num = std::clamp(num, 0, int(NUM_BATCH_LIGHTS));
    if (!set_light_spot(lights, num))
        return;
    if (opacity)
        show_scissor();
    if (opacity && !renderer->getNodeFlag())
        render->addLights(num);
    lit_surfaces.clear();
    for (RenderSurface *surface : surfaces) {
        if (is_spot_lit(lights, num, surface))
            lit_surfaces.append(surface);
    }
    if (lit_surfaces.size() > 0) {
        set_list_state(opacity, 1);
        render_surfaces(lit_surfaces, Material::PASS_LIGHT_SPOT);
    }
    if (use_scissors())
        state->setScissor(0.0f, 0.0f, 1.0f, 1.0f);
}

void RenderLights::render_forward_omni(Light *light, Vector<RenderSurface *> &surfaces,
                                       const Vector<Node *> &excluded, int opacity, int shadows) {
    render_forward_light(Material::PASS_LIGHT_OMNI, light, surfaces, excluded, opacity, shadows);
}

void RenderLights::render_forward_proj(Light *light, Vector<RenderSurface *> &surfaces,
                                       const Vector<Node *> &excluded, int opacity, int shadows) {
    render_forward_light(Material::PASS_LIGHT_PROJ, light, surfaces, excluded, opacity, shadows);
}

void RenderLights::render_forward_world(Light *light, Vector<RenderSurface *> &surfaces,
                                        const Vector<Node *> &excluded, int opacity, int shadows) {
    render_forward_light(Material::PASS_LIGHT_WORLD, light, surfaces, excluded, opacity, shadows);
}

/* Whether a light uses shadows is its own and the render's matter; the shadows argument only
 * says whether its maps are rendered here. Only receivers need a map, so it is rendered when
 * there are some or when a later pass of the view asks to keep it; without rendering here the
 * receivers read whatever maps the light holds.
 */
void RenderLights::render_forward_light(int pass, Light *light, Vector<RenderSurface *> &surfaces,
                                        const Vector<Node *> &excluded, int opacity, int shadows) {
    if (!set_light_of_pass(pass, light))
        return;
    int scissor = pass != Material::PASS_LIGHT_WORLD;
    if (scissor && opacity)
        show_scissor();
    if (opacity && !renderer->getNodeFlag())
        render->addLights(1);
    RenderSceneHost *host = RenderSceneHost::get();
    int mask = host->getLightMask(light);
    lit_surfaces.clear();
    for (RenderSurface *surface : surfaces) {
        if (is_lit(host, pass, light, mask, surface))
            lit_surfaces.append(surface);
    }
    if (!is_shadowed(pass, light, 1)) {
        if (lit_surfaces.size() > 0) {
            set_list_state(opacity, scissor);
            render_shadow_nonreceivers(light, lit_surfaces, pass);
        }
    } else {
        int keep = shadows ? intersect_light_shadows(pass, light, excluded) : 0;
        split_receivers(pass);
        if (nonreceiver_surfaces.size() > 0) {
            set_list_state(opacity, scissor);
            render_shadow_nonreceivers(light, nonreceiver_surfaces, pass);
        }
        if (shadows && (receiver_surfaces.size() > 0 || keep))
            render_light_maps(pass, light);
        if (receiver_surfaces.size() > 0) {
            set_list_state(opacity, scissor);
            render_shadow_receivers(light, receiver_surfaces, pass);
        }
        if (shadows && !keep)
            release_light_maps(light);
    }
    if (scissor && use_scissors())
        state->setScissor(0.0f, 0.0f, 1.0f, 1.0f);
}

/* Lit tests. A spot batch lights a surface once, by its first light that reaches it. Most
 * surfaces of a view lie out of a local light's reach, so its bounds are tested before the
 * masks.
 */
int RenderLights::is_spot_lit(Light *const *lights, int num, RenderSurface *surface) const {
    if (surface->getShader(Material::PASS_LIGHT_SPOT) == nullptr)
        return 0;
    RenderSceneHost *host = RenderSceneHost::get();
    int mask = host->getSurfaceLightMask(surface->object, surface->surface);
    for (int i = 0; i < num; i++) {
        if (!masks_meet(host->getLightMask(lights[i]), mask, surface->material))
            continue;
        const BoundSphere &light = world_volume.spheres[i];
        vec3 reach(light.getRadius());
        if (host->getSurfaceWorldBoundSphere(surface->object, surface->surface).inside(light) &&
            boxes_overlap(host->getSurfaceWorldBoundBox(surface->object, surface->surface),
                          BoundBox(light.getCenter() - reach, light.getCenter() + reach)))
            return 1;
    }
    return 0;
}

int RenderLights::is_lit(RenderSceneHost *host, int pass, Light *light, int mask,
                         RenderSurface *surface) const {
    if (surface->getShader(pass) == nullptr)
        return 0;
    Object *object = surface->object;
    int s = surface->surface;
    if (pass == Material::PASS_LIGHT_OMNI &&
        !boxes_overlap(world_volume.box, host->getSurfaceWorldBoundBox(object, s)))
        return 0;
    if (pass == Material::PASS_LIGHT_PROJ &&
        !inside_frustum(world_volume.frustum, host->getSurfaceWorldBoundSphere(object, s),
                        host->getSurfaceWorldBoundBox(object, s)))
        return 0;
    if (!masks_meet(mask, host->getSurfaceLightMask(object, s), surface->material))
        return 0;
    return pass == Material::PASS_LIGHT_WORLD || !host->isLightSurfaceOutside(object, light, s);
}

// Receivers take the light's shadows by their own flag and their material's.
void RenderLights::split_receivers(int pass) {
    RenderSceneHost *host = RenderSceneHost::get();
    receiver_surfaces.clear();
    nonreceiver_surfaces.clear();
    for (RenderSurface *surface : lit_surfaces) {
        int receives =
            pass == Material::PASS_LIGHT_WORLD
                ? host->getSurfaceReceiveWorldShadow(surface->object, surface->surface) &&
                      surface->material->getReceiveWorldShadow()
                : host->getSurfaceReceiveShadow(surface->object, surface->surface) &&
                      surface->material->getReceiveShadow();
        (receives ? receiver_surfaces : nonreceiver_surfaces).append(surface);
    }
}

/* List states: the lit pixels are those the opaque pass laid down exactly (equal depth);
 * transparent surfaces wrote no depth, so they pass where they are not hidden.
 */
void RenderLights::set_list_state(int opacity, int scissor) {
    state->setBufferMask(0, 15);
    state->setDepthFunc(opacity ? RenderState::DEPTH_EQUAL : RenderState::DEPTH_LEQUAL);
    if (scissor && use_scissors()) {
        const LightScissor &rect = renderer->getLightScissor();
        state->setScissor(rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight());
    }
}

void RenderLights::end_list_state() {
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    state->setCullFace(RenderState::CULL_BACK);
    state->setPolygonOffset(0.0f, 0.0f, nullptr);
}

/* Surface lists.
 */

RenderLights::LightTextures RenderLights::get_light_textures(int pass, Light *light,
                                                             int receivers) const {
    RenderSceneHost *host = RenderSceneHost::get();
    LightTextures textures;
    textures.image = host->getLightImage(light);
    textures.empty_color = render->getEmptyShadowColorTexture(pass);
    if (receivers)
        host->getLightTextures(light, textures.color, textures.depth);
    if (textures.depth == nullptr)
        textures.depth = render->getEmptyShadowDepthTexture(pass);
    return textures;
}

void RenderLights::render_surfaces(Vector<RenderSurface *> &list, int pass) {
    render_lit_surfaces(nullptr, list, pass, nullptr);
}

void RenderLights::render_shadow_receivers(Light *light, Vector<RenderSurface *> &list, int pass) {
    LightTextures textures = get_light_textures(pass, light, 1);
    render_lit_surfaces(light, list, pass, &textures);
}

/* Shadow reception is forced off on the materials so that their shaders for the pass are
 * chosen again without it; it is switched back on afterwards, which is every material's state
 * outside these walks.
 */
void RenderLights::render_shadow_nonreceivers(Light *light, Vector<RenderSurface *> &list,
                                              int pass) {
    set_receive_shadow(list, pass, 0);
    LightTextures textures = get_light_textures(pass, light, 0);
    render_lit_surfaces(light, list, pass, &textures);
    set_receive_shadow(list, pass, 1);
}

void RenderLights::set_receive_shadow(Vector<RenderSurface *> &list, int pass, int value) {
    for (RenderSurface *surface : list) {
        surface->material->setLightReceiveShadow(pass, value);
        surface->shader = nullptr;
        surface->pass = 255;
    }
}

// Two-sided surfaces are drawn again with their front faces culled.
void RenderLights::render_lit_surfaces(Light *light, Vector<RenderSurface *> &list, int pass,
                                       const LightTextures *textures) {
    two_sided_surfaces.clear();
    state->setCullFace(RenderState::CULL_BACK);
    renderer->resetShader();
    walk_lit_surfaces(light, list, pass, textures, 1);
    state->setCullFace(RenderState::CULL_FRONT);
    renderer->resetShader();
    walk_lit_surfaces(light, two_sided_surfaces, pass, textures, 0);
    end_list_state();
}

/* An object draws a run of the chain and returns the first surface after it; a material's
 * blend and polygon offset are set where its run begins. Without a light the draw is limited to
 * the light's world sphere; a world light reaches everything.
 */
void RenderLights::walk_lit_surfaces(Light *light, Vector<RenderSurface *> &list, int pass,
                                     const LightTextures *textures, int two_sided) {
    RenderSceneHost *host = RenderSceneHost::get();
    RenderSurface *s = RenderScene::linkSurfaces(list, pass);
    while (s != nullptr) {
        Material *material = s->material;
        if (s->previous == nullptr || s->previous->material != material) {
            renderer->setMaterialBlend(pass, material);
            renderer->setMaterialPolygonOffset(pass, material);
        }
        if (textures != nullptr)
            textures->set(material);
        RenderSurface *next =
            light == nullptr ? host->renderSphereSurface(s->object, pass, world_volume.sphere, s)
            : pass == Material::PASS_LIGHT_WORLD
                ? host->renderSurface(s->object, pass, s)
                : host->renderSurface(s->object, pass, light, s);
        if (textures != nullptr)
            LightTextures::clear(material);
        if (two_sided && material->getTwoSided()) {
            for (RenderSurface *run = s; run != nullptr && run != next; run = run->next)
                two_sided_surfaces.append(run);
        }
        s = next;
    }
}

/* Decal lists.
 */

void RenderLights::render_decals(Vector<ObjectDecal *> &list, int pass) {
    render_lit_decals(list, pass, nullptr);
}

void RenderLights::render_shadow_decals(Light *light, Vector<ObjectDecal *> &list, int pass) {
    LightTextures textures = get_light_textures(pass, light, 1);
    render_lit_decals(list, pass, &textures);
}

void RenderLights::render_shadow_nondecals(Light *light, Vector<ObjectDecal *> &list, int pass) {
    set_decals_receive_shadow(list, pass, 0);
    LightTextures textures = get_light_textures(pass, light, 0);
    render_lit_decals(list, pass, &textures);
    set_decals_receive_shadow(list, pass, 1);
}

void RenderLights::set_decals_receive_shadow(Vector<ObjectDecal *> &list, int pass, int value) {
    RenderSceneHost *host = RenderSceneHost::get();
    for (ObjectDecal *decal : list) {
        if (Material *material = host->getDecalMaterial(decal))
            material->setLightReceiveShadow(pass, value);
        host->resetDecalShader(decal);
    }
}

// A piece draws the run of pieces after it on its object with its material.
void RenderLights::render_lit_decals(Vector<ObjectDecal *> &list, int pass,
                                     const LightTextures *textures) {
    RenderSceneHost *host = RenderSceneHost::get();
    renderer->resetShader();
    Material *current = nullptr;
    for (ObjectDecal *d = RenderScene::linkDecals(list, pass); d != nullptr;) {
        Material *material = host->getDecalMaterial(d);
        if (current == nullptr || material != current) {
            renderer->setMaterialBlend(pass, material);
            renderer->setMaterialPolygonOffset(pass, material);
            state->flushShader();
        }
        current = material;
        if (textures != nullptr)
            textures->set(material);
        d = host->renderDecal(d, pass);
        if (textures != nullptr)
            LightTextures::clear(material);
    }
}
