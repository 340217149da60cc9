/* TerrainRenderList: what one view of a terrain draws, as Terrain::findVisible chose it.
 *
 * Near surfaces are drawn patch by patch, middle ones as one surface-level mesh and far ones as
 * a coarse quad; each list holds one kind. A code holds five levels of detail (own, left, right,
 * down, up), 0..4, which select the stitched index list joining an item to its neighbours.
 *
 * Rules of use:
 * - The caller owns the list and reuses it frame after frame: findVisible empties it first and
 *   keeps the storage.
 * - Items point into the terrain; a list is valid until the next update or edit of the terrain.
 */

#pragma once

#include <vector>

class TerrainNode;
class TerrainPatch;
class TerrainSurface;

struct TerrainPatchItem {
    TerrainPatch *patch;
    TerrainSurface *surface;
    int offset; // first vertex of the patch in its surface's patch buffer
    char code[5];
    unsigned char holes;
};

struct TerrainSurfaceItem {
    TerrainSurface *surface;
    char code[5];
};

struct TerrainRenderList {
    std::vector<TerrainPatchItem> patches;
    std::vector<TerrainSurfaceItem> surfaces;
    std::vector<TerrainNode *> coarse;

    void clear() {
        patches.clear();
        surfaces.clear();
        coarse.clear();
    }
};
