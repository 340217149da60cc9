/*
 * Grows a triangulated cap out of loose cut segments: create merges the points and seeds a stack
 * with the longest segment, then each popped edge asks find_point for an apex and pushes the two
 * edges that lead to it. These steps share positions and the used flags, both indexed by merged
 * point. A point becomes an apex at most once, so growth ends after at most num_points - 2
 * triangles.
 */
#include "physics/CutFace.h"

#include "render/resources/VertexMerger.h"

#include <cmath>

namespace {

int cutFaceCompare(const CutFace::Vertex &a, const CutFace::Vertex &b) {
    if (int c = VertexMerger::compareTolerant(a.xyz.x, b.xyz.x))
        return c;
    if (int c = VertexMerger::compareTolerant(a.xyz.y, b.xyz.y))
        return c;
    return VertexMerger::compareTolerant(a.xyz.z, b.xyz.z);
}

// The plane through the point, with the normal turned so that the other point is not strictly
// on its positive side.
vec4 cutFaceHalf(const vec3 &normal, const vec3 &through, const vec3 &excluded) {
    vec4 half(normal, -dot(normal, through));
    if (dot(excluded, half) > 0.0f)
        half = vec4(-half.x, -half.y, -half.z, -half.w);
    return half;
}

} // namespace

void CutFace::create(Vertex *points, int count, const vec3 &normal) {
    num_points = 0;
    triangles.clear();
    VertexMerger merger;
    merger.merge(points, count, cutFaceCompare);
    if (merger.num_unique < 3)
        return;
    num_points = merger.num_unique;
    positions.resize(num_points);
    for (int i = 0; i < num_points; i++)
        positions[i] = points[i].xyz;

    int longest = -1;
    float longest2 = 0.0f;
    for (int i = 0; i + 1 < count; i += 2) {
        // The array now holds merged points, so segment ends are reached through remap, by their
        // original index.
        float d2 = length2(positions[merger.remap[i + 1]] - positions[merger.remap[i]]);
        if (d2 > longest2) {
            longest2 = d2;
            longest = i;
        }
    }
    if (longest < 0)
        return;
    used.resize(num_points);
    for (int i = 0; i < num_points; i++)
        used[i] = 0;
    triangles.reserve(num_points);

    // Depth first, the (b, q) edge's growth before the (q, a) edge's.
    Vector<Edge> pending;
    // A zero half-space gives 0 for every point, so the first search is unrestricted.
    pending.append({merger.remap[longest], merger.remap[longest + 1], vec4(0.0f)});
    while (pending.size() > 0) {
        Edge edge = pending[pending.size() - 1];
        pending.remove(pending.size() - 1, 1);
        triangulate(edge, normal, pending);
    }
}

void CutFace::triangulate(const Edge &edge, const vec3 &normal, Vector<Edge> &pending) {
    const int a = edge.a, b = edge.b;
    // An apex is marked here, not when chosen: its (b, q) edge is popped next, before any other
    // search.
    used[a] = 1;
    used[b] = 1;
    const int q = find_point(a, b, edge.half);
    if (q < 0)
        return;
    const vec3 &pa = positions[a], &pb = positions[b], &pq = positions[q];
    if (dot(normal, cross(pq - pa, pb - pa)) < 0.0f)
        triangles.append({{q, b, a}});
    else
        triangles.append({{a, b, q}});
    // With a (0,0), b (2,0), q (1,1) and the normal along z, the plane (1,-1) gives b 2 and is
    // flipped, leaving y >= x open.
    pending.append({q, a, cutFaceHalf(cross(pq - pa, normal), pa, pb)});
    pending.append({b, q, cutFaceHalf(cross(pb - pq, normal), pq, pa)});
}

int CutFace::find_point(int a, int b, const vec4 &half) const {
    const vec3 &pa = positions[a], &pb = positions[b];
    int best = -1;
    float best_cos = 0.0f;
    for (int p = 0; p < num_points; p++) {
        if (used[p] || dot(positions[p], half) < 0.0f)
            continue;
        vec3 to_b = pb - positions[p], to_a = pa - positions[p];
        float d2 = length2(to_b) * length2(to_a);
        float c = dot(to_b, to_a) * (d2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(d2));
        if (c < -0.999999f || c > 0.999999f)
            continue;
        // The smallest cosine is the widest angle; on a tie the later point wins.
        if (best < 0 || c <= best_cos) {
            best = p;
            best_cos = c;
        }
    }
    return best;
}
