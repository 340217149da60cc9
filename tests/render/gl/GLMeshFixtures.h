/* Surfaces for the OpenGL mesh tests: flat grids of quads, and a surface of any vertex count
 * whose only triangle joins its first two vertices to its last.
 */

#pragma once

#include "render/resources/Mesh.h"

#include <vector>

// cells x cells quads over [x, x + size] x [y, y + size] at height z, facing +z: two triangles
// a quad, (cells + 1)^2 vertices numbered row by row.
inline int addGridSurface(Mesh &mesh, const char *name, int cells, float x, float y, float size,
                          float z = 0.0f) {
    std::vector<MeshVertex> vertices;
    for (int j = 0; j <= cells; j++) {
        for (int i = 0; i <= cells; i++) {
            MeshVertex v;
            v.position =
                vec3(x + size * float(i) / float(cells), y + size * float(j) / float(cells), z);
            v.normal = vec3(0.0f, 0.0f, 1.0f);
            v.texcoord = vec4(float(i) / float(cells), float(j) / float(cells), 0.0f, 0.0f);
            vertices.push_back(v);
        }
    }
    std::vector<int> indices;
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 2, d = a + cells + 1;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    }
    return mesh.addSurface(name, vertices.data(), int(vertices.size()), indices.data(),
                           int(indices.size()));
}

inline int addLongSurface(Mesh &mesh, const char *name, int num_vertex) {
    std::vector<MeshVertex> vertices(size_t(num_vertex), MeshVertex{});
    vertices[1].position = vec3(1.0f, 0.0f, 0.0f);
    vertices.back().position = vec3(0.0f, 1.0f, 0.0f);
    for (MeshVertex &v : vertices)
        v.normal = vec3(0.0f, 0.0f, 1.0f);
    const int indices[] = {0, 1, num_vertex - 1};
    return mesh.addSurface(name, vertices.data(), num_vertex, indices, 3);
}
