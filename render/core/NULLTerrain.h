/* NULLTerrain: the terrain of the null back end.
 *
 * Heights, levels of detail and visibility are the base's; the null back end keeps only what a
 * device would be asked for. A vertex buffer is an id in a table of the terrain's own (freed ids
 * are handed out again, the most recently freed first). A draw counts its triangles (written
 * indices / 3) and one draw call into the base's counters, as a device would draw them: a patch
 * batch and a coarse batch from the indices written into the scratch, a surface-level mesh from
 * the stitched table's count for its code.
 *
 * Shared by every null terrain: the patch and coarse index scratch (as large as the base's
 * batches need) and the stitched index tables, made on first use. They go when any terrain's
 * graphics objects are released (device lost) and when the last null terrain goes, and are made
 * again on demand.
 *
 * Rules of use: made by the null factory; main thread only, nothing is locked.
 */

#pragma once

#include "corelib/Vector.h"
#include "render/resources/Terrain.h"

class NULLTerrain : public Terrain {
public:
    NULLTerrain();
    explicit NULLTerrain(const char *name);
    NULLTerrain(const Image &image, float step, float height);
    NULLTerrain(int size_x, int size_y, float step, float height);
    ~NULLTerrain() override;

    void clear() override;
    void destroy() override;

    int create_vertex_buffer(const void *data, int size, int coarse) override;
    void release_vertex_buffer(int id) override;
    unsigned short *render_patch_begin() override;
    void render_patch_end(int base_vertex, const unsigned short *end) override;
    const unsigned short *get_patch_indices() override;
    int get_patch_offset(int code) override;
    int get_patch_num_indices(int code) override;
    void render_surface(int id, const char *code) override;
    unsigned int *render_coarse_begin(int id) override;
    void render_coarse_end(int id, const unsigned int *end) override;

    // The vertex buffers in use.
    int getNumVertexBuffers() const;
    // Whether the shared scratch and tables exist now.
    static int hasSharedBuffers();

private:
    struct VertexBuffer {
        int coarse;
        unsigned char used;
    };

    void count_draw(long long indices);
    static void release_shared();

    Vector<VertexBuffer> buffers;
    Vector<int> free_ids;
};
