// The benchmarks' test surface: a rolling height field of COLUMNS x ROWS quads (1,000,000
// triangles, 501,501 vertices) with normals and texture coordinates.
#pragma once

#include "render/resources/Mesh.h"

#include <cmath>
#include <vector>

namespace BenchGrid {

// Vertices run from 0 to COLUMNS and 0 to ROWS inclusive, so a row holds COLUMNS + 1 of them.
constexpr int COLUMNS = 1000;
constexpr int ROWS = 500;

struct Grid {
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;

    Grid() {
        for (int y = 0; y <= ROWS; y++) {
            for (int x = 0; x <= COLUMNS; x++) {
                MeshVertex v;
                float h = std::sin(x * 0.05f) * std::cos(y * 0.07f);
                v.position = vec3(float(x), float(y), h);
                // This is (-dh/dx, -dh/dy, 1) of the height above; the y part is positive because
                // the derivative of the cosine brings its own minus.
                v.normal = normalize(vec3(-0.05f * std::cos(x * 0.05f) * std::cos(y * 0.07f),
                                          0.07f * std::sin(x * 0.05f) * std::sin(y * 0.07f),
                                          1.0f));
                v.texcoord = vec4(float(x) / COLUMNS, float(y) / ROWS, 0.0f, 0.0f);
                vertices.push_back(v);
            }
        }
        for (int y = 0; y < ROWS; y++) {
            for (int x = 0; x < COLUMNS; x++) {
                // For x = 2, y = 1, i is 1003 and the triangles are 1003, 1004, 2005 and 1003,
                // 2005, 2004, counter-clockwise seen from +z like the normals.
                int i = y * (COLUMNS + 1) + x;
                indices.insert(indices.end(), {i, i + 1, i + COLUMNS + 2, i, i + COLUMNS + 2,
                                               i + COLUMNS + 1});
            }
        }
    }
};

} // namespace BenchGrid
