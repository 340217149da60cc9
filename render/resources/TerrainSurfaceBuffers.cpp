// The drawing geometry of a terrain surface: its patch tree, the patch buffer of 256 patches of
// 17 x 17 vertices and the surface-level buffer of 17 x 17 vertices every 16 samples.

#include "render/resources/Terrain.h"

#include "corelib/Clamp.h"
#include "render/resources/TerrainMorph.h"
#include "render/resources/TerrainPatch.h"
#include "render/resources/TerrainSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int SURFACE_GRID = TerrainPatch::SIZE;
constexpr int GRID_VERTICES = SURFACE_GRID * SURFACE_GRID;
constexpr int PATCH_VERTICES = 256 * GRID_VERTICES;
constexpr int COARSE_SPACING = 16;

// The product is truncated and clamped before the cast, so a negative height becomes 0 and one
// above the terrain's height becomes 65535 instead of wrapping round. On a terrain 1000 high, a
// height of 250 gives 16383.75 and is stored as 16383.
template <class Real>
unsigned short quantize(Real height, Real scale) {
    return (unsigned short)clampRange(std::trunc(height * scale), Real(0), Real(65535));
}

TerrainVertex vertex(int x, int y, unsigned short h) {
    return {(unsigned short)x, (unsigned short)y, h, 1, {h, h, h, h}};
}

} // namespace

void TerrainSurface::create_patch_tree() {
    if (patch_root == nullptr)
        patch_root = TerrainPatch::create_tree(terrain, this, patches);
}

void TerrainSurface::create_patch_buffer() {
    // Stamped before the early return, so asking for a buffer that already exists still renews its
    // frame.
    patch_frame = terrain->getFrame();
    if (patch_buffer != -1)
        return;
    ensure_heights();
    std::vector<TerrainVertex> vertices(PATCH_VERTICES);
    const float q = 65535.0f / terrain->getHeight();
    for (int p = 0; p < 256; p++) {
        TerrainVertex *grid = vertices.data() + p * GRID_VERTICES;
        // Patches are 16 samples apart but 17 vertices wide, so neighbours repeat their common
        // border. Patch 17 starts at (16, 16), and the last patch reads up to row and column 256.
        int px = (p % 16) * (SURFACE_GRID - 1);
        int py = (p / 16) * (SURFACE_GRID - 1);
        for (int i = 0; i < SURFACE_GRID; i++) {
            for (int j = 0; j < SURFACE_GRID; j++) {
                float h = heights[(py + i) * SIZE + px + j];
                grid[i * SURFACE_GRID + j] = vertex(px + j, py + i, quantize(h, q));
            }
        }
        terrain_morph_heights(grid);
    }
    update_bounds();
    int threshold = flatness_threshold == -1 ? terrain->getFlatnessThreshold() : flatness_threshold;
    // The levels are measured on the quantized vertices after morphing, so this has to follow the
    // loop above. Each patches[p] is written through, so the patch tree must exist by now.
    for (int p = 0; p < 256; p++)
        patches[p]->min_level =
            (unsigned char)terrain_min_level(vertices.data() + p * GRID_VERTICES, threshold);
    patch_buffer = terrain->create_vertex_buffer(vertices.data(),
                                                 PATCH_VERTICES * int(sizeof(TerrainVertex)), 0);
}

void TerrainSurface::create_surface_buffer() {
    // Held through loading and buffer creation, so a second caller waits and then finds
    // surface_buffer set.
    SpinLockGuard guard(lock);
    surface_frame = terrain->getFrame();
    if (surface_buffer != -1)
        return;
    unsigned short samples[NUM_COARSE];
    if (heights != nullptr) {
        const double q = 65535.0 / double(terrain->getHeight());
        for (int i = 0; i < SURFACE_GRID; i++) {
            for (int j = 0; j < SURFACE_GRID; j++) {
                float h = heights[i * COARSE_SPACING * SIZE + j * COARSE_SPACING];
                samples[i * SURFACE_GRID + j] = quantize(double(h), q);
            }
        }
    } else {
        // A failed load gives a flat surface at height 0. Shifting out the hole bit brings the
        // stored values to the 16-bit scale of quantize: 0xC000 becomes 0x8000.
        if (!terrain->load_surface(col, row, samples, NUM_COARSE))
            std::fill_n(samples, NUM_COARSE, 0);
        // The stored values hold 15 bits of height under the hole bit.
        for (unsigned short &sample : samples)
            sample = (unsigned short)(sample << 1);
    }
    TerrainVertex vertices[GRID_VERTICES];
    // Positions here are grid indices from 0 to 16, not sample coordinates as in the patch buffer:
    // vertex 18 lies at (1, 1) with the height of sample (16, 16).
    for (int i = 0; i < GRID_VERTICES; i++)
        vertices[i] = vertex(i % SURFACE_GRID, i / SURFACE_GRID, samples[i]);
    terrain_morph_heights(vertices);
    surface_buffer = terrain->create_vertex_buffer(vertices, int(sizeof(vertices)), 0);
}
