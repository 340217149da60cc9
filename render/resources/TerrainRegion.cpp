/*
 * Turns a filled window of terrain samples into a triangle mesh. Every sample gets one vertex and
 * a zeroed normal; then each cell adds its two triangle normals to its corners and, unless its
 * lower-left sample is a hole, its six indices. A last pass scales the summed normals to unit
 * length, so it must follow the whole cell loop.
 */
#include "render/resources/TerrainRegion.h"

#include "math/Simd.h"
#include "math/Vec3.h"

#include <initializer_list>

void TerrainRegion::clear() {
    x0 = y0 = x1 = y1 = 0;
    holes = 0;
    heights.clear();
    hole_flags.clear();
    vertices.clear();
    normals.clear();
    indices.clear();
}

void TerrainRegion::createTriangles() {
    int w = x1 - x0, h = y1 - y0;
    vertices.clear();
    normals.clear();
    indices.clear();
    if (w <= 0 || h <= 0)
        return;
    vertices.resize(w * h);
    normals.resize(w * h);
    for (int i = 0; i < w * h; i++) {
        // With w = 3, i = 4 is column 1 of row 1.
        vertices[i] = vec4(float(x0 + i % w) * step, float(y0 + i / w) * step, heights[i], 1.0f);
        normals[i] = vec4(0.0f);
    }
    for (int y = 0; y + 1 < h; y++) {
        for (int x = 0; x + 1 < w; x++) {
            // Hole cells add normals too, so shading beside a hole follows the full surface.
            add_cell_normals(y * w + x, w);
            if (hole_flags[y * w + x] == 0)
                append_cell(y * w + x, w);
        }
    }
    Simd::normalize3(normals.get(), sizeof(vec4), normals.size());
}

// Both triangles of the cell with lower-left vertex j add their unit normal to their corners.
void TerrainRegion::add_cell_normals(int j, int w) {
    auto point = [&](int i) { return vec3(vertices[i].x, vertices[i].y, vertices[i].z); };
    vec3 n1 = normalize(cross(point(j + 1) - point(j), point(j + w + 1) - point(j)));
    vec3 n2 = normalize(cross(point(j + w) - point(j + w + 1), point(j) - point(j + w + 1)));
    for (int i : {j, j + 1, j + w + 1})
        normals[i] += vec4(n1, 0.0f);
    for (int i : {j + w + 1, j + w, j})
        normals[i] += vec4(n2, 0.0f);
}

void TerrainRegion::append_cell(int j, int w) {
    for (int i : {j, j + 1, j + w + 1, j + w + 1, j + w, j})
        indices.append((unsigned int)i);
}
