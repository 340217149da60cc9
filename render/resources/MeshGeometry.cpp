// Derived data of a surface: merged points and triangle records with planes and edge flags.
#include "render/resources/Mesh.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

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

// Merges the positions as the point comparison does, by their bits where that gives the same
// (VertexMerger::mergeFloats), else sorted.
void geometry_merge_points(VertexMerger &merger, vec4 *points, int num_points) {
    std::vector<int> first;
    auto values = [points](int i) {
        return std::array<float, 3>{points[i].x, points[i].y, points[i].z};
    };
    if (merger.mergeFloats<3>(num_points, values, GEOMETRY_EPSILON,
                              [](int, int) { return true; }, first)) {
        std::vector<vec4> unique(first.size());
        for (size_t k = 0; k < first.size(); k++)
            unique[k] = points[first[k]];
        std::copy(unique.begin(), unique.end(), points);
        return;
    }
    merger.merge(points, num_points,
                 [](const vec4 &a, const vec4 &b) { return geometry_compare_points(a, b); });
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

// Edge k of triangle t is number t * 3 + k. The edges that join the same two points are found
// through the points: each point lists the edges whose smaller point it is, and an edge joins
// the first listed before it with the same larger point.
void set_edge_flags(MeshTriangle *triangles, int num_triangles, const vec4 *points,
                    int num_points) {
    const int num_edges = num_triangles * 3;
    std::vector<int> smaller(num_edges), larger(num_edges);
    std::vector<int> start(size_t(num_points) + 1, 0);
    for (int i = 0; i < num_triangles; i++) {
        const int *p = triangles[i].point;
        for (int k = 0; k < 3; k++) {
            int a = p[(k + 1) % 3], b = p[(k + 2) % 3];
            smaller[i * 3 + k] = std::min(a, b);
            larger[i * 3 + k] = std::max(a, b);
            start[smaller[i * 3 + k] + 1]++;
        }
    }
    for (int p = 0; p < num_points; p++)
        start[p + 1] += start[p];
    std::vector<int> listed(num_edges);
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int e = 0; e < num_edges; e++)
            listed[fill[smaller[e]]++] = e;
    }
    // The first edge of each pair of points: a point of few edges looks back along its list,
    // one of many sorts its list by the larger point (edge numbers rising within each).
    std::vector<int> same(num_edges);
    std::vector<std::pair<int, int>> by_larger;
    for (int p = 0; p < num_points; p++) {
        if (start[p + 1] - start[p] <= 16) {
            for (int a = start[p]; a < start[p + 1]; a++) {
                int e = listed[a];
                same[e] = e;
                for (int b = start[p]; b < a; b++) {
                    if (larger[listed[b]] == larger[e]) {
                        same[e] = same[listed[b]];
                        break;
                    }
                }
            }
            continue;
        }
        by_larger.clear();
        for (int a = start[p]; a < start[p + 1]; a++)
            by_larger.push_back({larger[listed[a]], listed[a]});
        std::sort(by_larger.begin(), by_larger.end());
        for (size_t a = 0; a < by_larger.size(); a++) {
            bool joins = a > 0 && by_larger[a].first == by_larger[a - 1].first;
            same[by_larger[a].second] = joins ? same[by_larger[a - 1].second] : by_larger[a].second;
        }
    }
    std::vector<EdgeNeighbours> neighbours(num_edges);
    for (int e = 0; e < num_edges; e++) {
        EdgeNeighbours &n = neighbours[same[e]];
        if (n.first < 0)
            n.first = e / 3;
        else if (n.second < 0)
            n.second = e / 3;
    }
    for (int e = 0; e < num_edges; e++) {
        const EdgeNeighbours &n = neighbours[same[e]];
        int t = e / 3;
        if (n.second >= 0 && (n.first == t || n.second == t))
            triangles[t].edge[e % 3] = edge_flag(triangles[n.first], triangles[n.second], points);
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
    geometry_merge_points(merger, points.get(), s.num_vertex);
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
    set_edge_flags(triangles.get(), num_triangles, s.points, merger.num_unique);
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
