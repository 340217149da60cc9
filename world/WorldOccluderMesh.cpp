#include "world/WorldOccluderMesh.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/Occluder.h"
#include "render/resources/Mesh.h"
#include "render/resources/StateStream.h"
#include "world/WorldOccluder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

FactoryCreator<Node, WorldOccluderMesh> occluder_mesh_creator(Node::WORLD_OCCLUDER_MESH);

// The most numbers a text can hold: each needs a character and a separator after it.
int occluder_mesh_text_capacity(const Xml *xml) {
    return (xml->getData().size() + 1) / 2;
}

} // namespace

WorldOccluderMesh::WorldOccluderMesh() : Node(WORLD_OCCLUDER_MESH) {}

WorldOccluderMesh::WorldOccluderMesh(const char *name) : WorldOccluderMesh() {
    load(name);
}

WorldOccluderMesh::~WorldOccluderMesh() = default;

void WorldOccluderMesh::setDistance(float value) {
    distance = occluder_clamp_distance(value);
}

Node *WorldOccluderMesh::clone() const {
    WorldOccluderMesh *node = new WorldOccluderMesh();
    node->distance = distance;
    node->vertices = vertices;
    node->indices = indices;
    node->bound_box = bound_box;
    node->bound_sphere = bound_sphere;
    copy(node);
    return node;
}

void WorldOccluderMesh::set_geometry(Vector<vec3> &points, Vector<unsigned short> &list) {
    vertices = points;
    indices = list;
    bound_box.set(vertices.get(), vertices.size());
    bound_sphere.set(bound_box);
    update_spatial();
}

int WorldOccluderMesh::check_geometry(const Vector<vec3> &points,
                                      const Vector<unsigned short> &list, const char *function) {
    for (const vec3 &p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            Log::error("%s: bad vertex position\n", function);
            return 0;
        }
    }
    for (unsigned short index : list) {
        if (index >= points.size()) {
            Log::error("%s: bad index %d of %d vertices\n", function, index, points.size());
            return 0;
        }
    }
    return 1;
}

/******************************************************************************\
*
* Mesh files
*
\******************************************************************************/

// Each surface's merged points are its distinct positions; its triangles name them.
int WorldOccluderMesh::load(const char *name) {
    Vector<vec3> points;
    Vector<unsigned short> list;
    set_geometry(points, list);
    Mesh mesh;
    if (!mesh.load(name)) {
        Log::error("WorldOccluderMesh::load(): can't load \"%s\" file\n", name);
        return 0;
    }
    long long num_points = 0;
    for (int s = 0; s < mesh.getNumSurfaces(); s++)
        num_points += mesh.getNumSurfacePoints(s);
    if (num_points > MAX_VERTICES) {
        Log::error("WorldOccluderMesh::load(): bad number of vertices %lld in \"%s\" file\n",
                   num_points, name);
        return 0;
    }
    for (int s = 0; s < mesh.getNumSurfaces(); s++) {
        int base = points.size();
        const vec4 *surface_points = mesh.getSurfacePoints(s);
        for (int i = 0; i < mesh.getNumSurfacePoints(s); i++)
            points.append(vec3(surface_points[i]));
        const MeshTriangle *triangles = mesh.getSurfaceTriangles(s);
        for (int i = 0; i < mesh.getNumSurfaceTriangles(s); i++) {
            for (int corner : triangles[i].point)
                list.append((unsigned short)(base + corner));
        }
    }
    set_geometry(points, list);
    return 1;
}

int WorldOccluderMesh::save(const char *name) const {
    Vector<MeshVertex> mesh_vertices;
    mesh_vertices.resize(vertices.size());
    for (int i = 0; i < vertices.size(); i++) {
        mesh_vertices[i] = MeshVertex();
        mesh_vertices[i].position = vertices[i];
    }
    Vector<int> mesh_indices;
    for (unsigned short index : indices)
        mesh_indices.append(index);
    Mesh mesh;
    mesh.addSurface("occluder", mesh_vertices.get(), mesh_vertices.size(), mesh_indices.get(),
                    mesh_indices.size());
    if (!mesh.save(name)) {
        Log::error("WorldOccluderMesh::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* Elements and state
*
\******************************************************************************/

int WorldOccluderMesh::load_vertices(const Xml *xml, Vector<vec3> &loaded) const {
    if (!xml->isChild("vertex"))
        return 1;
    const Xml *child = xml->getChild("vertex");
    int num = child->getIntArg("num_vertex");
    if (num < 0 || num > MAX_VERTICES) {
        Log::error("WorldOccluderMesh::loadWorld(): bad number of vertices %d\n", num);
        return 0;
    }
    // Values the text lacks stay zero.
    std::vector<float> values(static_cast<size_t>(num) * 3);
    child->getFloatArrayData(values.data(), int(values.size()));
    loaded.resize(num);
    for (int i = 0; i < num; i++)
        loaded[i] = vec3(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
    return 1;
}

// A count far beyond what the text can hold would only allocate zeros: counts up to three
// indices per possible vertex are taken as they come, larger ones only as far as the text
// could hold them.
int WorldOccluderMesh::load_indices(const Xml *xml, Vector<unsigned short> &loaded) const {
    if (!xml->isChild("indices"))
        return 1;
    const Xml *child = xml->getChild("indices");
    int num = child->getIntArg("num_indices");
    if (num < 0 || num > std::max(occluder_mesh_text_capacity(child), 3 * MAX_VERTICES)) {
        Log::error("WorldOccluderMesh::loadWorld(): bad number of indices %d\n", num);
        return 0;
    }
    std::vector<int> values(static_cast<size_t>(num));
    child->getIntArrayData(values.data(), int(values.size()));
    loaded.resize(num);
    for (int i = 0; i < num; i++) {
        if (values[i] < 0 || values[i] > MAX_VERTICES) {
            Log::error("WorldOccluderMesh::loadWorld(): bad index %d\n", values[i]);
            return 0;
        }
        loaded[i] = (unsigned short)values[i];
    }
    return 1;
}

int WorldOccluderMesh::loadWorld(const Xml *xml) {
    const char *function = "WorldOccluderMesh::loadWorld()";
    float new_distance = distance;
    Vector<vec3> points = vertices;
    Vector<unsigned short> list = indices;
    if (!occluder_load_float(xml, "distance", new_distance, function) ||
        !load_vertices(xml, points) || !load_indices(xml, list) ||
        !check_geometry(points, list, function))
        return 0;
    setDistance(new_distance);
    set_geometry(points, list);
    return Node::loadWorld(xml);
}

int WorldOccluderMesh::saveWorld(Xml *xml) const {
    occluder_save_distance(xml, distance);
    if (vertices.size() > 0) {
        Xml *child = xml->addChild("vertex");
        child->setIntArg("num_vertex", vertices.size());
        Vector<float> values;
        for (const vec3 &p : vertices) {
            values.append(p.x);
            values.append(p.y);
            values.append(p.z);
        }
        child->setFloatArrayData(values);
    }
    if (indices.size() > 0) {
        Xml *child = xml->addChild("indices");
        child->setIntArg("num_indices", indices.size());
        Vector<int> values;
        for (unsigned short index : indices)
            values.append(index);
        child->setIntArrayData(values);
    }
    return Node::saveWorld(xml);
}

int WorldOccluderMesh::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(distance);
    out.i32(vertices.size());
    for (const vec3 &p : vertices) {
        out.f32(p.x);
        out.f32(p.y);
        out.f32(p.z);
    }
    out.i32(indices.size());
    out.ok = out.ok && stream.writeUShortArray(indices.get(), indices.size());
    return out.ok && Node::saveState(stream);
}

// The arrays grow with the records that arrive, so a count larger than the stream holds ends
// at the end of the bytes instead of allocating from the count.
int WorldOccluderMesh::restore_geometry(Stream &stream, Vector<vec3> &loaded,
                                        Vector<unsigned short> &loaded_indices) const {
    StateReader in(stream);
    int num = 0;
    in.count(num);
    in.ok = in.ok && num <= MAX_VERTICES;
    for (int i = 0; i < num && in.ok; i++) {
        vec3 p;
        in.f32(p.x);
        in.f32(p.y);
        in.f32(p.z);
        loaded.append(p);
    }
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        unsigned short index = 0;
        in.ok = stream.readUShortArray(&index, 1) == 1;
        loaded_indices.append(index);
    }
    return in.ok ? 1 : 0;
}

int WorldOccluderMesh::restoreState(Stream &stream) {
    const char *function = "WorldOccluderMesh::restoreState()";
    StateReader in(stream);
    float saved_distance = 0.0f;
    in.f32(saved_distance);
    Vector<vec3> points;
    Vector<unsigned short> list;
    if (!in.ok || !restore_geometry(stream, points, list)) {
        Log::error("%s: unexpected end of stream\n", function);
        return 0;
    }
    if (!check_geometry(points, list, function))
        return 0;
    setDistance(saved_distance);
    set_geometry(points, list);
    return Node::restoreState(stream);
}

/******************************************************************************\
*
* Occlusion
*
\******************************************************************************/

void WorldOccluderMesh::renderOccluder(const mat4 &modelview, Occluder *occluder) const {
    occluder->setTransform(modelview * getWorldTransform());
    occluder->addTriangles(vertices.get(), vertices.size(), indices.get(), indices.size());
    occluder->setTransform(mat4_identity);
}
