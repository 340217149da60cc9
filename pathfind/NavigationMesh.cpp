// NavigationMesh: the surface (mesh files, elements, states), the polygon build, the bound tree,
// drawing and copies. The point queries and the walk are in NavigationMeshPath.cpp.

#include "pathfind/NavigationMesh.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Intersection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/MeshPositions.h"
#include "render/resources/StateStream.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

FactoryCreator<Node, NavigationMesh> navigation_mesh_creator(Node::NAVIGATION_MESH);

using Polygon = NavigationMesh::Polygon;
constexpr int MAX_POLYGON = NavigationMesh::MAX_POLYGON_VERTICES;

// A triangle side as the pair of its vertex indices (smaller first) and the first two
// triangles found on it.
struct MeshEdge {
    int v0, v1;
    int t0, t1;
};

int mesh_edge_compare(const MeshEdge &a, const MeshEdge &b) {
    if (a.v0 != b.v0)
        return VertexMerger::compareInts(a.v0, b.v0);
    return VertexMerger::compareInts(a.v1, b.v1);
}

const char *mesh_name(const char *name) {
    return name != nullptr ? name : "";
}

int mesh_finite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A polygon's loop spliced with a neighbour's at their shared edge, before the tests.
struct PolygonLoop {
    int num = 0;
    unsigned short vertices[MAX_POLYGON];
    int neighbours[MAX_POLYGON];

    void add(unsigned short vertex, int neighbour) {
        vertices[num] = vertex;
        neighbours[num] = neighbour;
        num++;
    }
};

// The loop of p with n's spliced in across p's edge i; 0 when n's loop does not hold that
// edge the other way round (a link of a damaged or inconsistently wound surface).
int mesh_splice(const Polygon &p, int i, const Polygon &n, PolygonLoop &out) {
    int np = p.num_vertices, nn = n.num_vertices;
    unsigned short a = p.vertices[i], b = p.vertices[(i + 1) % np];
    int j = 0;
    while (j < nn && !(n.vertices[j] == b && n.vertices[(j + 1) % nn] == a))
        j++;
    if (j == nn)
        return 0;
    out.num = 0;
    for (int k = 0; k <= i; k++)
        out.add(p.vertices[k], k == i ? n.neighbours[(j + 1) % nn] : p.neighbours[k]);
    for (int m = 2; m < nn; m++)
        out.add(n.vertices[(j + m) % nn], n.neighbours[(j + m) % nn]);
    for (int k = i + 1; k < np; k++)
        out.add(p.vertices[k], p.neighbours[k]);
    return 1;
}

// Every vertex lies on the inner side of every edge: strictly for an edge to a neighbour, on
// the line allowed for a wall.
int mesh_convex(const PolygonLoop &loop, const vec3 *vertices, const vec3 &normal) {
    for (int e = 0; e < loop.num; e++) {
        const vec3 &a = vertices[loop.vertices[e]];
        vec3 t = cross(vertices[loop.vertices[(e + 1) % loop.num]] - a, normal);
        for (int k = 0; k < loop.num; k++) {
            if (k == e || k == (e + 1) % loop.num)
                continue;
            float d = dot(vertices[loop.vertices[k]] - a, t);
            if (loop.neighbours[e] >= 0 ? !(d < 0.0f) : !(d <= 0.0f))
                return 0;
        }
    }
    return 1;
}

// Drops the vertices between two walls that make no strict turn (straight runs of wall).
void mesh_drop_straight(Polygon &p, const vec3 *vertices) {
    int n = p.num_vertices;
    vec3 normal(p.plane);
    int keep[MAX_POLYGON];
    int kept = 0;
    for (int k = 0; k < n; k++) {
        int prev = (k + n - 1) % n, next = (k + 1) % n;
        keep[k] = 1;
        if (p.neighbours[prev] < 0 && p.neighbours[k] < 0) {
            const vec3 &a = vertices[p.vertices[prev]], &c = vertices[p.vertices[k]];
            keep[k] = dot(cross(c - a, normal), vertices[p.vertices[next]] - a) < 0.0f;
        }
        kept += keep[k];
    }
    if (kept == n || kept < 3)
        return;
    int m = 0;
    for (int k = 0; k < n; k++) {
        if (!keep[k])
            continue;
        p.vertices[m] = p.vertices[k];
        p.neighbours[m] = p.neighbours[k];
        m++;
    }
    p.num_vertices = m;
}

float mesh_perimeter(const Polygon &p, const vec3 *vertices) {
    float ret = 0.0f;
    for (int k = 0; k < p.num_vertices; k++)
        ret += length(vertices[p.vertices[(k + 1) % p.num_vertices]] - vertices[p.vertices[k]]);
    return ret;
}

} // namespace

// The arrays of a surface as a file, an element or a state brings them, before they are checked.
struct NavigationMesh::Surface {
    float height = 1.0f;
    float area = 0.0f;
    Vector<vec3> vertices;
    Vector<unsigned short> indices;
    Vector<Polygon> polygons;

    // 0 after a logged error when an array does not fit the others.
    int check(const char *function) const {
        if (vertices.size() > MAX_VERTICES) {
            Log::error("%s: bad number of vertices %d\n", function, vertices.size());
            return 0;
        }
        for (int i = 0; i < vertices.size(); i++) {
            if (!mesh_finite(vertices[i])) {
                Log::error("%s: bad vertex %d\n", function, i);
                return 0;
            }
        }
        if (indices.size() % 3 != 0) {
            Log::error("%s: bad number of indices %d\n", function, indices.size());
            return 0;
        }
        for (unsigned short index : indices) {
            if (index >= vertices.size()) {
                Log::error("%s: bad index %d\n", function, index);
                return 0;
            }
        }
        for (int i = 0; i < polygons.size(); i++) {
            const Polygon &p = polygons[i];
            int ok = p.num_vertices >= 3 && p.num_vertices <= MAX_POLYGON;
            for (int k = 0; ok && k < p.num_vertices; k++) {
                ok = p.vertices[k] < vertices.size() && p.neighbours[k] >= -1 &&
                     p.neighbours[k] < polygons.size();
            }
            if (!ok) {
                Log::error("%s: bad polygon %d\n", function, i);
                return 0;
            }
        }
        return 1;
    }
};

NavigationMesh::NavigationMesh() : Navigation(NAVIGATION_MESH) {
    update_bounds();
}

NavigationMesh::NavigationMesh(const char *name) : NavigationMesh() {
    load(name);
    setHeight(1.0f);
}

NavigationMesh::~NavigationMesh() = default;

void NavigationMesh::setHeight(float value) {
    height = value > 0.0f ? value : 0.0f;
    update_bounds();
}

// The measure only orders the nodes that hold a point: a mesh whose area times height passes
// the float range measures the largest float, as the largest sectors do, and stays a number
// that orders it after every smaller node.
float NavigationMesh::getMeasure() const {
    return std::min(area * height, FLT_MAX);
}

/* Heron's formula passes the float range for triangles with sides beyond some 6e9 (the fourth
 * power of the side), and a sum of large areas can pass it too: the area then stays at the
 * largest float, so that the measure is a number even at zero height and a saved state (which
 * refuses an area that is not finite) brings the mesh back.
 */
float NavigationMesh::triangles_area() const {
    float sum = 0.0f;
    for (int i = 0; i + 2 < indices.size(); i += 3)
        sum = std::min(sum + getTriangleArea(vertices[indices[i]], vertices[indices[i + 1]],
                                             vertices[indices[i + 2]]),
                       FLT_MAX);
    return sum;
}

void NavigationMesh::clear_surface() {
    area = 0.0f;
    vertices.clear();
    indices.clear();
    polygons.clear();
    nodes.clear();
    leaves.clear();
    middles.clear();
    update_bounds();
}

// The checked arrays become the surface; the polygons get their planes and the tree.
int NavigationMesh::set_surface(Surface &surface, const char *function, int sum_area) {
    if (!std::isfinite(surface.height) || !std::isfinite(surface.area)) {
        Log::error("%s: bad height or area\n", function);
        clear_surface();
        return 0;
    }
    if (!surface.check(function)) {
        clear_surface();
        return 0;
    }
    vertices = surface.vertices;
    indices = surface.indices;
    polygons = surface.polygons;
    area = sum_area ? triangles_area() : surface.area;
    height = surface.height > 0.0f ? surface.height : 0.0f;
    update_polygons();
    create_tree();
    update_bounds();
    return 1;
}

/******************************************************************************\
*
* Mesh files
*
\******************************************************************************/

int NavigationMesh::load(const char *name) {
    clear_surface();
    long long count = 0;
    MeshPositionsResult result = mesh_positions_load(name, vertices, indices, count);
    if (result == MESH_POSITIONS_UNREADABLE) {
        Log::error("NavigationMesh::load(): can't load \"%s\" file\n", mesh_name(name));
        return 0;
    }
    if (result == MESH_POSITIONS_TOO_MANY) {
        Log::error("NavigationMesh::load(): bad number of vertices %lld in \"%s\" file\n", count,
                   mesh_name(name));
        return 0;
    }
    for (int i = 0; i < vertices.size(); i++) {
        if (!mesh_finite(vertices[i])) {
            Log::error("NavigationMesh::load(): bad vertex %d in \"%s\" file\n", i,
                       mesh_name(name));
            clear_surface();
            return 0;
        }
    }
    area = triangles_area();
    create_polygons();
    update_polygons();
    create_tree();
    update_bounds();
    return 1;
}

int NavigationMesh::save(const char *name) const {
    if (!mesh_positions_save(name, "navigation", vertices, indices)) {
        Log::error("NavigationMesh::save(): can't save \"%s\" file\n", mesh_name(name));
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* Polygons
*
\******************************************************************************/

// One polygon per triangle, linked through the edges the triangles share, then merge passes
// until one leaves the count unchanged.
void NavigationMesh::create_polygons() {
    int num_triangles = indices.size() / 3;
    std::vector<MeshEdge> edges(size_t(num_triangles) * 3);
    for (int i = 0; i < num_triangles * 3; i++) {
        int a = indices[i], b = indices[i % 3 == 2 ? i - 2 : i + 1];
        edges[size_t(i)] = {std::min(a, b), std::max(a, b), -1, -1};
    }
    VertexMerger merger;
    merger.merge(edges.data(), int(edges.size()), mesh_edge_compare);
    int wrong = 0;
    for (int i = 0; i < num_triangles * 3; i++) {
        MeshEdge &e = edges[size_t(merger.remap[size_t(i)])];
        int t = i / 3;
        if (e.t0 < 0)
            e.t0 = t;
        else if (e.t1 < 0)
            e.t1 = t;
        else
            wrong++;
    }
    if (wrong > 0)
        Log::error("NavigationMesh::create_polygons(): %d wrong edges\n", wrong);

    Vector<Polygon> current;
    current.resize(num_triangles);
    for (int t = 0; t < num_triangles; t++) {
        Polygon &p = current[t];
        p = Polygon();
        p.num_vertices = 3;
        for (int k = 0; k < 3; k++) {
            p.vertices[k] = indices[3 * t + k];
            const MeshEdge &e = edges[size_t(merger.remap[size_t(3 * t + k)])];
            p.neighbours[k] = e.t0 == t ? e.t1 : e.t0;
        }
        getTrianglePlane(p.plane, vertices[p.vertices[0]], vertices[p.vertices[1]],
                         vertices[p.vertices[2]]);
    }

    Vector<int> taken;
    for (;;) {
        Vector<Polygon> merged;
        taken.resize(current.size());
        std::fill(taken.begin(), taken.end(), -1);
        for (int i = 0; i < current.size(); i++) {
            if (taken[i] >= 0)
                continue;
            int index = merged.size();
            taken[i] = index;
            Polygon p = current[i];
            merge_polygon(current, taken, index, p);
            merged.append(p);
        }
        for (Polygon &p : merged) {
            for (int k = 0; k < p.num_vertices; k++) {
                if (p.neighbours[k] >= 0)
                    p.neighbours[k] = taken[p.neighbours[k]];
            }
        }
        int unchanged = merged.size() == current.size();
        current = merged;
        if (unchanged)
            break;
    }
    polygons = current;
}

// Grows p (the new polygon index) over its edges in loop order, the edges it gains included:
// a neighbour not taken yet joins when the union stays within 8 vertices, within 0.01 of p's
// plane and convex.
void NavigationMesh::merge_polygon(const Vector<Polygon> &current, Vector<int> &taken, int index,
                                   Polygon &p) const {
    vec3 normal(p.plane);
    for (int i = 0; i < p.num_vertices;) {
        int n = p.neighbours[i];
        if (n < 0 || taken[n] >= 0) {
            i++;
            continue;
        }
        const Polygon &other = current[n];
        int fits = other.num_vertices + p.num_vertices - 2 <= MAX_POLYGON;
        for (int k = 0; fits && k < other.num_vertices; k++)
            fits = std::fabs(dot(normal, vertices[other.vertices[k]]) + p.plane.w) <= 0.01f;
        PolygonLoop loop;
        if (!fits || !mesh_splice(p, i, other, loop) ||
            !mesh_convex(loop, vertices.get(), normal)) {
            i++;
            continue;
        }
        p.num_vertices = loop.num;
        for (int k = 0; k < loop.num; k++) {
            p.vertices[k] = loop.vertices[k];
            p.neighbours[k] = loop.neighbours[k];
        }
        taken[n] = index;
    }
    mesh_drop_straight(p, vertices.get());
}

void NavigationMesh::update_polygons() {
    middles.resize(polygons.size() * MAX_POLYGON_VERTICES);
    for (int i = 0; i < polygons.size(); i++) {
        Polygon &p = polygons[i];
        for (int k = 0; k < p.num_vertices; k++)
            middles[i * MAX_POLYGON_VERTICES + k] =
                (vertices[p.vertices[k]] + vertices[p.vertices[(k + 1) % p.num_vertices]]) * 0.5f;
        getPolygonPlane(p.plane, vertices.get(), p.vertices, p.num_vertices);
        vec3 sum(0.0f);
        for (int k = 0; k < p.num_vertices; k++)
            sum += vertices[p.vertices[k]];
        p.centre = sum * (1.0f / float(p.num_vertices));
        p.search_id = NO_STAMP;
        p.cost_id = NO_STAMP;
    }
}

// Built without recursion, in the node order of a recursive build that makes both children of
// a node and then builds the first child's subtree before the second's: coincident polygons,
// which split off one at a time, would otherwise recurse once per polygon.
void NavigationMesh::create_tree() {
    nodes.clear();
    leaves.resize(polygons.size());
    if (polygons.size() == 0)
        return;
    std::vector<int> order(size_t(polygons.size()));
    for (int i = 0; i < polygons.size(); i++)
        order[size_t(i)] = i;
    struct Pending {
        int node, begin, end;
    };
    Vector<Pending> pending;
    nodes.append(PolygonNode());
    pending.append({0, 0, polygons.size()});
    int next_leaf = 0;
    while (pending.size() > 0) {
        Pending job = *pending.last();
        pending.resize(pending.size() - 1);
        int *begin = order.data() + job.begin, *end = order.data() + job.end;
        BoundBox box;
        for (const int *it = begin; it != end; ++it) {
            const Polygon &p = polygons[*it];
            for (int k = 0; k < p.num_vertices; k++)
                box.expand(vertices[p.vertices[k]]);
        }
        PolygonNode &node = nodes[job.node];
        node.bound_box.set(box.getMin(), box.getMax());
        int count = job.end - job.begin;
        if (count <= MAX_LEAF_POLYGONS) {
            node.first = next_leaf;
            node.last = next_leaf + count;
            std::copy(begin, end, leaves.get() + next_leaf);
            next_leaf += count;
            continue;
        }
        vec3 centre = (box.getMin() + box.getMax()) * 0.5f;
        int axis = 0, best = count + 1;
        for (int a = 0; a < 3; a++) {
            int below = int(std::count_if(
                begin, end, [&](int i) { return polygons[i].centre[a] < centre[a]; }));
            int difference = std::abs(count - 2 * below);
            if (difference < best) {
                best = difference;
                axis = a;
            }
        }
        int *middle = std::stable_partition(
            begin, end, [&](int i) { return polygons[i].centre[axis] < centre[axis]; });
        if (middle == begin || middle == end) {
            int *largest = begin;
            for (int *it = begin; it != end; ++it) {
                if (mesh_perimeter(polygons[*it], vertices.get()) >
                    mesh_perimeter(polygons[*largest], vertices.get()))
                    largest = it;
            }
            if (middle == begin) {
                std::rotate(begin, largest, largest + 1);
                middle = begin + 1;
            } else {
                std::rotate(largest, largest + 1, end);
                middle = end - 1;
            }
        }
        int left = nodes.size();
        nodes[job.node].left = left;
        nodes[job.node].right = left + 1;
        nodes.append(PolygonNode());
        nodes.append(PolygonNode());
        int split = int(middle - order.data());
        pending.append({left + 1, split, job.end});
        pending.append({left, job.begin, split});
    }
}

void NavigationMesh::update_bounds() {
    bound_box.set(vertices.get(), vertices.size());
    if (bound_box.isValid())
        bound_box.set(bound_box.getMin(), bound_box.getMax() + vec3(0.0f, 0.0f, height));
    bound_sphere.set(bound_box);
    update_spatial();
}

/******************************************************************************\
*
* Drawing and copies
*
\******************************************************************************/

// Both levels of the surface, its polygon edges, and the walls standing between the levels.
void NavigationMesh::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    const vec4 color(0.0f, 1.0f, 0.0f, 0.25f);
    const mat4 &low = getWorldTransform();
    mat4 high = low * translate(0.0f, 0.0f, height);
    auto at = [this](const mat4 &m, int vertex) {
        vec3 p = m * vertices[vertex];
        return vec3(p.x, p.y, p.z);
    };
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        for (const mat4 *m : {&low, static_cast<const mat4 *>(&high)})
            visualizer->renderTriangle3D(at(*m, indices[i]), at(*m, indices[i + 1]),
                                         at(*m, indices[i + 2]), color);
    }
    for (const Polygon &p : polygons) {
        for (int k = 0; k < p.num_vertices; k++) {
            int a = p.vertices[k], b = p.vertices[(k + 1) % p.num_vertices];
            visualizer->renderLine3D(at(low, a), at(low, b), color);
            visualizer->renderLine3D(at(high, a), at(high, b), color);
            if (p.neighbours[k] >= 0)
                continue;
            visualizer->renderQuad3D(at(low, a), at(low, b), at(high, b), at(high, a), color);
            visualizer->renderLine3D(at(low, a), at(high, a), color);
            visualizer->renderLine3D(at(low, b), at(high, b), color);
        }
    }
}

// The copy's marks start cleared: its own counters start again.
Node *NavigationMesh::clone() const {
    NavigationMesh *mesh = new NavigationMesh();
    mesh->height = height;
    mesh->area = area;
    mesh->vertices = vertices;
    mesh->indices = indices;
    mesh->polygons = polygons;
    for (Polygon &p : mesh->polygons) {
        p.search_id = NO_STAMP;
        p.cost_id = NO_STAMP;
    }
    mesh->nodes = nodes;
    mesh->leaves = leaves;
    mesh->middles = middles;
    mesh->bound_box = bound_box;
    mesh->bound_sphere = bound_sphere;
    mesh->update_spatial();
    copy_navigation(mesh);
    return mesh;
}

/******************************************************************************\
*
* Elements and states
*
\******************************************************************************/

namespace {

const char *const MESH_LOAD = "NavigationMesh::loadWorld()";
const char *const MESH_RESTORE = "NavigationMesh::restoreState()";

void mesh_read_data(const Xml *xml, Vector<int> &values) {
    xml->getIntArrayData(values);
}

void mesh_read_data(const Xml *xml, Vector<float> &values) {
    xml->getFloatArrayData(values);
}

// The count attribute of an element and its values; 0 after a logged error when the count is
// negative or (for per above 0) the text holds another number of values than count times per.
template <class Type>
int mesh_element_values(const Xml *child, const char *count_name, int per, const char *what,
                        Vector<Type> &values, int &count) {
    count = child->getIntArg(count_name);
    if (count >= 0)
        mesh_read_data(child, values);
    if (count < 0 || (per > 0 && values.size() != (long long)count * per)) {
        Log::error("%s: bad number of %s %d\n", MESH_LOAD, what, count);
        return 0;
    }
    return 1;
}

int mesh_index_value(int value) {
    return value >= 0 && value <= NavigationMesh::MAX_VERTICES;
}

} // namespace

// The element holds the whole surface: an absent array is empty.
int NavigationMesh::loadWorld(const Xml *xml) {
    Surface surface;
    surface.height = xml->isChild("height") ? xml->getChild("height")->getFloatData() : height;
    if (!load_elements(xml, surface)) {
        clear_surface();
        return 0;
    }
    if (!set_surface(surface, MESH_LOAD, 1))
        return 0;
    return Navigation::loadWorld(xml);
}

int NavigationMesh::load_elements(const Xml *xml, Surface &surface) const {
    int count = 0;
    if (xml->isChild("vertex")) {
        Vector<float> values;
        if (!mesh_element_values(xml->getChild("vertex"), "num_vertex", 3, "vertices", values,
                                 count))
            return 0;
        surface.vertices.resize(count);
        for (int i = 0; i < count; i++)
            surface.vertices[i] = vec3(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
    }
    if (xml->isChild("indices")) {
        Vector<int> values;
        if (!mesh_element_values(xml->getChild("indices"), "num_indices", 1, "indices", values,
                                 count))
            return 0;
        for (int value : values) {
            if (!mesh_index_value(value)) {
                Log::error("%s: bad index %d\n", MESH_LOAD, value);
                return 0;
            }
            surface.indices.append((unsigned short)value);
        }
    }
    return !xml->isChild("polygons") || load_polygons(xml->getChild("polygons"), surface);
}

// Per polygon its vertex count, then a vertex and a neighbour per edge; the polygons grow as
// their numbers arrive.
int NavigationMesh::load_polygons(const Xml *child, Surface &surface) const {
    Vector<int> values;
    int count = 0;
    if (!mesh_element_values(child, "num_polygons", 0, "polygons", values, count))
        return 0;
    int pos = 0;
    for (int i = 0; i < count; i++) {
        Polygon p;
        p.num_vertices = pos < values.size() ? values[pos++] : 0;
        int ok = p.num_vertices >= 3 && p.num_vertices <= MAX_POLYGON_VERTICES &&
                 values.size() - pos >= 2 * p.num_vertices;
        for (int k = 0; ok && k < p.num_vertices; k++) {
            ok = mesh_index_value(values[pos]);
            p.vertices[k] = (unsigned short)values[pos++];
            p.neighbours[k] = values[pos++];
        }
        if (!ok) {
            Log::error("%s: bad polygon %d\n", MESH_LOAD, i);
            return 0;
        }
        surface.polygons.append(p);
    }
    if (pos != values.size()) {
        Log::error("%s: bad number of polygons %d\n", MESH_LOAD, count);
        return 0;
    }
    return 1;
}

int NavigationMesh::saveWorld(Xml *xml) const {
    xml->addChild("height")->setFloatData(height);
    mesh_positions_save_elements(xml, vertices, indices);
    if (polygons.size() > 0) {
        Xml *child = xml->addChild("polygons");
        child->setIntArg("num_polygons", polygons.size());
        Vector<int> values;
        for (const Polygon &p : polygons) {
            values.append(p.num_vertices);
            for (int k = 0; k < p.num_vertices; k++) {
                values.append(p.vertices[k]);
                values.append(p.neighbours[k]);
            }
        }
        child->setIntArrayData(values);
    }
    return Navigation::saveWorld(xml);
}

int NavigationMesh::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(height);
    out.f32(area);
    mesh_positions_write(out, vertices, indices);
    out.i32(polygons.size());
    for (const Polygon &p : polygons) {
        out.byte(p.num_vertices);
        for (int k = 0; k < p.num_vertices; k++)
            out.u16(p.vertices[k]);
        for (int k = 0; k < p.num_vertices; k++)
            out.i32(p.neighbours[k]);
    }
    return out.ok && Navigation::saveState(stream);
}

// The arrays grow with the records that arrive, so a count larger than the state holds ends at
// the end of the bytes instead of allocating from the count.
int NavigationMesh::restoreState(Stream &stream) {
    StateReader in(stream);
    Surface surface;
    in.f32(surface.height);
    in.f32(surface.area);
    if (in.ok &&
        mesh_positions_read(in, surface.vertices, surface.indices) == MESH_POSITIONS_TOO_MANY) {
        Log::error("%s: bad number of vertices\n", MESH_RESTORE);
        clear_surface();
        return 0;
    }
    int count = 0;
    in.count(count);
    for (int i = 0; i < count && in.ok; i++) {
        Polygon p;
        in.byte(p.num_vertices);
        if (in.ok && (p.num_vertices < 3 || p.num_vertices > MAX_POLYGON_VERTICES)) {
            Log::error("%s: bad polygon %d\n", MESH_RESTORE, i);
            clear_surface();
            return 0;
        }
        for (int k = 0; k < p.num_vertices; k++)
            in.u16(p.vertices[k]);
        for (int k = 0; k < p.num_vertices; k++)
            in.i32(p.neighbours[k]);
        surface.polygons.append(p);
    }
    if (!in.ok) {
        Log::error("%s: unexpected end of stream\n", MESH_RESTORE);
        clear_surface();
        return 0;
    }
    if (!set_surface(surface, MESH_RESTORE, 0))
        return 0;
    return Navigation::restoreState(stream);
}
