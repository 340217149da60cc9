// Object visibility: the per-surface distance test with its fade bands and parent levels, the
// fade factor, the surface distances, the world bounds of the surfaces and their sectors.

#include "objects/Object.h"

#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "world/NodeWorld.h"
#include "world/SpatialDistance.h"
#include "world/WorldSectorBase.h"

#include <algorithm>

namespace {

// The limits and fade bands are compared with this scaled distance, not with world units. With an
// inverse scale of 0.5, a sphere 100 units away counts as 50.
float object_visibility_distance(const ObjectCamera &camera, const BoundSphere &bs) {
    return SpatialDistance::surface(bs, camera.position) * camera.idistance_scale;
}

} // namespace

ObjectCamera ObjectCamera::current(const vec3 &position) {
    const Render *render = engine_globals.render;
    // Without a render only the position is given, and the scale and fade flag keep the defaults
    // of ObjectCamera.
    if (render == nullptr)
        return ObjectCamera{position};
    return ObjectCamera{position, render->getIDistanceScale(), render->getAlphaFade()};
}

void Object::update_surfaces_visibility(const vec3 &camera) {
    update_surfaces_visibility(ObjectCamera::current(camera));
}

void Object::update_surface_visibility(const vec3 &camera, int surface) {
    update_surface_visibility(ObjectCamera::current(camera), surface);
}

// Without parent levels every surface measures from the object, which its cached minimum and
// maximum distances cut as a whole first.
void Object::update_surfaces_visibility(const ObjectCamera &camera) {
    if (!hasSurfaceDistances() || !uses_distances)
        return;
    float d0 = object_visibility_distance(camera, getWorldBoundSphere());
    int fades = uses_fades && camera.alpha_fade;
    // The shortcut is valid only while each surface measures d0. With parent levels a surface may
    // use another sphere, so the object's cached range says nothing about it.
    if (!uses_parent_levels && (d0 < min_distance || d0 > max_distance)) {
        for (SurfaceDistances &d : surface_distances) {
            if (d.enabled)
                d.visible = d.fading = 0;
        }
        return;
    }
    for (int i = 0; i < surface_distances.size(); i++) {
        if (surface_distances[i].enabled)
            update_parent_visibility(camera, d0, fades, i);
    }
}

void Object::update_surface_visibility(const ObjectCamera &camera, int surface) {
    if (!hasSurfaceDistances() || !uses_distances)
        return;
    float d0 = object_visibility_distance(camera, getWorldBoundSphere());
    update_parent_visibility(camera, d0, uses_fades && camera.alpha_fade, surface);
}

// Level 0 is the surface itself. Each level follows the surface's parent, a parent of -1 steps
// onto the object, and further levels climb the nodes. If surface 3 has parent 1 and surface 1 has
// parent -1, then level 1 gives surface 1's sphere, level 2 the object's and level 3 the parent
// node's.
const BoundSphere &Object::getParentBoundSphere(int levels, int surface) const {
    const Node *node = nullptr;
    for (int i = 0; i < levels; i++) {
        if (node == nullptr) {
            surface = surface_distances[surface].parent;
            if (surface == -1)
                node = this;
        } else if (const Node *parent = node->getParent()) {
            node = parent;
        } else {
            // More levels than there are ancestors end at the topmost node.
            break;
        }
    }
    return node == nullptr ? surface_bounds[surface].bound_sphere : node->getWorldBoundSphere();
}

// The object's own distance is known already.
float Object::reference_distance(const ObjectCamera &camera, float d0, int levels,
                                 int surface) const {
    const BoundSphere &bs = getParentBoundSphere(levels, surface);
    // Addresses are compared, not values: when the climb ends on this object, the reference is to
    // its own world sphere, which d0 was measured from.
    if (&bs == &getWorldBoundSphere())
        return d0;
    return object_visibility_distance(camera, bs);
}

void Object::update_parent_visibility(const ObjectCamera &camera, float d0, int fades,
                                      int surface) {
    SurfaceDistances &d = surface_distances[surface];
    // Exactly these two values mean no limits, so the surface shows at any distance and never
    // fades.
    if (d.min_visible_distance == -1e9f && d.max_visible_distance == 1e9f) {
        d.visible = 1;
        d.fading = 0;
        return;
    }
    float dmin = d0;
    float dmax = d0;
    if (uses_parent_levels) {
        dmin = reference_distance(camera, d0, d.min_parent, surface);
        dmax = d.max_parent == d.min_parent
                   ? dmin
                   : reference_distance(camera, d0, d.max_parent, surface);
    }
    // Fading lengthens the far limit but not the near one, whose band lies inside the visible
    // range. With limits 10 and 100 and bands 5 and 20, the surface shows from 10 to just under
    // 120, fading below 15 and above 100; without fades it ends at 100.
    float max_visible = d.max_visible_distance + (fades ? d.max_fade_distance : 0.0f);
    // The near limit is included and the far one is not, so without fades two surfaces that meet
    // at 50 never both show at that distance.
    d.visible = dmin >= d.min_visible_distance && dmax < max_visible;
    d.fading = fades && d.visible &&
               (dmin < d.min_visible_distance + d.min_fade_distance ||
                dmax > d.max_visible_distance);
}

// Expects a distance already multiplied by the inverse distance scale. With limits 10 and 100 and
// bands 5 and 20, a distance of 12 gives 1 - 3/5 = 0.4, one of 110 gives 1 - 10/20 = 0.5, and 15
// to 100 gives 1.
float Object::getFadeFactor(float distance, int surface) const {
    const SurfaceDistances &d = surface_distances[surface];
    float a = 0.0f;
    float w = 0.0f;
    if (distance < d.min_visible_distance + d.min_fade_distance) {
        a = d.min_visible_distance + d.min_fade_distance - distance;
        // The floor keeps a band of zero width from dividing by zero; the quotient then grows huge
        // and the clamp turns it into 0.
        w = std::max(d.min_fade_distance, 1e-6f);
    } else if (distance > d.max_visible_distance) {
        a = distance - d.max_visible_distance;
        w = std::max(d.max_fade_distance, 1e-6f);
    } else {
        return 1.0f;
    }
    return std::clamp(1.0f - a / w, 0.0f, 1.0f);
}

// Negative when the point is inside the sphere, unlike the box distance below.
float Object::getSurfaceSphereDistance(const vec3 &point, int surface) const {
    const BoundSphere &bs = surface_bounds[surface].bound_sphere;
    return length(bs.getCenter() - point) - bs.getRadius();
}

// Clamping the point to the box gives the box's nearest point, so a point inside has distance 0.
float Object::getSurfaceBoxDistance(const vec3 &point, int surface) const {
    const BoundBox &bb = surface_bounds[surface].bound_box;
    return length(clamp(point, bb.getMin(), bb.getMax()) - point);
}

// A single surface shares the node's cached world bounds; disabled surfaces keep stale ones.
void Object::update_surfaces_bounds() {
    if (getNumSurfaces() == 1) {
        surface_bounds[0].bound_box = getWorldBoundBox();
        surface_bounds[0].bound_sphere = getWorldBoundSphere();
        return;
    }
    const mat4 &world = getWorldTransform();
    for (int i = 0; i < getNumSurfaces(); i++) {
        if (!isEnabled(i))
            continue;
        surface_bounds[i].bound_box = BoundBox(getBoundBox(i), world);
        surface_bounds[i].bound_sphere = BoundSphere(getBoundSphere(i), world);
    }
}

void Object::update_transform() {
    update_surfaces_bounds();
    Node::update_transform();
    update_surface_sectors(0);
}

// The order matters: update_surface_sectors looks at the object's own sector first, so
// update_sector has to settle that before it runs.
void Object::update_sectors() {
    update_surfaces_bounds();
    update_sector();
    update_surface_sectors(0);
}

// The 1 makes the surfaces be tested by their bounding spheres instead of their boxes.
void Object::update_sectors_sphere() {
    update_surfaces_bounds();
    update_sector_sphere();
    update_surface_sectors(1);
}

WorldSectorBase *Object::getSurfaceSector(int surface) const {
    WorldSectorBase *sector = surface_options[surface].sector;
    return sector != nullptr ? sector : getWorldSector();
}

int Object::surface_inside(const WorldSectorBase *sector, int sphere, int surface) const {
    if (sphere)
        return sector->inside(getBoundSphere(surface), getWorldTransform());
    return sector->inside(getBoundBox(surface), getWorldTransform());
}

// Overwrites the stored sector without telling the old one, so a surface that has a sector must go
// through leave_surface_sector first.
void Object::join_surface_sector(WorldSectorBase *sector, int surface) {
    surface_options[surface].sector = sector;
    sector->addObjectSurface(this, surface);
}

void Object::leave_surface_sector(int surface) {
    // A reference to the stored pointer, so that clearing it below clears the surface's own
    // record.
    WorldSectorBase *&sector = surface_options[surface].sector;
    if (sector == nullptr)
        return;
    sector->removeObjectSurface(this, surface);
    sector = nullptr;
}

// An object that lies in a sector keeps its surfaces out of every sector. Otherwise each surface
// joins a sector that holds it, and moves there from its current sector unless that one holds
// the new sector's bounds; a sector that no longer holds a surface lets it go.
void Object::update_surface_sectors(int sphere) {
    if (!isSpatial() || getWorldSector() != nullptr) {
        for (int i = 0; i < getNumSurfaces(); i++)
            leave_surface_sector(i);
        return;
    }
    Vector<Node *> found;
    if (NodeWorld *node_world = NodeWorld::get())
        node_world->getIntersectionNodes(getWorldBoundBox(), WORLD_SECTOR, found);
    // Computed once for all sectors; it brings each sector's box into object space, where the
    // surfaces are searched.
    mat4 iworld = inverse4(getWorldTransform());
    Vector<int> surfaces;
    for (Node *node : found) {
        WorldSectorBase *sector = WorldSectorBase::cast(node);
        if (sector == nullptr || !sector->isEnabled())
            continue;
        BoundBox sector_box = sector->getBoundBox();
        getIntersectionSurfaces(BoundBox(sector_box, iworld * sector->getWorldTransform()),
                                surfaces);
        for (int surface : surfaces) {
            WorldSectorBase *current = surface_options[surface].sector;
            // The search by box only yields candidates; the surface must also pass the inside test
            // to join.
            if (current == sector || !surface_inside(sector, sphere, surface))
                continue;
            if (current != nullptr) {
                // Of nested sectors the outer one wins in whichever order they are found: a
                // surface in the outer stays there, and one in the inner moves out when the outer
                // comes up.
                if (current->inside(sector_box, sector->getWorldTransform()))
                    continue;
                leave_surface_sector(surface);
            }
            join_surface_sector(sector, surface);
        }
    }
    // Catches surfaces that moved out of their sector without another one taking them; those
    // joined above have passed the same test.
    for (int i = 0; i < getNumSurfaces(); i++) {
        WorldSectorBase *sector = surface_options[i].sector;
        if (sector != nullptr && !surface_inside(sector, sphere, i))
            leave_surface_sector(i);
    }
}
