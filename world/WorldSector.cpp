#include "world/WorldSector.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/QuickSort.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"
#include "world/NodeWorld.h"
#include "world/ObjectBase.h"
#include "world/WorldPortal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

FactoryCreator<Node, WorldSector> sector_creator(Node::WORLD_SECTOR);

} // namespace

WorldSector::WorldSector() : WorldSector(vec3(1.0f)) {}

WorldSector::WorldSector(const vec3 &size) : WorldSectorBase(WORLD_SECTOR) {
    setSize(size);
}

WorldSector::~WorldSector() {
    release_members();
}

// NaN fails the comparison and reads as 0.
void WorldSector::setSize(const vec3 &s) {
    size = node_box_size_clamp(s);
    update_bounds();
}

void WorldSector::update_bounds() {
    bound_box.set(size * -0.5f, size * 0.5f);
    bound_sphere.set(bound_box);
    update_spatial();
}

Node *WorldSector::getObjectSurface(int num, int &surface) const {
    surface = surfaces[num].surface;
    return surfaces[num].object;
}

/******************************************************************************\
*
* Inside tests
*
\******************************************************************************/

int WorldSector::inside(const vec3 &point, const mat4 &transform) const {
    mat4 m;
    mul(m, getIWorldTransform(), transform);
    vec3 p = m * point;
    vec3 half = size * 0.5f;
    return std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y && std::fabs(p.z) <= half.z;
}

int WorldSector::insidePoints(const vec3 *points, int num, const mat4 &transform) const {
    for (int i = 0; i < num; i++) {
        if (!inside(points[i], transform))
            return 0;
    }
    return 1;
}

int WorldSector::insideBoundBox(const BoundBox &bb, const mat4 &transform) const {
    vec3 points[8];
    bb.getPoints(points);
    return insidePoints(points, 8, transform);
}

int WorldSector::inside(const vec3 &point) const {
    return inside(point, mat4_identity);
}

int WorldSector::inside(const BoundBox &bb, const mat4 &transform) const {
    return insideBoundBox(bb, transform);
}

int WorldSector::inside(const BoundSphere &bs, const mat4 &transform) const {
    return inside(bs.getCenter(), transform);
}

/******************************************************************************\
*
* Members
*
\******************************************************************************/

void WorldSector::addNode(Node *node) {
    nodes.append(node);
}

void WorldSector::removeNode(Node *node) {
    Node **it = nodes.find(node);
    if (it != nodes.end())
        nodes.remove(int(it - nodes.begin()), 1);
}

void WorldSector::addWorldPortal(WorldPortal *portal) {
    portals.append({portal, 0.0f});
}

void WorldSector::removeWorldPortal(WorldPortal *portal) {
    for (int i = 0; i < portals.size(); i++) {
        if (portals[i].portal == portal) {
            portals.remove(i, 1);
            return;
        }
    }
}

void WorldSector::addObjectSurface(Node *object, int surface) {
    surfaces.append({object, surface});
}

void WorldSector::removeObjectSurface(Node *object, int surface) {
    SurfaceEntry *it = surfaces.find({object, surface});
    if (it != surfaces.end())
        surfaces.remove(int(it - surfaces.begin()), 1);
}

void WorldSector::release_members() {
    for (Node *node : nodes)
        release(node);
    nodes.clear();
    for (const PortalEntry &entry : portals)
        entry.portal->unlink(this);
    portals.clear();
    for (const SurfaceEntry &entry : surfaces) {
        if (ObjectBase *object = ObjectBase::cast(entry.object))
            object->releaseSurfaceSector(entry.surface, this);
    }
    surfaces.clear();
}

// Members found in the first steps are not asked twice; the last step skips sectors (which
// never join one) and triggers.
void WorldSector::update_nodes() {
    std::vector<Node *> handled;
    Vector<Node *> members = nodes;
    for (Node *node : members) {
        node->update_transform();
        handled.push_back(node);
    }
    Vector<PortalEntry> linked = portals;
    for (const PortalEntry &entry : linked) {
        entry.portal->update_transform();
        handled.push_back(entry.portal);
    }
    Vector<Node *> objects;
    for (const SurfaceEntry &entry : surfaces) {
        if (ObjectBase *object = ObjectBase::cast(entry.object))
            object->releaseSurfaceSector(entry.surface, this);
        if (objects.find(entry.object) == objects.end())
            objects.append(entry.object);
    }
    surfaces.clear();
    for (Node *object : objects) {
        object->update_transform();
        handled.push_back(object);
    }
    NodeWorld *node_world = NodeWorld::get();
    if (node_world == nullptr)
        return;
    Vector<Node *> found;
    node_world->addUpdateNodesInBox(calcWorldBoundBox(), found);
    std::sort(handled.begin(), handled.end());
    for (Node *node : found) {
        int type = node->getType();
        if (type != WORLD_SECTOR && type != WORLD_TRIGGER &&
            !std::binary_search(handled.begin(), handled.end(), node))
            node->update_transform();
    }
}

void WorldSector::update_enabled() {
    if (isEnabled())
        update_nodes();
    else
        release_members();
    Node::update_enabled();
}

void WorldSector::update_transform() {
    update_nodes();
}

/******************************************************************************\
*
* Portals and lights
*
\******************************************************************************/

void WorldSector::sortWorldPortals(const vec3 &camera) {
    for (PortalEntry &entry : portals) {
        vec3 d = entry.portal->getWorldBoundSphere().getCenter() - camera;
        entry.key = dot(d, d);
    }
    quickSort(portals.get(), portals.size(), [](const PortalEntry &a, const PortalEntry &b) {
        return a.key < b.key ? 1 : (a.key > b.key ? -1 : 0);
    });
}

int WorldSector::isLightPath(const BoundSphere &light, const WorldPortal *portal) const {
    for (int i = path.size() - 1; i >= 0; i--) {
        if (path[i] == portal)
            return 1;
        if (!path[i]->isReached(light))
            return 0;
    }
    return 0;
}

struct WorldSector::OutsideSearch {
    const BoundSphere &light;
    Vector<const WorldSector *> sectors;
    Vector<const WorldPortal *> portals;

    int visited(const WorldSector *sector) const { return sectors.find(sector) != sectors.end(); }
};

int WorldSector::isOutsideReachable(const BoundSphere &light, int depth) const {
    OutsideSearch search{light, {}, {}};
    search.sectors.append(this);
    return search_outside(search, depth, 0);
}

// The first sector looks at each of its portals; the sectors beyond skip the portals already
// visited. A portal of one sector is an opening: the light leaks outside.
int WorldSector::search_outside(OutsideSearch &search, int depth, int skip_visited) const {
    for (const PortalEntry &entry : portals) {
        const WorldPortal *portal = entry.portal;
        if (skip_visited && search.portals.find(portal) != search.portals.end())
            continue;
        if (!portal->isReached(search.light))
            continue;
        if (portal->getNumWorldSectors() == 1)
            return 1;
        search.portals.append(portal);
        for (int i = 0; i < portal->getNumWorldSectors(); i++) {
            const WorldSector *sector = portal->getWorldSector(i);
            if (search.visited(sector) || depth - 1 <= 0)
                continue;
            search.sectors.append(sector);
            if (sector->search_outside(search, depth - 1, 1))
                return 1;
        }
    }
    return 0;
}

/******************************************************************************\
*
* Drawing, cloning, files and state
*
\******************************************************************************/

void WorldSector::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

void WorldSector::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(size, getWorldTransform(), vec4(0.0f, 0.0f, 1.0f, 0.25f));
}

Node *WorldSector::clone() const {
    WorldSector *sector = new WorldSector(size);
    copy(sector);
    return sector;
}

int WorldSector::loadWorld(const Xml *xml) {
    vec3 s = size;
    if (!node_box_size_load(xml, "WorldSector::loadWorld", s))
        return 0;
    setSize(s);
    return Node::loadWorld(xml);
}

int WorldSector::saveWorld(Xml *xml) const {
    node_box_size_save(xml, size);
    return Node::saveWorld(xml);
}

int WorldSector::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(size);
    return out.ok && Node::saveState(stream);
}

int WorldSector::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 s;
    in.v3(s);
    if (!node_box_size_restore(in, "WorldSector::restoreState", s))
        return 0;
    setSize(s);
    return Node::restoreState(stream);
}
