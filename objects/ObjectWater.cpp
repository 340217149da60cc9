/*
 * Keeps the water plane's bounds, materials, sort order and stored data in step with its waves.
 * The wave amplitude sets the thickness of the bounds, so update_bounds runs at construction and
 * after each load or restore. Flushing hands the waves to the materials before the base class
 * flushes.
 */
#include "objects/ObjectWater.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/StateStream.h"

namespace {

FactoryCreator<Node, ObjectWater> water_object_creator(Node::OBJECT_WATER);

constexpr float WATER_INFINITY = 1e9f;

// The four edges around the near rectangle.
constexpr int WATER_NEAR_EDGES = 0x0f;

} // namespace

ObjectWater::ObjectWater() : ObjectWaterBase(OBJECT_WATER, "ObjectWater") {
    // Both calls belong here and not in the base constructor, where update_bounds is still pure
    // virtual.
    update_surfaces();
    update_bounds();
}

ObjectWater::~ObjectWater() = default;

// The meshes are shared by name and need no copy.
Node *ObjectWater::clone() const {
    ObjectWater *water = new ObjectWater();
    copy_waves(water);
    return copy(water);
}

void ObjectWater::flush(float ifps) {
    if (!need_flush())
        return;
    waves.updateMaterials(this);
    Object::flush(ifps);
}

void ObjectWater::update_bounds() {
    float amplitude = waves.getAmplitude();
    bound_box.set(vec3(-WATER_INFINITY, -WATER_INFINITY, -amplitude),
                  vec3(WATER_INFINITY, WATER_INFINITY, amplitude));
    bound_sphere.set(vec3(0.0f), WATER_INFINITY);
    update_spatial();
}

int ObjectWater::update_transparent_surface(const vec3 &, int surface) {
    if (surface != SURFACE_SURFACE && surface != SURFACE_VOLUME)
        return 0;
    Render *render = engine_globals.render;
    // The camera is the origin of view space, so the sign of plane.w alone tells which side of the
    // water it is on. A camera just above the water whose near rectangle dips below it has under =
    // 0 but a near edge crossing: it scatters, yet still sorts as seen from above.
    vec4 plane = get_view_plane();
    int crossings = 0;
    if (render != nullptr) {
        vec3 corners[8];
        crossings = get_frustum_crossings(inverse_projection(render->getRenderer()->getProjection()), plane,
                                          corners, nullptr);
    }
    int under = plane.w < 0.0f;
    if (Material *material = getMaterialInherit(surface))
        material->setPostScattering(under || (crossings & WATER_NEAR_EDGES) != 0);
    if (under)
        return surface == SURFACE_SURFACE ? 126 : 127;
    return surface == SURFACE_SURFACE ? 0 : -1;
}

int ObjectWater::getNumTriangles(int surface) const {
    return surface >= 0 && surface < NUM_SURFACES ? num_triangles[surface] : 0;
}

/******************************************************************************\
 *
 * Files and states
 *
\******************************************************************************/

int ObjectWater::loadWorld(const Xml *xml) {
    if (!waves.loadWorld(xml))
        return 0;
    // The amplitude may have changed with the waves just read, so the box is rebuilt before the
    // base class loads.
    update_bounds();
    return Object::loadWorld(xml);
}

int ObjectWater::saveWorld(Xml *xml) const {
    waves.saveWorld(xml);
    return Object::saveWorld(xml);
}

int ObjectWater::saveState(Stream &stream) const {
    StateWriter out(stream);
    waves.saveState(out);
    if (!out.ok) {
        Log::error("ObjectWater::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectWater::restoreState(Stream &stream) {
    // The waves come first, as saveState wrote them; if they fail, neither the bounds nor the
    // Object data are touched.
    StateReader in(stream);
    if (!waves.restoreState(in))
        return 0;
    update_bounds();
    return Object::restoreState(stream);
}
