/*
 * Funnels the derived decals' positive shape values through one checked store that rebuilds the
 * projection, which drawing and creation then read as it stands.
 */
#include "objects/DecalFrustum.h"

#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

void DecalFrustum::set_shape(const char *function, const char *name, float value,
                             float &target) {
    if (set_positive(function, name, value, target))
        update_projection();
}

void DecalFrustum::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderFrustum(projection, getWorldTransform(), vec4(1.0f));
}

// Null stops here because further down nullptr is what the overload without an argument passes to
// mean no particular object.
void DecalFrustum::create(Object *object) {
    if (object != nullptr)
        project_volume(projection, radius, is_volume(), object);
}

void DecalFrustum::create() {
    project_volume(projection, radius, is_volume(), nullptr);
}
