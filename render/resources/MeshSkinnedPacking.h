/* MeshSkinnedPacking: the surfaces of a skinned mesh laid one after another in one vertex array
 * and one index array, as back ends that keep a whole mesh in two buffers upload it. A surface
 * is a vertex range (its base vertex) and an index range; indices stay relative to their
 * surface's first vertex.
 *
 * Rules of use: layout after the surfaces are added; pack with the same mesh.
 */

#pragma once

#include "corelib/Vector.h"

#include <vector>

class MeshSkinned;

struct MeshSkinnedRange {
    int num_vertex = 0;
    int base_vertex = 0;
    int num_indices = 0;
    int start_index = 0;
};

struct MeshSkinnedPacking {
    std::vector<MeshSkinnedRange> ranges;
    int num_vertex = 0;
    int num_indices = 0;

    // The ranges and totals of every surface of the mesh.
    void layout(const MeshSkinned &mesh);
    // The 48-byte vertices of every surface and their indices.
    void packHalf(const MeshSkinned &mesh, Vector<unsigned char> &vertices,
                  Vector<int> &indices) const;
};
