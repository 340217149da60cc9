// SpatialTree queries: depth-first walks with an explicit stack. At each tree node a query may
// take the whole subtree (a collector adds it), or visit the node (test its items and go on
// into its children in the query's order), or leave it.

#include "world/SpatialTree.h"

#include "corelib/VectorStack.h"
#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "world/SpatialDistance.h"
#include "world/SpatialItem.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <xmmintrin.h>

namespace {

using Stack = VectorStack<const SpatialTree *, 128>;

// The type of an untyped query.
constexpr int ANY = INT_MIN;

const SpatialTree *pop(Stack &stack) {
    if (stack.size() == 0)
        return nullptr;
    const SpatialTree *n = stack[stack.size() - 1];
    stack.remove(stack.size() - 1, 1);
    return n;
}

float distance2(const vec3 &a, const vec3 &b) {
    vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

float idistanceScale() {
    const Render *render = engine_globals.render;
    return render != nullptr ? render->getIDistanceScale() : 1.0f;
}

/******************************************************************************\
*
* Tests
*
\******************************************************************************/

// The whole sphere inside every plane and every portal.
int holds(const BoundFrustum &bf, const BoundSphere &bs) {
    vec3 c = bs.getCenter();
    return bf.insidePortals(c, -bs.getRadius()) && bf.inside(c, -bs.getRadius());
}

int meets(const BoundFrustum &bf, const BoundBox &bb) {
    return bf.insidePortals(bb.getMin(), bb.getMax()) && bf.inside(bb.getMin(), bb.getMax());
}

int meets(const BoundFrustum &bf, const BoundSphere &bs, const BoundBox &bb) {
    return holds(bf, bs) || meets(bf, bb);
}

// The sphere s reaches the sphere b, and holds it whole.
int queriesOverlaps(const BoundSphere &s, const BoundSphere &b) {
    float r = s.getRadius() + b.getRadius();
    return distance2(s.getCenter(), b.getCenter()) <= r * r;
}

int contains(const BoundSphere &s, const BoundSphere &b) {
    float r = s.getRadius() - b.getRadius();
    return b.isValid() && r > 0.0f && distance2(s.getCenter(), b.getCenter()) <= r * r;
}

// The segment from p0 to p1 crosses a box by its entry and exit parameters along each axis;
// a clamped inverse direction stands in for a direction parallel to an axis.
struct Segment {
    vec3 p0;
    BoundBox bounds;
    alignas(16) float k[4] = {};

    Segment(const vec3 &p0, const vec3 &p1) : p0(p0), bounds(min(p0, p1), max(p0, p1)) {
        for (int i = 0; i < 3; i++) {
            float d = p1[i] - p0[i];
            k[i] = std::fabs(d) < 1e-9f ? std::copysign(1e9f, d)
                                        : std::clamp(1.0f / d, -1e9f, 1e9f);
        }
    }

    // The box grown by radius on every side; a cleared box stays out of reach. The segment's
    // box must overlap it (BoundBox::inside) and the segment enter it before it leaves, inside
    // 0 .. 1: each axis enters at its near side and leaves at its far one, the latest entry and
    // the earliest exit taken axis by axis. Three lanes at a time up to the last step.
    int meets(const BoundBox &bb, float radius) const {
        if (!bb.isValid() || !bounds.isValid())
            return 0;
        const __m128 reach = _mm_set1_ps(radius);
        const __m128 lo = _mm_sub_ps(_mm_load_ps(&bb.getMin().x), reach);
        const __m128 hi = _mm_add_ps(_mm_load_ps(&bb.getMax().x), reach);
        const __m128 overlap = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(&bounds.getMin().x), hi),
                                          _mm_cmple_ps(lo, _mm_load_ps(&bounds.getMax().x)));
        if ((_mm_movemask_ps(overlap) & 7) != 7)
            return 0;
        const __m128 vk = _mm_load_ps(k), p = _mm_load_ps(&p0.x);
        const __m128 ahead = _mm_cmpge_ps(vk, _mm_setzero_ps());
        const __m128 near = _mm_or_ps(_mm_and_ps(ahead, lo), _mm_andnot_ps(ahead, hi));
        const __m128 far = _mm_or_ps(_mm_and_ps(ahead, hi), _mm_andnot_ps(ahead, lo));
        alignas(16) float enter[4], leave[4];
        _mm_store_ps(enter, _mm_mul_ps(vk, _mm_sub_ps(near, p)));
        _mm_store_ps(leave, _mm_mul_ps(vk, _mm_sub_ps(far, p)));
        float entry = -1e30f, exit = 1e30f;
        for (int i = 0; i < 3; i++) {
            entry = std::max(entry, enter[i]);
            exit = std::min(exit, leave[i]);
        }
        return (entry <= exit) & (exit > 0.0f) & (entry < 1.0f);
    }
};

/******************************************************************************\
*
* Child orders
*
\******************************************************************************/

struct LeftFirst {
    const SpatialTree *descend(const SpatialTree *n, Stack &stack) const {
        stack.append(n->getRight());
        return n->getLeft();
    }
};

// Equal distances enter the right child first.
struct NearerFirst {
    vec3 point;

    int reaches(const SpatialItem &) const { return 1; }

    const SpatialTree *descend(const SpatialTree *n, Stack &stack) const {
        const SpatialTree *l = n->getLeft(), *r = n->getRight();
        int left_first = distance2(r->getBoundSphere().getCenter(), point) >
                         distance2(l->getBoundSphere().getCenter(), point);
        stack.append(left_first ? r : l);
        return left_first ? l : r;
    }
};

// Only children whose sphere surface lies within the radius, nearer surface first.
struct WithinRadius {
    vec3 point;
    float radius;

    int reaches(const SpatialItem &item) const {
        return SpatialDistance::surface(item.getBoundSphere(), point) <= radius;
    }

    const SpatialTree *descend(const SpatialTree *n, Stack &stack) const {
        const SpatialTree *l = n->getLeft(), *r = n->getRight();
        float sl = SpatialDistance::surface(l->getBoundSphere(), point);
        float sr = SpatialDistance::surface(r->getBoundSphere(), point);
        int in_l = radius > sl, in_r = radius > sr;
        if (in_l && in_r) {
            stack.append(sl < sr ? r : l);
            return sl < sr ? l : r;
        }
        if (in_l || in_r)
            return in_l ? l : r;
        return pop(stack);
    }
};

/******************************************************************************\
*
* The walk
*
\******************************************************************************/

template <class Query>
void walk(const SpatialTree *n, Query &query, Vector<Node *> &nodes) {
    Stack stack;
    while (n != nullptr) {
        if (query.whole(n)) {
            query.collect(n, nodes);
        } else if (query.visit(n)) {
            for (const SpatialItem *item = n->getItems(); item != nullptr; item = item->getNext()) {
                if ((query.type == ANY || item->getType() == query.type) && query.accept(*item))
                    nodes.append(item->getNode());
            }
            if (n->getLeft() != nullptr) {
                n = query.order.descend(n, stack);
                continue;
            }
        }
        n = pop(stack);
    }
}

// The visible-distance test: an item passes when its maximum distance reaches the distance
// from the point to the surface of its tree node's sphere, unscaled.
struct VisibleFrom {
    vec3 point;
    float idscale = idistanceScale();
    float distance = 0.0f;

    void at(const SpatialTree *n) {
        distance = SpatialDistance::surface(n->getBoundSphere(), point) * idscale;
    }
    int passes(const SpatialItem &item) const { return item.getMaxDistance() >= distance; }
};

// Collectors of a whole subtree: every item, or those within their visible distance (from the
// camera, nearer first, or within a radius of a point).
struct AllItems {
    int type;
    LeftFirst order;

    int whole(const SpatialTree *) const { return 0; }
    int visit(const SpatialTree *) const { return 1; }
    int accept(const SpatialItem &) const { return 1; }
    void collect(const SpatialTree *, Vector<Node *> &) const {}
};

template <class Order>
struct VisibleItems {
    int type;
    Order order;
    VisibleFrom visible{order.point};

    int whole(const SpatialTree *) const { return 0; }
    int visit(const SpatialTree *n) {
        visible.at(n);
        return 1;
    }
    int accept(const SpatialItem &item) const {
        return visible.passes(item) && order.reaches(item);
    }
    void collect(const SpatialTree *, Vector<Node *> &) const {}
};

void collect_nodes(const SpatialTree *n, int type, Vector<Node *> &nodes) {
    AllItems query{type, {}};
    walk(n, query, nodes);
}

void collect_visible_nodes(const SpatialTree *n, const vec3 &camera, int type,
                           Vector<Node *> &nodes) {
    VisibleItems<NearerFirst> query{type, {camera}};
    walk(n, query, nodes);
}

void collect_visible_nodes(const SpatialTree *n, const vec3 &point, float radius, int type,
                           Vector<Node *> &nodes) {
    VisibleItems<WithinRadius> query{type, {point, radius}};
    walk(n, query, nodes);
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

struct BoxQuery {
    int type;
    LeftFirst order;
    const BoundBox &bb;
    int shortcut = 1;

    int whole(const SpatialTree *n) const { return shortcut && bb.insideAll(n->getBoundBox()); }
    int visit(const SpatialTree *n) const { return bb.inside(n->getBoundBox()); }
    int accept(const SpatialItem &item) const { return bb.inside(item.getBoundBox()); }
    void collect(const SpatialTree *n, Vector<Node *> &nodes) const {
        collect_nodes(n, type, nodes);
    }
};

struct SphereQuery {
    int type;
    LeftFirst order;
    const BoundSphere &bs;
    BoundBox bb{bs};
    int shortcut = 1;

    int whole(const SpatialTree *n) const { return shortcut && contains(bs, n->getBoundSphere()); }
    int visit(const SpatialTree *n) const { return queriesOverlaps(bs, n->getBoundSphere()); }
    int accept(const SpatialItem &item) const {
        return queriesOverlaps(bs, item.getBoundSphere()) && bb.inside(item.getBoundBox());
    }
    void collect(const SpatialTree *n, Vector<Node *> &nodes) const {
        collect_nodes(n, type, nodes);
    }
};

// The frustum forms; Extra narrows each step by a box or a sphere (or nothing).
template <class Extra>
struct FrustumQuery {
    int type;
    NearerFirst order;
    const BoundFrustum &bf;
    Extra extra;
    VisibleFrom visible{order.point};

    int whole(const SpatialTree *n) const {
        return holds(bf, n->getBoundSphere()) && extra.whole(n);
    }
    int visit(const SpatialTree *n) {
        if (!meets(bf, n->getBoundBox()) || !extra.visit(n))
            return 0;
        visible.at(n);
        return 1;
    }
    int accept(const SpatialItem &item) const {
        return visible.passes(item) && extra.accept(item) &&
               meets(bf, item.getBoundSphere(), item.getBoundBox());
    }
    void collect(const SpatialTree *n, Vector<Node *> &nodes) const {
        collect_visible_nodes(n, order.point, type, nodes);
    }
};

struct NoExtra {
    int whole(const SpatialTree *) const { return 1; }
    int visit(const SpatialTree *) const { return 1; }
    int accept(const SpatialItem &) const { return 1; }
};

struct BoxExtra {
    BoxQuery box;
    int whole(const SpatialTree *n) const { return box.whole(n); }
    int visit(const SpatialTree *n) const { return box.visit(n); }
    int accept(const SpatialItem &item) const { return box.accept(item); }
};

struct SphereExtra {
    SphereQuery sphere;
    int whole(const SpatialTree *n) const { return sphere.whole(n); }
    int visit(const SpatialTree *n) const { return sphere.visit(n); }
    int accept(const SpatialItem &item) const { return sphere.accept(item); }
};

// Within a radius of a point, optionally less what an occluder hides: the occluder tests each
// tree node's boxes relative to the node's box centre.
struct RadiusQuery {
    int type;
    WithinRadius order;
    const BoundFrustum &bf;
    Occluder *occluder = nullptr;
    const mat4 *transform = nullptr;
    VisibleFrom visible{order.point};
    vec3 center = vec3(0.0f);

    // Called first at every tree node: it moves the occluder there.
    int whole(const SpatialTree *n) {
        const BoundBox &bb = n->getBoundBox();
        if (occluder != nullptr) {
            center = (bb.getMin() + bb.getMax()) * 0.5f;
            mat4 at;
            occluder->setTransform(mul(at, *transform, translate(center)));
        }
        if (!holds(bf, n->getBoundSphere()))
            return 0;
        return occluder == nullptr || occluder->insideAll(bb.getMin() - center,
                                                          bb.getMax() - center);
    }
    int visit(const SpatialTree *n) {
        const BoundBox &bb = n->getBoundBox();
        if (!meets(bf, bb))
            return 0;
        if (occluder != nullptr && !occluder->inside(bb.getMin() - center, bb.getMax() - center))
            return 0;
        visible.at(n);
        return 1;
    }
    int accept(const SpatialItem &item) const {
        const BoundBox &bb = item.getBoundBox();
        return visible.passes(item) && meets(bf, item.getBoundSphere(), bb) && order.reaches(item) &&
               (occluder == nullptr || occluder->inside(bb.getMin() - center, bb.getMax() - center));
    }
    void collect(const SpatialTree *n, Vector<Node *> &nodes) const {
        collect_visible_nodes(n, order.point, order.radius, type, nodes);
    }
};

struct SegmentQuery {
    int type;
    NearerFirst order;
    Segment segment;
    float radius;

    int whole(const SpatialTree *) const { return 0; }
    int visit(const SpatialTree *n) const { return segment.meets(n->getBoundBox(), radius); }
    int accept(const SpatialItem &item) const { return segment.meets(item.getBoundBox(), radius); }
    void collect(const SpatialTree *, Vector<Node *> &) const {}
};

template <class Query>
void run(const SpatialTree *root, Query query, Vector<Node *> &nodes) {
    walk(root, query, nodes);
}

} // namespace

void SpatialTree::getNodes(const BoundBox &bb, Vector<Node *> &nodes) const {
    getNodes(bb, ANY, nodes);
}

void SpatialTree::getNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) const {
    run(this, BoxQuery{type, {}, bb}, nodes);
}

void SpatialTree::getNodes(const BoundSphere &bs, Vector<Node *> &nodes) const {
    getNodes(bs, ANY, nodes);
}

void SpatialTree::getNodes(const BoundSphere &bs, int type, Vector<Node *> &nodes) const {
    run(this, SphereQuery{type, {}, bs}, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, Vector<Node *> &nodes) const {
    getNodes(bf, ANY, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, int type, Vector<Node *> &nodes) const {
    run(this, FrustumQuery<NoExtra>{type, {bf.getCamera()}, bf, {}}, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, const BoundBox &bb,
                           Vector<Node *> &nodes) const {
    getNodes(bf, bb, ANY, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, const BoundBox &bb, int type,
                           Vector<Node *> &nodes) const {
    run(this, FrustumQuery<BoxExtra>{type, {bf.getCamera()}, bf, {{type, {}, bb}}}, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, const BoundSphere &bs,
                           Vector<Node *> &nodes) const {
    getNodes(bf, bs, ANY, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                           Vector<Node *> &nodes) const {
    run(this, FrustumQuery<SphereExtra>{type, {bf.getCamera()}, bf, {{type, {}, bs}}}, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, const vec3 &point, float radius,
                           Vector<Node *> &nodes) const {
    getNodes(bf, point, radius, ANY, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, const vec3 &point, float radius, int type,
                           Vector<Node *> &nodes) const {
    run(this, RadiusQuery{type, {point, radius}, bf}, nodes);
}

void SpatialTree::getNodes(const BoundFrustum &bf, Occluder &occluder, const mat4 &transform,
                           const vec3 &point, float radius, Vector<Node *> &nodes) const {
    run(this, RadiusQuery{ANY, {point, radius}, bf, &occluder, &transform}, nodes);
}

void SpatialTree::getIntersectionNodes(const vec3 &p0, const vec3 &p1,
                                       Vector<Node *> &nodes) const {
    getIntersectionNodes(p0, p1, 0.0f, ANY, nodes);
}

void SpatialTree::getIntersectionNodes(const vec3 &p0, const vec3 &p1, int type,
                                       Vector<Node *> &nodes) const {
    getIntersectionNodes(p0, p1, 0.0f, type, nodes);
}

void SpatialTree::getIntersectionNodes(const vec3 &p0, const vec3 &p1, float radius,
                                       Vector<Node *> &nodes) const {
    getIntersectionNodes(p0, p1, radius, ANY, nodes);
}

void SpatialTree::getIntersectionNodes(const vec3 &p0, const vec3 &p1, float radius, int type,
                                       Vector<Node *> &nodes) const {
    run(this, SegmentQuery{type, {p0}, Segment(p0, p1), radius}, nodes);
}

void SpatialTree::getCollisionNodes(const BoundBox &bb, Vector<Node *> &nodes) const {
    run(this, BoxQuery{ANY, {}, bb, 0}, nodes);
}

void SpatialTree::getCollisionNodes(const BoundSphere &bs, Vector<Node *> &nodes) const {
    run(this, SphereQuery{ANY, {}, bs, BoundBox(bs), 0}, nodes);
}

void SpatialTree::getCollisionNodes(const vec3 &p0, const vec3 &p1,
                                    Vector<Node *> &nodes) const {
    getIntersectionNodes(p0, p1, nodes);
}
