// Bound trees over the surfaces of a mesh and over the triangles of a surface, and the queries
// that walk them.
#include "render/resources/Mesh.h"

#include "math/BoundFrustum.h"
#include "math/Intersection.h"
#include "render/resources/MeshTreeWalk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <emmintrin.h>

namespace {

using mesh_tree::build_preorder;
using mesh_tree::left_first;
using mesh_tree::Segment;
using mesh_tree::walk;

constexpr int LEAF_TRIANGLES = 8;

vec3 tree_xyz(const vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

// The axis whose centre splits the items most evenly (the first on ties); sets the node's
// axis and position and returns the first item of the right side after a stable split.
template <class Iterator, class Side>
Iterator split_at_centre(MeshBoundNode &node, Iterator begin, Iterator end, Side left_of) {
    vec3 centre = (node.box.getMin() + node.box.getMax()) * 0.5f;
    int best = 1000000;
    for (int axis = 0; axis < 3; axis++) {
        int left = int(std::count_if(begin, end, [&](const auto &item) {
            return left_of(item, axis, centre[axis]);
        }));
        int diff = std::abs(left - (int(end - begin) - left));
        if (diff < best) {
            best = diff;
            node.axis = axis;
            node.position = centre[axis];
        }
    }
    return std::stable_partition(begin, end, [&](const auto &item) {
        return left_of(item, node.axis, node.position);
    });
}

// What the build reads of each triangle, by its number, in one record: its corners' lanes (the
// fourth cleared, as vec3 has it) reduced by the minimum and the maximum in corner order, and
// summed in corner order as the split's test sums them.
class TriangleRecords {
public:
    TriangleRecords(const MeshTriangle *triangles, int num_triangles, const vec4 *points,
                    int num_points)
        : triangles(triangles), points(points), records(size_t(num_triangles)) {
        for (int i = 0; i < num_points; i++)
            numbers &= points[i].x == points[i].x && points[i].y == points[i].y &&
                       points[i].z == points[i].z;
        for (int t = 0; t < num_triangles; t++) {
            __m128 c0 = corner(triangles[t], 0), c1 = corner(triangles[t], 1);
            __m128 c2 = corner(triangles[t], 2);
            Record &r = records[t];
            _mm_store_ps(r.min, _mm_min_ps(_mm_min_ps(c0, c1), c2));
            _mm_store_ps(r.max, _mm_max_ps(_mm_max_ps(c0, c1), c2));
            _mm_store_ps(r.sum, _mm_add_ps(_mm_add_ps(_mm_load_ps(&points[triangles[t].point[0]].x),
                                                      _mm_load_ps(&points[triangles[t].point[1]].x)),
                                           _mm_load_ps(&points[triangles[t].point[2]].x)));
        }
    }

    // The box grown by the corners of the triangles items[begin .. end) in turn, exactly as
    // BoundBox::expand grows it by each: a box that is no box yet takes the point through
    // expand, a valid one merges it (the box's bounds first, as merge orders them). Merging a
    // triangle's corners one by one leaves what merging its reduced lanes leaves, the last of
    // equal values included, as long as no coordinate is NaN; with one, every corner is
    // merged on its own.
    void expand(BoundBox &box, const MeshTriangle *const *items, int begin, int end) const {
        int i = begin;
        while (i < end && (!numbers || !box.isValid())) {
            for (int k = 0; k < 3; k++)
                expand_corner(box, corner(*items[i], k));
            i++;
        }
        if (i == end)
            return;
        __m128 lo = _mm_load_ps(&box.getMin().x), hi = _mm_load_ps(&box.getMax().x);
        for (; i < end; i++) {
            const Record &r = records[size_t(items[i] - triangles)];
            lo = _mm_min_ps(lo, _mm_load_ps(r.min));
            hi = _mm_max_ps(hi, _mm_load_ps(r.max));
        }
        vec3 min, max;
        _mm_store_ps(&min.x, lo);
        _mm_store_ps(&max.x, hi);
        box.set(min, max);
    }

    __m128 sum(const MeshTriangle *t) const {
        return _mm_load_ps(records[size_t(t - triangles)].sum);
    }

private:
    struct alignas(16) Record {
        float min[4], max[4], sum[4];
    };

    __m128 corner(const MeshTriangle &t, int k) const {
        return _mm_and_ps(_mm_load_ps(&points[t.point[k]].x),
                          _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
    }

    static void expand_corner(BoundBox &box, __m128 corner) {
        vec3 point;
        _mm_store_ps(&point.x, corner);
        box.expand(point);
    }

    const MeshTriangle *triangles;
    const vec4 *points;
    std::vector<Record> records;
    int numbers = 1;
};

// split_at_centre for triangles: every triangle's corner sums meet the three centres at once;
// the stable split then takes the side already found on the chosen axis.
class CentreSplit {
public:
    int split(MeshBoundNode &node, std::vector<const MeshTriangle *> &items, int begin, int end,
              const TriangleRecords &records) {
        vec3 centre = (node.box.getMin() + node.box.getMax()) * 0.5f;
        const __m128 bound = _mm_mul_ps(_mm_set1_ps(3.0f), _mm_load_ps(&centre.x));
        sides.resize(size_t(end - begin));
        int left[3] = {};
        for (int i = begin; i < end; i++) {
            int mask = _mm_movemask_ps(_mm_cmplt_ps(records.sum(items[i]), bound)) & 7;
            sides[i - begin] = static_cast<unsigned char>(mask);
            for (int axis = 0; axis < 3; axis++)
                left[axis] += (mask >> axis) & 1;
        }
        int best = 1000000;
        for (int axis = 0; axis < 3; axis++) {
            int diff = std::abs(left[axis] - (end - begin - left[axis]));
            if (diff < best) {
                best = diff;
                node.axis = axis;
                node.position = centre[axis];
            }
        }
        right.clear();
        int middle = begin;
        for (int i = begin; i < end; i++) {
            if ((sides[i - begin] >> node.axis) & 1)
                items[middle++] = items[i];
            else
                right.push_back(items[i]);
        }
        std::copy(right.begin(), right.end(), items.begin() + middle);
        return middle;
    }

private:
    std::vector<unsigned char> sides;
    std::vector<const MeshTriangle *> right;
};

float perimeter(const MeshTriangle &t, const vec4 *points) {
    vec3 p0 = tree_xyz(points[t.point[0]]), p1 = tree_xyz(points[t.point[1]]),
         p2 = tree_xyz(points[t.point[2]]);
    return length(p1 - p0) + length(p2 - p1) + length(p0 - p2);
}

// A run of nodes whose triangles no axis separates: each moves its triangle of the largest
// perimeter to the empty side, and the rest go on to the next node. Which triangle leaves next
// depends only on the perimeters, so the whole run is planned at once in O(m log m) instead of
// O(m) per node; the plan gives each node the box, split and side that building it one by one
// gives, and leaves the items in the order those moves leave them.
class PeelChain {
public:
    struct Step {
        int begin, end;
        BoundBox box;
        float position;
        int middle;
    };

    // Plans from the node just found unseparable, whose triangle goes left or right.
    void plan(std::vector<const MeshTriangle *> &items, int begin, int end, const vec4 *points,
              const MeshBoundNode &node, bool left);

    // The planned node for the range [begin, end), or null when it is not the next one.
    const Step *next(int begin, int end) {
        if (current == steps.size() || steps[current].begin != begin || steps[current].end != end)
            return nullptr;
        return &steps[current++];
    }

private:
    std::vector<Step> steps;
    size_t current = 0;
};

// Tests of a volume against a box, for the surface boxes and the tree nodes alike.
auto box_test(const BoundBox &bb) {
    return [&bb](const BoundBox &box) { return bb.inside(box) != 0; };
}

auto sphere_test(const BoundSphere &bs) {
    return [&bs](const BoundBox &box) { return bs.inside(box) != 0; };
}

auto frustum_test(const BoundFrustum &bf) {
    return [&bf](const BoundBox &box) { return bf.inside(box) != 0; };
}

void PeelChain::plan(std::vector<const MeshTriangle *> &items, int begin, int end,
                     const vec4 *points, const MeshBoundNode &node, bool left) {
    const int m = end - begin;
    // Peel order: largest perimeter first, the earlier triangle first among equals; a perimeter
    // that is not a number is never the largest.
    std::vector<float> perimeters(m);
    for (int i = 0; i < m; i++) {
        float p = perimeter(*items[begin + i], points);
        perimeters[i] = p == p ? p : -INFINITY;
    }
    std::vector<int> order(m);
    for (int i = 0; i < m; i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return perimeters[a] > perimeters[b]; });

    // What the triangles from k on in peel order span: points, centroid sums per axis (summed
    // as the split test sums them) and the earliest of them in the items' order.
    std::vector<vec3> lo(m + 1, vec3(1e9f)), hi(m + 1, vec3(-1e9f));
    std::vector<vec3> sum_lo(m + 1, vec3(1e9f)), sum_hi(m + 1, vec3(-1e9f));
    std::vector<int> first(m + 1, m);
    for (int k = m - 1; k >= 0; k--) {
        const MeshTriangle &t = *items[begin + order[k]];
        vec3 p0 = tree_xyz(points[t.point[0]]), p1 = tree_xyz(points[t.point[1]]),
             p2 = tree_xyz(points[t.point[2]]);
        vec3 sum;
        for (int a = 0; a < 3; a++)
            sum[a] = p0[a] + p1[a] + p2[a];
        lo[k] = min(lo[k + 1], min(min(p0, p1), p2));
        hi[k] = max(hi[k + 1], max(max(p0, p1), p2));
        sum_lo[k] = min(sum_lo[k + 1], sum);
        sum_hi[k] = max(sum_hi[k + 1], sum);
        first[k] = std::min(first[k + 1], order[k]);
    }

    steps.clear();
    current = 0;
    std::vector<const MeshTriangle *> front, back;
    std::vector<char> peeled(m, 0);
    BoundBox box = node.box;
    float position = node.position;
    for (int k = 0; m - k > LEAF_TRIANGLES; k++) {
        if (k > 0) {
            box.clear();
            box.expand(tree_xyz(points[items[begin + first[k]]->point[0]]));
            box.expand(lo[k]);
            box.expand(hi[k]);
            vec3 centre = (box.getMin() + box.getMax()) * 0.5f;
            bool separable = false;
            for (int a = 0; a < 3; a++) {
                float split = 3.0f * centre[a];
                separable |= sum_lo[k][a] < split && !(sum_hi[k][a] < split);
            }
            if (separable)
                break;
            // All on the right of the x split: the peeled triangle goes left, else right.
            left = !(sum_lo[k][0] < 3.0f * centre[0]);
            position = centre[0];
        }
        int step_begin = begin + int(front.size()), step_end = end - int(back.size());
        steps.push_back(
            {step_begin, step_end, box, position, left ? step_begin + 1 : step_end - 1});
        (left ? front : back).push_back(items[begin + order[k]]);
        peeled[order[k]] = 1;
    }
    std::vector<const MeshTriangle *> arranged = front;
    for (int i = 0; i < m; i++) {
        if (!peeled[i])
            arranged.push_back(items[begin + i]);
    }
    arranged.insert(arranged.end(), back.rbegin(), back.rend());
    std::copy(arranged.begin(), arranged.end(), items.begin() + begin);
}

}  // namespace

/******************************************************************************\
*
* Building
*
\******************************************************************************/

void Mesh::build_tree(Tree &tree) const {
    std::vector<int> items(surfaces.size());
    for (int i = 0; i < surfaces.size(); i++)
        items[i] = i;
    auto left_of = [this](int surface, int axis, float centre) {
        const BoundBox &bb = surfaces[surface].bound_box;
        return bb.getMin()[axis] + bb.getMax()[axis] < 2.0f * centre;
    };
    build_preorder(items, tree, [&](MeshBoundNode &node, int begin, int end) {
        for (int i = begin; i < end; i++)
            node.box.expand(surfaces[items[i]].bound_box);
        if (end - begin < 2)
            return begin;
        auto middle = split_at_centre(node, items.begin() + begin, items.begin() + end, left_of);
        int ret = int(middle - items.begin());
        // Surfaces that no axis separates share one leaf.
        if (ret == begin || ret == end) {
            node.axis = 0;
            node.position = 0.0f;
            return begin;
        }
        return ret;
    });
}

void Mesh::build_surface_tree(const MeshSurface &s, SurfaceTree &tree) {
    std::vector<const MeshTriangle *> items(s.num_triangles);
    for (int i = 0; i < s.num_triangles; i++)
        items[i] = &s.triangles[i];
    const vec4 *points = s.points;
    TriangleRecords records(s.triangles, s.num_triangles, points, s.num_points);
    CentreSplit centre_split;
    PeelChain chain;
    auto planned = [&](MeshBoundNode &node, const PeelChain::Step *step) {
        node.box = step->box;
        node.axis = 0;
        node.position = step->position;
        return step->middle;
    };
    build_preorder(items, tree, [&](MeshBoundNode &node, int begin, int end) {
        if (const PeelChain::Step *step = chain.next(begin, end))
            return planned(node, step);
        records.expand(node.box, items.data(), begin, end);
        if (end - begin <= LEAF_TRIANGLES)
            return begin;
        int middle = centre_split.split(node, items, begin, end, records);
        if (middle != begin && middle != end)
            return middle;
        // No axis separates the centroids: the triangle of the largest perimeter moves to the
        // empty side, so that a node of more than 8 triangles always splits; the run of such
        // nodes that follows is planned at once.
        chain.plan(items, begin, end, points, node, middle == begin);
        return planned(node, chain.next(begin, end));
    });
}

const Mesh::SurfaceTree *Mesh::create_surface_tree(MeshSurface &s) {
    if (s.num_vertex == 0)
        return nullptr;
    create_triangles(s);
    std::atomic_ref<SurfaceTree *> published(s.tree);
    if (SurfaceTree *ret = published.load(std::memory_order_acquire))
        return ret;
    SpinLockGuard guard(lock);
    if (!s.tree) {
        SurfaceTree *built = new SurfaceTree;
        build_surface_tree(s, *built);
        published.store(built, std::memory_order_release);
    }
    return s.tree;
}

const Mesh::SurfaceTree *Mesh::create_surface_geometry(MeshSurface &s) {
    const SurfaceTree *ret = create_surface_tree(s);
    if (ret == nullptr || std::atomic_ref<const int>(ret->geometry_built).load(std::memory_order_acquire))
        return ret;
    SpinLockGuard guard(lock);
    SurfaceTree &tree = *s.tree;
    if (!tree.geometry_built) {
        tree.geometry.resize(tree.leaves.size());
        for (int i = 0; i < tree.leaves.size(); i++) {
            const MeshTriangle &t = *tree.leaves[i];
            tree.geometry[i] = {t.plane, s.points[t.point[0]], s.points[t.point[1]],
                                s.points[t.point[2]], int(&t - s.triangles)};
        }
        mesh_tree::build_walk_records(tree);
        std::atomic_ref<int>(tree.geometry_built).store(1, std::memory_order_release);
    }
    return ret;
}

const Mesh::Tree *Mesh::create_tree() {
    if (Tree *ret = tree.load(std::memory_order_acquire))
        return ret;
    SpinLockGuard guard(lock);
    if (!tree.load(std::memory_order_relaxed)) {
        Tree *built = new Tree;
        build_tree(*built);
        tree.store(built, std::memory_order_release);
    }
    return tree.load(std::memory_order_relaxed);
}

/******************************************************************************\
*
* Surface queries
*
\******************************************************************************/

template <class Test, class NearLeft>
int Mesh::find_surfaces(Vector<int> &surfaces_out, Test test, NearLeft near_left) {
    surfaces_out.clear();
    if (surfaces.size() < 2) {
        for (int i = 0; i < surfaces.size(); i++) {
            if (test(surfaces[i].bound_box))
                surfaces_out.append(i);
        }
        return surfaces_out.size() > 0;
    }
    const Tree *t = create_tree();
    walk(
        t->nodes, [&](const MeshBoundNode &node) { return test(node.box); },
        [&](int begin, int end) {
            for (int i = begin; i < end; i++)
                surfaces_out.append(t->leaves[i]);
            return true;
        },
        near_left);
    return surfaces_out.size() > 0;
}

int Mesh::getSurfaces(const BoundBox &bb, Vector<int> &surfaces_out) {
    if (!bb.isValid()) {
        surfaces_out.clear();
        return 0;
    }
    return find_surfaces(surfaces_out, box_test(bb), left_first);
}

int Mesh::getSurfaces(const BoundSphere &bs, Vector<int> &surfaces_out) {
    if (!(bs.getRadius() > 0.0f)) {
        surfaces_out.clear();
        return 0;
    }
    return find_surfaces(surfaces_out, sphere_test(bs), left_first);
}

int Mesh::getSurfaces(const BoundFrustum &bf, Vector<int> &surfaces_out) {
    if (!bf.isValid()) {
        surfaces_out.clear();
        return 0;
    }
    return find_surfaces(surfaces_out, frustum_test(bf), left_first);
}

int Mesh::getSurfaces(const vec3 &p0, const vec3 &p1, Vector<int> &surfaces_out) {
    Segment segment(p0, p1);
    return find_surfaces(
        surfaces_out, [&segment](const BoundBox &box) { return segment.passes(box); },
        [&segment](const MeshBoundNode &node) { return segment.nearLeft(node); });
}

/******************************************************************************\
*
* Triangle queries
*
\******************************************************************************/

template <class Test, class NearLeft>
int Mesh::find_triangles(Vector<const MeshTriangle *> &triangles_out, int surface, Test test,
                         NearLeft near_left) {
    triangles_out.clear();
    const SurfaceTree *t = create_surface_tree(surfaces[surface]);
    if (!t)
        return 0;
    walk(
        t->nodes, [&](const MeshBoundNode &node) { return test(node.box); },
        [&](int begin, int end) {
            for (int i = begin; i < end; i++)
                triangles_out.append(t->leaves[i]);
            return true;
        },
        near_left);
    return triangles_out.size() > 0;
}

int Mesh::getTriangles(const BoundBox &bb, Vector<const MeshTriangle *> &triangles_out,
                       int surface) {
    if (!bb.isValid()) {
        triangles_out.clear();
        return 0;
    }
    return find_triangles(triangles_out, surface, box_test(bb), left_first);
}

int Mesh::getTriangles(const BoundSphere &bs, Vector<const MeshTriangle *> &triangles_out,
                       int surface) {
    if (!(bs.getRadius() > 0.0f)) {
        triangles_out.clear();
        return 0;
    }
    return find_triangles(triangles_out, surface, sphere_test(bs), left_first);
}

int Mesh::getTriangles(const BoundFrustum &bf, Vector<const MeshTriangle *> &triangles_out,
                       int surface) {
    if (!bf.isValid()) {
        triangles_out.clear();
        return 0;
    }
    return find_triangles(triangles_out, surface, frustum_test(bf), left_first);
}

int Mesh::getTriangles(const vec3 &p0, const vec3 &p1,
                       Vector<const MeshTriangle *> &triangles_out, int surface) {
    Segment segment(p0, p1);
    return find_triangles(
        triangles_out, surface, [&segment](const BoundBox &box) { return segment.passes(box); },
        [&segment](const MeshBoundNode &node) { return segment.nearLeft(node); });
}

/******************************************************************************\
*
* Segment intersection
*
\******************************************************************************/

// Only triangles whose plane the segment crosses within 0 .. t are tested; each hit shortens
// the segment, so later nodes and triangles are tested against p0 .. hit.
int Mesh::intersect(const vec3 &p0, const vec3 &p1, int surface, int any, float &t,
                    const MeshTriangle *&hit, vec4 *plane) {
    t = 1.0f;
    hit = nullptr;
    const SurfaceTree *tree = create_surface_geometry(surfaces[surface]);
    if (!tree)
        return 0;
    const MeshTriangle *triangles = surfaces[surface].triangles;
    mesh_tree::segment_walk(*tree, p0, p1, t, [&](int entry, float fraction) {
        hit = &triangles[tree->geometry[entry].triangle()];
        if (plane != nullptr)
            *plane = tree->geometry[entry].plane;
        if (any)
            return false;
        t = fraction;
        return true;
    });
    return hit != nullptr;
}

int Mesh::getIntersection(const vec3 &p0, const vec3 &p1, int surface) {
    float t;
    const MeshTriangle *hit;
    return intersect(p0, p1, surface, 1, t, hit);
}

int Mesh::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                          int &triangle, int surface) {
    float t;
    const MeshTriangle *hit;
    if (!intersect(p0, p1, surface, 0, t, hit, &plane))
        return 0;
    point = p0 + (p1 - p0) * t;
    triangle = int(hit - surfaces[surface].triangles);
    return t < 1.0f;
}

int Mesh::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                          vec4 &texcoord, int &triangle, int surface) {
    vec4 plane;
    if (!getIntersection(p0, p1, point, plane, triangle, surface))
        return 0;
    const MeshSurface &s = surfaces[surface];
    const MeshTriangle &hit = s.triangles[triangle];
    const MeshVertex &v0 = s.vertex[hit.vertex[0]];
    const MeshVertex &v1 = s.vertex[hit.vertex[1]];
    const MeshVertex &v2 = s.vertex[hit.vertex[2]];
    float a, b;
    getBarycentricCoordinates(point, v0.position, v1.position, v2.position, a, b);
    normal = normalize(v0.normal + (v1.normal - v0.normal) * a + (v2.normal - v0.normal) * b);
    texcoord = v0.texcoord + (v1.texcoord - v0.texcoord) * a + (v2.texcoord - v0.texcoord) * b;
    return 1;
}
