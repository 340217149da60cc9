/* TerrainSurface: one square of 257 x 257 height samples of a terrain, with its hole flags, its
 * patch tree, its vertex buffer ids and its residency.
 *
 * Neighbouring surfaces share their border samples, and each keeps its own copy: the terrain
 * writes every copy of a shared sample. Heights live in the terrain's surface files until
 * something touches them (ensure_heights reads them), and the upkeep that the terrain runs every
 * frame evicts them again after RESIDENT_FRAMES idle frames unless they hold unsaved edits.
 *
 * Stored samples are 16-bit: bits 0..14 the height over 0..height scale, bit 15 the hole flag
 * (encode, decode).
 *
 * Rules of use:
 * - Surfaces come from one pool shared by every terrain of the process; the terrain creates
 *   them with its bounds tree and deletes them with it.
 * - ensure_heights takes the surface lock, and reading the files takes the terrain lock inside
 *   it; nothing takes them in the other order. Edits and eviction take no lock: the owner runs
 *   them while no query of the same terrain runs on another thread.
 * - Local sample coordinates are 0..256 on both axes and are not checked here: the terrain
 *   checks them.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/SpinLock.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

#include <memory>

class Terrain;
class TerrainNode;
class TerrainPatch;

class TerrainSurface : public Allocator<TerrainSurface, 128> {
public:
    static constexpr int SIZE = 257;  // samples per side
    static constexpr int CELLS = 256; // cells per side
    static constexpr int NUM_SAMPLES = SIZE * SIZE;
    static constexpr int NUM_COARSE = 17 * 17; // samples every 16 cells
    static constexpr int RESIDENT_FRAMES = 512;
    static constexpr int BUFFER_FRAMES = 128;

    TerrainSurface(Terrain *terrain, TerrainNode *node, int col, int row, int x0, int y0);
    ~TerrainSurface();
    TerrainSurface(const TerrainSurface &) = delete;
    TerrainSurface &operator=(const TerrainSurface &) = delete;

    // Makes the heights (and hole flags) resident and stamps the heights frame.
    void ensure_heights();
    void set_height(int x, int y, float height);
    void set_hole(int x, int y, int hole);
    float get_height(int x, int y);
    int get_hole(int x, int y);

    // The per-frame upkeep of residency and bounds at terrain frame `frame`.
    void update(int frame);
    void free_patches();
    // Drawing geometry, made on demand by the visibility pass: the patch tree when missing, and
    // each vertex buffer when missing (a request stamps its frame either way).
    void create_patch_tree();
    void create_patch_buffer();
    void create_surface_buffer();
    void release_patch_buffer();
    void release_surface_buffer();

    // The 16-bit samples of the surface file record, and their reading back.
    void encode(unsigned short *data) const;
    void decode(const unsigned short *data);
    // One sample's height in the low 15 bits and back; decoding an encoded height of a step
    // gives that height exactly, so saving what was loaded loses nothing.
    static unsigned short encode_height(float height, float scale);
    static float decode_height(unsigned short value, float scale);

    Terrain *terrain;
    TerrainNode *node;
    TerrainPatch *patch_root = nullptr;
    TerrainPatch *patches[256] = {};
    int col;
    int row;
    int x0; // samples [x0, x1) x [y0, y1) of the terrain
    int y0;
    int x1;
    int y1;
    unsigned char enabled = 1;
    unsigned char bounds_dirty = 0;
    int flatness_threshold = -1;
    SpinLock lock;
    std::unique_ptr<float[]> heights;
    std::unique_ptr<unsigned char[]> holes;
    unsigned char modified = 0;
    unsigned char built = 1;
    signed char level = 9;
    int patch_buffer = -1;
    int surface_buffer = -1;
    int heights_frame = -1;
    int patch_frame = -1;
    int surface_frame = -1;
    BoundBox bound_box;
    BoundSphere bound_sphere;

private:
    void read_heights();
    void update_bounds();
    void update_height_range();
    int has_holes() const;
};
