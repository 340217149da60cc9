/*
 * Keeps a radius in step with the box and sphere derived from it, and draws, reads and writes it.
 * Loading passes the value through restore before setRadius applies it.
 */
#include "world/NodeRadius.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <algorithm>
#include <cmath>

void NodeRadius::setRadius(float value) {
    // Zero and negative values are raised: -3 gives a box from -1e-6 to 1e-6 instead of an
    // inverted one.
    radius = std::max(value, 1e-6f);
    bound_box.set(vec3(-radius), vec3(radius));
    bound_sphere.set(vec3(0.0f), radius);
}

void NodeRadius::render(const mat4 &world) const {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSphere(radius, world, vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

int NodeRadius::load(const Xml *xml, const char *function) {
    if (!xml->isChild("radius"))
        return 1;
    float value = xml->getChild("radius")->getFloatData();
    if (!restore(value, function))
        return 0;
    setRadius(value);
    return 1;
}

void NodeRadius::save(Xml *xml) const {
    // The constructor sets 1, so a new object that finds no child already has the right radius.
    if (radius != 1.0f)
        xml->addChild("radius")->setFloatData(radius);
}

int NodeRadius::restore(float value, const char *function) {
    if (std::isfinite(value))
        return 1;
    Log::error("%s(): bad radius\n", function);
    return 0;
}
