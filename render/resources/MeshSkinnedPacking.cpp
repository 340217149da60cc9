/*
 * Running totals of the surfaces' counts become each surface's offsets, and packHalf uses them to
 * place every surface in the two shared arrays, so layout has to come first.
 */
#include "render/resources/MeshSkinnedPacking.h"

#include "render/resources/MeshSkinned.h"

void MeshSkinnedPacking::layout(const MeshSkinned &mesh) {
    ranges.assign(size_t(mesh.getNumSurfaces()), MeshSkinnedRange());
    num_vertex = num_indices = 0;
    for (size_t i = 0; i < ranges.size(); i++) {
        const MeshSkinnedSurface &s = mesh.getSurface(int(i));
        // Surfaces of 4 and 10 vertices get base vertices 0 and 4, and the total ends at 14.
        ranges[i] = {s.num_vertex, num_vertex, s.num_indices, num_indices};
        num_vertex += s.num_vertex;
        num_indices += s.num_indices;
    }
}

void MeshSkinnedPacking::packHalf(const MeshSkinned &mesh, Vector<unsigned char> &vertices,
                                  Vector<int> &indices) const {
    vertices.resize(num_vertex * MeshSkinned::HALF_VERTEX_SIZE);
    indices.resize(num_indices);
    for (size_t i = 0; i < ranges.size(); i++) {
        const MeshSkinnedRange &r = ranges[i];
        // base_vertex counts vertices and is scaled to bytes here; start_index already counts
        // ints.
        mesh.pack_half_vertices(mesh.getSurface(int(i)),
                                vertices.get() +
                                    size_t(r.base_vertex) * MeshSkinned::HALF_VERTEX_SIZE,
                                indices.get() + r.start_index, 0);
    }
}
