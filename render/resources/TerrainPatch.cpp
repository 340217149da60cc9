/*
 * Builds the patch quadtree of one surface and refreshes its bounds and hole flags. The
 * constructor fixes each box's horizontal extent, and split then divides the root down to the
 * leaves, entering each in the caller's table. Both updates walk the tree children first, so a
 * parent combines results that are already current.
 */
#include "render/resources/TerrainPatch.h"

#include "render/resources/Terrain.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>

TerrainPatch::TerrainPatch(Terrain *terrain, TerrainSurface *surface, int x, int y, int x0,
                           int y0, int x1, int y1)
    : terrain(terrain), surface(surface), x((unsigned char)x), y((unsigned char)y),
      x0((unsigned short)x0), y0((unsigned short)y0), x1((unsigned short)x1),
      y1((unsigned short)y1) {
    float step = terrain->getStep();
    // Patch ranges are local to the surface, so its origin is added first; x1 - 1 is the last
    // sample, which puts the box edge on the border shared with the neighbour.
    vec3 min(float(surface->x0 + x0) * step, float(surface->y0 + y0) * step, 0.0f);
    vec3 max(float(surface->x0 + x1 - 1) * step, float(surface->y0 + y1 - 1) * step, 0.0f);
    bound_box.set(min, max);
    bound_sphere.set(bound_box);
}

TerrainPatch::~TerrainPatch() {
    for (TerrainPatch *child : children)
        delete child;
}

TerrainPatch *TerrainPatch::create_tree(Terrain *terrain, TerrainSurface *surface,
                                        TerrainPatch **leaves) {
    TerrainPatch *root = new TerrainPatch(terrain, surface, 0, 0, 0, 0, TerrainSurface::SIZE,
                                          TerrainSurface::SIZE);
    root->split(leaves);
    return root;
}

// Halves both axes until a patch spans 17 samples: depth 4, ranges 257, 129, 65, 33, 17.
void TerrainPatch::split(TerrainPatch **leaves) {
    // A range of 17 stops here, while 33 splits at its middle sample 16 into [0, 17) and [16, 33).
    // Indices double at each of the four levels, so leaves run from 0 to 15 on both axes.
    if (x1 - x0 < SIZE + 1 || y1 - y0 < SIZE + 1) {
        leaves[y * NUM_PATCHES + x] = this;
        return;
    }
    int mx = (x0 + x1 - 1) / 2;
    int my = (y0 + y1 - 1) / 2;
    children[0] = new TerrainPatch(terrain, surface, 2 * x, 2 * y, x0, y0, mx + 1, my + 1);
    children[1] = new TerrainPatch(terrain, surface, 2 * x + 1, 2 * y, mx, y0, x1, my + 1);
    children[2] = new TerrainPatch(terrain, surface, 2 * x, 2 * y + 1, x0, my, mx + 1, y1);
    children[3] = new TerrainPatch(terrain, surface, 2 * x + 1, 2 * y + 1, mx, my, x1, y1);
    for (TerrainPatch *child : children)
        child->split(leaves);
}

void TerrainPatch::update_bounds(const float *heights) {
    if (isLeaf()) {
        // The leaf keeps its box and sphere, and its ancestors are still rebuilt from them.
        if (heights == nullptr)
            return;
        float lo = heights[y0 * TerrainSurface::SIZE + x0];
        float hi = lo;
        for (int j = y0; j < y1; j++) {
            const float *row = heights + j * TerrainSurface::SIZE;
            auto [min, max] = std::minmax_element(row + x0, row + x1);
            lo = std::min(lo, *min);
            hi = std::max(hi, *max);
        }
        // Only z is replaced; the horizontal extent set at construction stays valid.
        vec3 min = bound_box.getMin();
        vec3 max = bound_box.getMax();
        min.z = lo;
        max.z = hi;
        bound_box.set(min, max);
    } else {
        // Cleared first so that the box can shrink when heights drop, since expanding the old one
        // could only enlarge it.
        bound_box.clear();
        for (TerrainPatch *child : children) {
            child->update_bounds(heights);
            bound_box.expand(child->bound_box);
        }
    }
    bound_sphere.set(bound_box);
}

int TerrainPatch::update_holes(const unsigned char *flags) {
    holes = 0;
    if (isLeaf()) {
        // Null flags skip the loop and leave 0; otherwise the scan ends at the first row with a
        // hole.
        for (int j = y0; flags != nullptr && j < y1 && !holes; j++) {
            const unsigned char *row = flags + j * TerrainSurface::SIZE;
            holes = std::any_of(row + x0, row + x1, [](unsigned char h) { return h != 0; });
        }
    } else {
        // Every child is visited even after a hole is found, because each call also refreshes the
        // flags stored in that subtree.
        for (TerrainPatch *child : children)
            holes |= (unsigned char)child->update_holes(flags);
    }
    return holes;
}
