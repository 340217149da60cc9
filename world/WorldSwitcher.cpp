/*
 * Switches a node's direct children on or off as the viewing camera enters or leaves a range of
 * distances. Each accepted flush asks the node world for the camera, and switch_childs compares
 * the result of getDistance with the two limits before the base flush runs. The setters of the
 * limits and the point flag store only a value, so a change shows at the next flush that finds a
 * camera. A size has to go through setSize, which keeps the box and the spatial index in step.
 */
#include "world/WorldSwitcher.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/NodeWorld.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, WorldSwitcher> switcher_creator(Node::WORLD_SWITCHER);

// These must equal the initial values of min_distance and max_distance in the class: saveWorld
// leaves out a distance equal to them, and a node loaded without the element keeps its initial
// value.
constexpr float SWITCHER_MIN_DISTANCE = -1e9f;
constexpr float SWITCHER_MAX_DISTANCE = 1e9f;

// An optional child of one float: 1 when absent or read, 0 (logged) when not finite.
int switcher_load_distance(const Xml *xml, const char *name, float &value) {
    if (!xml->isChild(name))
        return 1;
    float v = xml->getChild(name)->getFloatData();
    if (!std::isfinite(v)) {
        Log::error("WorldSwitcher::loadWorld(): bad %s\n", name);
        return 0;
    }
    value = v;
    return 1;
}

} // namespace

WorldSwitcher::WorldSwitcher() : WorldSwitcher(vec3(1.0f)) {}

WorldSwitcher::WorldSwitcher(const vec3 &size) : Node(WORLD_SWITCHER) {
    setSize(size);
}

void WorldSwitcher::setSize(const vec3 &size) {
    box.setSize(size);
    // The bounds come from the box, so the index is told only after the box has its new size.
    update_spatial();
}

// The box form clamps the camera into the world bound box, component by component.
float WorldSwitcher::getDistance(const vec3 &camera) const {
    if (point)
        return length(camera - getWorldBoundSphere().getCenter());
    // With a box from -1 to 1 on each axis, a camera at (4, 0, 0) clamps to (1, 0, 0) and is 3
    // away; one inside clamps to itself and gives 0.
    const BoundBox &bb = getWorldBoundBox();
    vec3 nearest;
    for (int i = 0; i < 3; i++)
        nearest[i] = std::clamp(camera[i], bb.getMin()[i], bb.getMax()[i]);
    return length(camera - nearest);
}

void WorldSwitcher::flush(float ifps) {
    if (!need_flush())
        return;
    vec3 camera;
    NodeWorld *node_world = NodeWorld::get();
    if (node_world != nullptr && node_world->getCameraPosition(camera))
        switch_childs(camera);
    Node::flush(ifps);
}

void WorldSwitcher::switch_childs(const vec3 &camera) {
    float d = getDistance(camera);
    // The range is half open so that neighbouring ranges neither overlap nor leave a gap: with 0
    // to 50 and 50 to 100, a distance of exactly 50 enables only the second.
    int enabled = min_distance <= d && d < max_distance;
    for (int i = 0; i < getNumChilds(); i++) {
        Node *child = getChild(i);
        // A change of enabled state queues a node again in the spatial index, so children already
        // in the right state are left alone.
        if (child->isEnabled() != enabled)
            child->setEnabled(enabled);
    }
}

void WorldSwitcher::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

void WorldSwitcher::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(box.size, getWorldTransform(), vec4(0.0f, 1.0f, 0.0f, 0.25f));
}

Node *WorldSwitcher::clone() const {
    WorldSwitcher *switcher = new WorldSwitcher(box.size);
    switcher->point = point;
    switcher->min_distance = min_distance;
    switcher->max_distance = max_distance;
    copy(switcher);
    return switcher;
}

int WorldSwitcher::loadWorld(const Xml *xml) {
    if (xml->isChild("point"))
        point = xml->getChild("point")->getBoolData() != 0;
    vec3 size = box.size;
    if (!node_box_size_load(xml, "WorldSwitcher::loadWorld", size) ||
        !switcher_load_distance(xml, "min_distance", min_distance) ||
        !switcher_load_distance(xml, "max_distance", max_distance))
        return 0;
    setSize(size);
    return Node::loadWorld(xml);
}

int WorldSwitcher::saveWorld(Xml *xml) const {
    if (point)
        xml->addChild("point")->setBoolData(1);
    node_box_size_save(xml, box.size);
    if (getMinDistance() != SWITCHER_MIN_DISTANCE)
        xml->addChild("min_distance")->setFloatData(getMinDistance());
    if (getMaxDistance() != SWITCHER_MAX_DISTANCE)
        xml->addChild("max_distance")->setFloatData(getMaxDistance());
    return Node::saveWorld(xml);
}

int WorldSwitcher::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(point);
    out.v3(box.size);
    out.f32(getMinDistance());
    out.f32(getMaxDistance());
    return out.ok && Node::saveState(stream);
}

// The fields are read in the order saveState writes them, into locals, and no member changes until
// the size and both distances have passed their checks.
int WorldSwitcher::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char flag = 0;
    vec3 size;
    float min = 0.0f, max = 0.0f;
    in.byte(flag);
    in.v3(size);
    in.f32(min);
    in.f32(max);
    if (!node_box_size_restore(in, "WorldSwitcher::restoreState", size))
        return 0;
    if (!std::isfinite(min) || !std::isfinite(max)) {
        Log::error("WorldSwitcher::restoreState(): bad distance\n");
        return 0;
    }
    point = flag != 0;
    setSize(size);
    min_distance = min;
    max_distance = max;
    return Node::restoreState(stream);
}
