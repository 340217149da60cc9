#include "world/WorldVisibility.h"

#include "corelib/ConsoleVariable.h"
#include "math/Occluder.h"
#include "world/SpatialItem.h"
#include "world/SpatialTree.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpatial.h"

#include <climits>

namespace {

// The debug drawing of the pass, all saved in the configuration.
ConsoleVariableBool world_show_handlers("world_show_handlers",
                                        "show node handlers\n"
                                        "0 is not to show nodes handlers\n"
                                        "1 is to show node handlers\n",
                                        1, 0);
ConsoleVariableBool world_show_sectors("world_show_sectors",
                                       "show sector nodes\n"
                                       "0 is not to show sector nodes\n"
                                       "1 is to show sector nodes\n",
                                       1, 0);
ConsoleVariableBool world_show_portals("world_show_portals",
                                       "show portal nodes\n"
                                       "0 is not to show portal nodes\n"
                                       "1 is to show portal nodes\n",
                                       1, 0);
ConsoleVariableBool world_show_spacers("world_show_spacers",
                                       "show spacer nodes\n"
                                       "0 is not to show spacer nodes\n"
                                       "1 is to show spacer nodes\n",
                                       1, 0);
ConsoleVariableBool world_show_triggers("world_show_triggers",
                                        "show trigger nodes\n"
                                        "0 is not to show trigger nodes\n"
                                        "1 is to show trigger nodes\n",
                                        1, 0);
ConsoleVariableBool world_show_occluders("world_show_occluders",
                                         "show occluder nodes\n"
                                         "0 is not to show occluder nodes\n"
                                         "1 is to show occluder nodes\n",
                                         1, 0);
ConsoleVariableBool world_show_transforms("world_show_transforms",
                                          "show transform nodes\n"
                                          "0 is not to show transform nodes\n"
                                          "1 is to show transform nodes\n",
                                          1, 0);
ConsoleVariableBool world_show_lights("world_show_lights",
                                      "show light nodes\n"
                                      "0 is not to show light nodes\n"
                                      "1 is to show light nodes\n",
                                      1, 0);
ConsoleVariableBool world_show_physicals("world_show_physicals",
                                         "show physical nodes\n"
                                         "0 is not to show physical nodes\n"
                                         "1 is to show physical nodes\n",
                                         1, 0);
ConsoleVariableBool world_show_navigations("world_show_navigations",
                                           "show navigation nodes\n"
                                           "0 is not to show navigation nodes\n"
                                           "1 is to show navigation nodes\n",
                                           1, 0);
ConsoleVariableBool world_show_obstacles("world_show_obstacles",
                                         "show obstacle nodes\n"
                                         "0 is not to show obstacle nodes\n"
                                         "1 is to show obstacle nodes\n",
                                         1, 0);
ConsoleVariableBool world_show_sounds("world_show_sounds",
                                      "show sound nodes\n"
                                      "0 is not to show sound nodes\n"
                                      "1 is to show sound nodes\n",
                                      1, 0);

// The node types each variable draws with the visualizer, from first to last.
struct VisibilityShow {
    const ConsoleVariableBool &variable;
    int first;
    int last;
};

const VisibilityShow VISIBILITY_SHOWS[] = {
    {world_show_sectors, Node::WORLD_SECTOR, Node::WORLD_SECTOR},
    {world_show_portals, Node::WORLD_PORTAL, Node::WORLD_PORTAL},
    {world_show_spacers, Node::WORLD_SPACER, Node::WORLD_SPACER},
    {world_show_triggers, Node::WORLD_TRIGGER, Node::WORLD_TRIGGER},
    {world_show_occluders, Node::WORLD_OCCLUDER, Node::WORLD_OCCLUDER_TERRAIN},
    {world_show_transforms, Node::WORLD_TRANSFORM, Node::WORLD_TRANSFORM},
    {world_show_lights, Node::LIGHT_PROB, Node::LIGHT_WORLD},
    {world_show_physicals, Node::PHYSICAL_WIND, Node::PHYSICAL_TRIGGER},
    {world_show_navigations, Node::NAVIGATION_SECTOR, Node::NAVIGATION_MESH},
    {world_show_obstacles, Node::OBSTACLE_BOX, Node::OBSTACLE_CAPSULE},
    {world_show_sounds, Node::SOUND_SOURCE, Node::SOUND_REVERB},
};

// The candidate trees of a view in the order they are collected: all but the light probes.
constexpr int VISIBILITY_TREES[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr int VISIBILITY_PROBE_TREE = 3;

// The camera sectors are those whose bounds meet this sphere at the camera.
constexpr float VISIBILITY_CAMERA_RADIUS = 1e-6f;
// The lights in unreached sectors leak out through an opening at most this many portals away;
// those behind hidden portals are searched this many levels deep.
constexpr int VISIBILITY_OUTSIDE_DEPTH = 4;
constexpr int VISIBILITY_HIDDEN_LEVELS = 4;

// Spot, omni and projected lights, which lie in sectors; world lights only outside them.
int visibility_is_local_light(const Node *node) {
    return node->getType() >= Node::LIGHT_SPOT && node->getType() <= Node::LIGHT_PROJ;
}

int visibility_is_outside_light(const Node *node) {
    return visibility_is_local_light(node) || node->getType() == Node::LIGHT_WORLD;
}

int visibility_is_opening(const WorldPortal *portal) {
    return portal->getNumWorldSectors() == 1;
}

// Narrows the frustum by the portal for as long as the object lives, when the portal is visible.
class VisibilityNarrowed {
public:
    VisibilityNarrowed(BoundFrustum &frustum, const WorldPortal *portal)
        : frustum(frustum), added(frustum.addPortal(portal->getPoints(), portal->getNumPoints(),
                                                    portal->getWorldTransform())) {}
    ~VisibilityNarrowed() {
        if (added)
            frustum.removePortal();
    }
    VisibilityNarrowed(const VisibilityNarrowed &) = delete;
    VisibilityNarrowed &operator=(const VisibilityNarrowed &) = delete;

    explicit operator bool() const { return added; }

private:
    BoundFrustum &frustum;
    int added;
};

} // namespace

/******************************************************************************\
*
* The pass
*
\******************************************************************************/

int WorldVisibility::begin(const BoundFrustum &f, const mat4 &transform, float world_distance) {
    spatial = WorldSpatial::get();
    // Wraps rather than overflows; a stamp that old cannot be mistaken in practice.
    pass = pass == INT_MAX ? 0 : pass + 1;
    candidates.clear();
    camera_sectors.clear();
    outside_sectors.clear();
    hidden_portals.clear();
    hidden_openings.clear();
    chain = 0;
    frustum.set(f, transform);
    camera = frustum.getCamera();
    float limits[WorldSpatial::NUM_TREES];
    WorldSpatial::getViewDistances(world_distance, limits);
    light_distance = limits[VISIBILITY_PROBE_TREE];
    return spatial != nullptr;
}

int WorldVisibility::getVisibleNodes(const BoundFrustum &f, const mat4 &transform,
                                     float world_distance, Vector<Node *> &out) {
    out.clear();
    if (!begin(f, transform, world_distance))
        return 0;
    float limits[WorldSpatial::NUM_TREES];
    WorldSpatial::getViewDistances(world_distance, limits);
    for (int tree : VISIBILITY_TREES) {
        if (const SpatialTree *root = spatial->getRoot(tree))
            root->getNodes(frustum, camera, limits[tree], candidates);
    }
    return walk(out);
}

// The occluder's transform changes with the query: the pass works on a copy.
int WorldVisibility::getVisibleNodes(const BoundFrustum &f, const Occluder &occluder,
                                     const mat4 &transform, float world_distance,
                                     Vector<Node *> &out) {
    out.clear();
    if (!begin(f, transform, world_distance))
        return 0;
    Occluder copy(occluder);
    float limits[WorldSpatial::NUM_TREES];
    WorldSpatial::getViewDistances(world_distance, limits);
    for (int tree : VISIBILITY_TREES) {
        if (const SpatialTree *root = spatial->getRoot(tree))
            root->getNodes(frustum, copy, transform, camera, limits[tree], candidates);
    }
    return walk(out);
}

int WorldVisibility::walk(Vector<Node *> &out) {
    work = frustum;
    if (candidates.size() == 0)
        return 0;
    Vector<Node *> found;
    spatial->getNodes(BoundSphere(camera, VISIBILITY_CAMERA_RADIUS), Node::WORLD_SECTOR, found);
    WorldSector *camera_sector = nullptr;
    for (Node *node : found) {
        WorldSector *sector = WorldSector::cast(node);
        if (sector != nullptr && sector->inside(camera)) {
            camera_sector = sector;
            break;
        }
    }
    if (camera_sector != nullptr) {
        camera_sector->clearLights();
        camera_sector->clearPortalPath();
        visit_sector(camera_sector, 1, out);
    } else {
        visit_outside(0, out);
    }
    // Each level starts again from the recorded portals and reaches one sector further.
    for (int depth = 0; depth < VISIBILITY_HIDDEN_LEVELS; depth++) {
        for (int i = 0; i < hidden_portals.size(); i++)
            visit_hidden_portal(hidden_portals[i], hidden_portals[i].behind, depth);
    }
    for (const HiddenPortal &hidden : hidden_openings)
        add_outside_lights(hidden.front, hidden.portal, hidden.behind, hidden.portal);
    if (camera_sector != nullptr)
        add_nonspatial_nodes(out);
    else
        add_sector_lights(out);
    return out.size() > 0;
}

/******************************************************************************\
*
* Sectors and portals
*
\******************************************************************************/

int WorldVisibility::isStamped(const Node *node) const {
    return node->getSpatialItem()->getStamp() == pass;
}

void WorldVisibility::stamp(const Node *node) const {
    node->getSpatialItem()->setStamp(pass);
}

int WorldVisibility::cameraWithin(const WorldPortal *portal) const {
    const BoundSphere &bs = portal->getWorldBoundSphere();
    vec3 d = camera - bs.getCenter();
    return dot(d, d) <= bs.getRadius() * bs.getRadius();
}

void WorldVisibility::visit_sector(WorldSector *sector, int look_out, Vector<Node *> &out) {
    if (isStamped(sector) || chain >= MAX_CHAIN)
        return;
    stamp(sector);
    out.append(sector);
    chain++;
    sector->sortWorldPortals(camera);
    for (int i = 0; i < sector->getNumWorldPortals(); i++) {
        WorldPortal *portal = sector->getWorldPortal(i);
        if (!portal->isEnabled() || isStamped(portal))
            continue;
        stamp(portal);
        if (!visibility_is_opening(portal))
            visit_sector_portal(sector, portal, look_out, out);
        else if (look_out)
            visit_opening(sector, portal, look_out, out);
    }
    chain--;
}

// Into each sector behind the portal: at once when the camera is in that sector or within the
// portal's sphere, through the narrowed frustum when the portal is visible, else it is hidden.
void WorldVisibility::visit_sector_portal(WorldSector *sector, WorldPortal *portal, int look_out,
                                          Vector<Node *> &out) {
    for (int i = 0; i < portal->getNumWorldSectors(); i++) {
        WorldSector *behind = portal->getWorldSector(i);
        if (!behind->isEnabled() || isStamped(behind))
            continue;
        behind->clearLights();
        behind->setPortalPath(sector->getPortalPathList());
        if (behind->inside(camera) || cameraWithin(portal)) {
            visit_sector(behind, look_out, out);
            continue;
        }
        behind->addPortalPath(portal);
        if (VisibilityNarrowed narrowed{work, portal})
            visit_sector(behind, look_out, out);
        else
            hidden_portals.append({sector, portal, behind});
    }
}

void WorldVisibility::visit_opening(WorldSector *sector, WorldPortal *portal, int look_out,
                                    Vector<Node *> &out) {
    if (cameraWithin(portal)) {
        visit_outside(look_out, out);
        return;
    }
    if (VisibilityNarrowed narrowed{work, portal})
        visit_outside(look_out, out);
    else
        hidden_openings.append({sector, portal, sector});
}

// The nodes outside every sector seen through the frustum as narrowed so far. From outside, a
// sector is entered only through its nearest free opening (later ones are stamped).
void WorldVisibility::visit_outside(int look_out, Vector<Node *> &out) {
    camera_sectors.clear();
    outside_sectors.clear();
    for (Node *node : candidates) {
        if (node->getWorldSector() != nullptr)
            continue;
        const BoundBox &bb = node->getWorldBoundBox();
        if (!work.insidePortals(bb.getMin(), bb.getMax()))
            continue;
        if (WorldSector *sector = WorldSector::cast(node)) {
            if (look_out || isStamped(sector))
                continue;
            sector->clearLights();
            sector->clearPortalPath();
            sector->sortWorldPortals(camera);
            for (int i = 0; i < sector->getNumWorldPortals(); i++) {
                WorldPortal *portal = sector->getWorldPortal(i);
                if (!portal->isEnabled() || isStamped(portal) || !visibility_is_opening(portal))
                    continue;
                if (sector->getNumPortalPath() == 0)
                    sector->addPortalPath(portal);
                else
                    stamp(portal);
            }
            (sector->getNumPortalPath() > 0 ? outside_sectors : camera_sectors).append(sector);
        } else if (node->getType() != Node::WORLD_PORTAL && !isStamped(node)) {
            stamp(node);
            out.append(node);
        }
    }
    for (WorldSector *sector : outside_sectors)
        enter_from_outside(sector, out);
}

void WorldVisibility::enter_from_outside(WorldSector *sector, Vector<Node *> &out) {
    WorldPortal *opening = sector->getPortalPath(0);
    if (isStamped(sector) || isStamped(opening))
        return;
    stamp(opening);
    if (cameraWithin(opening)) {
        sector->clearPortalPath();
        visit_sector(sector, 0, out);
        return;
    }
    if (VisibilityNarrowed narrowed{work, opening})
        visit_sector(sector, 0, out);
}

/******************************************************************************\
*
* Lights
*
\******************************************************************************/

// Walks on from the sector behind a hidden portal; at depth 0 the lights of the sector reached
// that shine back along its path to the hidden portal light the sector in front of it.
void WorldVisibility::visit_hidden_portal(const HiddenPortal &hidden, WorldSector *behind,
                                          int depth) {
    if (depth == 0) {
        if (isStamped(behind))
            return;
        stamp(behind);
        for (int i = 0; i < behind->getNumNodes(); i++) {
            Node *node = behind->getNode(i);
            if (node->isEnabled() && visibility_is_local_light(node) &&
                behind->isLightPath(node->getWorldBoundSphere(), hidden.portal))
                hidden.front->addLight(node);
        }
        return;
    }
    for (int i = 0; i < behind->getNumWorldPortals(); i++) {
        WorldPortal *portal = behind->getWorldPortal(i);
        if (!portal->isEnabled() || isStamped(portal))
            continue;
        if (visibility_is_opening(portal)) {
            stamp(portal);
            add_outside_lights(hidden.front, hidden.portal, behind, portal);
            continue;
        }
        for (int j = 0; j < portal->getNumWorldSectors(); j++) {
            WorldSector *next = portal->getWorldSector(j);
            if (!next->isEnabled() || isStamped(next))
                continue;
            next->clearLights();
            next->setPortalPath(behind->getPortalPathList());
            next->addPortalPath(portal);
            visit_hidden_portal(hidden, next, depth - 1);
        }
    }
}

// Lights outside every sector whose sphere reaches the opening and that shine back from there
// through the portal into the front sector. For a hidden opening of the front sector itself the
// opening is the portal: nothing else lies between the light and the sector. A light is taken
// once, by the first sector it lights; one that reaches no opening yet stays for the next.
void WorldVisibility::add_outside_lights(WorldSector *front, WorldPortal *portal,
                                         WorldSector *behind, const WorldPortal *opening) {
    for (Node *node : candidates) {
        if (!visibility_is_outside_light(node) || node->getWorldSector() != nullptr ||
            isStamped(node))
            continue;
        const BoundSphere &light = node->getWorldBoundSphere();
        if (!opening->isReached(light) ||
            (behind != front && !behind->isLightPath(light, portal)))
            continue;
        stamp(node);
        front->addLight(node);
    }
}

void WorldVisibility::add_sector_lights(Vector<Node *> &out) {
    for (Node *node : candidates) {
        if (!visibility_is_local_light(node))
            continue;
        WorldSector *sector = WorldSector::cast(node->getWorldSector());
        if (sector != nullptr && !isStamped(sector) &&
            sector->isOutsideReachable(node->getWorldBoundSphere(), VISIBILITY_OUTSIDE_DEPTH))
            out.append(node);
    }
}

void WorldVisibility::add_nonspatial_nodes(Vector<Node *> &out) {
    for (Node *node : candidates) {
        if (!node->isSpatial() && !isStamped(node)) {
            stamp(node);
            out.append(node);
        }
    }
}

/******************************************************************************\
*
* Debug drawing
*
\******************************************************************************/

void WorldVisibility::renderVisualizer() {
    if (spatial == nullptr || WorldSpatial::get() != spatial)
        return;
    if (const SpatialTree *root = spatial->getRoot(VISIBILITY_PROBE_TREE))
        root->getNodes(frustum, work.getCamera(), light_distance, candidates);
    for (Node *node : candidates) {
        if (*world_show_handlers.get() && node->isHandled())
            node->renderHandler();
        for (const VisibilityShow &show : VISIBILITY_SHOWS) {
            if (*show.variable.get() && node->getType() >= show.first &&
                node->getType() <= show.last)
                node->renderVisualizer();
        }
    }
}
