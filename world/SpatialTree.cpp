// SpatialTree: building, inserting, removing, moving and refreshing the bound trees, and their
// debug drawing. The queries are in SpatialQueries.cpp.

#include "world/SpatialTree.h"

#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "world/SpatialDistance.h"
#include "world/SpatialItem.h"

#include <algorithm>

#include <xmmintrin.h>

namespace {

// Which side of a split plane a point lies on: 1 for left.
int isLeft(const vec4 &plane, const vec3 &p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0f;
}

int lessEqual3(const vec3 &a, const vec3 &b) {
    return a.x <= b.x && a.y <= b.y && a.z <= b.z;
}

// Overlap on x, y and z, with touching faces overlapping; a cleared box meets nothing.
int treeOverlaps(const BoundBox &a, const BoundBox &b) {
    return lessEqual3(a.getMin(), b.getMax()) && lessEqual3(b.getMin(), a.getMax());
}

// What expanding a cleared box by each box in turn gives: the first valid box, then the
// lanes' minimum and maximum, as BoundBox::expand takes them, without a call per box.
class BoxUnion {
public:
    void add(const BoundBox &bb) {
        if (!bb.isValid())
            return;
        const __m128 min = _mm_load_ps(&bb.getMin().x), max = _mm_load_ps(&bb.getMax().x);
        lo = found ? _mm_min_ps(lo, min) : min;
        hi = found ? _mm_max_ps(hi, max) : max;
        found = 1;
    }
    BoundBox get() const {
        if (!found)
            return BoundBox();
        vec3 min, max;
        _mm_store_ps(&min.x, lo);
        _mm_store_ps(&max.x, hi);
        return BoundBox(min, max);
    }

private:
    __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
    int found = 0;
};

} // namespace

/******************************************************************************\
*
* Building
*
\******************************************************************************/

void SpatialTree::add_item(SpatialItem *item) {
    item->prev = nullptr;
    item->next = items;
    if (items != nullptr)
        items->prev = item;
    items = item;
    item->tree = this;
    num_items++;
}

void SpatialTree::remove_item(SpatialItem *item) {
    if (item->prev != nullptr)
        item->prev->next = item->next;
    else
        items = item->next;
    if (item->next != nullptr)
        item->next->prev = item->prev;
    item->prev = item->next = nullptr;
    item->tree = nullptr;
    num_items--;
}

void SpatialTree::mark() {
    for (SpatialTree *n = this; n != nullptr && !n->dirty; n = n->parent)
        n->dirty = 1;
}

void SpatialTree::update_bounds() {
    BoxUnion bb;
    for (const SpatialItem *item = items; item != nullptr; item = item->next)
        bb.add(item->bound_box);
    if (left != nullptr) {
        bb.add(left->bound_box);
        bb.add(right->bound_box);
    }
    bound_box = bb.get();
    bound_sphere.set(bound_box);
    dirty = 0;
}

// The mean of the centres along the longest axis of the node's box; equal extents choose the
// later axis.
void SpatialTree::get_split_plane(SpatialItem *const *list, int count) {
    vec3 m(0.0f);
    for (int i = 0; i < count; i++)
        m += list[i]->bound_sphere.getCenter();
    m *= 1.0f / float(count);
    vec3 d = bound_box.getMax() - bound_box.getMin();
    if (d.x > d.y && d.x > d.z)
        plane = vec4(1.0f, 0.0f, 0.0f, -m.x);
    else if (d.y > d.z)
        plane = vec4(0.0f, 1.0f, 0.0f, -m.y);
    else
        plane = vec4(0.0f, 0.0f, 1.0f, -m.z);
}

// The items are a range of one array that the build reorders in place: the large ones leave
// it for the node, and the rest splits into its left part and its right part, each in the
// order it had, for the two children. The right part waits in `spare` while the left one
// moves up: each centre is tested once.
SpatialTree *SpatialTree::build(SpatialTree *parent, SpatialItem **list, int count,
                                Vector<SpatialItem *> &spare) {
    SpatialTree *n = new SpatialTree();
    n->parent = parent;
    BoxUnion bb;
    for (int i = 0; i < count; i++)
        bb.add(list[i]->bound_box);
    n->bound_box = bb.get();
    n->bound_sphere.set(n->bound_box);
    vec3 center = (n->bound_box.getMin() + n->bound_box.getMax()) * 0.5f;
    vec3 reach = (n->bound_box.getMax() - n->bound_box.getMin()) * 0.75f;
    n->enlarged_box.set(center - reach, center + reach);

    float large = n->bound_sphere.getRadius() * 0.5f;
    for (int i = 0; i < count;) {
        if (list[i]->bound_sphere.getRadius() > large) {
            n->add_item(list[i]);
            list[i] = list[--count];
        } else {
            i++;
        }
    }
    if (count > MAX_LEAF_ITEMS) {
        n->get_split_plane(list, count);
        spare.resize(count);
        SpatialItem **right = spare.get();
        int num_left = 0, num_right = 0;
        for (int i = 0; i < count; i++) {
            SpatialItem *item = list[i];
            if (isLeft(n->plane, item->bound_sphere.getCenter()))
                list[num_left++] = item;
            else
                right[num_right++] = item;
        }
        if (num_left != 0 && num_right != 0) {
            std::copy(right, right + num_right, list + num_left);
            n->left = build(n, list, num_left, spare);
            n->right = build(n, list + num_left, num_right, spare);
            return n;
        }
    }
    for (int i = 0; i < count; i++)
        n->add_item(list[i]);
    return n;
}

void SpatialTree::get_items(Vector<SpatialItem *> &out) const {
    for (SpatialItem *item = items; item != nullptr; item = item->next)
        out.append(item);
    if (left != nullptr) {
        left->get_items(out);
        right->get_items(out);
    }
}

// The nodes alone: the items, about to be added to other nodes, keep their links until then.
void SpatialTree::discard(SpatialTree *n) {
    if (n == nullptr)
        return;
    discard(n->left);
    discard(n->right);
    delete n;
}

void SpatialTree::destroy(SpatialTree *&root) {
    if (root == nullptr)
        return;
    destroy(root->left);
    destroy(root->right);
    while (root->items != nullptr)
        root->remove_item(root->items);
    delete root;
    root = nullptr;
}

/******************************************************************************\
*
* Changes
*
\******************************************************************************/

// The descent stops at the item's own node, at a leaf, or where the item is too large to go
// further.
SpatialTree *SpatialTree::find(SpatialTree *p, const SpatialItem *item) {
    while (p != item->tree && p->left != nullptr &&
           p->bound_sphere.getRadius() * 0.5f > item->bound_sphere.getRadius())
        p = isLeft(p->plane, item->bound_sphere.getCenter()) ? p->left : p->right;
    return p;
}

SpatialTree *SpatialTree::insert(SpatialTree *&root, SpatialItem *item) {
    if (root == nullptr) {
        Vector<SpatialItem *> unused;
        root = build(nullptr, &item, 1, unused);
        return root;
    }
    SpatialTree *p = find(root, item);
    if (p->num_items < MAX_LEAF_ITEMS) {
        const BoundBox &bb = item->bound_box;
        if (lessEqual3(p->bound_box.getMin(), bb.getMin()) &&
            lessEqual3(bb.getMax(), p->bound_box.getMax())) {
            p->add_item(item);
            p->mark();
            return p;
        }
        if (treeOverlaps(bb, p->enlarged_box)) {
            p->add_item(item);
            p->update_bounds();
            p->mark();
            return p;
        }
    }
    return rebuild(root, p, item);
}

// The subtree at p is built again with the new item, in p's place, every one of its items
// added anew. Tree changes run on one thread at a time; the lists are only borrowed.
SpatialTree *SpatialTree::rebuild(SpatialTree *&root, SpatialTree *p, SpatialItem *item) {
    thread_local Vector<SpatialItem *> list, spare;
    list.clear();
    p->get_items(list);
    list.append(item);
    SpatialTree *q = p->parent;
    SpatialTree **link = q == nullptr ? &root : (q->left == p ? &q->left : &q->right);
    discard(*link);
    *link = build(q, list.get(), list.size(), spare);
    (*link)->update_bounds();
    if (q != nullptr)
        q->mark();
    return *link;
}

void SpatialTree::remove(SpatialTree *&root, SpatialItem *item) {
    SpatialTree *p = item->tree;
    p->remove_item(item);
    if (p->left != nullptr || p->num_items != 0) {
        p->mark();
        return;
    }
    SpatialTree *q = p->parent;
    if (q == nullptr) {
        root = nullptr;
        delete p;
        return;
    }
    SpatialTree *sibling = q->left == p ? q->right : q->left;
    delete p;
    collapse(q, sibling);
}

// The sibling's items, split plane and children move up into the parent.
void SpatialTree::collapse(SpatialTree *q, SpatialTree *sibling) {
    while (sibling->items != nullptr) {
        SpatialItem *moved = sibling->items;
        sibling->remove_item(moved);
        q->add_item(moved);
    }
    q->plane = sibling->plane;
    q->left = sibling->left;
    q->right = sibling->right;
    if (q->left != nullptr) {
        q->left->parent = q;
        q->right->parent = q;
    }
    delete sibling;
    q->mark();
}

void SpatialTree::update(SpatialTree *&root, SpatialTree *start, SpatialItem *item) {
    if (root == nullptr || item->tree == nullptr)
        return;
    SpatialTree *p = find(start, item);
    if (p == item->tree) {
        p->mark();
        return;
    }
    remove(root, item);
    insert(root, item);
}

void SpatialTree::flush(SpatialTree *n) {
    if (n->left != nullptr) {
        if (n->left->dirty)
            flush(n->left);
        if (n->right->dirty)
            flush(n->right);
    }
    if (n->dirty)
        n->update_bounds();
}

/******************************************************************************\
*
* Checks and drawing
*
\******************************************************************************/

int SpatialTree::check_node() const {
    int count = 0;
    for (const SpatialItem *item = items; item != nullptr; item = item->next) {
        if (item->tree != this || (item->next != nullptr && item->next->prev != item))
            return 0;
        if (!dirty && item->bound_box.isValid() &&
            !(lessEqual3(bound_box.getMin(), item->bound_box.getMin()) &&
              lessEqual3(item->bound_box.getMax(), bound_box.getMax())))
            return 0;
        count++;
    }
    if (count != num_items || (left == nullptr) != (right == nullptr))
        return 0;
    if (left == nullptr)
        return num_items != 0;
    for (const SpatialTree *child : {left, right}) {
        if (child->parent != this || (child->dirty && !dirty))
            return 0;
        if (!dirty && child->bound_box.isValid() &&
            !(lessEqual3(bound_box.getMin(), child->bound_box.getMin()) &&
              lessEqual3(child->bound_box.getMax(), bound_box.getMax())))
            return 0;
    }
    return left->check_node() && right->check_node();
}

int SpatialTree::check(const SpatialTree *root) {
    return root == nullptr || (root->parent == nullptr && root->check_node());
}

void SpatialTree::render(const vec3 &camera, float distance) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    for (const SpatialTree *n = this; n != nullptr;) {
        const BoundBox &bb = n->bound_box;
        vec4 color = n->left != nullptr ? vec4(1.0f, 0.0f, 0.0f, 1.0f) : vec4(1.0f, 1.0f, 0.0f, 1.0f);
        visualizer->renderBox(bb.getMax() - bb.getMin(),
                              translate((bb.getMin() + bb.getMax()) * 0.5f), color);
        if (n->left == nullptr)
            return;
        if (distance > SpatialDistance::surface(n->left->bound_sphere, camera))
            n->left->render(camera, distance);
        n = distance > SpatialDistance::surface(n->right->bound_sphere, camera) ? n->right
                                                                                 : nullptr;
    }
}
