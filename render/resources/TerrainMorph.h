/* TerrainVertex and the morph heights of a 17 x 17 terrain grid.
 *
 * A terrain vertex carries, besides its own quantised height h, the height it takes on each of
 * the four coarser levels of detail (m1..m4), so that a shader can slide a vertex towards the
 * coarser mesh as the camera moves away and a change of level does not pop. Level L keeps the
 * vertices at multiples of 2^L; the others lie on its cells, split along the diagonal from
 * lower-left to upper-right. The heights between are made by repeated halving with integer sums,
 * from the coarsest spacing down, so each halving may round down by one half unit.
 *
 * The flatness of a grid follows: the minimum level of a patch is the number of coarser levels
 * whose heights stay within the flatness threshold of the next finer one.
 *
 * Rules of use:
 * - A grid is 289 vertices row by row (index y * 17 + x); the buffers hold them so.
 * - terrain_morph_heights reads h and overwrites m1..m4.
 */

#pragma once

struct TerrainVertex {
    unsigned short x;
    unsigned short y;
    unsigned short h;
    unsigned short w;
    unsigned short m[4]; // heights on the meshes of levels 1..4
};

static_assert(sizeof(TerrainVertex) == 16, "terrain vertices are sixteen bytes");

void terrain_morph_heights(TerrainVertex *grid);

// The number of levels 1..4 whose heights differ from the next finer level by at most
// threshold, each counted on its own.
int terrain_min_level(const TerrainVertex *grid, int threshold);
