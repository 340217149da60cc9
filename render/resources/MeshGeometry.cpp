// Derived data of a surface: merged points and triangle records with planes and edge flags.
#include "render/resources/Mesh.h"
#include "render/resources/VertexMerger.h"

#include <atomic>
#include <memory>

namespace {

constexpr float GEOMETRY_EPSILON = 1e-6f;

// Greater by more than the tolerance gives 1 (sorted first), smaller by more gives -1.
int geometry_compare_tolerant(float a, float b) {
    float d = a - b;
    return d > GEOMETRY_EPSILON ? 1 : d < -GEOMETRY_EPSILON ? -1 : 0;
}

int geometry_compare_points(const vec4 &a, const vec4 &b) {
    for (int i = 0; i < 3; i++) {
        if (int ret = geometry_compare_tolerant(a[i], b[i]))
            return ret;
    }
    return 0;
}

// An edge as its two point indices, the smaller first.
struct Edge {
    int p0, p1;
};

int compare_edges(const Edge &a, const Edge &b) {
    if (a.p0 != b.p0)
        return a.p0 > b.p0 ? 1 : -1;
    if (a.p1 != b.p1)
        return a.p1 > b.p1 ? 1 : -1;
    return 0;
}

vec3 geometry_xyz(const vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

// The triangles on either side of an edge, in triangle order; -1 for none.
struct EdgeNeighbours {
    int first = -1;
    int second = -1;
};

// Flag 0 marks an edge between two triangles where the second lies on or above the first's
// plane: a flat or concave join, which collision may ignore.
unsigned char edge_flag(const MeshTriangle &g, const MeshTriangle &h, const vec4 *points) {
    if (dot(geometry_xyz(g.plane), geometry_xyz(h.plane)) >= 0.999999f)
        return 0;
    for (int k = 0; k < 3; k++) {
        if (dot(geometry_xyz(g.plane), geometry_xyz(points[h.point[k]])) + g.plane.w <
            -GEOMETRY_EPSILON)
            return 1;
    }
    return 0;
}

void set_edge_flags(MeshTriangle *triangles, int num_triangles, const vec4 *points) {
    std::unique_ptr<Edge[]> edges(new Edge[size_t(num_triangles) * 3]);
    for (int i = 0; i < num_triangles; i++) {
        const int *p = triangles[i].point;
        for (int k = 0; k < 3; k++) {
            int a = p[(k + 1) % 3], b = p[(k + 2) % 3];
            edges[i * 3 + k] = {std::min(a, b), std::max(a, b)};
        }
    }
    VertexMerger merger;
    merger.merge(edges.get(), num_triangles * 3, compare_edges);

    std::vector<EdgeNeighbours> neighbours(merger.num_unique);
    for (int i = 0; i < num_triangles * 3; i++) {
        EdgeNeighbours &n = neighbours[merger.remap[i]];
        if (n.first < 0)
            n.first = i / 3;
        else if (n.second < 0)
            n.second = i / 3;
    }
    for (int i = 0; i < num_triangles * 3; i++) {
        const EdgeNeighbours &n = neighbours[merger.remap[i]];
        int t = i / 3;
        if (n.second >= 0 && (n.first == t || n.second == t))
            triangles[t].edge[i % 3] = edge_flag(triangles[n.first], triangles[n.second], points);
    }
}

}  // namespace

vec4 Mesh::triangle_plane(const vec4 *points, const MeshTriangle &t) {
    vec3 p0 = geometry_xyz(points[t.point[0]]);
    vec3 normal = normalize(
        cross(geometry_xyz(points[t.point[1]]) - p0, geometry_xyz(points[t.point[2]]) - p0));
    return vec4(normal, -dot(normal, p0));
}

void Mesh::create_triangles(MeshSurface &s) {
    if (s.num_vertex == 0 || std::atomic_ref<int>(s.num_points).load(std::memory_order_acquire))
        return;
    SpinLockGuard guard(lock);
    if (s.num_points)
        return;

    std::unique_ptr<vec4[]> points(new vec4[s.num_vertex]);
    for (int i = 0; i < s.num_vertex; i++)
        points[i] = vec4(s.vertex[i].position, 1.0f);
    VertexMerger merger;
    merger.merge(points.get(), s.num_vertex, geometry_compare_points);
    s.points = new vec4[merger.num_unique];
    std::copy(points.get(), points.get() + merger.num_unique, s.points);

    int num_triangles = 0;
    std::unique_ptr<MeshTriangle[]> triangles(new MeshTriangle[s.num_indices / 3]);
    for (int i = 0; i + 2 < s.num_indices; i += 3) {
        MeshTriangle &t = triangles[num_triangles];
        for (int k = 0; k < 3; k++) {
            t.vertex[k] = s.indices[i + k];
            t.point[k] = merger.remap[t.vertex[k]];
            t.edge[k] = 1;
        }
        if (t.point[0] == t.point[1] || t.point[1] == t.point[2] || t.point[0] == t.point[2])
            continue;
        t.plane = triangle_plane(s.points, t);
        num_triangles++;
    }
    set_edge_flags(triangles.get(), num_triangles, s.points);
    s.triangles = new MeshTriangle[num_triangles];
    std::copy(triangles.get(), triangles.get() + num_triangles, s.triangles);
    s.num_triangles = num_triangles;
    std::atomic_ref<int>(s.num_points).store(merger.num_unique, std::memory_order_release);
}

int Mesh::getNumSurfacePoints(int surface) {
    MeshSurface &s = surfaces[surface];
    create_triangles(s);
    SpinLockGuard guard(lock);
    return s.num_points;
}

const vec4 *Mesh::getSurfacePoints(int surface) {
    MeshSurface &s = surfaces[surface];
    create_triangles(s);
    SpinLockGuard guard(lock);
    return s.points;
}

int Mesh::getNumSurfaceTriangles(int surface) {
    MeshSurface &s = surfaces[surface];
    create_triangles(s);
    SpinLockGuard guard(lock);
    return s.num_triangles;
}

const MeshTriangle *Mesh::getSurfaceTriangles(int surface) {
    MeshSurface &s = surfaces[surface];
    create_triangles(s);
    SpinLockGuard guard(lock);
    return s.triangles;
}
