// Welding of plain triangle lists into indexed surfaces, and the triangle order for the vertex
// cache and for overdraw.
#include "render/resources/Mesh.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float OPTIMIZE_EPSILON = 1e-6f;

int optimize_compare_tolerant(float a, float b) {
    float d = a - b;
    return d > OPTIMIZE_EPSILON ? 1 : d < -OPTIMIZE_EPSILON ? -1 : 0;
}

// Position, normal and texture coordinates within the tolerance; vertices equal in all of them
// still differ when their tangents are not of one direction and handedness, so that a seam of
// the tangent space survives the weld.
int optimize_compare_vertices(const MeshVertex &a, const MeshVertex &b) {
    const float fa[] = {a.position.x, a.position.y, a.position.z, a.normal.x, a.normal.y,
                        a.normal.z,   a.texcoord.x, a.texcoord.y, a.texcoord.z, a.texcoord.w};
    const float fb[] = {b.position.x, b.position.y, b.position.z, b.normal.x, b.normal.y,
                        b.normal.z,   b.texcoord.x, b.texcoord.y, b.texcoord.z, b.texcoord.w};
    for (int i = 0; i < 10; i++) {
        if (int ret = optimize_compare_tolerant(fa[i], fb[i]))
            return ret;
    }
    const vec4 &ta = a.tangent, &tb = b.tangent;
    if (dot(vec3(ta.x, ta.y, ta.z), vec3(tb.x, tb.y, tb.z)) < OPTIMIZE_EPSILON ||
        ta.w * tb.w < OPTIMIZE_EPSILON)
        return 1;
    return 0;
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

void Mesh::weld_vertices(MeshSurface &s) {
    for (int i = 0; i + 2 < s.num_vertex; i += 3) {
        vec4 tangent = triangle_tangent(s.vertex[i], s.vertex[i + 1], s.vertex[i + 2]);
        for (int k = 0; k < 3; k++)
            s.vertex[i + k].tangent = tangent;
    }
    VertexMerger().weld(s, optimize_compare_vertices);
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

int Mesh::addSurface(const char *name, const MeshVertex *vertex, int num_vertex, int optimize) {
    MeshSurface &s = append_surface(name);
    s.num_vertex = num_vertex;
    s.vertex = new MeshVertex[num_vertex];
    std::copy(vertex, vertex + num_vertex, s.vertex);
    weld_vertices(s);
    if (optimize)
        optimize_indices(s.vertex, s.num_vertex, s.indices, s.num_indices, nullptr, 0, 12);
    return add_surface(s);
}
