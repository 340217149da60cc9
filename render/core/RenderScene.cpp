/*
 * Collects what one view draws and prepares it for drawing. A full pass takes the current view,
 * draws the occluders, queries the visible nodes, walks sectors on the calling thread, then shares
 * the collected objects among the workers; the pass for a single node does no culling and uses no
 * workers. Both fill per-part record lists that merge_parts turns into pointer lists, so a part
 * must not grow once it is merged. The static helpers then swap materials, chain the records or
 * decals of a pass, and count runs of spot lights.
 */
#include "render/core/RenderScene.h"

#include "corelib/ConsoleVariable.h"
#include "math/Occluder.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"
#include "world/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Has no effect while the render's own deferred setting is 0, because add_light tests that setting
// first.
ConsoleVariableBool render_force_deferred("render_force_deferred",
                                          "force enable deferred lighting\n"
                                          "0 is default lighting\n"
                                          "1 is to force deferred lighting\n",
                                          1, 0);

namespace {

// Objects with this many surfaces or more find their visible surfaces with their own query.
constexpr int MANY_SURFACES = 16;

// Relies on the order of Node's type values: a new object type is recognised only if its value
// lies between these two, and the same holds for the light range below.
int is_object_type(int type) {
    return type >= Node::OBJECT_DUMMY && type <= Node::OBJECT_SKY;
}

int is_light_type(int type) {
    return type >= Node::LIGHT_SPOT && type <= Node::LIGHT_WORLD;
}

// Compares magnitudes, so a light with a negative colour component does not count as black and is
// still collected.
int is_black(const vec3 &color) {
    return std::fabs(color.x) < 1e-6f && std::fabs(color.y) < 1e-6f &&
           std::fabs(color.z) < 1e-6f;
}

// Appends item to the chain that runs from first to last: link(a, b) makes b follow a.
template <class Type, class Link>
void append_link(Type *&first, Type *&last, Type *item, Link link) {
    // For the first item last is null, and the link function then only clears the item's previous
    // pointer.
    link(last, item);
    // The item may still carry a next pointer from an earlier chain. Clearing it here keeps the
    // chain properly ended after every append.
    link(item, nullptr);
    if (last == nullptr)
        first = item;
    last = item;
}

// Either end may be null: a null surface makes next the head of the chain, a null next makes
// surface its tail.
void link_surfaces(RenderSurface *surface, RenderSurface *next) {
    if (surface != nullptr)
        surface->next = next;
    if (next != nullptr)
        next->previous = surface;
}

// The name-cache slots that the material's own helpers keep for these state names.
constexpr int SLOT_ALPHA_FADE = 0;
constexpr int SLOT_TESSELLATION = 2;

// Replaces the surface's material by its alpha-fade or tessellation child where the surface
// needs one this frame; the record's shader cache then belongs to the old material.
void replace_material(RenderSurface *surface, const vec3 &camera, int alpha_fade,
                      int tessellation) {
    Material *material = surface->material;
    if (alpha_fade) {
        // A result of -1 must never reach getStateValue. The value has to be 0 as well, so a
        // material that already has the state set is kept.
        int state = material->findStateCached("alpha_fade", SLOT_ALPHA_FADE);
        if (state != -1 && surface->fading && material->getStateValue(state) == 0)
            material = material->getAlphaFadeMaterial();
    }
    // This tests the local material, which may already be the alpha-fade child, so a fading
    // surface can end up with the tessellation child of that child. With a factor of 4 and a
    // tessellation distance of 50, a surface at 30 is replaced and one at 60 keeps its material.
    if (tessellation) {
        int state = material->findStateCached("tessellation", SLOT_TESSELLATION);
        if (state != -1 && material->getTessellationFactor() > 1.0f &&
            material->getTessellationDistance() >
                RenderSceneHost::get()->getSurfaceDistance(surface->object, camera,
                                                           surface->surface) &&
            material->getStateValue(state) == 0)
            material = material->getTessellationMaterial();
    }
    if (material != surface->material) {
        surface->material = material;
        surface->shader = nullptr;
        surface->pass = 255;
    }
}

template <class Type>
void reserve_empty(Vector<Type> &list, int capacity) {
    list.clear();
    list.reserve(capacity);
}

} // namespace

// The job is bound to this object's address, which is why the class cannot be copied. Its
// arguments are set anew by each intersection.
RenderScene::RenderScene() : job(new Job(this, &RenderScene::intersection_job)) {}

RenderScene::~RenderScene() {
    delete job;
}

// The pointer lists refer to records in the parts or in the packed array, so all of them are
// emptied together. The seen table keeps its size and loses only its entries.
void RenderScene::clear() {
    nodes.clear();
    for (int i = 0; i < NUM_PARTS; i++) {
        part_surfaces[i].clear();
        part_decals[i].clear();
    }
    reserve_empty(lights, 128);
    reserve_empty(deferredLights, 128);
    reserve_empty(forwardLights, 128);
    reserve_empty(objects, 512);
    reserve_empty(packed_surfaces, 1024);
    reserve_empty(opaqueSurfaces, 1024);
    reserve_empty(transparentSurfaces, 1024);
    reserve_empty(sectors, 128);
    clear_seen();
    worldLight = nullptr;
}

void RenderScene::take_view() {
    host = RenderSceneHost::get();
    // Starting from a default view leaves the renderer null when there is no render or no
    // renderer. Both passes test for that and stop with empty lists, so the steps after the test
    // can use the global render without checking it.
    view = View();
    Render *render = engine_globals.render;
    if (render == nullptr)
        return;
    view.idistance_scale = render->getIDistanceScale();
    view.renderer = render->getRenderer();
    if (view.renderer == nullptr)
        return;
    view.modelview = view.renderer->getModelview();
    view.imodelview = view.renderer->getIModelview();
    view.camera = vec3(view.renderer->getCameraPosition());
    view.viewport_mask = view.renderer->getViewportMask();
}

// 1 the first time the node is met in this pass, else 0.
int RenderScene::mark_seen(const Node *node) {
    // Keeps the table at most half full, which guarantees an empty slot to end the probe below.
    // The first call grows it from 0 to 1024 slots; the 513th distinct node grows it to 2048.
    if ((num_seen + 1) * 2 > seen_nodes.size()) {
        Vector<const Node *> old = seen_nodes;
        seen_nodes.resize(std::max(1024, seen_nodes.size() * 2));
        clear_seen();
        // A slot depends on the table size, so the old entries have to be inserted again rather
        // than copied across. The larger table holds them without growing a second time.
        for (const Node *kept : old) {
            if (kept != nullptr)
                mark_seen(kept);
        }
    }
    // The mask works as a modulo only because the size is a power of two: it starts at 1024 and
    // only ever doubles.
    unsigned mask = unsigned(seen_nodes.size() - 1);
    // Node addresses share their low bits through alignment, so these are shifted out. The
    // multiplication spreads the rest, and the slot is taken from the better mixed upper half.
    uint64_t hash = (uint64_t(reinterpret_cast<uintptr_t>(node)) >> 4) * 0x9e3779b97f4a7c15ull;
    for (unsigned i = unsigned(hash >> 32) & mask;; i = (i + 1) & mask) {
        if (seen_nodes[i] == node)
            return 0;
        if (seen_nodes[i] == nullptr) {
            seen_nodes[i] = node;
            num_seen++;
            return 1;
        }
    }
}

void RenderScene::clear_seen() {
    for (const Node *&node : seen_nodes)
        node = nullptr;
    num_seen = 0;
}

int RenderScene::is_excluded(const Node *node) const {
    for (const Node *excluded : excluded_nodes) {
        if (excluded == node)
            return 1;
    }
    return 0;
}

float RenderScene::camera_distance(const BoundSphere &bs) const {
    // The distance runs to the surface of the sphere and is negative when the camera is inside it.
    // With a scale of 0.5, a centre 100 away and a radius of 20 it is 0.5 * (100 - 20) = 40.
    return view.idistance_scale * (length(bs.getCenter() - view.camera) - bs.getRadius());
}

void RenderScene::intersection(BoundFrustum &frustum, const Occluder *occluder,
                               const Vector<Node *> &excluded) {
    clear();
    excluded_nodes = excluded;
    take_view();
    if (view.renderer == nullptr)
        return;
    BoundFrustum world_frustum(frustum, view.modelview);
    // Has to come before the visibility query: it uses nodes as scratch space and would overwrite
    // the query's result. If the caller passes the renderer's own buffer as occluder, the query
    // also needs it filled by then.
    render_occluders(world_frustum);
    const Occluder *occlusion = occluder != nullptr && occluder->isEnabled() ? occluder : nullptr;
    host->getVisibleNodes(frustum, occlusion, view.modelview, nodes);
    for (Node *node : nodes) {
        int type = host->getType(node);
        if (type >= Node::WORLD_SECTOR && type <= Node::WORLD_EXPRESSION && !is_excluded(node))
            add_sector(node);
    }
    for (Node *node : nodes) {
        if (!is_excluded(node))
            intersection_node(frustum, occluder, node);
    }
    // The workers get the address of the caller's frustum. By now every sector walk has removed
    // the portals it added, and nothing changes the frustum until runSync returns.
    job->setArgument(0, &frustum);
    job->setArgument(1, occluder);
    job->runSync(NUM_PARTS, 0);
    set_world_light(world_frustum);
    merge_parts();
}

void RenderScene::render_occluders(const BoundFrustum &world_frustum) {
    static const int types[] = {Node::WORLD_OCCLUDER, Node::WORLD_OCCLUDER_MESH,
                                Node::WORLD_OCCLUDER_TERRAIN};
    if (view.renderer == nullptr)
        return;
    Occluder &buffer = view.renderer->getOccluder();
    for (int type : types) {
        if (type == Node::WORLD_OCCLUDER_TERRAIN && view.renderer->getReflectionFlag())
            continue;
        host->getIntersectionNodes(world_frustum, type, nodes);
        for (Node *node : nodes) {
            // A node is drawn as an occluder only while its own occluder distance exceeds the
            // scaled camera distance; a camera inside its bounding sphere gives a negative
            // distance.
            if (host->getOccluderDistance(node) > camera_distance(host->getWorldBoundSphere(node)))
                host->renderOccluder(node, view.renderer->getProjection(), view.modelview, buffer);
        }
    }
}

void RenderScene::add_sector(Node *node) {
    if (host->getType(node) != Node::WORLD_SECTOR)
        return;
    int num = host->getNumSectorNodes(node);
    // Enabled child sectors are added before their parent, so the list runs from the innermost
    // sectors outwards.
    for (int i = 0; i < num; i++) {
        Node *child = host->getSectorNode(node, i);
        if (host->getType(child) == Node::WORLD_SECTOR && host->isEnabled(child))
            add_sector(child);
    }
    sectors.append(node);
}

void RenderScene::intersection_node(BoundFrustum &frustum, const Occluder *occluder,
                                    Node *node) {
    int type = host->getType(node);
    // While a sector is being walked, its contents must also be visible through the portals on the
    // frustum. The frustum is in camera space, hence the box is moved there first. Sectors skip
    // this test, as walk_sector_node has already made it for nested ones.
    if (frustum.getNumPortals() > 0 && type != Node::WORLD_SECTOR) {
        mat4 transform;
        mul(transform, view.modelview, host->getWorldTransform(node));
        if (!frustum.insidePortals(BoundBox(host->getBoundBox(node), transform)))
            return;
    }
    if (is_object_type(type))
        add_object(node);
    else if (is_light_type(type))
        add_light(node);
    else if (type == Node::WORLD_SECTOR)
        walk_sector(frustum, occluder, node);
}

void RenderScene::add_object(Node *node) {
    Render *render = engine_globals.render;
    float distance = camera_distance(host->getWorldBoundSphere(node));
    if (render->getObjectDistance() < distance || host->getMaxDistance(node) < distance)
        return;
    // Marked only after the distance tests, so the table holds just the objects that are really
    // collected.
    if (!mark_seen(node))
        return;
    Object *object = host->getObject(node);
    // add_surface_decals reads this distance back on the workers, so it has to be stored before
    // the job runs.
    host->setRenderDistance(object, distance);
    objects.append(object);
}

void RenderScene::add_light(Node *node) {
    Render *render = engine_globals.render;
    Light *light = host->getLight(node);
    if ((host->getLightViewportMask(light) & view.viewport_mask) == 0)
        return;
    float distance = camera_distance(host->getWorldBoundSphere(node));
    if (render->getLightDistance() < distance || host->getMaxDistance(node) < distance)
        return;
    host->setLightCameraDistance(light, distance);
    if (is_black(host->getLightColor(light)) || !mark_seen(node))
        return;
    lights.append(light);
    // With 0 every light is drawn forward and with 2 every light is deferred. Otherwise a light is
    // deferred if the console variable or the light itself asks for it, or if it is farther than
    // its deferred distance: with a limit of 50, a light at 60 is deferred and one at 40 is
    // forward.
    int deferred = render->getDeferred();
    if (deferred != 0 && (*render_force_deferred.get() || deferred == 2 ||
                          host->isLightDeferred(light) ||
                          host->getLightDeferredDistance(light) < distance))
        deferredLights.append(light);
    else
        forwardLights.append(light);
}

void RenderScene::walk_sector(BoundFrustum &frustum, const Occluder *occluder, Node *sector) {
    // Sums what addPortal returns, so that the end of the walk removes exactly as many portals as
    // it added. Nested sectors recurse through walk_sector_node with these portals still in place,
    // so the function must not return before the removal.
    int added = 0;
    int num_portals = host->getNumSectorPortals(sector);
    for (int i = 0; i < num_portals; i++) {
        vec3 points[4];
        mat4 portal_transform;
        host->getSectorPortal(sector, i, points, portal_transform);
        mat4 transform;
        mul(transform, view.modelview, portal_transform);
        added += frustum.addPortal(points, 4, transform);
    }
    int num_nodes = host->getNumSectorNodes(sector);
    for (int i = 0; i < num_nodes; i++)
        walk_sector_node(frustum, occluder, host->getSectorNode(sector, i));
    int num_lights = host->getNumSectorLights(sector);
    for (int i = 0; i < num_lights; i++)
        walk_sector_node(frustum, occluder, host->getSectorLight(sector, i));
    add_sector_surfaces(frustum, occluder, sector);
    for (int i = 0; i < added; i++)
        frustum.removePortal();
}

void RenderScene::walk_sector_node(BoundFrustum &frustum, const Occluder *occluder, Node *node) {
    if (!host->isEnabled(node))
        return;
    mat4 transform;
    mul(transform, view.modelview, host->getWorldTransform(node));
    BoundBox box(host->getBoundBox(node), transform);
    if (frustum.insidePortals(box) && frustum.insidePlanes(box))
        intersection_node(frustum, occluder, node);
}

void RenderScene::add_sector_surfaces(BoundFrustum &frustum, const Occluder *occluder,
                                      Node *sector) {
    int num = host->getNumSectorSurfaces(sector);
    for (int i = 0; i < num; i++) {
        Object *object = nullptr;
        int surface = -1;
        host->getSectorSurface(sector, i, object, surface);
        Node *node = host->getNode(object);
        if (!host->isEnabled(node) || !host->isSurfaceEnabled(object, surface) ||
            host->isEmptyParticles(object))
            continue;
        // Visibility is updated for this one surface just before it is read; the object need not
        // be in the objects list, where the job would update it.
        host->updateSurfaceVisibility(object, view.camera, surface);
        if ((host->usesDistances(object) && !host->isSurfaceVisible(object, surface)) ||
            (host->getSurfaceViewportMask(object, surface) & view.viewport_mask) == 0 ||
            !is_drawable_material(host->getSurfaceMaterial(object, surface)))
            continue;
        mat4 transform;
        mul(transform, view.modelview, host->getWorldTransform(node));
        BoundBox box(host->getBoundBox(node), transform);
        // These records go to part 0 on the calling thread, before the workers start appending to
        // the same list. is_drawable turns down surfaces that belong to a sector, so the object
        // step does not list them again.
        if (frustum.insidePortals(box) && frustum.insidePlanes(box) &&
            (occluder == nullptr || occluder->inside(box)))
            add_surface(0, frustum, object, surface);
    }
}

void RenderScene::intersection_job(int part, int num, BoundFrustum *frustum,
                                   const Occluder *occluder) {
    int n = objects.size();
    // The division rounds up, so the last parts can be short or empty. With 20 objects and 8 parts
    // the chunk is 3: parts 0 to 5 take 3 each, part 6 takes 2, and part 7 starts at 21, gets a
    // count of -1 and does nothing.
    int chunk = (n + num - 1) / num;
    int start = part * chunk;
    int count = std::min(start + chunk, n) - start;
    if (count > 0)
        intersection_objects(part, *frustum, occluder, start, count);
}

void RenderScene::intersection_objects(int part, const BoundFrustum &frustum,
                                       const Occluder *occluder, int first, int count) {
    for (int i = first; i < first + count; i++) {
        Object *object = objects[i];
        if (host->isEmptyParticles(object))
            continue;
        host->updateSurfacesVisibility(object, view.camera);
        // Comparing sizes shows whether this object added a record; only then is its node marked
        // visible.
        int before = part_surfaces[part].size();
        add_object_surfaces(part, frustum, occluder, object);
        if (part_surfaces[part].size() > before)
            host->setVisible(host->getNode(object));
    }
}

void RenderScene::add_object_surfaces(int part, const BoundFrustum &frustum,
                                      const Occluder *occluder, Object *object) {
    Node *node = host->getNode(object);
    int n = host->getNumSurfaces(object);
    mat4 transform;
    mul(transform, view.modelview, host->getWorldTransform(node));
    // An object with one surface, or with its sphere entirely inside the frustum, has its surfaces
    // taken without box tests, and also without the occluder test for each surface. The box below
    // then stays unset and is not read.
    int whole = n == 1 || frustum.insideAll(BoundSphere(host->getBoundSphere(node), transform));
    if (whole || n < MANY_SURFACES) {
        for (int s = 0; s < n; s++) {
            if (!is_drawable(object, s))
                continue;
            BoundBox box;
            if (!whole)
                box.set(host->getSurfaceBoundBox(object, s), transform);
            if (whole || (frustum.inside(box) && (occluder == nullptr || occluder->inside(box))))
                add_surface(part, frustum, object, s);
        }
        return;
    }
    if (!host->isLoaded(object))
        return;
    // The object's query works on surfaces in object space, so a copy of the frustum is moved
    // there. The occluder test still needs each box in camera space.
    BoundFrustum local(frustum);
    local.setTransform(transform);
    Vector<int> surfaces;
    host->getIntersectionSurfaces(object, local, surfaces);
    for (int s : surfaces) {
        if (!is_drawable(object, s))
            continue;
        BoundBox box(host->getSurfaceBoundBox(object, s), transform);
        if (occluder == nullptr || occluder->inside(box))
            add_surface(part, frustum, object, s);
    }
}

int RenderScene::is_drawable(const Object *object, int surface) const {
    return !host->hasSurfaceSector(object, surface) && host->isSurfaceEnabled(object, surface) &&
           (!host->usesDistances(object) || host->isSurfaceVisible(object, surface)) &&
           (host->getSurfaceViewportMask(object, surface) & view.viewport_mask) != 0 &&
           is_drawable_material(host->getSurfaceMaterial(object, surface));
}

int RenderScene::is_drawable_material(const Material *material) const {
    return material != nullptr && (material->getViewportMask() & view.viewport_mask) != 0;
}

void RenderScene::add_surface(int part, const BoundFrustum &frustum, Object *object,
                              int surface) {
    RenderSurface record;
    host->setSurface(record, object, surface);
    // Appending may move the records of this part, so no pointer to them is taken before
    // merge_parts.
    part_surfaces[part].append(record);
    add_surface_decals(part_decals[part], frustum, object, surface);
}

void RenderScene::add_surface_decals(Vector<ObjectDecal *> &decals, const BoundFrustum &frustum,
                                     Object *object, int surface) {
    int num = host->getNumObjectDecals(object, surface);
    Render *render = engine_globals.render;
    // The render distance already includes the view's inverse scale, so it is compared with the
    // plain decal distance.
    if (num == 0 || render->getDecalDistance() < host->getRenderDistance(object))
        return;
    // The distance to each decal piece is measured unscaled, so here the limit carries the
    // distance scale instead. With a decal distance of 100 and a scale of 2, pieces up to 200 away
    // are kept.
    float threshold = render->getDecalDistance() * render->getDistanceScale();
    const mat4 &world = host->getWorldTransform(host->getNode(object));
    mat4 transform;
    mul(transform, view.modelview, world);
    BoundFrustum local(frustum);
    local.setTransform(transform);
    mat4 iworld;
    inverse(iworld, world);
    // The decals' bounding spheres are in object space, so the camera and the frustum copy are
    // both brought there once instead of moving every sphere.
    vec3 camera = iworld * view.camera;
    for (int i = 0; i < num; i++) {
        ObjectDecal *decal = host->getObjectDecal(object, i, surface);
        if ((host->getDecalViewportMask(decal) & view.viewport_mask) == 0 ||
            !is_drawable_material(host->getDecalMaterial(decal)))
            continue;
        BoundSphere bs = host->getDecalBoundSphere(decal);
        if (length(bs.getCenter() - camera) - bs.getRadius() > threshold)
            continue;
        if (local.insidePortals(bs) && local.insidePlanes(bs))
            decals.append(decal);
    }
}

void RenderScene::set_world_light(const BoundFrustum &world_frustum) {
    Vector<Light *> found;
    // A tiny sphere at the camera asks for the world lights that reach the viewpoint itself. The
    // first one with scattering wins; failing that the first one found, and with none the pointer
    // stays null.
    host->getLightWorlds(BoundSphere(world_frustum.getCamera(), 1e-6f), found);
    for (Light *light : found) {
        if (host->getLightScattering(light)) {
            worldLight = light;
            return;
        }
    }
    worldLight = found.size() > 0 ? found[0] : nullptr;
}

void RenderScene::merge_parts() {
    for (int i = 0; i < NUM_PARTS; i++) {
        for (RenderSurface &record : part_surfaces[i]) {
            if (record.material->isTransparent())
                transparentSurfaces.append(&record);
            else
                opaqueSurfaces.append(&record);
        }
    }
    // Destroying a decal is left until the workers have finished, so it happens on the calling
    // thread alone.
    for (int i = 0; i < NUM_PARTS; i++)
        remove_expired(part_decals[i]);
    for (int i = 1; i < NUM_PARTS; i++) {
        part_decals[0].append(part_decals[i]);
        part_decals[i].clear();
    }
}

void RenderScene::remove_expired(Vector<ObjectDecal *> &decals) {
    for (int i = 0; i < decals.size();) {
        if (!host->isDecalExpired(decals[i])) {
            i++;
            continue;
        }
        host->destroyDecal(decals[i]);
        // The last entry fills the gap and i stays put, so the moved entry is tested next. If A
        // has expired in A, B, C, the list becomes C, B and C is examined at index 0. The order of
        // the list is not kept.
        decals[i] = decals[decals.size() - 1];
        decals.remove(decals.size() - 1, 1);
    }
}

void RenderScene::intersectionNode(Node *node) {
    clear();
    excluded_nodes.clear();
    take_view();
    if (view.renderer == nullptr)
        return;
    // Neither a world light nor any sector is looked up here, so both stay as clear left them.
    collect_node(node);
    collect_node_lights();
    merge_parts();
}

void RenderScene::collect_node(Node *node) {
    // Local to each call, since a reference makes this function call itself while the outer list
    // is still being read.
    Vector<Node *> hierarchy;
    host->getHierarchy(node, hierarchy);
    for (Node *child : hierarchy) {
        if (!host->isEnabled(child))
            continue;
        int type = host->getType(child);
        if (type == Node::NODE_REFERENCE) {
            if (Node *reference = host->getReference(child))
                collect_node(reference);
            continue;
        }
        Object *object = is_object_type(type) ? host->getObject(child) : nullptr;
        if (object == nullptr || host->isEmptyParticles(object) ||
            !mark_seen(child))
            continue;
        host->updateSurfacesVisibility(object, view.camera);
        int n = host->getNumSurfaces(object);
        for (int s = 0; s < n; s++) {
            if (!is_drawable(object, s))
                continue;
            RenderSurface record;
            host->setSurface(record, object, s);
            part_surfaces[0].append(record);
            int num = host->getNumObjectDecals(object, s);
            for (int i = 0; i < num; i++) {
                ObjectDecal *decal = host->getObjectDecal(object, i, s);
                if ((host->getDecalViewportMask(decal) & view.viewport_mask) != 0 &&
                    is_drawable_material(host->getDecalMaterial(decal)))
                    part_decals[0].append(decal);
            }
        }
        objects.append(object);
    }
}

void RenderScene::collect_node_lights() {
    // Without a surface there is nothing to expand the box with, and so no region to search for
    // lights.
    if (part_surfaces[0].size() == 0)
        return;
    BoundBox bounds;
    for (const RenderSurface &record : part_surfaces[0])
        bounds.expand(host->getSurfaceWorldBoundBox(record.object, record.surface));
    host->getUpdateNodesInBox(bounds, nodes);
    for (Node *node : nodes) {
        if (!is_light_type(host->getType(node)))
            continue;
        Light *light = host->getLight(node);
        if (is_black(host->getLightColor(light)))
            continue;
        lights.append(light);
        // Lights found here are always forward, whatever the render's deferred setting.
        forwardLights.append(light);
    }
}

// Objects that update their surfaces every frame (skinned meshes) get the call whatever the
// render settings, or they would draw stale geometry; only the material replacements depend on
// the alpha-fade and tessellation settings.
void RenderScene::updateSurfaces(Vector<RenderSurface *> &list, const vec3 &camera) {
    Render *render = engine_globals.render;
    RenderSceneHost *host = RenderSceneHost::get();
    int alpha_fade = render != nullptr && render->getAlphaFade();
    int tessellation = render != nullptr && render->getTessellation();
    RenderSurface *first = nullptr;
    RenderSurface *last = nullptr;
    for (RenderSurface *surface : list) {
        if (alpha_fade || tessellation)
            replace_material(surface, camera, alpha_fade, tessellation);
        // Links only the records that need preparing, after any material swap, and keeps the order
        // of the list.
        if (surface->prepare)
            append_link(first, last, surface, link_surfaces);
    }
    // Each call handles one or more records of the chain and returns the first one it left, so the
    // host must always move forward or this loop would not end.
    for (RenderSurface *surface = first; surface != nullptr;)
        surface = host->updateSurfaces(surface->object, surface);
}

RenderSurface *RenderScene::linkSurfaces(Vector<RenderSurface *> &list, int pass) {
    RenderSurface *first = nullptr;
    RenderSurface *last = nullptr;
    for (RenderSurface *surface : list) {
        // Records without a shader for this pass are left out, and null is returned if none has
        // one. Every call rewrites the same next and previous fields, so a chain holds only until
        // its records are linked again.
        if (surface->getShader(pass) != nullptr)
            append_link(first, last, surface, link_surfaces);
    }
    return first;
}

ObjectDecal *RenderScene::linkDecals(Vector<ObjectDecal *> &list, int pass) {
    RenderSceneHost *host = RenderSceneHost::get();
    ObjectDecal *first = nullptr;
    ObjectDecal *last = nullptr;
    for (ObjectDecal *decal : list) {
        // Decals are chained through the host, which sets their links in place of the fields that
        // link_surfaces writes directly.
        if (host->getDecalShader(decal, pass) != nullptr)
            append_link(first, last, decal, [host](ObjectDecal *decal, ObjectDecal *next) {
                if (decal != nullptr)
                    host->setDecalNext(decal, next);
                if (next != nullptr)
                    host->setDecalPrevious(next, decal);
            });
    }
    return first;
}

void RenderScene::packSurfaces() {
    int total = 0;
    for (const Vector<RenderSurface> &part : part_surfaces)
        total += part.size();
    if (packed_surfaces.size() < total)
        packed_surfaces.reserve(total);
    // Sized before any pointer is taken, since a later growth could move the array. merge_parts
    // puts each record in exactly one list, so the total of the parts matches the number of
    // pointers.
    packed_surfaces.resize(total);
    int k = 0;
    for (Vector<RenderSurface *> *list : {&opaqueSurfaces, &transparentSurfaces}) {
        for (RenderSurface *&surface : *list) {
            // Opaque records come first: 3 opaque and 2 transparent ones take slots 0 to 2 and 3
            // to 4. The copy includes the next and previous pointers, which still refer to the old
            // records, so chains have to be linked after packing.
            packed_surfaces[k] = *surface;
            surface = &packed_surfaces[k++];
        }
    }
}

int RenderScene::count_spot_lights(const Vector<Light *> &list, int num) {
    if (num < 0 || num >= list.size())
        return 0;
    RenderSceneHost *host = RenderSceneHost::get();
    Light *first = list[num];
    int mask = host->getLightMask(first);
    int count = 0;
    // The run ends at the first light that is not a spot light or has another mask, so equal
    // lights must be adjacent to be counted together. Spot lights with masks 1, 1, 2 give 2 from
    // index 0 and 1 from index 2.
    for (int i = num; i < list.size() && count < 4; i++, count++) {
        Light *light = list[i];
        if (host->getType(host->getNode(light)) != Node::LIGHT_SPOT ||
            host->getLightMask(light) != mask)
            break;
    }
    return count;
}
