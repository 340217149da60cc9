/* Small skinned meshes for the OpenGL skinned mesh tests: a chain of bones in the bind pose and
 * grid surfaces in the z = 0 plane whose vertices each follow up to four of the bones.
 */

#pragma once

#include "render/resources/MeshSkinned.h"

#include <string>
#include <vector>

// A chain of bones, each one unit along x from its parent, as frame 0.
inline void addSkinnedBones(MeshSkinned &mesh, int num_bones) {
    for (int i = 0; i < num_bones; i++)
        mesh.addBone(("bone" + std::to_string(i)).c_str(), i - 1);
    std::vector<MeshSkinnedTransform> frame(size_t(num_bones), MeshSkinnedTransform::identity());
    for (int i = 1; i < num_bones; i++)
        frame[size_t(i)].position = vec4(1.0f, 0.0f, 0.0f, 1.0f);
    mesh.addFrame(frame.data());
}

// Two triangles per cell of a grid of (cells + 1)^2 vertices, row after row.
inline std::vector<int> skinnedGridIndices(int cells) {
    int side = cells + 1;
    std::vector<int> indices;
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            int a = j * side + i;
            for (int corner : {a, a + 1, a + side + 1, a, a + side + 1, a + side})
                indices.push_back(corner);
        }
    }
    return indices;
}

// cells x cells quads over [x, x + size] x [y, y + size]; vertex k weights bones k, k + 1,
// k + 2 and k + 3 (modulo num_bones) by 0.5, 0.25, 0.125 and 0.125, weights that half floats
// hold exactly. Returns the vertex count.
inline int addSkinnedGrid(MeshSkinned &mesh, const char *name, int cells, float x, float y,
                          float size, int num_bones) {
    int side = cells + 1;
    std::vector<MeshSkinnedVertex> vertices(size_t(side * side));
    const float weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
    for (int j = 0; j < side; j++) {
        for (int i = 0; i < side; i++) {
            int k = j * side + i;
            MeshSkinnedVertex &v = vertices[size_t(k)];
            v.position = vec3(x + size * float(i) / float(cells), y + size * float(j) / float(cells),
                              0.0f);
            v.normal = vec3(0.0f, 0.0f, 1.0f);
            v.texcoord = vec4(float(i) / float(cells), float(j) / float(cells), 0.0f, 0.0f);
            v.num_weights = num_bones < 4 ? num_bones : 4;
            for (int w = 0; w < v.num_weights; w++)
                v.weights[w] = {(k + w) % num_bones, weights[w]};
        }
    }
    std::vector<int> indices = skinnedGridIndices(cells);
    mesh.addSurface(name, vertices.data(), int(vertices.size()), indices.data(),
                    int(indices.size()));
    return int(vertices.size());
}

// num_vertex vertices on a line, all following bone 0, with one triangle.
inline void addSkinnedLine(MeshSkinned &mesh, const char *name, int num_vertex) {
    std::vector<MeshSkinnedVertex> vertices(static_cast<size_t>(num_vertex));
    for (int i = 0; i < num_vertex; i++) {
        vertices[size_t(i)].position = vec3(float(i % 256), float(i / 256), 0.0f);
        vertices[size_t(i)].normal = vec3(0.0f, 0.0f, 1.0f);
    }
    int indices[3] = {0, 1, 256};
    mesh.addSurface(name, vertices.data(), num_vertex, indices, 3);
}
