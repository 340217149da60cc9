// The convex shape's element and saved state, written before the base part's.
//
// The element: a "vertex" child (argument num_vertex, 3 floats per vertex) and a "faces" child
// (argument num_faces) with a "num_vertex" child (the loop sizes) and a "vertex" child (the loops
// one after the other); each only when there is something to write. Reading rebuilds the derived
// data from them.
//
// The state: the vertex count (int32) and the vertices; the edge count and the edges (two
// uint16 each); the face count and per face its loop size (byte), its loop (uint16 each), its
// edge count (byte) and edge indices (uint16 each); the local planes (4 floats per face); area
// (3 floats) and volume; the inertia per unit mass (three columns of four floats); the centre of
// mass. Restoring takes these as stored.
//
// Both readers check everything they read before they take it: a record that fails is logged
// and leaves the shape cleared.

#include "physics/collision/ShapeConvex.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <cmath>

// A data set as the readers collect it.
struct ShapeConvex::Data {
    Vector<vec3> vertices;
    Vector<Edge> edges;
    Vector<Face> faces;
    Vector<unsigned short> face_vertices;
    Vector<unsigned short> face_edges;
    Vector<vec4> planes;
    vec3 area;
    float volume = 0.0f;
    mat3 inertia;
    vec3 center_of_mass;
};

namespace {

// Every lookup of a state needs at most this many edges and faces of a hull of MAX_VERTICES.
constexpr int MAX_EDGES = 3 * ShapeConvex::MAX_VERTICES;
constexpr int MAX_FACES = 2 * ShapeConvex::MAX_VERTICES;

int finite(const float *values, int num) {
    for (int i = 0; i < num; i++) {
        if (!std::isfinite(values[i]))
            return 0;
    }
    return 1;
}

int in_range(int value, int lo, int hi) {
    return value >= lo && value <= hi;
}

} // namespace

void ShapeConvex::take(Data &data) {
    clear();
    vertices = data.vertices;
    edges = data.edges;
    faces = data.faces;
    face_vertices = data.face_vertices;
    face_edges = data.face_edges;
    planes = data.planes;
    area = data.area;
    volume = data.volume;
    inertia = data.inertia;
    center_of_mass = data.center_of_mass;
}

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

namespace {

int load_vertex_element(const Xml *child, Vector<vec3> &vertices) {
    Vector<float> values;
    int num = child->isArg("num_vertex") ? child->getIntArg("num_vertex") : -1;
    if (!in_range(num, 0, ShapeConvex::MAX_VERTICES) || !child->getFloatArrayData(values) ||
        values.size() != 3 * num || !finite(values.get(), values.size()))
        return 0;
    vertices.clear();
    for (int i = 0; i < num; i++)
        vertices.append(vec3(values[3 * i], values[3 * i + 1], values[3 * i + 2]));
    return 1;
}

// The loops of the element's "faces" child, checked against the vertex count; the caller has
// found both arrays.
int load_loops(const Xml *child, int num_vertices, Vector<int> &sizes, Vector<int> &loops) {
    int num = child->isArg("num_faces") ? child->getIntArg("num_faces") : -1;
    if (!child->getChild("num_vertex")->getIntArrayData(sizes) ||
        !child->getChild("vertex")->getIntArrayData(loops) || sizes.size() != num)
        return 0;
    long long total = 0;
    for (int size : sizes) {
        if (!in_range(size, 3, ShapeConvex::MAX_FACE_SIZE))
            return 0;
        total += size;
    }
    if (total != loops.size())
        return 0;
    for (int index : loops) {
        if (!in_range(index, 0, num_vertices - 1))
            return 0;
    }
    return 1;
}

} // namespace

int ShapeConvex::loadWorld(const Xml *xml) {
    Data data;
    data.vertices = vertices;
    Vector<int> sizes, loops;
    for (const Face &face : faces)
        sizes.append(face.num_vertices);
    for (unsigned short index : face_vertices)
        loops.append(index);
    const char *error = nullptr;
    if (xml->isChild("vertex") && !load_vertex_element(xml->getChild("vertex"), data.vertices))
        error = "bad vertex array";
    if (error == nullptr && xml->isChild("faces")) {
        const Xml *child = xml->getChild("faces");
        if (!child->isChild("num_vertex"))
            error = "can't find num_vertex array";
        else if (!child->isChild("vertex"))
            error = "can't find vertex array";
        else if (!load_loops(child, data.vertices.size(), sizes, loops))
            error = "bad faces";
    }
    // New vertices without new faces must still hold every old face's vertices.
    for (int index : loops) {
        if (error == nullptr && index >= data.vertices.size())
            error = "bad faces";
    }
    if (error != nullptr) {
        Log::error("ShapeConvex::loadWorld(): %s\n", error);
        clear();
        changed();
        return 0;
    }
    for (int i = 0, at = 0; i < sizes.size(); at += sizes[i++])
        data.faces.append({sizes[i], at, 0, 0});
    for (int index : loops)
        data.face_vertices.append((unsigned short)index);
    take(data);
    create_data();
    changed();
    return Shape::loadWorld(xml);
}

int ShapeConvex::saveWorld(Xml *xml) const {
    if (vertices.size() > 0) {
        Vector<float> values;
        for (const vec3 &v : vertices) {
            values.append(v.x);
            values.append(v.y);
            values.append(v.z);
        }
        Xml *child = xml->addChild("vertex");
        child->setIntArg("num_vertex", vertices.size());
        child->setFloatArrayData(values);
    }
    if (faces.size() > 0) {
        Vector<int> sizes, loops;
        for (const Face &face : faces)
            sizes.append(face.num_vertices);
        for (unsigned short index : face_vertices)
            loops.append(index);
        Xml *child = xml->addChild("faces");
        child->setIntArg("num_faces", faces.size());
        child->addChild("num_vertex")->setIntArrayData(sizes);
        child->addChild("vertex")->setIntArrayData(loops);
    }
    return Shape::saveWorld(xml);
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int ShapeConvex::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(vertices.size());
    for (const vec3 &v : vertices)
        out.v3(v);
    out.i32(edges.size());
    for (const Edge &e : edges) {
        out.u16(e.v0);
        out.u16(e.v1);
    }
    out.i32(faces.size());
    for (int f = 0; f < faces.size(); f++) {
        out.byte(faces[f].num_vertices);
        for (int k = 0; k < faces[f].num_vertices; k++)
            out.u16(getFaceVertices(f)[k]);
        out.byte(faces[f].num_edges);
        for (int k = 0; k < faces[f].num_edges; k++)
            out.u16(getFaceEdges(f)[k]);
    }
    for (const vec4 &plane : planes)
        out.v4(plane);
    out.v3(area);
    out.f32(volume);
    for (float value : inertia.mat)
        out.f32(value);
    out.v3(center_of_mass);
    return out.ok && Shape::saveState(stream);
}

namespace {

// A list of count uint16 indices below limit, appended as they arrive.
void read_indices(StateReader &in, int count, int limit, Vector<unsigned short> &list, int &ok) {
    for (int k = 0; k < count && in.ok; k++) {
        unsigned short index = 0;
        in.u16(index);
        ok = ok && index < limit;
        list.append(index);
    }
}

} // namespace

// Counts are bounded before anything is taken; arrays grow only as their records arrive, so a
// short record cannot make a large allocation. valid drops to 0 at a value out of range.
int ShapeConvex::read_state(Stream &stream, Data &data, int &valid) {
    StateReader in(stream);
    int num_vertices = 0, num_edges = 0, num_faces = 0;
    in.i32(num_vertices);
    valid = in.ok && in_range(num_vertices, 0, MAX_VERTICES);
    for (int i = 0; i < num_vertices && in.ok && valid; i++) {
        vec3 v;
        in.v3(v);
        valid = finite(&v.x, 3);
        data.vertices.append(v);
    }
    in.i32(num_edges);
    valid = valid && in_range(num_edges, 0, MAX_EDGES);
    for (int i = 0; i < num_edges && in.ok && valid; i++) {
        Edge e = {0, 0};
        in.u16(e.v0);
        in.u16(e.v1);
        valid = e.v0 < num_vertices && e.v1 < num_vertices;
        data.edges.append(e);
    }
    in.i32(num_faces);
    valid = valid && in_range(num_faces, 0, MAX_FACES);
    for (int f = 0; f < num_faces && in.ok && valid; f++) {
        Face face = {0, data.face_vertices.size(), 0, data.face_edges.size()};
        in.byte(face.num_vertices);
        valid = face.num_vertices >= 3;
        read_indices(in, face.num_vertices, num_vertices, data.face_vertices, valid);
        in.byte(face.num_edges);
        read_indices(in, face.num_edges, num_edges, data.face_edges, valid);
        data.faces.append(face);
    }
    for (int f = 0; f < num_faces && in.ok && valid; f++) {
        vec4 plane;
        in.v4(plane);
        valid = finite(&plane.x, 4);
        data.planes.append(plane);
    }
    in.v3(data.area);
    in.f32(data.volume);
    for (float &value : data.inertia.mat)
        in.f32(value);
    in.v3(data.center_of_mass);
    valid = valid && finite(&data.area.x, 3) && std::isfinite(data.volume) &&
            finite(data.inertia.mat, 12) && finite(&data.center_of_mass.x, 3);
    return in.ok;
}

int ShapeConvex::restoreState(Stream &stream) {
    Data data;
    int valid = 1;
    int read = read_state(stream, data, valid);
    if (!read || !valid) {
        Log::error(read ? "ShapeConvex::restoreState(): bad value\n"
                        : "ShapeConvex::restoreState(): unexpected end of stream\n");
        clear();
        changed();
        return 0;
    }
    if (!Shape::restoreState(stream)) {
        clear();
        changed();
        return 0;
    }
    take(data);
    changed();
    return 1;
}
