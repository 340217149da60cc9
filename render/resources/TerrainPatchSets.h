/* TerrainPatchSets: the CPU copy of the 3125 stitched index lists (Terrain::create_patch_indices)
 * that a back end keeps once for all its terrains beside the index buffer made of them, with
 * each level code's first index and count.
 *
 * Rules of use: create before the getters answer anything but 0 (null for get); codes outside
 * 0..3124 answer 0.
 */

#pragma once

#include "render/resources/Terrain.h"

#include <memory>

class TerrainPatchSets {
public:
    static constexpr int NUM_CODES = 3125;

    void create() {
        int *first = nullptr;
        int *count = nullptr;
        indices.reset(Terrain::create_patch_indices(num_indices, first, count));
        offsets.reset(first);
        counts.reset(count);
    }
    void clear() { *this = TerrainPatchSets(); }

    const unsigned short *get() const { return indices.get(); }
    int getNumIndices() const { return num_indices; }
    int getOffset(int code) const { return lookup(offsets.get(), code); }
    int getCount(int code) const { return lookup(counts.get(), code); }

private:
    static int lookup(const int *table, int code) {
        return table != nullptr && code >= 0 && code < NUM_CODES ? table[code] : 0;
    }

    std::unique_ptr<unsigned short[]> indices;
    std::unique_ptr<int[]> offsets;
    std::unique_ptr<int[]> counts;
    int num_indices = 0;
};
