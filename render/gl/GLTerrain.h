/* GLTerrain: the OpenGL form of the terrain. Patch and coarse-grid vertices live in a pool of
 * static vertex buffers, one vertex array each, recycled by size and kind: a released buffer
 * stays RELEASE_FRAMES terrain frames, so a patch coming back into view reuses it. All terrains
 * share one static index buffer with the stitched lists of every level code, and two streaming
 * index buffers (16-bit patch batches drawn with a base vertex, 32-bit coarse batches), written
 * behind earlier draws and orphaned only when full. The last live terrain deletes them.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current.
 * - destroy forgets every OpenGL object without calling OpenGL (after a context loss); the base
 *   makes every buffer again on demand.
 */

#pragma once

#include "render/resources/RecordPool.h"
#include "render/resources/Terrain.h"

#include <cstddef>

class GLTerrain : public Terrain {
public:
    static constexpr int RELEASE_FRAMES = 32;
    static constexpr int PATCH_BATCH_INDICES = 2097152;

    GLTerrain();
    ~GLTerrain() override;

    void clear() override;
    void update() override;
    void destroy() override;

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
        unsigned int vertex_array = 0;
        unsigned int vertex_buffer = 0;
        int size = 0;
        int kind = 0; // 0: patch vertices, 1: coarse vertices
        int in_use = 0;
        int released = 0;
        int occupied = 0;
    };

    int find_reusable(int size, int kind);
    void delete_record(int id);
    void bind_record(const BufferRecord &r) const;
    void count_draw(int num_indices);

    unsigned int primitive;
    RecordPool<BufferRecord> records;
};
