/* The meshes the soft body tests, fuzz targets and benchmarks build their bodies from.
 *
 * softTube: a tube along x from origin, rings of sides vertices spacing apart, quads between
 * consecutive rings; the texture coordinates' v is the ring's place along the tube.
 * softTriangle: a cloth of one triangle in the xy plane, its legs of 1 along x and y from origin.
 * softSheet: a flat sheet of n x m vertices in the xy plane from origin, spacing apart, two
 * triangles per quad; with split every quad has vertices of its own (the sheet's positions
 * repeat, as along texture seams).
 */

#pragma once

#include "objects/ObjectMeshDynamic.h"

#include <cmath>
#include <memory>
#include <vector>

inline std::unique_ptr<ObjectMeshDynamic> softTube(int rings, int sides, float radius,
                                                   float spacing, const vec3 &origin = vec3(0.0f)) {
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    for (int i = 0; i < rings; i++) {
        for (int k = 0; k < sides; k++) {
            float a = 2.0f * float(M_PI) * float(k) / float(sides);
            mesh->addVertex(origin +
                            vec3(spacing * float(i), radius * std::cos(a), radius * std::sin(a)));
            mesh->addTexCoord(vec4(float(k) / float(sides), float(i) / float(rings - 1), 0, 0));
            mesh->addNormal(vec3(0.0f, std::cos(a), std::sin(a)));
        }
    }
    for (int i = 0; i + 1 < rings; i++) {
        for (int k = 0; k < sides; k++) {
            int a = i * sides + k, b = i * sides + (k + 1) % sides;
            int indices[6] = {a, b, b + sides, a, b + sides, a + sides};
            for (int index : indices)
                mesh->addIndex(index);
        }
    }
    mesh->addSurface("rope");
    mesh->updateBounds();
    return mesh;
}

inline std::unique_ptr<ObjectMeshDynamic>
softSheet(int n, int m, float spacing, const vec3 &origin = vec3(0.0f), int split = 0) {
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    auto vertex = [&](int i, int j) {
        mesh->addVertex(origin + vec3(spacing * float(i), spacing * float(j), 0.0f));
        mesh->addTexCoord(vec4(float(i) / float(n - 1), float(j) / float(m - 1), 0.0f, 0.0f));
        return mesh->getNumVertex() - 1;
    };
    std::vector<int> grid;
    if (!split) {
        for (int j = 0; j < m; j++) {
            for (int i = 0; i < n; i++)
                grid.push_back(vertex(i, j));
        }
    }
    for (int j = 0; j + 1 < m; j++) {
        for (int i = 0; i + 1 < n; i++) {
            int a, b, c, d;
            if (split) {
                a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1),
                d = vertex(i, j + 1);
            } else {
                a = grid[j * n + i], b = grid[j * n + i + 1], c = grid[(j + 1) * n + i + 1],
                d = grid[(j + 1) * n + i];
            }
            for (int index : {a, b, c, a, c, d})
                mesh->addIndex(index);
        }
    }
    mesh->addSurface("cloth");
    mesh->updateBounds();
    return mesh;
}

inline std::unique_ptr<ObjectMeshDynamic> softTriangle(const vec3 &origin) {
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    for (vec3 p : {vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)}) {
        mesh->addVertex(origin + p);
        mesh->addTexCoord(vec4(0.0f));
        mesh->addIndex(mesh->getNumVertex() - 1);
    }
    mesh->addSurface("cloth");
    mesh->updateBounds();
    return mesh;
}
