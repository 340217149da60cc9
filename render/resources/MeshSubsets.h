/* MeshSubsets: what the back ends' static meshes share about the subsets of a surface's
 * triangles near a light's sphere, which they cache per key in a Map of records holding the
 * sphere and the subset's index count: 0 culls the surface, the surface's own count draws all
 * of it, any other count draws from the subset's own index buffer.
 *
 * Rules of use: header only, for the back ends' mesh classes; a subset record has the members
 * sphere and num_indices, a surface record num_indices and subsets.
 */

#pragma once

#include "math/BoundSphere.h"
#include "render/resources/Mesh.h"

#include <cstddef>
#include <cstdint>

namespace MeshSubsets {

// 1 when the surface draws nothing near the sphere: it has no vertices, the sphere does not
// reach it, or the subset cached for the key with that very sphere is empty.
template <class Subsets>
int isEmpty(const MeshSurface &s, const Subsets &subsets, uint64_t key, const BoundSphere &bs) {
    if (s.num_vertex == 0 || !bs.inside(s.bound_sphere))
        return 1;
    auto *found = subsets.find(key);
    return found && found->data.sphere.compare(bs) && found->data.num_indices == 0;
}

// The indices that the subsets keep in buffers of their own, over every surface record.
template <class Records>
size_t ownIndices(const Records &records) {
    size_t indices = 0;
    for (const auto &r : records) {
        for (const auto &entry : r->subsets) {
            int count = entry.data.num_indices;
            if (count != 0 && count != r->num_indices)
                indices += size_t(count);
        }
    }
    return indices;
}

} // namespace MeshSubsets
