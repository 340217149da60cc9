// MeshSkinned geometry on the CPU: vertices posed by an instance, bounds from the bone boxes,
// welded collision points and triangles, their posed positions and planes, and segment hits.
#include "render/resources/MeshSkinned.h"

#include "math/Intersection.h"
#include "math/Simd.h"
#include "render/resources/MeshTreeWalk.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Positions within the tolerance, then the same weights.
int skinned_compare_points(const MeshSkinnedPoint &a, const MeshSkinnedPoint &b) {
    for (int i = 0; i < 3; i++) {
        if (int ret = VertexMerger::compareTolerant(a.position[i], b.position[i]))
            return ret;
    }
    if (int ret = VertexMerger::compareInts(a.num_weights, b.num_weights))
        return ret;
    for (int i = 0; i < a.num_weights; i++) {
        if (int ret = VertexMerger::compareInts(a.weights[i].bone, b.weights[i].bone))
            return ret;
        if (int ret = VertexMerger::compareTolerant(a.weights[i].weight, b.weights[i].weight))
            return ret;
    }
    return 0;
}

// The blended skin matrix of the weights applied to a position, or to a direction.
vec3 skin(const MeshSkinnedInstance &instance, const MeshSkinnedWeight *weights, int num,
          const vec3 &v, bool position) {
    const mat4 *matrices[4];
    float w[4];
    num = std::max(num, 1);
    for (int i = 0; i < num; i++) {
        matrices[i] = &instance.skin[weights[i].bone];
        w[i] = weights[i].weight;
    }
    vec3 ret;
    if (position)
        Simd::skinPosition(ret, matrices, w, num, v);
    else
        Simd::skinNormal(ret, matrices, w, num, v);
    return ret;
}

vec3 point_of(const vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

constexpr int LEAF_TRIANGLES = 4;

// The box of the posed corners of the triangles leaves[begin .. end).
BoundBox triangles_box(const int *leaves, int begin, int end, const MeshSkinnedTriangle *triangles,
                       const vec4 *points) {
    BoundBox box;
    for (int i = begin; i < end; i++) {
        for (int k : triangles[leaves[i]].point)
            box.expand(point_of(points[k]));
    }
    return box;
}

// Splits each range at the median centroid along the longest side of its centroids' box, so
// the tree is balanced whatever the pose; a centroid that is not a number counts as 0.
void build_posed_tree(MeshBoundTree<int> &tree, const MeshSkinnedTriangle *triangles,
                      int num_triangles, const vec4 *points) {
    std::vector<vec3> centroids(static_cast<size_t>(num_triangles));
    std::vector<int> items(static_cast<size_t>(num_triangles));
    for (int i = 0; i < num_triangles; i++) {
        const int *c = triangles[i].point;
        vec3 sum = point_of(points[c[0]]) + point_of(points[c[1]]) + point_of(points[c[2]]);
        for (int k = 0; k < 3; k++)
            centroids[i][k] = sum[k] == sum[k] ? sum[k] : 0.0f;
        items[i] = i;
    }
    mesh_tree::build_preorder(items, tree, [&](MeshBoundNode &node, int begin, int end) {
        node.box = triangles_box(items.data(), begin, end, triangles, points);
        if (end - begin <= LEAF_TRIANGLES)
            return begin;
        BoundBox spread;
        for (int i = begin; i < end; i++)
            spread.expand(centroids[items[i]]);
        vec3 size = spread.getMax() - spread.getMin();
        node.axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        int middle = (begin + end) / 2;
        std::nth_element(items.begin() + begin, items.begin() + middle, items.begin() + end,
                         [&](int a, int b) {
                             float ka = centroids[a][node.axis], kb = centroids[b][node.axis];
                             return ka < kb || (ka == kb && a < b);
                         });
        node.position = centroids[items[middle]][node.axis] / 3.0f;
        return middle;
    });
}

// New boxes for the same tree: children follow their parent in pre-order, so a walk from the
// last node back reaches every child before its parent.
void refit_posed_tree(MeshBoundTree<int> &tree, const MeshSkinnedTriangle *triangles,
                      const vec4 *points) {
    for (int i = tree.nodes.size() - 1; i >= 0; i--) {
        MeshBoundNode &node = tree.nodes[i];
        if (node.left == -1) {
            node.box = triangles_box(tree.leaves.get(), node.begin, node.end, triangles, points);
        } else {
            node.box = tree.nodes[node.left].box;
            node.box.expand(tree.nodes[node.right].box);
        }
    }
}

}  // namespace

/******************************************************************************\
*
* Posed vertices
*
\******************************************************************************/

void MeshSkinned::getSkinnedVertex(MeshVertex &ret, int vertex, int surface, int id) const {
    const MeshSkinnedVertex &v = surfaces[surface].vertex[vertex];
    const MeshSkinnedInstance &instance = *instances[id];
    ret.position = skin(instance, v.weights, v.num_weights, v.position, true);
    ret.normal = skin(instance, v.weights, v.num_weights, v.normal, false);
    ret.texcoord = v.texcoord;
}

void MeshSkinned::getSkinnedVertices(MeshSkinnedVertex *ret, int surface, int id) const {
    const MeshSkinnedSurface &s = surfaces[surface];
    const MeshSkinnedInstance &instance = *instances[id];
    for (int i = 0; i < s.num_indices; i++) {
        const MeshSkinnedVertex &v = s.vertex[s.indices[i]];
        MeshSkinnedVertex &out = ret[i];
        out.position = skin(instance, v.weights, v.num_weights, v.position, true);
        out.normal = normalize(skin(instance, v.weights, v.num_weights, v.normal, false));
        vec3 tangent = normalize(skin(instance, v.weights, v.num_weights, vec3(v.tangent), false));
        out.tangent = vec4(tangent, v.tangent.w);
        out.texcoord = v.texcoord;
    }
}

/******************************************************************************\
*
* Bounds
*
\******************************************************************************/

void MeshSkinned::update_surface_bounds(MeshSkinnedInstance &instance, int surface) const {
    MeshSkinnedSurfaceState &state = instance.surfaces[surface];
    if (!(state.flags & MeshSkinnedSurfaceState::BOUNDS_DIRTY))
        return;
    state.flags &= ~MeshSkinnedSurfaceState::BOUNDS_DIRTY;
    const MeshSkinnedSurface &s = surfaces[surface];
    state.bound_box.clear();
    for (int j = 0; j < s.bones.size(); j++)
        state.bound_box.expand(BoundBox(s.bone_boxes[j], instance.bones[s.bones[j]]));
    state.bound_sphere.set(state.bound_box);
}

void MeshSkinned::update_bounds(MeshSkinnedInstance &instance) const {
    if (!(instance.flags & MeshSkinnedInstance::BOUNDS_DIRTY))
        return;
    instance.flags &= ~MeshSkinnedInstance::BOUNDS_DIRTY;
    instance.bound_box.clear();
    for (int i = 0; i < instance.surfaces.size(); i++) {
        if (!(instance.surfaces[i].flags & MeshSkinnedSurfaceState::ENABLED))
            continue;
        update_surface_bounds(instance, i);
        instance.bound_box.expand(instance.surfaces[i].bound_box);
    }
    instance.bound_sphere.set(instance.bound_box);
}

const BoundBox &MeshSkinned::getSurfaceBoundBox(int surface, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    update_frame(instance);
    update_bones(instance);
    SpinLockGuard guard(instance.lock);
    update_surface_bounds(instance, surface);
    return instance.surfaces[surface].bound_box;
}

const BoundSphere &MeshSkinned::getSurfaceBoundSphere(int surface, int id) {
    getSurfaceBoundBox(surface, id);
    return instances[id]->surfaces[surface].bound_sphere;
}

const BoundBox &MeshSkinned::getBoundBox(int id) {
    MeshSkinnedInstance &instance = *instances[id];
    update_frame(instance);
    update_bones(instance);
    SpinLockGuard guard(instance.lock);
    update_bounds(instance);
    return instance.bound_box;
}

const BoundSphere &MeshSkinned::getBoundSphere(int id) {
    getBoundBox(id);
    return instances[id]->bound_sphere;
}

/******************************************************************************\
*
* Welded points and triangles
*
\******************************************************************************/

void MeshSkinned::create_triangles(int surface) {
    MeshSkinnedSurface &s = surfaces[surface];
    // num_points is published last, so a reader that sees it sees the points and triangles.
    if (s.num_vertex == 0 || std::atomic_ref<int>(s.num_points).load(std::memory_order_acquire))
        return;
    SpinLockGuard guard(lock);
    if (s.num_points)
        return;
    std::vector<MeshSkinnedPoint> points(size_t(s.num_vertex));
    for (int i = 0; i < s.num_vertex; i++) {
        points[i].position = s.vertex[i].position;
        points[i].num_weights = s.vertex[i].num_weights;
        std::copy(s.vertex[i].weights, s.vertex[i].weights + 4, points[i].weights);
    }
    VertexMerger merger;
    merger.merge(points.data(), s.num_vertex, skinned_compare_points);
    s.points = new MeshSkinnedPoint[merger.num_unique];
    std::copy(points.begin(), points.begin() + merger.num_unique, s.points);
    std::vector<MeshSkinnedTriangle> triangles;
    for (int i = 0; i + 2 < s.num_indices; i += 3) {
        MeshSkinnedTriangle t;
        for (int k = 0; k < 3; k++) {
            t.vertex[k] = s.indices[i + k];
            t.point[k] = merger.remap[t.vertex[k]];
        }
        if (t.point[0] != t.point[1] && t.point[1] != t.point[2] && t.point[0] != t.point[2])
            triangles.push_back(t);
    }
    s.triangles = new MeshSkinnedTriangle[triangles.size()];
    std::copy(triangles.begin(), triangles.end(), s.triangles);
    s.num_triangles = int(triangles.size());
    std::atomic_ref<int>(s.num_points).store(merger.num_unique, std::memory_order_release);
}

int MeshSkinned::getNumSurfacePoints(int surface) {
    create_triangles(surface);
    return surfaces[surface].num_points;
}

const MeshSkinnedPoint *MeshSkinned::getSurfacePoints(int surface) {
    create_triangles(surface);
    return surfaces[surface].points;
}

int MeshSkinned::getNumSurfaceTriangles(int surface) {
    create_triangles(surface);
    return surfaces[surface].num_triangles;
}

const MeshSkinnedTriangle *MeshSkinned::getSurfaceTriangles(int surface) {
    create_triangles(surface);
    return surfaces[surface].triangles;
}

void MeshSkinned::getSkinnedPoint(vec3 &ret, int point, int surface, int id) {
    create_triangles(surface);
    const MeshSkinnedPoint &p = surfaces[surface].points[point];
    ret = skin(*instances[id], p.weights, p.num_weights, p.position, true);
}

// Points are first set to their unskinned positions, so a point without weights has a defined
// place. The bounds become the exact box of the posed points until the next bone update.
void MeshSkinned::update_surface_skinned(MeshSkinnedInstance &instance, int surface) const {
    MeshSkinnedSurfaceState &state = instance.surfaces[surface];
    if (!(state.flags & MeshSkinnedSurfaceState::POINTS_DIRTY))
        return;
    state.flags &= ~(MeshSkinnedSurfaceState::POINTS_DIRTY | MeshSkinnedSurfaceState::BOUNDS_DIRTY);
    const MeshSkinnedSurface &s = surfaces[surface];
    if (!state.points) {
        state.points = new vec4[s.num_points];
        state.planes = new vec4[s.num_triangles];
        for (int i = 0; i < s.num_points; i++)
            state.points[i] = vec4(s.points[i].position, 1.0f);
    }
    state.bound_box.clear();
    for (int i = 0; i < s.num_points; i++) {
        const MeshSkinnedPoint &p = s.points[i];
        if (p.num_weights > 0)
            state.points[i] = vec4(skin(instance, p.weights, p.num_weights, p.position, true), 1.0f);
        state.bound_box.expand(point_of(state.points[i]));
    }
    state.bound_sphere.set(state.bound_box);
    state.flags |= MeshSkinnedSurfaceState::TREE_DIRTY;
    for (int i = 0; i < s.num_triangles; i++) {
        const int *c = s.triangles[i].point;
        vec3 c0 = point_of(state.points[c[0]]);
        vec3 n = normalize(cross(point_of(state.points[c[1]]) - c0, point_of(state.points[c[2]]) - c0));
        state.planes[i] = vec4(n, -dot(n, c0));
    }
}

// The tree's shape is kept from the pose it was built for, which suits the next poses as long
// as the bones bend the surface rather than tear it apart; only its boxes and leaf geometry
// follow the points.
void MeshSkinned::update_surface_tree(MeshSkinnedInstance &instance, int surface) const {
    MeshSkinnedSurfaceState &state = instance.surfaces[surface];
    if (!(state.flags & MeshSkinnedSurfaceState::TREE_DIRTY) && state.tree)
        return;
    state.flags &= ~MeshSkinnedSurfaceState::TREE_DIRTY;
    const MeshSkinnedSurface &s = surfaces[surface];
    if (!state.tree) {
        state.tree = new MeshBoundTree<int>;
        build_posed_tree(*state.tree, s.triangles, s.num_triangles, state.points);
        state.tree->geometry.resize(state.tree->leaves.size());
    } else {
        refit_posed_tree(*state.tree, s.triangles, state.points);
    }
    MeshBoundTree<int> &tree = *state.tree;
    for (int i = 0; i < tree.leaves.size(); i++) {
        const int *c = s.triangles[tree.leaves[i]].point;
        tree.geometry[i] = {state.planes[tree.leaves[i]], state.points[c[0]], state.points[c[1]],
                            state.points[c[2]], tree.leaves[i]};
    }
    mesh_tree::build_walk_records(tree);
}

MeshSkinnedSurfaceState &MeshSkinned::posed_surface(int surface, int id, bool tree) {
    create_triangles(surface);
    MeshSkinnedInstance &instance = *instances[id];
    update_frame(instance);
    update_bones(instance);
    SpinLockGuard guard(instance.lock);
    update_surface_skinned(instance, surface);
    if (tree)
        update_surface_tree(instance, surface);
    return instance.surfaces[surface];
}

const vec4 *MeshSkinned::getSurfaceSkinnedData(int surface, int id) {
    return posed_surface(surface, id).points;
}

const vec4 *MeshSkinned::getSurfacePlanes(int surface, int id) {
    return posed_surface(surface, id).planes;
}

/******************************************************************************\
*
* Segment hits
*
\******************************************************************************/

// Of crossings at the same fraction the later triangle wins, whichever the tree meets first.
int MeshSkinned::nearest_hit(const vec3 &p0, const vec3 &p1, float &t, int surface, int id) {
    const MeshSkinnedSurfaceState &state = posed_surface(surface, id, true);
    const MeshBoundTree<int> *tree = state.tree;
    int ret = -1;
    if (!tree || tree->nodes.size() == 0)
        return ret;
    mesh_tree::segment_walk(*tree, p0, p1, t, [&](int entry, float fraction) {
        int triangle = tree->geometry[entry].triangle();
        if (fraction < t || (fraction == t && triangle > ret)) {
            t = fraction;
            ret = triangle;
        }
        return true;
    });
    return ret;
}

int MeshSkinned::getIntersection(const vec3 &p0, const vec3 &p1, int surface, int id) {
    const MeshSkinnedSurfaceState &state = posed_surface(surface, id, true);
    if (!state.tree || state.tree->nodes.size() == 0)
        return 0;
    float t = 1.0f;
    int ret = 0;
    mesh_tree::segment_walk(*state.tree, p0, p1, t, [&](int, float) {
        ret = 1;
        return false;
    });
    return ret;
}

int MeshSkinned::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &ret_point,
                                 vec4 &ret_plane, int &ret_triangle, int surface, int id) {
    float t = 1.0f;
    int triangle = nearest_hit(p0, p1, t, surface, id);
    if (triangle == -1 || !(t < 1.0f))
        return 0;
    ret_point = p0 + (p1 - p0) * t;
    ret_plane = instances[id]->surfaces[surface].planes[triangle];
    ret_triangle = triangle;
    return 1;
}

int MeshSkinned::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &ret_point,
                                 vec4 &ret_normal, vec4 &ret_texcoord, int &ret_triangle,
                                 int surface, int id) {
    vec4 plane;
    if (!getIntersection(p0, p1, ret_point, plane, ret_triangle, surface, id))
        return 0;
    const MeshSkinnedSurface &s = surfaces[surface];
    const MeshSkinnedSurfaceState &state = instances[id]->surfaces[surface];
    const MeshSkinnedTriangle &t = s.triangles[ret_triangle];
    float u, v;
    getBarycentricCoordinates(ret_point, point_of(state.points[t.point[0]]),
                              point_of(state.points[t.point[1]]),
                              point_of(state.points[t.point[2]]), u, v);
    vec3 n[3];
    vec4 tc[3];
    for (int k = 0; k < 3; k++) {
        const MeshSkinnedVertex &corner = s.vertex[t.vertex[k]];
        n[k] = corner.num_weights ? skin(*instances[id], corner.weights, corner.num_weights,
                                         corner.normal, false)
                                  : corner.normal;
        tc[k] = corner.texcoord;
    }
    ret_normal = vec4(normalize(n[0] + (n[1] - n[0]) * u + (n[2] - n[0]) * v), 0.0f);
    ret_texcoord = tc[0] + (tc[1] - tc[0]) * u + (tc[2] - tc[0]) * v;
    return 1;
}
