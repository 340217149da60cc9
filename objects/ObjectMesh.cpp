// ObjectMesh: the mesh handle, the surface queries, the shared geometry edits, files and state.

#include "objects/ObjectMesh.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"
#include "render/resources/Mesh.h"
#include "render/resources/StateStream.h"
#include "world/NodeWorld.h"

#include <vector>

namespace {

FactoryCreator<Node, ObjectMesh> object_mesh_creator(Node::OBJECT_MESH);

// What an object without a mesh answers.
const BoundBox object_mesh_no_box;
const BoundSphere object_mesh_no_sphere;

// The caller gives up the mesh it passes: without a manager it is deleted here, which does nothing
// for null.
RenderSharedPtr<Mesh> objectMeshLoad(const char *name, Mesh *mesh) {
    RenderManager *manager = engine_globals.render_manager;
    if (manager == nullptr) {
        delete mesh;
        return RenderSharedPtr<Mesh>();
    }
    return manager->loadMesh(name, mesh);
}

} // namespace

ObjectMesh::ObjectMesh() : Object(OBJECT_MESH) {}

ObjectMesh::ObjectMesh(const char *name, Mesh *mesh) : Object(OBJECT_MESH) {
    bind_mesh(name, mesh);
}

// Calls the manager directly because bind_mesh() has no way to pass the unique flag on.
ObjectMesh::ObjectMesh(const char *mesh_name, int unique) : Object(OBJECT_MESH) {
    name = mesh_name != nullptr ? mesh_name : "";
    RenderManager *manager = engine_globals.render_manager;
    bind_handle(manager != nullptr ? manager->loadMesh(name.get(), unique)
                                   : RenderSharedPtr<Mesh>());
}

ObjectMesh::~ObjectMesh() = default;

// The handle is copied, not the geometry, so both objects show the same mesh and a vertex changed
// through one changes the other. The surface list is built before the base copies its own part.
Node *ObjectMesh::clone() const {
    ObjectMesh *clone = new ObjectMesh();
    clone->name = name;
    clone->mesh = mesh;
    clone->update_surfaces();
    return copy(clone);
}

// The name is stored even when a ready mesh is given, since it is what files and states save.
void ObjectMesh::bind_mesh(const char *mesh_name, Mesh *given) {
    name = mesh_name != nullptr ? mesh_name : "";
    bind_handle(objectMeshLoad(name.get(), given));
}

// The handle is replaced first because update_surfaces() takes its count from it. The remembered
// mesh is cleared so that no pointer to the old one stays behind, and the spatial data follows the
// new bounds.
void ObjectMesh::bind_handle(RenderSharedPtr<Mesh> handle) {
    mesh = handle;
    last_mesh = nullptr;
    update_surfaces();
    update_spatial();
}

void ObjectMesh::setMesh(const char *mesh_name) {
    bind_mesh(mesh_name, nullptr);
}

// Used wherever vertices, indices or triangles are needed.
Mesh *ObjectMesh::mesh_geometry() const {
    return mesh.getForce();
}

// Used for counts, names and bounds, which need no vertex arrays.
Mesh *ObjectMesh::mesh_info() const {
    return mesh.getInfo();
}

Mesh *ObjectMesh::mesh_render() const {
    return mesh.get();
}

Mesh *ObjectMesh::getMesh() {
    return mesh_geometry();
}

int ObjectMesh::get_num_surfaces() const {
    const Mesh *m = mesh_info();
    return m != nullptr ? m->getNumSurfaces() : 0;
}

int ObjectMesh::save(const char *file) {
    Mesh *m = mesh_geometry();
    if (m == nullptr) {
        Log::error("ObjectMesh::save(): mesh is NULL\n");
        return 0;
    }
    return m->save(file);
}

// The source surface is copied before the mesh grows: appending may move the surface records,
// and the source may be this very mesh.
int ObjectMesh::addMeshSurface(const char *surface_name, ObjectMesh *source, int surface) {
    Mesh *m = mesh_geometry();
    Mesh *src = source != nullptr ? source->mesh_geometry() : nullptr;
    // A missing mesh on either side is reported by the same message as a bad surface number, and
    // nothing has changed by then.
    if (m == nullptr || src == nullptr || surface < 0 || surface >= src->getNumSurfaces()) {
        Log::error("ObjectMesh::addMeshSurface(): can't find %d surface\n", surface);
        return 0;
    }
    const MeshSurface &s = src->getSurface(surface);
    std::vector<MeshVertex> vertex(s.vertex, s.vertex + s.num_vertex);
    std::vector<int> indices(s.indices, s.indices + s.num_indices);
    m->addSurface(surface_name, vertex.data(), int(vertex.size()), indices.data(),
                  int(indices.size()));
    // The mesh now has one more surface, so the object's own list must grow before the bounds are
    // renewed.
    update_surfaces();
    update_spatial();
    return 1;
}

// Adds the source's surface to an existing one. The number of surfaces stays the same, so only the
// spatial data is renewed.
int ObjectMesh::addMeshSurface(int dest, ObjectMesh *source, int surface) {
    Mesh *m = mesh_geometry();
    Mesh *src = source != nullptr ? source->mesh_geometry() : nullptr;
    if (m == nullptr || src == nullptr || surface < 0 || surface >= src->getNumSurfaces() ||
        dest < 0 || dest >= m->getNumSurfaces()) {
        Log::error("ObjectMesh::addMeshSurface(): can't find %d or %d surface\n", dest, surface);
        return 0;
    }
    m->addMeshSurface(dest, src, surface);
    update_spatial();
    return 1;
}

// Vertex and index access: the numbers come from scripts, so each is checked against the
// geometry-level mesh before its arrays are touched.

MeshSurface *ObjectMesh::checked_surface(const char *function, int num,
                                         int MeshSurface::*count, int surface) {
    // Every access by number goes through here. The function name is passed in only for the log,
    // so that a script error names the call that caused it.
    Mesh *m = mesh_geometry();
    if (m == nullptr || surface < 0 || surface >= m->getNumSurfaces()) {
        Log::error("ObjectMesh::%s(): bad surface number %d\n", function, surface);
        return nullptr;
    }
    MeshSurface &s = m->getSurface(surface);
    // The member pointer chooses the limit: in a surface with 24 vertices and 36 indices, number
    // 30 is refused as a vertex but accepted as an index.
    if (num < 0 || num >= s.*count) {
        Log::error("ObjectMesh::%s(): bad number %d\n", function, num);
        return nullptr;
    }
    // Points into the mesh itself, so it should be used at once: adding a surface may move the
    // records.
    return &s;
}

// The member pointer chooses the vertex field, which lets all the setters share one check. Only
// the vertex array is written; bounds are not recomputed here.
template <class Value>
void ObjectMesh::set_vertex(const char *function, Value MeshVertex::*field, int num,
                            const Value &value, int surface) {
    if (MeshSurface *s = checked_surface(function, num, &MeshSurface::num_vertex, surface))
        s->vertex[num].*field = value;
}

template <class Value>
Value ObjectMesh::get_vertex(const char *function, Value MeshVertex::*field, int num,
                             int surface) {
    MeshSurface *s = checked_surface(function, num, &MeshSurface::num_vertex, surface);
    // A refused number gives the value built from 0, which a caller cannot tell from a stored zero
    // except by the log.
    return s != nullptr ? s->vertex[num].*field : Value(0.0f);
}

// Unlike the vertex access, a bad surface number here is answered with 0 and not logged, so a loop
// up to the count simply does not run.
int ObjectMesh::getNumVertex(int surface) const {
    Mesh *m = mesh_geometry();
    return m != nullptr && surface >= 0 && surface < m->getNumSurfaces()
               ? m->getSurface(surface).num_vertex
               : 0;
}

int ObjectMesh::getNumIndices(int surface) const {
    Mesh *m = mesh_geometry();
    return m != nullptr && surface >= 0 && surface < m->getNumSurfaces()
               ? m->getSurface(surface).num_indices
               : 0;
}

void ObjectMesh::setVertex(int num, const vec3 &position, int surface) {
    set_vertex("setVertex", &MeshVertex::position, num, position, surface);
}

vec3 ObjectMesh::getVertex(int num, int surface) {
    return get_vertex("getVertex", &MeshVertex::position, num, surface);
}

void ObjectMesh::setNormal(int num, const vec3 &normal, int surface) {
    set_vertex("setNormal", &MeshVertex::normal, num, normal, surface);
}

vec3 ObjectMesh::getNormal(int num, int surface) {
    return get_vertex("getNormal", &MeshVertex::normal, num, surface);
}

void ObjectMesh::setTangent(int num, const vec4 &tangent, int surface) {
    set_vertex("setTangent", &MeshVertex::tangent, num, tangent, surface);
}

vec4 ObjectMesh::getTangent(int num, int surface) {
    return get_vertex("getTangent", &MeshVertex::tangent, num, surface);
}

void ObjectMesh::setTexCoord(int num, const vec4 &texcoord, int surface) {
    set_vertex("setTexCoord", &MeshVertex::texcoord, num, texcoord, surface);
}

vec4 ObjectMesh::getTexCoord(int num, int surface) {
    return get_vertex("getTexCoord", &MeshVertex::texcoord, num, surface);
}

// An index past the vertices would make every later draw and query read outside the array.
void ObjectMesh::setIndex(int num, int index, int surface) {
    // Two limits apply: the position is checked against the index count, and the value below
    // against the vertices of the same surface. With 24 vertices the values 0 to 23 are accepted.
    MeshSurface *s = checked_surface("setIndex", num, &MeshSurface::num_indices, surface);
    if (s == nullptr)
        return;
    if (index < 0 || index >= s->num_vertex) {
        Log::error("ObjectMesh::setIndex(): bad index %d\n", index);
        return;
    }
    s->indices[num] = index;
}

int ObjectMesh::getIndex(int num, int surface) {
    MeshSurface *s = checked_surface("getIndex", num, &MeshSurface::num_indices, surface);
    // A refused number also gives 0, which is a valid index too.
    return s != nullptr ? s->indices[num] : 0;
}

// Surface queries. A mesh that lost surfaces since the object was built (a reload of a changed
// file) answers nothing for them.

const BoundBox &ObjectMesh::getBoundBox() const {
    const Mesh *m = mesh_info();
    return m != nullptr ? m->getBoundBox() : object_mesh_no_box;
}

const BoundSphere &ObjectMesh::getBoundSphere() const {
    const Mesh *m = mesh_info();
    return m != nullptr ? m->getBoundSphere() : object_mesh_no_sphere;
}

const BoundBox &ObjectMesh::getBoundBox(int surface) const {
    const Mesh *m = mesh_info();
    // The fallback is a static object, since a reference to a temporary would not outlive the
    // call.
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).bound_box
                                                         : object_mesh_no_box;
}

const BoundSphere &ObjectMesh::getBoundSphere(int surface) const {
    const Mesh *m = mesh_info();
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).bound_sphere
                                                         : object_mesh_no_sphere;
}

int ObjectMesh::findSurface(const char *surface_name) const {
    const Mesh *m = mesh_info();
    // No mesh and no such name are both -1 to callers that test for a missing surface.
    return m != nullptr ? m->findSurface(surface_name) : -1;
}

const char *ObjectMesh::getSurfaceName(int surface) const {
    const Mesh *m = mesh_info();
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).name : nullptr;
}

// The surface number is ignored: all surfaces of the object answer with the id of the one mesh
// they belong to.
int ObjectMesh::getSurfaceResource(int) const {
    return mesh.getId();
}

int ObjectMesh::getNumTriangles(int surface) const {
    const Mesh *m = mesh_geometry();
    // The mesh is a triangle list, so 36 indices are 12 triangles.
    return m != nullptr && surface < m->getNumSurfaces() ? m->getSurface(surface).num_indices / 3
                                                         : 0;
}

int ObjectMesh::isLoaded() const {
    RenderManager *manager = engine_globals.render_manager;
    // Asks the manager by id instead of taking the mesh from the handle.
    return manager != nullptr && manager->isMeshLoaded(mesh.getId());
}

// Only an object with a rigid body reports a velocity.
int ObjectMesh::hasVelocity() const {
    return getObjectBodyRigid() != nullptr;
}

// In this and the next three queries the list is cleared before the mesh is tested, so a caller
// without a result never sees entries from an earlier query.
int ObjectMesh::getIntersectionSurfaces(const vec3 &p0, const vec3 &p1,
                                        Vector<int> &surfaces) const {
    Mesh *m = mesh_geometry();
    surfaces.clear();
    return m != nullptr && m->getSurfaces(p0, p1, surfaces);
}

int ObjectMesh::getIntersectionSurfaces(const BoundFrustum &bf, Vector<int> &surfaces) const {
    Mesh *m = mesh_geometry();
    surfaces.clear();
    return m != nullptr && m->getSurfaces(bf, surfaces);
}

int ObjectMesh::getIntersectionSurfaces(const BoundSphere &bs, Vector<int> &surfaces) const {
    Mesh *m = mesh_geometry();
    surfaces.clear();
    return m != nullptr && m->getSurfaces(bs, surfaces);
}

int ObjectMesh::getIntersectionSurfaces(const BoundBox &bb, Vector<int> &surfaces) const {
    Mesh *m = mesh_geometry();
    surfaces.clear();
    return m != nullptr && m->getSurfaces(bb, surfaces);
}

int ObjectMesh::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                vec4 &texcoord, int &triangle, int surface) const {
    // When the mesh or the surface is gone, the result is 0 and the output arguments are not
    // written.
    Mesh *m = mesh_geometry();
    return m != nullptr && surface < m->getNumSurfaces() &&
           m->getIntersection(p0, p1, point, normal, texcoord, triangle, surface);
}

int ObjectMesh::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                                int &triangle, int surface) const {
    Mesh *m = mesh_geometry();
    return m != nullptr && surface < m->getNumSurfaces() &&
           m->getIntersection(p0, p1, point, plane, triangle, surface);
}

int ObjectMesh::getIntersection(const vec3 &p0, const vec3 &p1, int surface) const {
    Mesh *m = mesh_geometry();
    return m != nullptr && surface < m->getNumSurfaces() && m->getIntersection(p0, p1, surface);
}

// Two draws in [0, 1) folded back into the triangle when their sum passes 1 spread the points
// evenly over its area.
int ObjectMesh::getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) {
    // The triangle is drawn by number, without regard to its size, so points are even within a
    // triangle but lie denser where triangles are small.
    Mesh *m = mesh_geometry();
    int num = m != nullptr && surface < m->getNumSurfaces()
                  ? m->getSurface(surface).num_indices / 3
                  : 0;
    // A count above zero also proves that the mesh is not null, which the lines below rely on.
    if (num == 0)
        return 0;
    const MeshSurface &s = m->getSurface(surface);
    const int *t = s.indices + NodeWorld::randomInt(0, num) * 3;
    float r1 = NodeWorld::randomFloat(0.0f, 1.0f);
    float r2 = NodeWorld::randomFloat(0.0f, 1.0f);
    // Draws of 0.7 and 0.6 sum to 1.3 and become 0.3 and 0.4, which leaves 0.3 for the third
    // corner. Without the fold that third weight would be -0.3 and the point would lie outside the
    // triangle.
    if (r1 + r2 > 1.0f) {
        r1 = 1.0f - r1;
        r2 = 1.0f - r2;
    }
    float r3 = 1.0f - r1 - r2;
    const MeshVertex &v0 = s.vertex[t[0]], &v1 = s.vertex[t[1]], &v2 = s.vertex[t[2]];
    point = v0.position * r1 + v1.position * r2 + v2.position * r3;
    // A blend of unit normals that differ is shorter than 1, so it is brought back to unit length.
    normal = normalize(v0.normal * r1 + v1.normal * r2 + v2.normal * r3);
    // The vertices of this mesh do not move by themselves, so the point has no velocity of its
    // own.
    velocity = vec3(0.0f);
    return 1;
}

// Files and states.

int ObjectMesh::loadWorld(const Xml *xml) {
    // Tested before the mesh is replaced, so an element without it leaves the object as it was.
    if (!xml->isChild("mesh")) {
        Log::error("ObjectMesh::loadWorld(): can't find mesh node\n");
        return 0;
    }
    // Binding the mesh first means the surfaces exist when the base reads its part.
    setMesh(xml->getChild("mesh")->getData().get());
    return Object::loadWorld(xml);
}

// Only the name is written. Vertices, indices or surfaces changed at run time are not part of it;
// save() writes the mesh itself.
int ObjectMesh::saveWorld(Xml *xml) const {
    xml->addChild("mesh")->setData(name.get());
    return Object::saveWorld(xml);
}

// The name comes first and the base's part after it, the order in which restoreState() reads them
// back.
int ObjectMesh::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(name.get());
    if (!out.ok) {
        Log::error("ObjectMesh::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectMesh::restoreState(Stream &stream) {
    StateReader in(stream);
    String mesh_name;
    in.text(mesh_name);
    // The name is read into a local string, so a stream that ends early leaves the present mesh in
    // place.
    if (!in.ok) {
        Log::error("ObjectMesh::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setMesh(mesh_name.get());
    return Object::restoreState(stream);
}
