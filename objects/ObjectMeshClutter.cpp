// ObjectMeshClutter: the mesh handle, the parameters, the surface queries, files and state.

#include "objects/ObjectMeshClutter.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "image/Image.h"
#include "objects/ClutterKeys.h"
#include "objects/MeshInstanceHits.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/Mesh.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"

namespace {

// Registers the class under its node type during static initialisation. Nothing in the code below
// refers to the object by name.
FactoryCreator<Node, ObjectMeshClutter> object_mesh_clutter_creator(Node::OBJECT_MESH_CLUTTER);

// Without a render manager the handle stays empty, which is why the surface queries and the bounds
// test the mesh for null.
RenderSharedPtr<Mesh> clutter_load_mesh(const char *name) {
    RenderManager *manager = engine_globals.render_manager;
    return manager != nullptr ? manager->loadMesh(name, 0) : RenderSharedPtr<Mesh>();
}

// A missing key leaves the vector as it was. The three floats are written through the address of
// x, so x, y and z must lie next to each other in vec3.
void clutter_vec3(const Xml *xml, const char *name, vec3 &value) {
    if (xml->isChild(name))
        xml->getChild(name)->getFloatArrayData(&value.x, 3);
}

} // namespace

// There is no mesh yet, so the bounds come from the default grid alone.
ObjectMeshClutter::ObjectMeshClutter()
    : Object(OBJECT_MESH_CLUTTER), ClutterControls("ObjectMeshClutter") {
    update_bounds();
}

// No update_bounds call is needed here: bind_mesh ends in clear_cells, which computes the bounds.
ObjectMeshClutter::ObjectMeshClutter(const char *name)
    : Object(OBJECT_MESH_CLUTTER), ClutterControls("ObjectMeshClutter") {
    bind_mesh(name);
}

// The map holds raw pointers that the clutter owns, so they are deleted here. It calls
// delete_cells and not clear_cells, which would also compute bounds and update the spatial index
// for an object that is going away.
ObjectMeshClutter::~ObjectMeshClutter() {
    delete_cells();
}

// The mesh handle is shared, not loaded again, so the surfaces are updated by hand. Cells aren't
// copied: the clone generates its own from the same parameters. setIntersection ends in
// clear_cells and so computes the clone's bounds, which is why it follows the mesh and the
// controls.
Node *ObjectMeshClutter::clone() const {
    ObjectMeshClutter *clone = new ObjectMeshClutter();
    clone->mesh_name = mesh_name;
    clone->mesh = mesh;
    clone->update_surfaces();
    copy_controls(*clone);
    clone->setIntersection(intersection);
    clone->setShadowRadius(shadow_radius);
    return copy(clone);
}

// A null name is stored as an empty string. The surfaces are updated once the new handle is in
// place, and the cells go last because their copies were generated with the bounding sphere of the
// previous mesh.
void ObjectMeshClutter::bind_mesh(const char *name) {
    mesh_name = name != nullptr ? name : "";
    mesh = clutter_load_mesh(mesh_name.get());
    update_surfaces();
    clear_cells();
}

// May return null, so callers test it. It serves the queries for names, counts and bounds; code
// that needs the triangles goes through getForce instead.
Mesh *ObjectMeshClutter::mesh_info() const {
    return mesh.getInfo();
}

Mesh *ObjectMeshClutter::getMesh() {
    return mesh.getForce();
}

/******************************************************************************\
 *
 * Parameters
 *
\******************************************************************************/

void ObjectMeshClutter::setIntersection(int value) {
    // Any non-zero value becomes 1, so 5 is stored, and later saved, as 1. The cells are dropped
    // because create_cell places copies on the ground only when this flag is set.
    intersection = value != 0;
    clear_cells();
}

// A negative radius becomes 0. The cells stay, since the radius plays no part in generating them.
void ObjectMeshClutter::setShadowRadius(float value) {
    shadow_radius = clampAtLeast(value, 0.0f);
}

// The base setter is named in full because this one hides it; a plain setSizeX call would recurse.
// The same holds for the setters below.
void ObjectMeshClutter::setSizeX(float value) {
    if (node_value_check("ObjectMeshClutter::setSizeX", "size", value))
        ClutterControls::setSizeX(value);
}

void ObjectMeshClutter::setSizeY(float value) {
    if (node_value_check("ObjectMeshClutter::setSizeY", "size", value))
        ClutterControls::setSizeY(value);
}

void ObjectMeshClutter::setStep(float value) {
    if (node_value_check("ObjectMeshClutter::setStep", "step", value))
        ClutterControls::setStep(value);
}

void ObjectMeshClutter::setDensity(float value) {
    if (node_value_check("ObjectMeshClutter::setDensity", "density", value))
        ClutterControls::setDensity(value);
}

// Both vectors are checked before either is stored, so a bad spread also keeps the old mean. When
// the mean is bad, the spread isn't checked or logged.
void ObjectMeshClutter::setRotation(const vec3 &mean, const vec3 &spread) {
    if (node_box_size_check("ObjectMeshClutter::setRotation", "mean", mean) &&
        node_box_size_check("ObjectMeshClutter::setRotation", "spread", spread))
        ClutterControls::setRotation(mean, spread);
}

/******************************************************************************\
 *
 * Surfaces
 *
\******************************************************************************/

int ObjectMeshClutter::get_num_surfaces() const {
    const Mesh *m = mesh_info();
    return m != nullptr ? m->getNumSurfaces() : 0;
}

// Gives -1 when there is no mesh.
int ObjectMeshClutter::findSurface(const char *name) const {
    const Mesh *m = mesh_info();
    return m != nullptr ? m->findSurface(name) : -1;
}

// Gives null without a mesh or for an index past the last surface. The string belongs to the mesh,
// so it shouldn't be kept after another mesh is bound.
const char *ObjectMeshClutter::getSurfaceName(int surface) const {
    const Mesh *m = mesh_info();
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).name : nullptr;
}

// The index is ignored: all surfaces come from the one mesh and share its id.
int ObjectMeshClutter::getSurfaceResource(int) const {
    return mesh.getId();
}

// Takes the mesh through getForce, unlike the queries above. Three indices make a triangle, so a
// surface with 36 indices gives 12.
int ObjectMeshClutter::getNumTriangles(int surface) const {
    const Mesh *m = mesh.getForce();
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).num_indices / 3
                                                         : 0;
}

int ObjectMeshClutter::isLoaded() const {
    RenderManager *manager = engine_globals.render_manager;
    // The result is dropped: the call is made for its effect on the handle, and the answer comes
    // from the manager by id. The handle is mutable so that const methods can do this.
    mesh.get();
    return manager != nullptr && manager->isMeshLoaded(mesh.getId());
}

/******************************************************************************\
 *
 * Drawing and intersections
 *
\******************************************************************************/

RenderSurface *ObjectMeshClutter::render(int pass, RenderSurface *surface) {
    // The clutter is passed twice, once as the object drawn and once as the owner whose collect
    // and update_camera supply the copies. The null pointer means no bounding sphere limits the
    // draw.
    return lists.render(pass, nullptr, surface, *this, *this, MeshInstanceFade(), mesh.get());
}

RenderSurface *ObjectMeshClutter::render(int pass, const BoundSphere &bs, RenderSurface *surface) {
    return lists.render(pass, &bs, surface, *this, *this, MeshInstanceFade(), mesh.get());
}

RenderSurface *ObjectMeshClutter::renderShadow(int pass, RenderSurface *surface) {
    return render(pass, surface);
}

RenderSurface *ObjectMeshClutter::renderShadow(int pass, const BoundSphere &bs,
                                               RenderSurface *surface) {
    return render(pass, bs, surface);
}

// The cell's box is tested first, so a cell the segment misses costs one test however many copies
// it holds. The copies come out in map order, not by distance.
void ObjectMeshClutter::get_segment_instances(const vec3 &p0, const vec3 &p1) const {
    // Clearing comes first because pointers left from an earlier query may belong to cells deleted
    // since.
    collected.clear();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const MeshClutterCell &cell = *it->data;
        if (!cell.bound_box.rayIntersection(p0, p1))
            continue;
        for (const MeshInstance &instance : cell.instances) {
            if (instance.bound_sphere.rayIntersection(p0, p1))
                collected.append(&instance);
        }
    }
}

// Every test takes the whole segment: the nearest hit is the same as the cluster's.
int ObjectMeshClutter::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                       vec4 &texcoord, int &triangle, int surface) const {
    // The guard covers the hit test as well as the gathering: collected is shared by all queries
    // and points into cells that another thread could otherwise drop.
    SpinLockGuard guard(lock);
    get_segment_instances(p0, p1);
    return MeshInstanceHits(*this, mesh.getForce(), surface, 0)
        .getIntersection(collected, p0, p1, point, normal, texcoord, triangle);
}

int ObjectMeshClutter::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                                       int &triangle, int surface) const {
    SpinLockGuard guard(lock);
    get_segment_instances(p0, p1);
    return MeshInstanceHits(*this, mesh.getForce(), surface, 0)
        .getIntersection(collected, p0, p1, point, plane, triangle);
}

int ObjectMeshClutter::getIntersection(const vec3 &p0, const vec3 &p1, int surface) const {
    SpinLockGuard guard(lock);
    get_segment_instances(p0, p1);
    return MeshInstanceHits(*this, mesh.getForce(), surface, 0).getIntersection(collected, p0, p1);
}

/******************************************************************************\
 *
 * Files and state
 *
\******************************************************************************/

int ObjectMeshClutter::loadWorld(const Xml *xml) {
    if (!xml->isChild("mesh")) {
        Log::error("ObjectMeshClutter::loadWorld(): can't find mesh node\n");
        return 0;
    }
    bind_mesh(xml->getChild("mesh")->getData().get());
    loadClutterKeys(*this, xml);
    if (xml->isChild("shadow_radius"))
        setShadowRadius(xml->getChild("shadow_radius")->getFloatData());
    // These keys are written straight into the parameters through member pointers, without
    // setters, so nothing here drops the cells. The clear_cells call after the rotations does it
    // once for all of them.
    for (const MeshClutterRawKey &key : MESH_CLUTTER_RAW_KEYS) {
        if (xml->isChild(key.name))
            parameters.*key.field = xml->getChild(key.name)->getFloatData();
    }
    clutter_vec3(xml, "rotation_mean", parameters.rotation_mean);
    clutter_vec3(xml, "rotation_spread", parameters.rotation_spread);
    clear_cells();
    return Object::loadWorld(xml);
}

int ObjectMeshClutter::saveWorld(Xml *xml) const {
    xml->addChild("mesh")->setData(mesh_name.get());
    // The lambda lets saveClutterKeys decide where the shadow radius goes among the shared keys. A
    // radius of 0 is left out, which a new object has anyway.
    saveClutterKeys(*this, parameters, xml, [&] {
        if (shadow_radius != 0.0f)
            xml->addChild("shadow_radius")->setFloatData(shadow_radius);
    });
    return Object::saveWorld(xml);
}

// restoreState depends on this order: name, two bytes, three distances, then the spawn rate, seed,
// scatter and mask that ClutterStateKeys reads as one block. The cells aren't saved, as they can
// be generated again.
int ObjectMeshClutter::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(mesh_name.get());
    out.byte(parameters.orientation);
    out.byte(intersection);
    out.f32(visible_distance);
    out.f32(fade_distance);
    out.f32(shadow_radius);
    out.i32(spawn_rate);
    out.i32(parameters.seed);
    parameters.writeScatter(out);
    parameters.writeMask(out, mask.getName());
    if (!out.ok) {
        Log::error("ObjectMeshClutter::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// Everything is read before anything changes, so a short stream leaves the clutter as it was.
int ObjectMeshClutter::restoreState(Stream &stream) {
    StateReader in(stream);
    String name;
    int orientation = 0, intersect = 0;
    float distances[3] = {};
    ClutterStateKeys keys;
    in.text(name);
    in.byte(orientation);
    in.byte(intersect);
    for (float &value : distances)
        in.f32(value);
    keys.read(in);
    if (!in.ok) {
        Log::error("ObjectMeshClutter::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The scales, offsets and rotations are stored without their setters' checks.
    if (!keys.isFinite()) {
        Log::error("ObjectMeshClutter::restoreState(): bad parameters\n");
        return 0;
    }
    // From here on members change. The mesh comes first, and the clear_cells call at the end makes
    // sure no cell outlives the parameters restored just before it.
    bind_mesh(name.get());
    setOrientation(orientation);
    setIntersection(intersect);
    setVisibleDistance(distances[0]);
    setFadeDistance(distances[1]);
    setShadowRadius(distances[2]);
    restoreClutterKeys(*this, parameters, keys);
    clear_cells();
    return Object::restoreState(stream);
}
