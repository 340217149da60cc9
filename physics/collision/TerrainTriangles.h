/* TerrainTriangles: the triangles of a terrain under a box, as the shape colliders see them.
 *
 * The terrain's height window covers the box with two samples of margin (Terrain::getRegion).
 * Sample (i, j), row i and column j of the window, is the point (step (x0 + j), step (y0 + i),
 * its height). Every cell whose lower-left sample is no hole gives two triangles over its
 * diagonal from A = (i, j) to D = (i + 1, j + 1), with B = (i, j + 1) and C = (i + 1, j):
 * (A, B, D), numbered (y0 + i) * 32768 + (x0 + j), and (D, C, A), numbered by the bitwise
 * complement of that. Numbers are unsigned 32-bit values: rows past 65535 wrap.
 *
 * An edge is active (may make edge contacts) when the window holds no neighbour across it, or
 * when the neighbour's far vertex lies more than 0.01 step below the triangle's plane, so the
 * edge is convex. Inner edges of a flat or concave stretch are inactive: a sphere rolling over
 * them meets faces only. Holes do not count here: an edge beside a hole cell is judged by the
 * heights as any other.
 *
 * Rules of use: the grid is built once per call, for the window only, keeping up to 256 samples
 * off the heap.
 */

#pragma once

#include "corelib/VectorStack.h"
#include "math/BoundBox.h"
#include "physics/collision/SurfaceTriangles.h"

class Terrain;
class TerrainRegion;

class TerrainTriangles {
public:
    // Hands every triangle of the window under the box (in terrain space) to triangles.
    static void collide(const SurfaceTriangles &triangles, Terrain *terrain, const BoundBox &box);

private:
    explicit TerrainTriangles(const TerrainRegion &region);

    void collide_cell(const SurfaceTriangles &triangles, int i, int j) const;
    const vec3 &point(int i, int j) const { return points[i * columns + j]; }
    // The flag of an edge whose neighbour has the far vertex (i, j), when the window holds it.
    unsigned char edge(const vec4 &plane, int exists, int i, int j) const;

    const TerrainRegion &region;
    int columns;
    int rows;
    VectorStack<vec3, 256> points;
};
