/* D3D9Terrain: the Direct3D 9 form of the terrain. Patch and coarse-grid vertices live in a
 * pool of static vertex buffers recycled by size: a released buffer stays RELEASE_FRAMES
 * terrain frames, so a patch coming back into view reuses it. The base keeps unsigned 16-bit
 * values; the declarations read signed shorts, so every value v is stored as v - 0x8000 and
 * the materials' programs add 32768 back.
 *
 * All terrains share the two declarations (patch vertices: two groups of four shorts; coarse
 * vertices: one), the static index buffer of the 3125 stitched patch lists with its CPU copy,
 * and two streaming index rings with the CPU scratch the base writes a batch into (16-bit
 * patch batches drawn with a base vertex, 32-bit coarse batches), written behind earlier
 * draws and discarded only when full. The last live terrain releases them.
 *
 * Rules of use:
 * - Main thread only, with D3D9Ext holding the device.
 * - destroy (device lost) releases every buffer of the pool and every shared object; the
 *   base makes every buffer again on demand.
 */

#pragma once

#include "render/resources/RecordPool.h"
#include "render/resources/Terrain.h"

#include <cstddef>

struct IDirect3DVertexBuffer9;

class D3D9Terrain : public Terrain {
public:
    static constexpr int RELEASE_FRAMES = 32;

    D3D9Terrain();
    ~D3D9Terrain() override;

    void clear() override;
    void update() override;
    void destroy() override;

    size_t getMemoryUsage() const override;
    int create_vertex_buffer(const void *data, int size, int coarse) override;
    void release_vertex_buffer(int id) override;
    unsigned short *render_patch_begin() override;
    void render_patch_end(int base_vertex, const unsigned short *end) override;
    const unsigned short *get_patch_indices() override;
    int get_patch_offset(int code) override;
    int get_patch_num_indices(int code) override;
    void render_surface_begin() override;
    void render_surface_end() override;
    void render_surface(int id, const char *code) override;
    void bind_vertex_buffer(int id) override;
    unsigned int *render_coarse_begin(int id) override;
    void render_coarse_end(int id, const unsigned int *end) override;

    // The pooled buffer of an id, null for none; for tests.
    IDirect3DVertexBuffer9 *getVertexBuffer(int id) const;

private:
    struct BufferRecord {
        IDirect3DVertexBuffer9 *buffer = nullptr;
        int size = 0;
        int in_use = 0;
        int released = 0;
        int occupied = 0;
    };

    int find_reusable(int size) const;
    void delete_record(int id);
    void release_pool();
    void count_draw(int num_indices);

    RecordPool<BufferRecord> records;
    int bound_vertices = 0;
};
