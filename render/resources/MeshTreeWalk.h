/* MeshTreeWalk: the parts of a bound tree (MeshBoundTree) that static and skinned meshes share:
 * building one in pre-order, walking it with a box test, and the segment walk that finds the
 * triangles a segment crosses, nearest first as far as the tree's order allows.
 *
 * Rules of use:
 * - Builds never recurse (a heap stack); walks use a stack of 128 entries inside the call, which
 *   a tree built by splitting ranges in two cannot exceed for any index range of int.
 * - The segment walk reads each leaf entry's plane and points from the tree's plane and
 *   geometry lists, which must hold one record per leaf entry, and its wide nodes, which build_wide must have
 *   made from the nodes as they are.
 */

#pragma once

#include "corelib/VectorStack.h"
#include "math/Intersection.h"
#include "render/resources/Mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>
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

    MATH_INLINE void setEnd(const vec3 &p1) {
        end = p1;
        // The three reciprocals in one division, then std::clamp's two comparisons, which keep
        // a NaN.
        const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f),
                                    _mm_sub_ps(_mm_load_ps(&p1.x), _mm_load_ps(&p0.x)));
        _mm_store_ps(&idirection.x,
                     _mm_max_ps(_mm_set1_ps(-1e9f), _mm_min_ps(_mm_set1_ps(1e9f), r)));
        box.set(min(p0, p1), max(p0, p1));
    }

    // The segment's box overlaps the node's (BoundBox::inside, three lanes at a time) and the
    // node's slabs let the segment through (irayBoundBoxIntersection).
    MATH_INLINE bool passes(const BoundBox &bb) const {
        const __m128 lo = _mm_load_ps(&bb.getMin().x), hi = _mm_load_ps(&bb.getMax().x);
        const __m128 box_lo = _mm_load_ps(&box.getMin().x), box_hi = _mm_load_ps(&box.getMax().x);
        return bb.isValid() && box.isValid() &&
               (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(box_lo, hi), _mm_cmple_ps(lo, box_hi))) &
                7) == 7 &&
               segmentBoxSlabs(p0, idirection, bb.getMin(), bb.getMax());
    }

    // passes for the four lanes of a wide node, bit i for lane i.
    MATH_INLINE int passes(const MeshWideNode &wide) const {
        if (!box.isValid())
            return 0;
        __m128 lo[3], hi[3];
        __m128 overlap = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (int k = 0; k < 3; k++) {
            lo[k] = _mm_loadu_ps(wide.lo[k]);
            hi[k] = _mm_loadu_ps(wide.hi[k]);
            overlap = _mm_and_ps(overlap, _mm_and_ps(_mm_cmple_ps(_mm_set1_ps(box.getMin()[k]), hi[k]),
                                                     _mm_cmple_ps(lo[k], _mm_set1_ps(box.getMax()[k]))));
        }
        return _mm_movemask_ps(overlap) & segmentBoxesSlabs(p0, idirection, lo, hi);
    }

    bool nearLeft(const MeshBoundNode &node) const { return node.position > p0[node.axis]; }
    bool nearLeft(const MeshWideNode &wide, int split) const {
        return wide.position[split] > p0[wide.axis[split]];
    }
};

// Fills the tree's wide nodes from its nodes, in pre-order of the nodes they stand for.
template <class Item>
void build_wide(MeshBoundTree<Item> &tree) {
    const Vector<MeshBoundNode> &nodes = tree.nodes;
    std::vector<MeshWideNode> wide;
    std::vector<std::pair<int, int>> pending;
    if (nodes.size() > 0 && nodes[0].left != -1) {
        wide.emplace_back();
        pending.push_back({0, 0});
    }
    while (!pending.empty()) {
        const auto [index, place] = pending.back();
        pending.pop_back();
        MeshWideNode out;
        const MeshBoundNode &node = nodes[index];
        out.axis[0] = node.axis;
        out.position[0] = node.position;
        const int children[2] = {node.left, node.right};
        for (int c = 0; c < 2; c++) {
            const MeshBoundNode &child = nodes[children[c]];
            out.axis[1 + c] = child.axis;
            out.position[1 + c] = child.position;
            const int lanes[2] = {child.left != -1 ? child.left : children[c], child.right};
            for (int e = 0; e < 2; e++) {
                const int lane = 2 * c + e, entry = lanes[e];
                out.wide[lane] = -1;
                out.begin[lane] = entry >= 0 ? nodes[entry].begin : 0;
                out.end[lane] = entry >= 0 ? nodes[entry].end : 0;
                const vec3 lo = entry >= 0 ? nodes[entry].box.getMin() : vec3(INFINITY);
                const vec3 hi = entry >= 0 ? nodes[entry].box.getMax() : vec3(-INFINITY);
                for (int k = 0; k < 3; k++) {
                    out.lo[k][lane] = lo[k];
                    out.hi[k][lane] = hi[k];
                }
                if (entry >= 0 && nodes[entry].left != -1) {
                    out.wide[lane] = int(wide.size());
                    wide.emplace_back();
                    pending.push_back({entry, out.wide[lane]});
                }
            }
        }
        wide[size_t(place)] = out;
    }
    tree.wide.resize(int(wide.size()));
    std::copy(wide.begin(), wide.end(), tree.wide.begin());
}

// Walks the leaves the segment p0 .. p1 reaches and tests each entry whose plane the segment
// crosses within 0 .. t against its triangle. hit(entry, fraction) is called for every triangle
// crossed, may change t (later nodes are then tested against p0 .. p0 + d * t) and returns
// false to end the walk.
//
// The walk takes the nodes in the order and with the tests of a walk over the nodes one by one
// that descends to the nearer child first: a wide node tests its four lanes at once, and a lane
// tested before a hit shortened the segment is tested again on its own when its turn comes. The
// children between a node and its grandchildren need no test of their own, since their boxes
// hold their children's.
template <class Item, class Hit>
void segment_walk(const MeshBoundTree<Item> &tree, const vec3 &p0, const vec3 &p1, float &t,
                  Hit hit) {
    const vec3 d = p1 - p0;
    Segment segment(p0, p1);
    int hits = 0;
    auto visit = [&](int begin, int end) __attribute__((always_inline)) {
        for (int i = begin; i < end; i++) {
            const vec4 &plane = tree.planes[i];
            vec3 normal(plane.x, plane.y, plane.z);
            float den = dot(normal, d);
            float num = -(dot(normal, p0) + plane.w);
            bool within =
                den > 0.0f ? 0.0f <= num && num <= den * t : den * t <= num && num <= 0.0f;
            const vec4 *c = tree.geometry[i].points;
            if (!within || !rayTriangleIntersection(p0, d, vec3(c[0].x, c[0].y, c[0].z),
                                                    vec3(c[1].x, c[1].y, c[1].z),
                                                    vec3(c[2].x, c[2].y, c[2].z)))
                continue;
            if (!hit(i, num / den))
                return false;
            segment.setEnd(p0 + d * t);
            hits++;
        }
        return true;
    };
    const Vector<MeshBoundNode> &nodes = tree.nodes;
    if (nodes.size() == 0 || !segment.passes(nodes[0].box))
        return;
    if (tree.wide.size() == 0) {
        visit(nodes[0].begin, nodes[0].end);
        return;
    }
    // A lane still to visit, with the number of hits when its wide node tested it.
    struct Pending {
        const MeshWideNode *wide;
        int lane, hits;
    };
    VectorStack<Pending, 128> stack;
    const MeshWideNode *wide = &tree.wide[0];
    while (true) {
        const int meets = segment.passes(*wide);
        // The lanes in visiting order, pushed last first.
        int order[4] = {0, 1, 2, 3};
        if (!segment.nearLeft(*wide, 1))
            std::swap(order[0], order[1]);
        if (!segment.nearLeft(*wide, 2))
            std::swap(order[2], order[3]);
        if (!segment.nearLeft(*wide, 0)) {
            std::swap(order[0], order[2]);
            std::swap(order[1], order[3]);
        }
        for (int k = 3; k >= 0; k--) {
            if (meets & (1 << order[k]))
                stack.append({wide, order[k], hits});
        }
        wide = nullptr;
        while (wide == nullptr) {
            if (stack.size() == 0)
                return;
            const Pending next = *stack.last();
            stack.resize(stack.size() - 1);
            if (next.hits != hits && !(segment.passes(*next.wide) & (1 << next.lane)))
                continue;
            if (next.wide->wide[next.lane] >= 0) {
                wide = &tree.wide[next.wide->wide[next.lane]];
                __builtin_prefetch(wide);
            } else if (!visit(next.wide->begin[next.lane], next.wide->end[next.lane])) {
                return;
            }
        }
    }
}

}  // namespace mesh_tree
