/* MeshTreeWalk: the parts of a bound tree (MeshBoundTree) that static and skinned meshes share:
 * building one in pre-order, walking it with a box test, and the segment walk that finds the
 * triangles a segment crosses, nearest first as far as the tree's order allows.
 *
 * Rules of use:
 * - Builds never recurse (a heap stack); walks use a stack of 128 entries inside the call, which
 *   a tree built by splitting ranges in two cannot exceed for any index range of int.
 * - The segment walk reads each leaf entry's plane and points from the tree's geometry list,
 *   which must hold one record per leaf entry.
 */

#pragma once

#include "corelib/VectorStack.h"
#include "math/Intersection.h"
#include "render/resources/Mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include <emmintrin.h>

namespace mesh_tree {

// A range of items still to be placed in the tree, and where its node hangs.
struct BuildRange {
    int begin, end;
    int parent;
    bool right;
};

// Builds a tree in pre-order without recursion: a popped range becomes the next node, and its
// left half is pushed last so that its whole subtree is numbered before the right half.
// split(node, begin, end) fills the node's box and returns the first item of the right half,
// or begin for a leaf.
template <class Item, class Split>
void build_preorder(std::vector<Item> &items, MeshBoundTree<Item> &tree, Split split) {
    std::vector<MeshBoundNode> nodes;
    std::vector<Item> leaves;
    std::vector<BuildRange> stack = {{0, int(items.size()), -1, false}};
    while (!stack.empty()) {
        BuildRange range = stack.back();
        stack.pop_back();
        int index = int(nodes.size());
        if (range.parent >= 0)
            (range.right ? nodes[range.parent].right : nodes[range.parent].left) = index;
        MeshBoundNode node;
        int middle = split(node, range.begin, range.end);
        if (middle == range.begin) {
            node.begin = int(leaves.size());
            leaves.insert(leaves.end(), items.begin() + range.begin, items.begin() + range.end);
            node.end = int(leaves.size());
        } else {
            stack.push_back({middle, range.end, index, true});
            stack.push_back({range.begin, middle, index, false});
        }
        nodes.push_back(node);
    }
    tree.nodes.resize(int(nodes.size()));
    std::copy(nodes.begin(), nodes.end(), tree.nodes.begin());
    tree.leaves.resize(int(leaves.size()));
    std::copy(leaves.begin(), leaves.end(), tree.leaves.begin());
}

// Walks a tree from the root with an explicit stack; passes(node) decides whether to visit a
// node, visit(begin, end) takes a leaf range and returns false to stop the walk, and
// near_left(node) whether to descend to the left child first.
template <class Passes, class Visit, class NearLeft>
void walk(const Vector<MeshBoundNode> &nodes, Passes passes, Visit visit, NearLeft near_left) {
    VectorStack<int, 128> stack;
    int index = 0;
    while (true) {
        const MeshBoundNode &node = nodes[index];
        // The children's cache lines are on their way while the node is tested.
        if (node.left != -1) {
            __builtin_prefetch(&nodes[node.left]);
            __builtin_prefetch(&nodes[node.right]);
        }
        if (passes(node)) {
            if (!visit(node.begin, node.end))
                return;
            if (node.left != -1) {
                bool left = near_left(node);
                stack.append(left ? node.right : node.left);
                index = left ? node.left : node.right;
                continue;
            }
        }
        if (stack.size() == 0)
            return;
        index = *stack.last();
        stack.resize(stack.size() - 1);
    }
}

inline bool left_first(const MeshBoundNode &) {
    return true;
}

// The segment p0 .. end as the box test and slab test of tree nodes need it.
struct Segment {
    vec3 p0, end, idirection;
    BoundBox box;

    Segment(const vec3 &p0, const vec3 &p1) : p0(p0) { setEnd(p1); }

    void setEnd(const vec3 &p1) {
        end = p1;
        // The three reciprocals in one division (the pad lane divides 1 by 1, so that whatever
        // the pads hold cannot slow it), then std::clamp's two comparisons, which keep a NaN.
        const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
        const __m128 d = _mm_or_ps(
            _mm_and_ps(xyz, _mm_sub_ps(_mm_load_ps(&p1.x), _mm_load_ps(&p0.x))),
            _mm_andnot_ps(xyz, _mm_set1_ps(1.0f)));
        const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), d);
        _mm_store_ps(&idirection.x,
                     _mm_max_ps(_mm_set1_ps(-1e9f), _mm_min_ps(_mm_set1_ps(1e9f), r)));
        box.set(min(p0, p1), max(p0, p1));
    }

    // p0, end and end - p0 are finite: no slab product is then a NaN.
    bool finite() const {
        auto zero_less = [](__m128 v) { return _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps()); };
        const __m128 a = _mm_load_ps(&p0.x), b = _mm_load_ps(&end.x);
        return (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(zero_less(a), zero_less(b)),
                                           zero_less(_mm_sub_ps(b, a)))) &
                7) == 7;
    }

    bool passes(const BoundBox &bb) const {
        return passes(_mm_load_ps(&bb.getMin().x), _mm_load_ps(&bb.getMax().x));
    }

    // The segment's box overlaps the box lo .. hi (BoundBox::inside, three lanes at a time)
    // and its slabs let the segment through (irayBoundBoxIntersection); the fourth lanes take
    // no part.
    bool passes(__m128 lo, __m128 hi) const {
        const __m128 box_lo = _mm_load_ps(&box.getMin().x), box_hi = _mm_load_ps(&box.getMax().x);
        return _mm_comige_ss(hi, lo) && box.isValid() &&
               (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(box_lo, hi), _mm_cmple_ps(lo, box_hi))) &
                7) == 7 &&
               segmentBoxSlabs(_mm_load_ps(&p0.x), _mm_load_ps(&idirection.x), lo, hi);
    }

    // passes(lo, hi) for a finite segment and a box finite and ordered on every axis: no
    // product is then a NaN, and each axis's entry is the smaller of its two products, its
    // exit the larger (equal products compare alike whichever is taken).
    bool passesOrdered(__m128 lo, __m128 hi) const {
        const __m128 vp = _mm_load_ps(&p0.x), vr = _mm_load_ps(&idirection.x);
        const __m128 overlap = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(&box.getMin().x), hi),
                                          _mm_cmple_ps(lo, _mm_load_ps(&box.getMax().x)));
        const __m128 a = _mm_mul_ps(_mm_sub_ps(lo, vp), vr);
        const __m128 b = _mm_mul_ps(_mm_sub_ps(hi, vp), vr);
        const __m128 enter = _mm_min_ps(a, b), leave = _mm_max_ps(a, b);
        const __m128 turned1 = _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 turned2 = _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 meets =
            _mm_and_ps(_mm_and_ps(_mm_cmple_ps(enter, turned1), _mm_cmple_ps(enter, turned2)),
                       _mm_and_ps(_mm_cmpgt_ps(leave, _mm_setzero_ps()),
                                  _mm_cmplt_ps(enter, _mm_set1_ps(1.0f))));
        return (_mm_movemask_ps(_mm_and_ps(overlap, meets)) & 7) == 7;
    }

    bool nearLeft(const MeshBoundNode &node) const { return node.position > p0[node.axis]; }
};

// A node box that is finite and ordered on every axis.
inline bool ordered_box(const MeshBoundNode &node) {
    for (int k = 0; k < 3; k++) {
        const float lo = node.box.getMin()[k], hi = node.box.getMax()[k];
        if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi))
            return false;
    }
    return true;
}

// Fills tree.records from its nodes: record 0 holds the root as its left child and a child
// that no segment passes as its right one, then one record per inner node in pre-order; its
// split position is 1 when every node box is ordered_box, else 0. Leaves hold at most 16383
// entries.
template <class Item>
void build_walk_records(MeshBoundTree<Item> &tree) {
    const Vector<MeshBoundNode> &nodes = tree.nodes;
    std::vector<int> record(size_t(nodes.size()), 0);
    int count = 1;
    for (int i = 0; i < nodes.size(); i++) {
        if (nodes[i].left != -1)
            record[size_t(i)] = count++;
    }
    tree.records.resize(count);
    const BoundBox none;
    // Writes a child's box and reference and returns its size's bits.
    auto place = [&](MeshWalkRecord &r, int side, const BoundBox *box, int node) {
        int ref = -1, size = 0;
        if (box == nullptr) {
            box = &none;
        } else if (nodes[node].left != -1) {
            ref = record[size_t(node)];
        } else {
            ref = ~nodes[node].begin;
            size = nodes[node].end - nodes[node].begin;
        }
        for (int k = 0; k < 3; k++) {
            r.lo[side][k] = box->getMin()[k];
            r.hi[side][k] = box->getMax()[k];
        }
        r.lo[side][3] = std::bit_cast<float>(ref);
        return size << (2 + 15 * side);
    };
    MeshWalkRecord &root = tree.records[0];
    root.hi[0][3] = std::all_of(nodes.begin(), nodes.end(), ordered_box) ? 1.0f : 0.0f;
    root.hi[1][3] = std::bit_cast<float>(nodes.size() > 0 ? place(root, 0, &nodes[0].box, 0)
                                                          : place(root, 0, nullptr, -1));
    place(root, 1, nullptr, -1);
    for (int i = 0; i < nodes.size(); i++) {
        const MeshBoundNode &node = nodes[i];
        if (node.left == -1)
            continue;
        MeshWalkRecord &r = tree.records[record[size_t(i)]];
        int bits = node.axis | place(r, 0, &nodes[node.left].box, node.left) |
                   place(r, 1, &nodes[node.right].box, node.right);
        r.hi[0][3] = node.position;
        r.hi[1][3] = std::bit_cast<float>(bits);
    }
}

// Asks for the cache lines of a record's children: each inner child's record, each leaf child's
// entries.
template <class Item>
void prefetch_children(const MeshBoundTree<Item> &tree, const MeshWalkRecord &node) {
    const int bits = std::bit_cast<int>(node.hi[1][3]);
    for (int side = 0; side < 2; side++) {
        const int ref = std::bit_cast<int>(node.lo[side][3]);
        if (ref >= 0) {
            // An inner child's left child, when inner too, has the next record.
            __builtin_prefetch(&tree.records[ref]);
            if (ref + 1 < tree.records.size())
                __builtin_prefetch(&tree.records[ref + 1]);
            continue;
        }
        const int size = (bits >> (2 + 15 * side)) & 0x7fff;
        for (int i = ~ref; i < ~ref + size; i++)
            __builtin_prefetch(&tree.geometry[i]);
    }
}

// Four leaf entries at a time against the segment p .. p + d: each lane's plane terms and
// rayTriangleIntersection's answer, computed with the same operations in the same order as
// the one-by-one test (dot products summed x, y, z; no fused operations).
class LeafLanes {
public:
    LeafLanes(const vec3 &p, const vec3 &d)
        : px(_mm_set1_ps(p.x)), py(_mm_set1_ps(p.y)), pz(_mm_set1_ps(p.z)), dx(_mm_set1_ps(d.x)),
          dy(_mm_set1_ps(d.y)), dz(_mm_set1_ps(d.z)) {}

    // Stores each of the n (1 to 4) entries' den = dot(normal, d) and num = -(dot(normal, p)
    // + w), and returns the mask of those whose plane the segment crosses within 0 .. t and
    // whose triangle the line meets. A shorter segment crosses no plane this one does not.
    [[gnu::always_inline]] int test(const MeshLeafTriangle *entries, int n, float t, float *den,
                                    float *num) const {
        // Lanes past the n entries repeat the first one and are masked off.
        const MeshLeafTriangle *e[4] = {entries, entries + (n > 1 ? 1 : 0),
                                        entries + (n > 2 ? 2 : 0), entries + (n > 3 ? 3 : 0)};
        __m128 nx = _mm_load_ps(&e[0]->plane.x), ny = _mm_load_ps(&e[1]->plane.x),
               nz = _mm_load_ps(&e[2]->plane.x), w = _mm_load_ps(&e[3]->plane.x);
        _MM_TRANSPOSE4_PS(nx, ny, nz, w);
        const __m128 vden = dot(nx, ny, nz, dx, dy, dz);
        const __m128 vnum =
            _mm_xor_ps(_mm_set1_ps(-0.0f), _mm_add_ps(dot(nx, ny, nz, px, py, pz), w));
        const __m128 zero = _mm_setzero_ps(), reach = _mm_mul_ps(vden, _mm_set1_ps(t));
        const __m128 ahead = _mm_cmpgt_ps(vden, zero);
        const __m128 within = _mm_or_ps(
            _mm_and_ps(ahead, _mm_and_ps(_mm_cmple_ps(zero, vnum), _mm_cmple_ps(vnum, reach))),
            _mm_andnot_ps(ahead, _mm_and_ps(_mm_cmple_ps(reach, vnum), _mm_cmple_ps(vnum, zero))));
        const int crossed = _mm_movemask_ps(within) & ((1 << n) - 1);
        if (crossed == 0)
            return 0;
        _mm_store_ps(den, vden);
        _mm_store_ps(num, vnum);
        __m128 corners[3][4];
        for (int c = 0; c < 3; c++) {
            __m128 x = _mm_load_ps(&e[0]->points[c].x), y = _mm_load_ps(&e[1]->points[c].x),
                   z = _mm_load_ps(&e[2]->points[c].x), pad = _mm_load_ps(&e[3]->points[c].x);
            _MM_TRANSPOSE4_PS(x, y, z, pad);
            corners[c][0] = x;
            corners[c][1] = y;
            corners[c][2] = z;
        }
        return inside(corners[0], corners[1], corners[2]) & crossed;
    }

private:
    [[gnu::always_inline]] static __m128 dot(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by,
                                             __m128 bz) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
    }

    [[gnu::always_inline]] static __m128 cross_term(__m128 a1, __m128 b2, __m128 a2, __m128 b1) {
        return _mm_sub_ps(_mm_mul_ps(a1, b2), _mm_mul_ps(a2, b1));
    }

    // insideAlong(p, a, b, c, d): the signs of the unscaled barycentric terms.
    [[gnu::always_inline]] int inside(const __m128 *a, const __m128 *b, const __m128 *c) const {
        const __m128 e1x = _mm_sub_ps(b[0], a[0]), e1y = _mm_sub_ps(b[1], a[1]),
                     e1z = _mm_sub_ps(b[2], a[2]);
        const __m128 e2x = _mm_sub_ps(c[0], a[0]), e2y = _mm_sub_ps(c[1], a[1]),
                     e2z = _mm_sub_ps(c[2], a[2]);
        const __m128 pvx = cross_term(dy, e2z, dz, e2y), pvy = cross_term(dz, e2x, dx, e2z),
                     pvz = cross_term(dx, e2y, dy, e2x);
        const __m128 det = dot(e1x, e1y, e1z, pvx, pvy, pvz);
        const __m128 tx = _mm_sub_ps(px, a[0]), ty = _mm_sub_ps(py, a[1]),
                     tz = _mm_sub_ps(pz, a[2]);
        const __m128 u = dot(tx, ty, tz, pvx, pvy, pvz);
        const __m128 v = dot(dx, dy, dz, cross_term(ty, e1z, tz, e1y), cross_term(tz, e1x, tx, e1z),
                             cross_term(tx, e1y, ty, e1x));
        const __m128 zero = _mm_setzero_ps(), uv = _mm_add_ps(u, v);
        const __m128 ahead = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, det)),
                                        _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(uv, det)));
        const __m128 behind = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(u, zero), _mm_cmpge_ps(u, det)),
                                         _mm_and_ps(_mm_cmple_ps(v, zero), _mm_cmpge_ps(uv, det)));
        const __m128 positive = _mm_cmpgt_ps(det, zero);
        const __m128 side = _mm_or_ps(_mm_and_ps(positive, ahead), _mm_andnot_ps(positive, behind));
        return _mm_movemask_ps(_mm_andnot_ps(_mm_cmpeq_ps(det, zero), side));
    }

    __m128 px, py, pz, dx, dy, dz;
};

// Walks the leaves the segment p0 .. p1 reaches and tests each entry whose plane the segment
// crosses within 0 .. t against its triangle. hit(entry, fraction) is called for every triangle
// crossed, may change t (later nodes are then tested against p0 .. p0 + d * t) and returns
// false to end the walk. The nodes are met and tested in the order, and against the segment,
// of walk() with segment.nearLeft; each test reads the node's box from its parent's record.
template <class Item, class Hit>
void segment_walk(const MeshBoundTree<Item> &tree, const vec3 &p0, const vec3 &p1, float &t,
                  Hit hit) {
    const vec3 d = p1 - p0;
    Segment segment(p0, p1);
    const MeshWalkRecord *records = tree.records.get();
    const bool ordered = records[0].hi[0][3] != 0.0f;
    bool fast = ordered && segment.finite();
    const LeafLanes lanes(p0, d);
    auto leaf = [&](int begin, int end) {
        for (int first = begin; first < end; first += 4) {
            alignas(16) float den[4], num[4];
            int inside =
                lanes.test(tree.geometry.get() + first, std::min(4, end - first), t, den, num);
            for (; inside != 0; inside &= inside - 1) {
                const int k = __builtin_ctz(unsigned(inside));
                const bool within = den[k] > 0.0f ? 0.0f <= num[k] && num[k] <= den[k] * t
                                                  : den[k] * t <= num[k] && num[k] <= 0.0f;
                if (!within)
                    continue;
                if (!hit(first + k, num[k] / den[k]))
                    return false;
                segment.setEnd(p0 + d * t);
                fast = ordered && segment.finite();
            }
        }
        return true;
    };
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    // A child to test: its parent's record times two, plus one for the right child.
    auto test = [&](int child) {
        const MeshWalkRecord &r = records[child >> 1];
        const __m128 lo = _mm_and_ps(xyz, _mm_load_ps(r.lo[child & 1]));
        const __m128 hi = _mm_and_ps(xyz, _mm_load_ps(r.hi[child & 1]));
        return fast ? segment.passesOrdered(lo, hi) : segment.passes(lo, hi);
    };
    VectorStack<int, 128> stack;
    int child = 0;
    while (true) {
        if (test(child)) {
            const MeshWalkRecord &r = records[child >> 1];
            const int ref = std::bit_cast<int>(r.lo[child & 1][3]);
            if (ref >= 0) {
                const MeshWalkRecord &node = records[ref];
                prefetch_children(tree, node);
                const int bits = std::bit_cast<int>(node.hi[1][3]);
                const int near = ref * 2 + (node.hi[0][3] > p0[bits & 3] ? 0 : 1);
                stack.append(near ^ 1);
                child = near;
                continue;
            }
            const int size = (std::bit_cast<int>(r.hi[1][3]) >> (2 + 15 * (child & 1))) & 0x7fff;
            if (!leaf(~ref, ~ref + size))
                return;
        }
        if (stack.size() == 0)
            return;
        child = *stack.last();
        stack.resize(stack.size() - 1);
    }
}

}  // namespace mesh_tree
