/* TerrainPatch: a node of the patch tree inside one terrain surface.
 *
 * A surface of 257 x 257 samples splits into a quadtree whose 256 leaves are patches of 17 x 17
 * samples (16 x 16 cells); the drawing code chooses a level of detail per leaf and culls whole
 * subtrees by their bounds. Neighbouring patches share their border samples, as surfaces do.
 *
 * Rules of use:
 * - Patches come from one pool shared by every terrain of the process; deleting a patch deletes
 *   its subtree.
 * - A tree is built for one surface (create_tree) and lives until the surface upkeep drops it.
 *   Its boxes start flat at z = 0; update_bounds and update_holes bring them up to date from the
 *   surface's heights and hole flags, which the caller keeps resident while they run.
 */

#pragma once

#include "corelib/Allocator.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

class Terrain;
class TerrainSurface;

class TerrainPatch : public Allocator<TerrainPatch, 128> {
public:
    static constexpr int SIZE = 17;        // samples per patch side
    static constexpr int NUM_PATCHES = 16; // leaf patches per surface side

    TerrainPatch(Terrain *terrain, TerrainSurface *surface, int x, int y, int x0, int y0, int x1,
                 int y1);
    ~TerrainPatch();
    TerrainPatch(const TerrainPatch &) = delete;
    TerrainPatch &operator=(const TerrainPatch &) = delete;

    // The tree over the whole surface; leaves[y * 16 + x] receives the 256 leaves.
    static TerrainPatch *create_tree(Terrain *terrain, TerrainSurface *surface,
                                     TerrainPatch **leaves);

    int isLeaf() const { return children[0] == nullptr; }

    // heights: the surface's 257 x 257 samples, or null to keep the leaves' z ranges.
    void update_bounds(const float *heights);
    // holes: the surface's hole flags, or null for none. Returns the new holes flag.
    int update_holes(const unsigned char *holes);

    Terrain *terrain;
    TerrainSurface *surface;
    TerrainPatch *children[4] = {};
    unsigned char x;
    unsigned char y;
    unsigned short x0; // samples [x0, x1) x [y0, y1) inside the surface
    unsigned short y0;
    unsigned short x1;
    unsigned short y1;
    unsigned char holes = 0;
    signed char level = 9;
    unsigned char min_level = 0;
    BoundBox bound_box;
    BoundSphere bound_sphere;

private:
    void split(TerrainPatch **leaves);
};
