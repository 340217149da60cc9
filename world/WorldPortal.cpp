#include "world/WorldPortal.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/NodeWorld.h"
#include "world/WorldSector.h"

#include <cmath>

namespace {

FactoryCreator<Node, WorldPortal> portal_creator(Node::WORLD_PORTAL);

// The rectangle has no depth; its box keeps a sliver of one so that it stays a valid box.
constexpr float PORTAL_DEPTH = 1e-6f;

// An optional child of one float: 1 when absent or read, 0 (logged) when present but bad.
int portal_read_size(const Xml *xml, const char *name, float &value) {
    if (!xml->isChild(name))
        return 1;
    float v = 0.0f;
    if (!xml->getChild(name)->getFloatArrayData(&v, 1) || !std::isfinite(v)) {
        Log::error("WorldPortal::loadWorld(): bad %s\n", name);
        return 0;
    }
    value = v;
    return 1;
}

} // namespace

WorldPortal::WorldPortal() : WorldPortal(1.0f, 1.0f) {}

WorldPortal::WorldPortal(float width, float height) : Node(WORLD_PORTAL) {
    setSize(width, height);
}

WorldPortal::~WorldPortal() {
    for (WorldSector *sector : sectors)
        sector->removeWorldPortal(this);
    sectors.clear();
}

WorldPortal *WorldPortal::cast(Node *node) {
    return node != nullptr && node->getType() == WORLD_PORTAL ? dynamic_cast<WorldPortal *>(node)
                                                              : nullptr;
}

// NaN fails the comparisons and reads as 0.
void WorldPortal::setSize(float w, float h) {
    width = w > 0.0f ? w : 0.0f;
    height = h > 0.0f ? h : 0.0f;
    update_points();
}

void WorldPortal::update_points() {
    float x = width * 0.5f, y = height * 0.5f;
    points[0] = vec3(-x, -y, 0.0f);
    points[1] = vec3(x, -y, 0.0f);
    points[2] = vec3(x, y, 0.0f);
    points[3] = vec3(-x, y, 0.0f);
    bound_box.set(vec3(-x, -y, -PORTAL_DEPTH), vec3(x, y, PORTAL_DEPTH));
    bound_sphere.set(bound_box);
    update_spatial();
}

// Two spheres meet when their centres lie no further apart than the sum of their radii.
int WorldPortal::isReached(const BoundSphere &light) const {
    const BoundSphere &bs = getWorldBoundSphere();
    vec3 d = light.getCenter() - bs.getCenter();
    float r = light.getRadius() + bs.getRadius();
    return dot(d, d) <= r * r;
}

/******************************************************************************\
*
* Links
*
\******************************************************************************/

void WorldPortal::link(WorldSector *sector) {
    if (sectors.find(sector) != sectors.end())
        return;
    sectors.append(sector);
    sector->addWorldPortal(this);
}

void WorldPortal::unlink(WorldSector *sector) {
    WorldSector **it = sectors.find(sector);
    if (it != sectors.end())
        sectors.remove(int(it - sectors.begin()), 1);
}

// The sectors whose bounds meet the portal and those it is linked to already; a disabled sector
// keeps its links as they are.
void WorldPortal::update_transform() {
    Vector<Node *> found;
    if (NodeWorld *node_world = NodeWorld::get())
        node_world->getIntersectionNodes(calcWorldBoundBox(), WORLD_SECTOR, found);
    Vector<WorldSector *> candidates;
    for (Node *node : found) {
        WorldSector *sector = WorldSector::cast(node);
        if (sector != nullptr && candidates.find(sector) == candidates.end())
            candidates.append(sector);
    }
    for (WorldSector *sector : sectors) {
        if (sector->isEnabled() && candidates.find(sector) == candidates.end())
            candidates.append(sector);
    }
    for (WorldSector *sector : candidates) {
        if (!sector->isEnabled())
            continue;
        if (sector->insidePoints(points, NUM_POINTS, getWorldTransform())) {
            link(sector);
        } else if (sectors.find(sector) != sectors.end()) {
            unlink(sector);
            sector->removeWorldPortal(this);
        }
    }
}

/******************************************************************************\
*
* Drawing, cloning, files and state
*
\******************************************************************************/

void WorldPortal::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 27.0f),
                                     vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

void WorldPortal::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    vec4 color = sectors.size() == 0   ? vec4(0.5f, 0.5f, 0.0f, 0.25f)
                 : sectors.size() == 1 ? vec4(1.0f, 1.0f, 0.0f, 0.25f)
                                       : vec4(0.0f, 1.0f, 0.0f, 0.25f);
    vec3 p[NUM_POINTS];
    for (int i = 0; i < NUM_POINTS; i++)
        p[i] = getWorldTransform() * points[i];
    for (int i = 0; i < NUM_POINTS; i++)
        visualizer->renderLine3D(p[i], p[(i + 1) % NUM_POINTS], color);
    visualizer->renderQuad3D(p[0], p[1], p[2], p[3], color);
}

Node *WorldPortal::clone() const {
    WorldPortal *portal = new WorldPortal(width, height);
    copy(portal);
    return portal;
}

int WorldPortal::loadWorld(const Xml *xml) {
    float w = width, h = height;
    if (!portal_read_size(xml, "width", w) || !portal_read_size(xml, "height", h))
        return 0;
    setSize(w, h);
    return Node::loadWorld(xml);
}

int WorldPortal::saveWorld(Xml *xml) const {
    if (width != 1.0f)
        xml->addChild("width")->setFloatData(width);
    if (height != 1.0f)
        xml->addChild("height")->setFloatData(height);
    return Node::saveWorld(xml);
}

int WorldPortal::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(width);
    out.f32(height);
    return out.ok && Node::saveState(stream);
}

int WorldPortal::restoreState(Stream &stream) {
    StateReader in(stream);
    float w = 0.0f, h = 0.0f;
    in.f32(w);
    in.f32(h);
    if (!in.ok) {
        Log::error("WorldPortal::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!std::isfinite(w) || !std::isfinite(h)) {
        Log::error("WorldPortal::restoreState(): bad size\n");
        return 0;
    }
    setSize(w, h);
    return Node::restoreState(stream);
}
