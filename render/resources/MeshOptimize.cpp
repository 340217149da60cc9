// Welding of plain triangle lists into indexed surfaces, and the triangle order for the vertex
// cache and for overdraw.
#include "render/resources/Mesh.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <array>
#include <emmintrin.h>
#include <memory>
#include <vector>

namespace {

constexpr float OPTIMIZE_EPSILON = 1e-6f;

// The tolerant comparison of up to four lanes at once, in lane order: the first lane (of the
// lanes in mask) whose difference a - b lies beyond the tolerance decides, 1 above it and -1
// below; 0 when none does. A NaN difference lies within the tolerance.
int optimize_compare_lanes(const float *a, const float *b, int mask) {
    const __m128 d = _mm_sub_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
    const __m128 eps = _mm_set1_ps(OPTIMIZE_EPSILON);
    int greater = _mm_movemask_ps(_mm_cmpgt_ps(d, eps)) & mask;
    int smaller = _mm_movemask_ps(_mm_cmplt_ps(d, _mm_sub_ps(_mm_setzero_ps(), eps))) & mask;
    int decided = greater | smaller;
    if (decided == 0)
        return 0;
    return greater & decided & -decided ? 1 : -1;
}

// The ten values the weld compares, in the order it compares them.
std::array<float, 10> optimize_values(const MeshVertex &v) {
    return {v.position.x, v.position.y, v.position.z, v.normal.x,   v.normal.y,
            v.normal.z,   v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w};
}

int optimize_tangents_join(const vec4 &ta, const vec4 &tb) {
    return !(dot(vec3(ta.x, ta.y, ta.z), vec3(tb.x, tb.y, tb.z)) < OPTIMIZE_EPSILON ||
             ta.w * tb.w < OPTIMIZE_EPSILON);
}

// Position, normal and texture coordinates within the tolerance; vertices equal in all of them
// still differ when their tangents are not of one direction and handedness, so that a seam of
// the tangent space survives the weld. The ten values are compared in that order.
int optimize_compare_vertices(const MeshVertex &a, const MeshVertex &b) {
    if (int ret = optimize_compare_lanes(&a.position.x, &b.position.x, 7))
        return ret;
    if (int ret = optimize_compare_lanes(&a.normal.x, &b.normal.x, 7))
        return ret;
    if (int ret = optimize_compare_lanes(&a.texcoord.x, &b.texcoord.x, 15))
        return ret;
    return optimize_tangents_join(a.tangent, b.tangent) ? 0 : 1;
}

// The triangles being emitted into one cluster: their corners and the cache misses they cost.
struct Cluster {
    std::vector<int> corners;
    int misses = 0;
    int triangles = 0;
};

// Tipsify-style fanning: triangles are emitted around one vertex at a time, and the next
// vertex is the one still in the simulated cache that is most likely to stay there.
class CacheOrder {
public:
    CacheOrder(int num_vertex, const int *indices, int num_triangles, int cache_size)
        : indices(indices), num_triangles(num_triangles), K(cache_size), live(num_vertex, 0),
          stamp(num_vertex, 0), start(num_vertex + 1, 0), emitted(num_triangles, 0),
          time(cache_size + 1) {
        for (int i = 0; i < num_triangles * 3; i++)
            live[indices[i]]++;
        for (int v = 0; v < num_vertex; v++)
            start[v + 1] = start[v] + live[v];
        adjacency.resize(num_triangles * 3);
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < num_triangles * 3; i++)
            adjacency[fill[indices[i]]++] = i / 3;
    }

    // Returns the clusters' corner lists, or nothing when progress cancelled.
    bool run(int (*progress)(int), std::vector<std::vector<int>> &clusters) {
        int fanning = live.empty() ? -1 : 0;
        int done = 0, reported = -1;
        Cluster cluster;
        while (fanning >= 0) {
            for (int i = start[fanning]; i < start[fanning + 1]; i++) {
                int t = adjacency[i];
                if (emitted[t])
                    continue;
                emit(t, cluster);
                done++;
                if (progress) {
                    int percent = int(100LL * done / num_triangles);
                    if (percent != reported) {
                        reported = percent;
                        if (!progress(percent))
                            return false;
                    }
                }
            }
            int next = next_vertex(cluster);
            if (next < 0 || float(cluster.misses) / float(cluster.triangles) < 1.0f) {
                if (cluster.triangles > 0)
                    clusters.push_back(std::move(cluster.corners));
                cluster = Cluster();
                next = lowest_live();
                time += K + 1;
            }
            fanning = next;
        }
        return true;
    }

private:
    void emit(int t, Cluster &cluster) {
        emitted[t] = 1;
        cluster.triangles++;
        for (int k = 0; k < 3; k++) {
            int v = indices[t * 3 + k];
            live[v]--;
            cluster.corners.push_back(v);
            if (time - stamp[v] > K) {
                cluster.misses++;
                stamp[v] = time;
                time++;
            }
        }
    }

    int next_vertex(const Cluster &cluster) const {
        int best = -1, priority = 0;
        for (int v : cluster.corners) {
            if (live[v] <= 0)
                continue;
            int p = time - stamp[v] + 2 * live[v] <= K ? time - stamp[v] : 0;
            if (p > priority) {
                priority = p;
                best = v;
            }
        }
        return best;
    }

    // Vertices only lose triangles, so the lowest one with any left only moves up.
    int lowest_live() {
        while (cursor < int(live.size()) && live[cursor] <= 0)
            cursor++;
        return cursor < int(live.size()) ? cursor : -1;
    }

    const int *indices;
    int num_triangles;
    int K;
    std::vector<int> live, stamp, start, adjacency;
    std::vector<char> emitted;
    int time;
    int cursor = 0;
};

// The centre of the min/max box of num positions.
template <class Position>
vec3 centre_of(int num, Position position) {
    vec3 lo(1e8f), hi(-1e8f);
    for (int i = 0; i < num; i++) {
        lo = min(lo, position(i));
        hi = max(hi, position(i));
    }
    return (lo + hi) * 0.5f;
}

// How far the cluster faces away from the mesh centre: clusters drawn first by this key cover
// the ones behind them, which saves overdraw from any direction.
float cluster_key(const MeshVertex *vertex, const std::vector<int> &corners,
                  const vec3 &mesh_centre) {
    vec3 sum(0.0f);
    for (size_t i = 0; i < corners.size(); i += 3) {
        const vec3 &p0 = vertex[corners[i]].position;
        vec3 n = cross(vertex[corners[i + 1]].position - p0, vertex[corners[i + 2]].position - p0);
        float len = length(n);
        if (len > 0.0f)
            sum += n * (1.0f / len);
    }
    float len = length(sum);
    vec3 normal = len > 0.0f ? sum * (1.0f / len) : sum;
    vec3 centre = centre_of(int(corners.size()), [&](int i) { return vertex[corners[i]].position; });
    return dot(normal, centre - mesh_centre);
}

int compare_keys(const float &a, const float &b) {
    return a > b ? 1 : a < b ? -1 : 0;
}

}  // namespace

// Every three vertices are a triangle and take its tangent; the few left over keep theirs.
// When the keyed merge applies, the welded vertices are copied out of the list, else the list
// is copied with its tangents and merged the sorted way.
void Mesh::weld_list(MeshSurface &s, const MeshVertex *list, int num_list,
                     std::vector<vec4> &tangents) {
    tangents.resize(size_t(num_list / 3));
    for (int t = 0; t < num_list / 3; t++)
        tangents[t] = triangle_tangent(list[t * 3], list[t * 3 + 1], list[t * 3 + 2]);
    int num_welded = num_list / 3 * 3;
    auto tangent = [&](int i) -> const vec4 & {
        return i < num_welded ? tangents[i / 3] : list[i].tangent;
    };
    // Exact duplicates of the ten values, the usual case, merge by their bits.
    VertexMerger merger;
    std::vector<int> first;
    auto values = [list](int i) { return optimize_values(list[i]); };
    auto joins = [&](int i, int j) { return optimize_tangents_join(tangent(i), tangent(j)); };
    if (merger.mergeFloats<10>(num_list, values, OPTIMIZE_EPSILON, joins, first)) {
        s.num_vertex = merger.num_unique;
        s.vertex = new MeshVertex[s.num_vertex];
        for (int k = 0; k < merger.num_unique; k++) {
            s.vertex[k] = list[first[k]];
            s.vertex[k].tangent = tangent(first[k]);
        }
    } else {
        s.num_vertex = num_list;
        s.vertex = new MeshVertex[num_list];
        for (int i = 0; i < num_list; i++) {
            s.vertex[i] = list[i];
            s.vertex[i].tangent = tangent(i);
        }
        merger.merge(s.vertex, num_list, [](const MeshVertex &a, const MeshVertex &b) {
            return optimize_compare_vertices(a, b);
        });
        // A corner may now carry the values of another vertex within the tolerance.
        tangents.clear();
    }
    merger.index(s);
}

void Mesh::weld_vertices(MeshSurface &s) {
    std::unique_ptr<MeshVertex[]> list(s.vertex);
    s.vertex = nullptr;
    std::vector<vec4> tangents;
    weld_list(s, list.get(), s.num_vertex, tangents);
}

void Mesh::unweld_vertices(MeshVertex *dst, const MeshSurface &s) {
    for (int i = 0; i < s.num_indices; i++)
        dst[i] = s.vertex[s.indices[i]];
}

int Mesh::optimize_indices(const MeshVertex *vertex, int num_vertex, int *indices,
                           int num_indices, int (*progress)(int percent), int reverse,
                           int cache_size) {
    int num_triangles = num_indices / 3;
    std::vector<std::vector<int>> clusters;
    CacheOrder order(num_vertex, indices, num_triangles, cache_size);
    if (!order.run(progress, clusters))
        return 0;

    vec3 mesh_centre = centre_of(num_vertex, [vertex](int i) { return vertex[i].position; });
    int num_clusters = int(clusters.size());
    std::vector<float> keys(num_clusters);
    std::vector<int> rank(num_clusters);
    for (int i = 0; i < num_clusters; i++) {
        keys[i] = cluster_key(vertex, clusters[i], mesh_centre);
        if (reverse)
            keys[i] = -keys[i];
        rank[i] = i;
    }
    quickSort(keys.data(), rank.data(), num_clusters, compare_keys);

    int *out = indices;
    for (int i : rank)
        out = std::copy(clusters[i].begin(), clusters[i].end(), out);
    return 1;
}

// The weld's triangle tangents serve add_surface while the triangles keep the list's order.
int Mesh::addSurface(const char *name, const MeshVertex *vertex, int num_vertex, int optimize) {
    MeshSurface &s = append_surface(name);
    std::vector<vec4> tangents;
    weld_list(s, vertex, num_vertex, tangents);
    if (optimize) {
        optimize_indices(s.vertex, s.num_vertex, s.indices, s.num_indices, nullptr, 0, 12);
        tangents.clear();
    }
    adding_tangents = tangents.empty() ? nullptr : &tangents;
    int ret = add_surface(s);
    adding_tangents = nullptr;
    return ret;
}
