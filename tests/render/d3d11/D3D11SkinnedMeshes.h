/* The skinned meshes of the Direct3D 11 skinned mesh tests: a chain of bones in the bind pose
 * (GLSkinnedFixtures.h) and four grid surfaces, one per quadrant of the clip square, whose
 * vertices follow 1, 2, 3 and 4 bones.
 */

#pragma once

#include "render/resources/MeshSkinned.h"
#include "tests/render/gl/GLSkinnedFixtures.h"

#include <vector>

namespace d3d11_skinned_test {

constexpr int NUM_BONES = 8;
constexpr int NUM_SURFACES = 4;

// Surface s is a 4 x 4 grid over its quadrant at depth 0.25 + 0.125 s; its vertices weight
// s + 1 bones from bone s on by the weights of the row. Depths, weights and texture
// coordinates are exact in half floats, so the half and float layouts start alike.
inline void addQuadrantSurface(MeshSkinned &mesh, int s) {
    const float weights[NUM_SURFACES][4] = {
        {1.0f}, {0.5f, 0.5f}, {0.5f, 0.25f, 0.25f}, {0.5f, 0.25f, 0.125f, 0.125f}};
    constexpr int cells = 4, side = cells + 1;
    const float x0 = s % 2 ? 0.05f : -0.95f, y0 = s / 2 ? 0.05f : -0.95f;
    std::vector<MeshSkinnedVertex> vertices(size_t(side * side));
    for (int k = 0; k < side * side; k++) {
        MeshSkinnedVertex &v = vertices[size_t(k)];
        float u = float(k % side) / cells, w = float(k / side) / cells;
        v.position = vec3(x0 + 0.9f * u, y0 + 0.9f * w, 0.25f + 0.125f * float(s));
        v.normal = vec3(0.0f, 0.0f, 1.0f);
        v.texcoord = vec4(u, w, 0.0f, 0.0f);
        v.num_weights = s + 1;
        for (int b = 0; b <= s; b++)
            v.weights[b] = {(s + b) % NUM_BONES, weights[s][b]};
    }
    std::vector<int> indices = skinnedGridIndices(cells);
    mesh.addSurface(("quadrant" + std::to_string(s)).c_str(), vertices.data(), int(vertices.size()),
                    indices.data(), int(indices.size()));
}

inline void addQuadrantMesh(MeshSkinned &mesh) {
    addSkinnedBones(mesh, NUM_BONES);
    for (int s = 0; s < NUM_SURFACES; s++)
        addQuadrantSurface(mesh, s);
}

} // namespace d3d11_skinned_test
