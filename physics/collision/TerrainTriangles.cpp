/*
 * Turns the cells of a terrain's height window into triangles and hands them to the shape
 * collider. The static collide asks the terrain for the window, builds the grid of points once and
 * then visits the cells, skipping holes. Each remaining cell computes two planes, judges three
 * edges against each, and passes both triangles on.
 */
#include "physics/collision/TerrainTriangles.h"

#include "math/Intersection.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainRegion.h"

void TerrainTriangles::collide(const SurfaceTriangles &triangles, Terrain *terrain,
                               const BoundBox &box) {
    TerrainRegion region;
    if (terrain == nullptr || !terrain->getRegion(box, region))
        return;
    TerrainTriangles grid(region);
    for (int i = 0; i + 1 < grid.rows; i++) {
        for (int j = 0; j + 1 < grid.columns; j++) {
            if (!region.hole_flags[i * grid.columns + j])
                grid.collide_cell(triangles, i, j);
        }
    }
}

// The region is held by reference and must outlive the grid. x1 and y1 are exclusive: x0 = 10 and
// x1 = 14 give 4 columns, so 3 cells in a row.
TerrainTriangles::TerrainTriangles(const TerrainRegion &region)
    : region(region), columns(region.x1 - region.x0), rows(region.y1 - region.y0),
      points(columns * rows) {
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++)
            points[i * columns + j] =
                vec3(region.step * float(region.x0 + j), region.step * float(region.y0 + i),
                     region.heights[i * columns + j]);
    }
}

unsigned char TerrainTriangles::edge(const vec4 &plane, int exists, int i, int j) const {
    // exists is tested first, so point is not read for a vertex outside the window.
    return !exists || dot(vec3(plane), point(i, j)) + plane.w < -0.01f * region.step;
}

// Edge k of a triangle lies opposite its vertex k.
void TerrainTriangles::collide_cell(const SurfaceTriangles &triangles, int i, int j) const {
    const vec3 &a = point(i, j), &b = point(i, j + 1), &c = point(i + 1, j),
               &d = point(i + 1, j + 1);
    unsigned int number = unsigned(region.y0 + i) * 32768u + unsigned(region.x0 + j);
    vec4 plane;
    const vec3 upper[3] = {a, b, d};
    getTrianglePlane(plane, a, b, d);
    // Edge 0 is B-D; across it lies the lower triangle of cell (i, j + 1), whose far vertex is (i
    // + 1, j + 2).
    const unsigned char upper_edges[3] = {edge(plane, j < columns - 2, i + 1, j + 2),
                                          edge(plane, 1, i + 1, j), edge(plane, i > 0, i - 1, j)};
    triangles.collide(upper, upper_edges, plane, number);
    const vec3 lower[3] = {d, c, a};
    // The plane must be replaced before the lower edges are judged, as edge reads it.
    getTrianglePlane(plane, d, c, a);
    const unsigned char lower_edges[3] = {edge(plane, j > 0, i, j - 1), edge(plane, 1, i, j + 1),
                                          edge(plane, i < rows - 2, i + 2, j + 1)};
    triangles.collide(lower, lower_edges, plane, ~number);
}
