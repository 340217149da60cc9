// The shadow caster gathering: the surfaces that may throw a shadow into the view, for an omni or
// projected light's maps and for the splits of a world light's atlas.

#include "render/core/RenderLights.h"

#include "math/Occluder.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"

#include <algorithm>

namespace {

float caster_plane_value(const vec4 &plane, const vec3 &point) {
    return dot(vec3(plane), point) + plane.w;
}

// The point of a unit plane nearest to the origin.
vec3 caster_plane_point(const vec4 &plane) {
    return vec3(plane) * -plane.w;
}

int caster_within(const BoundSphere &bs, float distance) {
    return length(bs.getCenter()) - bs.getRadius() <= distance;
}

int material_casts(const Material *material, int world) {
    return world ? material->getCastWorldShadow() : material->getCastShadow();
}

int material_receives(const Material *material, int world) {
    return world ? material->getReceiveWorldShadow() : material->getReceiveShadow();
}

int material_shares_masks(const Material *material, int viewport_mask, int light_mask) {
    return material != nullptr && (material->getViewportMask() & viewport_mask) != 0 &&
           (material->getLightMask() & light_mask) != 0;
}

// A split's rectangle in the light's plane: (x min, x max, y min, y max).
int split_overlaps(const vec4 &rect, float x, float y, float r) {
    return x + r >= rect.x && x - r <= rect.y && y + r >= rect.z && y - r <= rect.w;
}

int split_holds(const vec4 &rect, float x, float y, float r) {
    return x - r >= rect.x && x + r <= rect.y && y - r >= rect.z && y + r <= rect.w;
}

} // namespace

// What one light's gathering carries from object to object. The origin and direction are in
// camera space; the direction points towards the world light.
struct RenderLights::CasterPass {
    Light *light = nullptr;
    int world = 0;
    int projected = 0;
    int keep = 0;
    int light_mask = 0;
    float max_distance = 0.0f;
    vec3 camera;
    vec3 origin;
    vec3 direction;
    int num_splits = 0;
    vec4 axis_x;
    vec4 axis_y;
    vec4 rects[NUM_SPLITS];
    Vector<int> surfaces;
};

/* The stereo pre-pass renders the maps before both eyes' views, so they always stay with the
 * light; otherwise only a receiver that reads them after the light's pass keeps them.
 */
void RenderLights::begin_casters(Light *light, CasterPass &pass) {
    pass.light = light;
    pass.keep = renderer->getStereoFlag() != 0;
    pass.light_mask = RenderSceneHost::get()->getLightMask(light);
    pass.max_distance = render->getShadowDistance() * render->getDistanceScale();
    pass.camera = vec3(renderer->getCameraPosition());
    mul(pass.origin, renderer->getModelview(), vec3(parameters.shadow_offset));
}

int RenderLights::intersection_shadow_omni(Light *light, const Vector<Node *> &excluded) {
    return intersection_shadow_local(light, excluded, 0);
}

int RenderLights::intersection_shadow_proj(Light *light, const Vector<Node *> &excluded) {
    return intersection_shadow_local(light, excluded, 1);
}

int RenderLights::intersection_shadow_local(Light *light, const Vector<Node *> &excluded,
                                            int projected) {
    CasterPass pass;
    pass.projected = projected;
    begin_casters(light, pass);
    RenderSceneHost::get()->getIntersectionObjects(world_volume.sphere, caster_objects);
    gather_casters(pass, excluded);
    split_casters[0].clear();
    for (RenderSurface &record : caster_records)
        split_casters[0].append(&record);
    RenderScene::updateSurfaces(split_casters[0], pass.camera);
    return pass.keep;
}

int RenderLights::intersection_shadow_world(Light *light, const Vector<Node *> &excluded) {
    RenderSceneHost *host = RenderSceneHost::get();
    CasterPass pass;
    pass.world = 1;
    begin_casters(light, pass);
    mat4 turn;
    rotation(turn, renderer->getModelview());
    mul(pass.direction, turn, vec3(parameters.direction));
    RenderLightSource source;
    host->getLightSource(light, source);
    set_split_rects(pass, source);
    host->getShadowObjects(world_volume.frustum, pass.camera, pass.max_distance, caster_objects);
    gather_casters(pass, excluded);
    assign_splits(pass);
    for (Vector<RenderSurface *> &list : split_casters)
        RenderScene::updateSurfaces(list, pass.camera);
    return pass.keep;
}

/* Every object found is updated this frame, even one that is not visible itself: its shadow
 * may still fall into the view. Objects inside sectors cast no world light shadows.
 */
void RenderLights::gather_casters(CasterPass &pass, const Vector<Node *> &excluded) {
    RenderSceneHost *host = RenderSceneHost::get();
    host->addUpdateNodes(caster_objects);
    caster_records.clear();
    caster_flags.clear();
    for (Object *object : caster_objects) {
        Node *node = host->getNode(object);
        if (excluded.find(node) != excluded.end() || !host->isLoaded(object) ||
            (pass.world && host->hasWorldSector(node)))
            continue;
        host->setShadow(node);
        add_object_casters(pass, object);
    }
}

/* A local light asks only for the surfaces its box meets, moved into the object's space; a
 * world light reaches every surface and refreshes their distance flags at once.
 */
void RenderLights::add_object_casters(CasterPass &pass, Object *object) {
    RenderSceneHost *host = RenderSceneHost::get();
    const mat4 &world = host->getWorldTransform(host->getNode(object));
    mat4 transform;
    mul(transform, renderer->getModelview(), world);
    if (pass.world) {
        host->updateSurfacesVisibility(object, pass.camera);
        pass.surfaces.clear();
        for (int s = 0; s < host->getNumSurfaces(object); s++)
            pass.surfaces.append(s);
    } else {
        Node *light = host->getNode(pass.light);
        mat4 iworld, to_object;
        inverse(iworld, world);
        mul(to_object, iworld, host->getWorldTransform(light));
        host->getSurfacesInBox(object, BoundBox(host->getBoundBox(light), to_object),
                               pass.surfaces);
    }
    for (int s : pass.surfaces) {
        if (!is_shadow_surface(pass, object, s))
            continue;
        BoundSphere bs(host->getSurfaceBoundSphere(object, s), transform);
        check_receiver(pass, object, s, bs, transform);
        if (is_caster(pass, object, s, bs))
            add_caster(object, s);
    }
}

// Enabled, within its visible distances, drawn in this viewport and lit by this light.
int RenderLights::is_shadow_surface(const CasterPass &pass, Object *object, int surface) const {
    RenderSceneHost *host = RenderSceneHost::get();
    if (!host->isSurfaceEnabled(object, surface))
        return 0;
    if (!pass.world)
        host->updateSurfaceVisibility(object, pass.camera, surface);
    if (host->usesDistances(object) && !host->isSurfaceVisible(object, surface))
        return 0;
    if (pass.world && host->hasSurfaceSector(object, surface))
        return 0;
    if ((host->getSurfaceViewportMask(object, surface) & viewport_mask) == 0 ||
        (host->getSurfaceLightMask(object, surface) & pass.light_mask) == 0)
        return 0;
    return material_shares_masks(host->getSurfaceMaterial(object, surface), viewport_mask,
                                 pass.light_mask);
}

/* The deferred pass reads the maps within the light's own pass; the transparent surfaces and
 * the decals are lit later, by the forward passes, which need the maps still attached.
 */
void RenderLights::check_receiver(CasterPass &pass, Object *object, int surface,
                                  const BoundSphere &bs, const mat4 &transform) const {
    if (pass.keep)
        return;
    RenderSceneHost *host = RenderSceneHost::get();
    Material *material = host->getSurfaceMaterial(object, surface);
    int flag = pass.world ? RenderSceneHost::SURFACE_RECEIVE_WORLD_SHADOW
                          : RenderSceneHost::SURFACE_RECEIVE_SHADOW;
    int receiver = material->isTransparent() &&
                   (host->getSurfaceShadowFlags(object, surface) & flag) != 0 &&
                   material_receives(material, pass.world);
    int num_decals = host->getNumObjectDecals(object, surface);
    if (!receiver && num_decals == 0)
        return;
    const BoundFrustum &frustum = renderer->getFrustum();
    if (!frustum.insidePortals(bs.getCenter(), bs.getRadius()) ||
        !frustum.inside(bs.getCenter(), bs.getRadius()) ||
        !renderer->getOccluder().inside(
            BoundBox(host->getSurfaceBoundBox(object, surface), transform)))
        return;
    for (int i = 0; !receiver && i < num_decals; i++) {
        ObjectDecal *decal = host->getObjectDecal(object, i, surface);
        Material *decal_material = host->getDecalMaterial(decal);
        receiver = (host->getDecalViewportMask(decal) & viewport_mask) != 0 &&
                   (host->getDecalLightMask(decal) & pass.light_mask) != 0 &&
                   material_shares_masks(decal_material, viewport_mask, pass.light_mask) &&
                   material_receives(decal_material, pass.world);
    }
    pass.keep = receiver;
}

/* A shadow counts when it may fall into the view and its caster lies within the shadow
 * distance. A world light's object of one surface is exempt from the distance: its single
 * surface is all there is of it, such as a terrain reaching far past the distance.
 */
int RenderLights::is_caster(const CasterPass &pass, Object *object, int surface,
                            const BoundSphere &bs) const {
    RenderSceneHost *host = RenderSceneHost::get();
    int flag = pass.world ? RenderSceneHost::SURFACE_CAST_WORLD_SHADOW
                          : RenderSceneHost::SURFACE_CAST_SHADOW;
    if (!host->isShadowCaster(object) ||
        (host->getSurfaceShadowFlags(object, surface) & flag) == 0 ||
        !material_casts(host->getSurfaceMaterial(object, surface), pass.world))
        return 0;
    const BoundFrustum &frustum = renderer->getFrustum();
    if (pass.world)
        return frustum.insideShadow(pass.direction, bs) &&
               (host->getNumSurfaces(object) <= 1 || caster_within(bs, pass.max_distance));
    if (pass.projected && !camera_volume.frustum.inside(bs))
        return 0;
    return frustum.insideShadow(camera_volume.sphere, pass.origin, bs) &&
           caster_within(bs, pass.max_distance) &&
           !host->isLightSurfaceOutside(object, pass.light, surface);
}

void RenderLights::add_caster(Object *object, int surface) {
    RenderSurface record;
    RenderSceneHost::get()->setSurface(record, object, surface);
    caster_records.append(record);
}

/* The splits are measured in the light's plane by the left and bottom planes of its whole
 * volume: each split's rectangle runs between the points of its own left and right, bottom and
 * top planes.
 */
void RenderLights::set_split_rects(CasterPass &pass, const RenderLightSource &source) {
    pass.num_splits = std::clamp(source.num_splits, 0, int(NUM_SPLITS));
    pass.axis_x = world_volume.frustum.getPlane(0);
    pass.axis_y = world_volume.frustum.getPlane(2);
    for (int i = 0; i < pass.num_splits; i++) {
        BoundFrustum split(source.split_projections[i], source.split_modelviews[i]);
        pass.rects[i] =
            vec4(caster_plane_value(pass.axis_x, caster_plane_point(split.getPlane(0))),
                 caster_plane_value(pass.axis_x, caster_plane_point(split.getPlane(1))),
                 caster_plane_value(pass.axis_y, caster_plane_point(split.getPlane(2))),
                 caster_plane_value(pass.axis_y, caster_plane_point(split.getPlane(3))));
    }
}

/* The splits grow away from the camera: a caster that fits a split with room for twice its
 * radius is drawn well enough there and skips the coarser splits after it.
 */
void RenderLights::assign_splits(const CasterPass &pass) {
    RenderSceneHost *host = RenderSceneHost::get();
    for (Vector<RenderSurface *> &list : split_casters)
        list.clear();
    for (RenderSurface &record : caster_records) {
        BoundSphere bs = host->getSurfaceWorldBoundSphere(record.object, record.surface);
        float x = caster_plane_value(pass.axis_x, bs.getCenter());
        float y = caster_plane_value(pass.axis_y, bs.getCenter());
        float r = bs.getRadius();
        int num = std::min(host->getMaxShadowSplit(record.object, record.surface), pass.num_splits);
        for (int i = 0; i < num; i++) {
            if (!split_overlaps(pass.rects[i], x, y, r))
                continue;
            split_casters[i].append(&record);
            if (split_holds(pass.rects[i], x, y, 2.0f * r))
                break;
        }
    }
}
