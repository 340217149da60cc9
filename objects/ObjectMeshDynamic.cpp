#include "objects/ObjectMeshDynamic.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "objects/ObjectSharedData.h"
#include "physics/Body.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/Mesh.h"
#include "render/resources/VertexMerger.h"

#include <cmath>
#include <cstring>

namespace {

FactoryCreator<Node, ObjectMeshDynamic> mesh_dynamic_creator(Node::OBJECT_MESH_DYNAMIC);

const MeshDynamicAttribute mesh_dynamic_format[] = {
    {0, MeshDynamic::TYPE_FLOAT, 3},
    {16, MeshDynamic::TYPE_FLOAT, 4},
    {32, MeshDynamic::TYPE_FLOAT, 4},
    {48, MeshDynamic::TYPE_FLOAT, 4},
};

} // namespace

MeshDynamic *ObjectMeshDynamic::createMesh(int usage) {
    MeshDynamic *mesh = engine_globals.render_manager->createMeshDynamic(usage);
    mesh->setVertexFormat(mesh_dynamic_format, 4);
    return mesh;
}

namespace {

vec3 normalized(const vec3 &v) {
    float length2 = dot(v, v);
    return v * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
}

// The merge order: position, normal and texture coordinates within 1e-6, then tangents of one
// direction and handedness count as equal.
int compare_vertex(const ObjectMeshDynamic::Vertex &a, const ObjectMeshDynamic::Vertex &b) {
    const float *fields[][2] = {{&a.xyz.x, &b.xyz.x}, {&a.normal.x, &b.normal.x}};
    for (const auto &field : fields) {
        for (int i = 0; i < 3; i++) {
            if (int c = VertexMerger::compareTolerant(field[0][i], field[1][i]))
                return c;
        }
    }
    for (int i = 0; i < 4; i++) {
        if (int c = VertexMerger::compareTolerant(a.texcoord[i], b.texcoord[i]))
            return c;
    }
    for (int i = 0; i < 4; i++) {
        if (int c = VertexMerger::compareTolerant(a.tangent[i], b.tangent[i]))
            return c;
    }
    vec3 ta(a.tangent.x, a.tangent.y, a.tangent.z), tb(b.tangent.x, b.tangent.y, b.tangent.z);
    return dot(ta, tb) >= 1e-6f && a.tangent.w * b.tangent.w >= 1e-6f ? 0 : 1;
}

} // namespace

ObjectMeshDynamic::ObjectMeshDynamic(int usage)
    : Object(OBJECT_MESH_DYNAMIC), mesh(createMesh(usage)) {
    update_surfaces();
    update_surface_boxes();
}

ObjectMeshDynamic::~ObjectMeshDynamic() = default;

Node *ObjectMeshDynamic::clone() const {
    ObjectMeshDynamic *clone = new ObjectMeshDynamic(0);
    clone->share(this);
    return copy(clone);
}

void ObjectMeshDynamic::share(const ObjectMeshDynamic *source) {
    surfaces.clear();
    for (const Surface &s : source->surfaces)
        surfaces.append(s);
    mesh = source->mesh;
    mode = source->mode;
    bound_box = source->bound_box;
    bound_sphere = source->bound_sphere;
    update_surfaces();
    update_surface_boxes();
    update_spatial();
}

int ObjectMeshDynamic::share(int id) {
    Node *node = ObjectSharedData::find(id, OBJECT_MESH_DYNAMIC);
    if (node == nullptr)
        return 0;
    if (node != this)
        share(static_cast<ObjectMeshDynamic *>(node));
    return 1;
}

MeshDynamic *ObjectMeshDynamic::getUniqueMeshDynamic(int usage) {
    if (mesh.getCount() == 1 && mesh->getMode() == usage)
        return mesh.get();
    MeshDynamic *copy = createMesh(usage);
    copy->setVertexArray(mesh->getVertex(), mesh->getNumVertex());
    copy->setIndexArray(mesh->getIndices(), mesh->getNumIndices());
    mesh = RenderSmartPtr<MeshDynamic>(copy);
    return copy;
}

/******************************************************************************\
*
* Surfaces
*
\******************************************************************************/

int ObjectMeshDynamic::get_num_surfaces() const {
    return surfaces.size() > 0 ? surfaces.size() : 1;
}

int ObjectMeshDynamic::get_range(int surface, int &begin, int &end, int &m) const {
    if (surfaces.size() == 0) {
        begin = 0;
        end = surface == 0 ? getNumIndices() : 0;
        m = mode;
        return surface == 0;
    }
    if (surface < 0 || surface >= surfaces.size()) {
        begin = end = m = 0;
        return 0;
    }
    const Surface &s = surfaces[surface];
    begin = s.begin;
    end = s.end;
    m = s.mode;
    return 1;
}

void ObjectMeshDynamic::clearSurfaces() {
    surfaces.clear();
    update_surfaces();
    update_surface_boxes();
}

void ObjectMeshDynamic::addSurface(const char *name) {
    surfaces.append(Surface());
    Surface &s = surfaces[surfaces.size() - 1];
    s.name = name != nullptr ? name : "";
    s.begin = surfaces.size() > 1 ? surfaces[surfaces.size() - 2].end : 0;
    s.end = getNumIndices();
    s.mode = MODE_TRIANGLES;
    update_surfaces();
    updateBounds();
}

void ObjectMeshDynamic::updateSurfaces() {
    if (surfaces.size() > 0)
        surfaces[surfaces.size() - 1].end = getNumIndices();
}

int ObjectMeshDynamic::getSurfaceBegin(int surface) const {
    int begin, end, m;
    get_range(surface, begin, end, m);
    return begin;
}

int ObjectMeshDynamic::getSurfaceEnd(int surface) const {
    int begin, end, m;
    get_range(surface, begin, end, m);
    return end;
}

void ObjectMeshDynamic::setSurfaceMode(int m, int surface) {
    if (m < MODE_POINTS || m > MODE_TRIANGLES) {
        Log::error("ObjectMeshDynamic::setSurfaceMode(): bad mode %d\n", m);
        return;
    }
    if (surfaces.size() == 0) {
        if (surface == 0)
            mode = m;
    } else if (surface >= 0 && surface < surfaces.size()) {
        surfaces[surface].mode = m;
    }
}

int ObjectMeshDynamic::getSurfaceMode(int surface) const {
    int begin, end, m;
    get_range(surface, begin, end, m);
    return m;
}

const char *ObjectMeshDynamic::getSurfaceName(int surface) const {
    if (surfaces.size() == 0)
        return surface == 0 ? "dynamic" : nullptr;
    return surface >= 0 && surface < surfaces.size() ? surfaces[surface].name.get() : nullptr;
}

int ObjectMeshDynamic::getSurfaceResource(int) const {
    return mesh.getSerial();
}

int ObjectMeshDynamic::getNumTriangles(int surface) const {
    int begin, end, m;
    get_range(surface, begin, end, m);
    return (end - begin) / 3;
}

const BoundBox &ObjectMeshDynamic::getBoundBox(int surface) const {
    if (surface >= 0 && surface < surfaces.size())
        return surfaces[surface].bound_box;
    return bound_box;
}

const BoundSphere &ObjectMeshDynamic::getBoundSphere(int surface) const {
    if (surface >= 0 && surface < surfaces.size())
        return surfaces[surface].bound_sphere;
    return bound_sphere;
}

/******************************************************************************\
*
* Vertices and indices
*
\******************************************************************************/

int ObjectMeshDynamic::has_room(const char *function, long long count) const {
    if (count >= 0 && getNumVertex() + count <= MAX_VERTEX)
        return 1;
    Log::error("ObjectMeshDynamic::%s(): more than %d vertices\n", function, MAX_VERTEX);
    return 0;
}

ObjectMeshDynamic::Vertex *ObjectMeshDynamic::checked_vertex(const char *function, int num) const {
    if (num >= 0 && num < getNumVertex())
        return const_cast<Vertex *>(vertices()) + num;
    Log::error("ObjectMeshDynamic::%s(): bad vertex number %d\n", function, num);
    return nullptr;
}

ObjectMeshDynamic::Vertex *ObjectMeshDynamic::last_vertex(const char *function) {
    return checked_vertex(function, getNumVertex() - 1);
}

void ObjectMeshDynamic::allocateVertex(int num) {
    if (num > 0)
        mesh->allocateVertex(std::min(num, MAX_VERTEX) * int(sizeof(Vertex)));
}

void ObjectMeshDynamic::addVertex(const vec3 &position) {
    if (!has_room("addVertex", 1))
        return;
    mesh->addVertexArray(nullptr, 1);
    Vertex *v = vertices() + getNumVertex() - 1;
    v->xyz = position;
    v->normal.w = position.z;
}

void ObjectMeshDynamic::setVertex(int num, const vec3 &position) {
    if (Vertex *v = checked_vertex("setVertex", num)) {
        v->xyz = position;
        v->normal.w = position.z;
    }
}

vec3 ObjectMeshDynamic::getVertex(int num) const {
    const Vertex *v = checked_vertex("getVertex", num);
    return v != nullptr ? v->xyz : vec3(0.0f);
}

void ObjectMeshDynamic::addTexCoord(const vec4 &texcoord) {
    if (Vertex *v = last_vertex("addTexCoord"))
        v->texcoord = texcoord;
}

void ObjectMeshDynamic::addNormal(const vec3 &normal) {
    if (Vertex *v = last_vertex("addNormal"))
        v->normal = vec4(normal.x, normal.y, normal.z, v->normal.w);
}

void ObjectMeshDynamic::addTangent(const vec4 &tangent) {
    if (Vertex *v = last_vertex("addTangent"))
        v->tangent = tangent;
}

void ObjectMeshDynamic::setTexCoord(int num, const vec4 &texcoord) {
    if (Vertex *v = checked_vertex("setTexCoord", num))
        v->texcoord = texcoord;
}

vec4 ObjectMeshDynamic::getTexCoord(int num) const {
    const Vertex *v = checked_vertex("getTexCoord", num);
    return v != nullptr ? v->texcoord : vec4(0.0f);
}

void ObjectMeshDynamic::setNormal(int num, const vec3 &normal) {
    if (Vertex *v = checked_vertex("setNormal", num))
        v->normal = vec4(normal.x, normal.y, normal.z, v->normal.w);
}

vec3 ObjectMeshDynamic::getNormal(int num) const {
    const Vertex *v = checked_vertex("getNormal", num);
    return v != nullptr ? vec3(v->normal.x, v->normal.y, v->normal.z) : vec3(0.0f);
}

void ObjectMeshDynamic::setTangent(int num, const vec4 &tangent) {
    if (Vertex *v = checked_vertex("setTangent", num))
        v->tangent = tangent;
}

vec4 ObjectMeshDynamic::getTangent(int num) const {
    const Vertex *v = checked_vertex("getTangent", num);
    return v != nullptr ? v->tangent : vec4(0.0f);
}

void ObjectMeshDynamic::allocateIndices(int num) {
    if (num > 0)
        mesh->allocateIndices(num);
}

// An index of 65536 or more would wrap onto another vertex.
void ObjectMeshDynamic::addIndex(int index) {
    if (index < 0 || index > MAX_VERTEX) {
        Log::error("ObjectMeshDynamic::addIndex(): bad index %d\n", index);
        return;
    }
    mesh->addIndex(index);
}

void ObjectMeshDynamic::setIndex(int num, int index) {
    if (num < 0 || num >= getNumIndices() || index < 0 || index > MAX_VERTEX) {
        Log::error("ObjectMeshDynamic::setIndex(): bad index %d at %d\n", index, num);
        return;
    }
    mesh->getIndices()[num] = (unsigned short)index;
}

int ObjectMeshDynamic::getIndex(int num) const {
    if (num < 0 || num >= getNumIndices()) {
        Log::error("ObjectMeshDynamic::getIndex(): bad index number %d\n", num);
        return 0;
    }
    return mesh->getIndices()[num];
}

void ObjectMeshDynamic::addQuads(int num) {
    if (has_room("addQuads", 4LL * num))
        mesh->addQuads(num);
}

void ObjectMeshDynamic::addTriangles(int num) {
    if (has_room("addTriangles", 3LL * num))
        mesh->addTriangles(num);
}

void ObjectMeshDynamic::addTriangleFan(int num) {
    if (has_room("addTriangleFan", num))
        mesh->addTriangleFan(num);
}

void ObjectMeshDynamic::addTriangleStrip(int num) {
    if (has_room("addTriangleStrip", num))
        mesh->addTriangleStrip(num);
}

void ObjectMeshDynamic::addLineStrip(int num) {
    if (has_room("addLineStrip", num))
        mesh->addLineStrip(num);
}

void ObjectMeshDynamic::addPoints(int num) {
    if (has_room("addPoints", num))
        mesh->addPoints(num);
}

/******************************************************************************\
*
* Derived data
*
\******************************************************************************/

void ObjectMeshDynamic::setBounds(const vec3 &min, const vec3 &max) {
    bound_box.set(min, max);
    bound_sphere.set(bound_box);
    update_surface_boxes();
    update_spatial();
}

void ObjectMeshDynamic::updateBounds() {
    if (!check_geometry("updateBounds"))
        return;
    const Vertex *v = vertices();
    const unsigned short *indices = mesh->getIndices();
    if (surfaces.size() == 0) {
        bound_box.clear();
        for (int i = 0; i < getNumVertex(); i++)
            bound_box.expand(v[i].xyz);
    } else {
        bound_box.clear();
        for (Surface &s : surfaces) {
            s.bound_box.clear();
            for (int i = s.begin; i < s.end; i++)
                s.bound_box.expand(v[indices[i]].xyz);
            s.bound_sphere.set(s.bound_box);
            bound_box.expand(s.bound_box);
        }
    }
    bound_sphere.set(bound_box);
    update_surface_boxes();
    update_spatial();
}

void ObjectMeshDynamic::updateNormals() {
    if (!check_geometry("updateNormals"))
        return;
    Vertex *v = vertices();
    const unsigned short *indices = mesh->getIndices();
    for (int i = 0; i < getNumVertex(); i++)
        v[i].normal = vec4(0.0f);
    for (int i = 0; i + 2 < getNumIndices(); i += 3) {
        Vertex &a = v[indices[i]], &b = v[indices[i + 1]], &c = v[indices[i + 2]];
        vec3 n = normalized(cross(b.xyz - a.xyz, c.xyz - a.xyz));
        for (Vertex *corner : {&a, &b, &c})
            corner->normal += vec4(n.x, n.y, n.z, 0.0f);
    }
    for (int i = 0; i < getNumVertex(); i++) {
        vec3 n = normalized(vec3(v[i].normal.x, v[i].normal.y, v[i].normal.z));
        v[i].normal = vec4(n.x, n.y, n.z, v[i].xyz.z);
    }
}

void ObjectMeshDynamic::updateTangents() {
    if (!check_geometry("updateTangents"))
        return;
    int num = getNumVertex();
    Vector<MeshVertex> converted;
    converted.resize(num);
    Vertex *v = vertices();
    for (int i = 0; i < num; i++) {
        converted[i].position = v[i].xyz;
        converted[i].normal = vec3(v[i].normal.x, v[i].normal.y, v[i].normal.z);
        converted[i].texcoord = v[i].texcoord;
    }
    Vector<int> indices;
    indices.resize(getNumIndices() / 3 * 3);
    for (int i = 0; i < indices.size(); i++)
        indices[i] = mesh->getIndices()[i];
    Mesh::create_tangents(converted.get(), num, indices.get(), indices.size() / 3, 1);
    for (int i = 0; i < num; i++) {
        v[i].normal = vec4(converted[i].normal.x, converted[i].normal.y, converted[i].normal.z,
                           v[i].xyz.z);
        v[i].tangent = converted[i].tangent;
    }
}

void ObjectMeshDynamic::updateIndices() {
    if (!check_geometry("updateIndices"))
        return;
    int num = getNumVertex();
    VertexMerger merger;
    merger.merge(vertices(), num, compare_vertex);
    unsigned short *indices = mesh->getIndices();
    for (int i = 0; i < getNumIndices(); i++)
        indices[i] = (unsigned short)merger.remap[indices[i]];
    mesh->setVertexArray(mesh->getVertex(), merger.num_unique);
    Vertex *v = vertices();
    for (int i = 0; i < getNumVertex(); i++)
        v[i].normal.w = v[i].xyz.z;
}

void ObjectMeshDynamic::flush() {
    mesh->bind();
    mesh->flush();
    mesh->unbind();
}

namespace {

int dynamicSurfaceBody(const Body *body) {
    return body != nullptr &&
           (body->getType() == Body::BODY_ROPE || body->getType() == Body::BODY_CLOTH ||
            body->getType() == Body::BODY_WATER);
}

} // namespace

void ObjectMeshDynamic::update(float ifps) {
    if (!need_update())
        return;
    if (dynamicSurfaceBody(getBody()))
        getBody()->update_surface();
    Object::update(ifps);
}

void ObjectMeshDynamic::flush(float ifps) {
    if (!need_flush())
        return;
    if (dynamicSurfaceBody(getBody()))
        getBody()->flush_surface();
    Object::flush(ifps);
}
