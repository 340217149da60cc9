#include "world/WorldOccluderMesh.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/Occluder.h"
#include "render/resources/MeshPositions.h"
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
    long long num_points = 0;
    MeshPositionsResult result = mesh_positions_load(name, points, list, num_points);
    if (result == MESH_POSITIONS_UNREADABLE) {
        Log::error("WorldOccluderMesh::load(): can't load \"%s\" file\n", name);
        return 0;
    }
    if (result == MESH_POSITIONS_TOO_MANY) {
        Log::error("WorldOccluderMesh::load(): bad number of vertices %lld in \"%s\" file\n",
                   num_points, name);
        return 0;
    }
    set_geometry(points, list);
    return 1;
}

int WorldOccluderMesh::save(const char *name) const {
    if (!mesh_positions_save(name, "occluder", vertices, indices)) {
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
    mesh_positions_save_elements(xml, vertices, indices);
    return Node::saveWorld(xml);
}

int WorldOccluderMesh::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(distance);
    mesh_positions_write(out, vertices, indices);
    return out.ok && Node::saveState(stream);
}

int WorldOccluderMesh::restoreState(Stream &stream) {
    const char *function = "WorldOccluderMesh::restoreState()";
    StateReader in(stream);
    float saved_distance = 0.0f;
    in.f32(saved_distance);
    Vector<vec3> points;
    Vector<unsigned short> list;
    if (!in.ok || mesh_positions_read(in, points, list) != MESH_POSITIONS_DONE) {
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
