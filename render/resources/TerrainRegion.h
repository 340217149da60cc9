/* TerrainRegion: the heights of a terrain under a box, for collision and decals.
 *
 * Terrain::getRegion fills the sample window [x0, x1) x [y0, y1) row by row with each sample's
 * height and hole flag; samples of disabled surfaces come back as holes of height 0. holes is 1
 * when any sample of the window is a hole. createTriangles then makes the window's mesh: a vertex
 * per sample in terrain space, per-vertex normals summed from the triangles around each sample,
 * and two triangles per cell split along the diagonal from its lower-left to its upper-right
 * sample (the split of every terrain query and mesh), leaving out cells whose lower-left sample
 * is a hole.
 *
 * Rules of use:
 * - Heights, hole flags, vertices and normals keep up to 256 entries inside the object, so
 *   regions of small boxes allocate nothing; reuse one region across queries to keep it so.
 * - A region is a copy: later edits of the terrain do not reach it.
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "math/Vec4.h"

class TerrainRegion {
public:
    // Empties the window and every list.
    void clear();
    // The vertices, normals and indices of the filled window, made anew.
    void createTriangles();

    int x0 = 0; // samples [x0, x1) x [y0, y1) of the terrain
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int holes = 0;
    float step = 0.0f;
    VectorStack<float, 256> heights;
    VectorStack<char, 256> hole_flags;
    VectorStack<vec4, 256> vertices;
    VectorStack<vec4, 256> normals;
    Vector<unsigned int> indices;

private:
    void add_cell_normals(int j, int w);
    void append_cell(int j, int w);
};
