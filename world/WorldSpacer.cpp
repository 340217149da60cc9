/*
 * Holds one spacer's size, shape, mask and attenuation and carries them through edits, copies and
 * storage. Construction, XML loading and state restoring all pass the size to setSize, so the
 * bounds in box and the spatial entry follow it. The XML load assigns fields as it meets them,
 * while the state restore reads its whole record before changing any. Both end in the Node
 * version, which handles the rest of the node.
 */
#include "world/WorldSpacer.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

FactoryCreator<Node, WorldSpacer> spacer_creator(Node::WORLD_SPACER);

constexpr float SPACER_MIN_ATTENUATION = 1e-6f;

} // namespace

WorldSpacer::WorldSpacer() : WorldSpacer(vec3(1.0f)) {}

WorldSpacer::WorldSpacer(const vec3 &size) : Node(WORLD_SPACER) {
    setSize(size);
}

void WorldSpacer::setSize(const vec3 &size) {
    box.setSize(size);
    // Comes after box has taken the size, because the spatial entry depends on the new bounds.
    update_spatial();
}

// NaN fails the comparison and reads as the least attenuation.
void WorldSpacer::setAttenuation(float value) {
    attenuation = value > SPACER_MIN_ATTENUATION ? value : SPACER_MIN_ATTENUATION;
}

void WorldSpacer::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

// The visualizer draws ellipsoids as outlines only.
void WorldSpacer::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    vec4 color(1.0f, 0.0f, 0.0f, 0.25f);
    // The ellipsoid is given by its radii, so a size of (4, 2, 2) draws with radii (2, 1, 1).
    if (ellipse)
        visualizer->renderEllipse(box.size * 0.5f, getWorldTransform(), color);
    else
        visualizer->renderSolidBox(box.size, getWorldTransform(), color);
}

Node *WorldSpacer::clone() const {
    WorldSpacer *spacer = new WorldSpacer(box.size);
    // Plain assignment is enough here, since the source's attenuation has already been clamped.
    spacer->spacer_mask = spacer_mask;
    spacer->ellipse = ellipse;
    spacer->attenuation = attenuation;
    copy(spacer);
    return spacer;
}

int WorldSpacer::loadWorld(const Xml *xml) {
    if (xml->isChild("spacer_mask"))
        spacer_mask = xml->getChild("spacer_mask")->getIntData();
    if (xml->isChild("ellipse"))
        ellipse = xml->getChild("ellipse")->getBoolData() != 0;
    vec3 size = box.size;
    if (!node_box_size_load(xml, "WorldSpacer::loadWorld", size))
        return 0;
    setSize(size);
    if (xml->isChild("attenuation")) {
        float value = xml->getChild("attenuation")->getFloatData();
        // Tested before the setter, whose clamp would turn NaN into 1e-6 and let positive infinity
        // through.
        if (!std::isfinite(value)) {
            Log::error("WorldSpacer::loadWorld(): bad attenuation\n");
            return 0;
        }
        setAttenuation(value);
    }
    return Node::loadWorld(xml);
}

int WorldSpacer::saveWorld(Xml *xml) const {
    // Leaving out a mask of 1 relies on the member's initial value: a load without the element
    // keeps what the spacer already has.
    if (spacer_mask != 1)
        xml->addChild("spacer_mask")->setIntData(spacer_mask);
    xml->addChild("ellipse")->setBoolData(ellipse);
    node_box_size_save(xml, box.size);
    if (attenuation != 1.0f)
        xml->addChild("attenuation")->setFloatData(attenuation);
    return Node::saveWorld(xml);
}

int WorldSpacer::saveState(Stream &stream) const {
    StateWriter out(stream);
    // The order and widths must match the reads in restoreState, as the record carries no field
    // names.
    out.i32(spacer_mask);
    out.byte(ellipse);
    out.v3(box.size);
    out.f32(attenuation);
    return out.ok && Node::saveState(stream);
}

int WorldSpacer::restoreState(Stream &stream) {
    StateReader in(stream);
    int mask = 0;
    unsigned char flag = 0;
    vec3 size;
    float value = 0.0f;
    in.i32(mask);
    in.byte(flag);
    in.v3(size);
    in.f32(value);
    if (!node_box_size_restore(in, "WorldSpacer::restoreState", size))
        return 0;
    if (!std::isfinite(value)) {
        Log::error("WorldSpacer::restoreState(): bad attenuation\n");
        return 0;
    }
    // Members change only from here on, so a record rejected by the checks above leaves the spacer
    // as it was.
    spacer_mask = mask;
    ellipse = flag != 0;
    setSize(size);
    setAttenuation(value);
    return Node::restoreState(stream);
}
