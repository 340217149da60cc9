// The spot light's element holds its radius, always; its state the radius (float32), then the
// light's block.

#include "world/LightSpot.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

namespace {

FactoryCreator<Node, LightSpot> light_spot_creator(Node::LIGHT_SPOT);

} // namespace

LightSpot::LightSpot() : Light(LIGHT_SPOT) {
    setShadow(0);
    // The argument is the member's own default of 1, passed back in so that the bounds are built
    // to match it.
    setRadius(radius);
}

LightSpot::LightSpot(const vec4 &color, float radius) : LightSpot() {
    setColor(color);
    setRadius(radius);
}

void LightSpot::setRadius(float value) {
    // The comparison is also false for NaN, so NaN and -2 both store 0 and the bounds shrink to a
    // point.
    radius = value > 0.0f ? value : 0.0f;
    set_bounds(BoundBox(vec3(-radius), vec3(radius)), BoundSphere(vec3(0.0f), radius));
}

void LightSpot::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSphere(radius, getWorldTransform(), getColor());
    Light::renderVisualizer();
}

Node *LightSpot::clone() const {
    LightSpot *light = new LightSpot(getColor(), radius);
    copyLight(light);
    return light;
}

int LightSpot::loadWorld(const Xml *xml) {
    // Runs before any setter: a rejected radius ends the load with the light unchanged.
    if (!is_finite_child(xml, "radius", "LightSpot::loadWorld"))
        return 0;
    if (xml->isChild("radius"))
        setRadius(xml->getChild("radius")->getFloatData());
    return Light::loadWorld(xml);
}

int LightSpot::saveWorld(Xml *xml) const {
    xml->addChild("radius")->setFloatData(radius);
    return Light::saveWorld(xml);
}

int LightSpot::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(radius);
    return Light::saveState(stream);
}

// The radius precedes the base block, in the order saveState wrote them. It is read into a local
// so that a truncated stream leaves the light as it was; setRadius then reapplies the range rule
// and rebuilds the bounds.
int LightSpot::restoreState(Stream &stream) {
    StateReader in(stream);
    float saved = 0.0f;
    in.f32(saved);
    if (!in.ok) {
        Log::error("LightSpot::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setRadius(saved);
    return Light::restoreState(stream);
}
