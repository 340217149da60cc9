/* D3D11Terrain: the Direct3D 11 form of the terrain. Patch and coarse-grid vertices live in a
 * pool of immutable vertex buffers, each released at once when the base lets it go. All
 * terrains share the two input layouts, one immutable index buffer with the stitched lists of
 * every level code, and two dynamic index rings: 16-bit patch batches drawn with their base
 * vertex and 32-bit coarse batches, each written behind the earlier ones and discarded only
 * when a batch does not fit. The last live terrain releases them.
 *
 * Patch vertices are two groups of four unsigned 16-bit values (column, row, height, 1; the
 * heights on the coarser levels), coarse vertices one group; programs read them as unsigned
 * integers.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device. destroy (device loss)
 * releases every buffer and shared object at once; the base makes them again on demand.
 */

#pragma once

#include "render/resources/RecordPool.h"
#include "render/resources/Terrain.h"

#include <cstddef>

struct ID3D11Buffer;

class D3D11Terrain : public Terrain {
public:
    // The patch ring, in indices: made when it holds fewer than half of this.
    static constexpr int PATCH_RING_INDICES = 2097152;

    D3D11Terrain();
    ~D3D11Terrain() override;

    void clear() override;
    void destroy() override;

    // Tessellation: patch lists of three control points instead of triangle lists.
    void setPatches(int enable) override;
    int isPatches() const override;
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

private:
    struct BufferRecord {
        ID3D11Buffer *vertex_buffer = nullptr;
        int size = 0;
        int coarse = 0;
        int occupied = 0;
    };

    void release_records();
    void bind_record(const BufferRecord &r) const;
    void count_draw(int num_indices);

    int topology;
    RecordPool<BufferRecord> records;
};
