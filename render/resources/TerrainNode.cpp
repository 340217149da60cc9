/*
 * Splits a sample range recursively until a leaf holds one surface, then keeps the boxes and
 * spheres above the leaves in step with it. A call to build on the root makes the whole tree and
 * fills the caller's surface table. Bounds travel the other way: update_bounds visits children
 * before their parent, and a node that rewrites its box marks the parent dirty, so one pass from
 * the root carries a leaf's change all the way up.
 */
#include "render/resources/TerrainNode.h"

#include "math/QuickSort.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>

namespace {

// A range that spans more than one surface (257 samples) is split.
constexpr int SPLIT_SPAN = TerrainSurface::SIZE + 1;

} // namespace

TerrainNode::TerrainNode(Terrain *terrain, TerrainNode *parent, int col, int row, int x0, int y0,
                         int x1, int y1)
    : terrain(terrain), parent(parent), col(col), row(row), x0(x0), y0(y0), x1(x1), y1(y1) {}

TerrainNode::~TerrainNode() {
    for (TerrainNode *child : children)
        delete child;
    delete surface;
}

void TerrainNode::build(TerrainSurface **surfaces, int surfaces_x) {
    // The ends are exclusive, so this is the shared middle sample: for 0 to 513 it is 256, giving
    // children [0, 257) and [256, 513), which are both leaves.
    int lx = (x0 + x1 - 1) / 2;
    int ly = (y0 + y1 - 1) / 2;
    bool split_x = x1 - x0 >= SPLIT_SPAN;
    bool split_y = y1 - y0 >= SPLIT_SPAN;
    if (split_x && split_y) {
        add_child(0, 2 * col, 2 * row, x0, y0, lx + 1, ly + 1);
        add_child(1, 2 * col + 1, 2 * row, lx, y0, x1, ly + 1);
        add_child(2, 2 * col, 2 * row + 1, x0, ly, lx + 1, y1);
        add_child(3, 2 * col + 1, 2 * row + 1, lx, ly, x1, y1);
    } else if (split_x) {
        // Only the split axis doubles its index, so a leaf's col and row remain its place in the
        // surface grid; slots 2 and 3 stay null.
        add_child(0, 2 * col, row, x0, y0, lx + 1, y1);
        add_child(1, 2 * col + 1, row, lx, y0, x1, y1);
    } else if (split_y) {
        add_child(0, col, 2 * row, x0, y0, x1, ly + 1);
        add_child(1, col, 2 * row + 1, x0, ly, x1, y1);
    } else {
        surface = new TerrainSurface(terrain, this, col, row, x0, y0);
        surfaces[col + row * surfaces_x] = surface;
        return;
    }
    for (TerrainNode *child : children) {
        if (child != nullptr)
            child->build(surfaces, surfaces_x);
    }
}

void TerrainNode::add_child(int index, int col, int row, int x0, int y0, int x1, int y1) {
    children[index] = new TerrainNode(terrain, this, col, row, x0, y0, x1, y1);
}

void TerrainNode::order_children(const vec3 &point, int order[4]) const {
    float keys[4];
    for (int i = 0; i < 4; i++) {
        order[i] = i;
        vec3 d =
            children[i] != nullptr ? children[i]->bound_sphere.getCenter() - point : vec3(0.0f);
        // Height is ignored and the distance stays squared, which sorts the same without a root.
        keys[i] = children[i] != nullptr ? d.x * d.x + d.y * d.y : 1e9f;
    }
    quickSort(keys, order, 4);
}

void TerrainNode::update_bounds(int frame) {
    if (surface != nullptr)
        update_leaf(frame);
    else
        update_inner(frame);
}

void TerrainNode::update_leaf(int frame) {
    // Runs even when the node is clean; only the copying of bounds depends on the flag.
    surface->update(frame);
    if (!bounds_dirty)
        return;
    bound_box = surface->bound_box;
    bound_sphere = surface->bound_sphere;
    bounds_dirty = 0;
    if (parent != nullptr)
        parent->bounds_dirty = 1;
}

void TerrainNode::update_inner(int frame) {
    for (TerrainNode *child : children) {
        if (child != nullptr)
            child->update_bounds(frame);
    }
    // Tested after the loop because the children set this flag during their own update.
    if (!bounds_dirty)
        return;
    bound_box.clear();
    for (TerrainNode *child : children) {
        if (child != nullptr)
            bound_box.expand(child->bound_box);
    }
    bound_sphere.set(bound_box);
    bounds_dirty = 0;
    if (parent != nullptr)
        parent->bounds_dirty = 1;
}

// Leaves bounds_dirty alone, so a node still dirty has these bounds replaced at the next
// update_bounds.
void TerrainNode::set_bounds(const BoundBox &box) {
    bound_box = box;
    bound_sphere.set(box);
}

// Each level halves every axis that still spans more than one surface.
long long TerrainNode::count(long long surfaces_x, long long surfaces_y) {
    long long total = 0;
    for (long long nx = 1, ny = 1;;
         nx = std::min(nx * 2, surfaces_x), ny = std::min(ny * 2, surfaces_y)) {
        // For 4 x 2 surfaces the levels add 1, 2 * 2 and 4 * 2 nodes, 13 in all.
        total += nx * ny;
        if (nx == surfaces_x && ny == surfaces_y)
            return total;
    }
}
