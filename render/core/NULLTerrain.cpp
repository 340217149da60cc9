/*
 * Plays the device for the terrain code: it hands out vertex buffer ids, lends scratch memory for
 * indices and turns each finished batch into counter updates. A batch is a begin call that gives a
 * pointer, the caller's writing, and an end call with the pointer just past the last index; the
 * distance between them is the index count. The scratch exists once for all terrains, so two
 * batches of the same kind must not overlap.
 */
#include "render/core/NULLTerrain.h"

namespace {

// The buffers and tables every null terrain shares, and the terrains that share them.
struct NULLTerrainShared {
    int instances = 0;
    Vector<unsigned short> patch_scratch;
    Vector<unsigned int> coarse_scratch;
    unsigned short *lod_indices = nullptr;
    int *lod_offsets = nullptr;
    int *lod_counts = nullptr;
};

NULLTerrainShared shared;

void buildLodTables() {
    // The index pointer speaks for all three tables, as they are made and released together. The
    // total is an output the call requires and nothing here reads.
    if (shared.lod_indices == nullptr) {
        int total = 0;
        shared.lod_indices =
            Terrain::create_patch_indices(total, shared.lod_offsets, shared.lod_counts);
    }
}

} // namespace

NULLTerrain::NULLTerrain() {
    // Each constructor counts its terrain once; the destructor needs that to recognise the last
    // one.
    shared.instances++;
}

NULLTerrain::NULLTerrain(const char *name) : Terrain(name) {
    shared.instances++;
}

NULLTerrain::NULLTerrain(const Image &image, float step, float height)
    : Terrain(image, step, height) {
    shared.instances++;
}

NULLTerrain::NULLTerrain(int size_x, int size_y, float step, float height)
    : Terrain(size_x, size_y, step, height) {
    shared.instances++;
}

NULLTerrain::~NULLTerrain() {
    // Called here because the base destructor can no longer reach this class's override.
    clear();
    if (--shared.instances == 0)
        release_shared();
}

void NULLTerrain::release_shared() {
    shared.patch_scratch.destroy();
    shared.coarse_scratch.destroy();
    delete[] shared.lod_indices;
    delete[] shared.lod_offsets;
    delete[] shared.lod_counts;
    // The null pointers tell buildLodTables to make the tables again at the next lookup.
    shared.lod_indices = nullptr;
    shared.lod_offsets = nullptr;
    shared.lod_counts = nullptr;
}

int NULLTerrain::hasSharedBuffers() {
    return shared.lod_indices != nullptr || shared.patch_scratch.size() != 0 ||
           shared.coarse_scratch.size() != 0;
}

void NULLTerrain::clear() {
    Terrain::clear();
    buffers.clear();
    free_ids.clear();
}

// The base forgets every buffer id; so does the table.
void NULLTerrain::destroy() {
    Terrain::destroy();
    buffers.clear();
    free_ids.clear();
    // Other living terrains lose the shared memory too. The instance count stays, and their next
    // lookup or batch makes what it needs.
    release_shared();
}

int NULLTerrain::create_vertex_buffer(const void *, int, int coarse) {
    int id;
    // After ids 3 and 5 are released in that order, the next two calls give 5 and then 3, and the
    // table does not grow.
    if (free_ids.size()) {
        id = *free_ids.last();
        free_ids.remove(free_ids.size() - 1, 1);
    } else {
        id = buffers.size();
        buffers.append(VertexBuffer{});
    }
    buffers[id] = VertexBuffer{coarse, 1};
    return id;
}

void NULLTerrain::release_vertex_buffer(int id) {
    // A second release of the same id ends here. Otherwise the id would stand twice in the free
    // list and be given to two buffers.
    if (id < 0 || id >= buffers.size() || !buffers[id].used)
        return;
    buffers[id].used = 0;
    free_ids.append(id);
}

int NULLTerrain::getNumVertexBuffers() const {
    // Freed entries stay in the table: 8 entries with 2 free ids are 6 buffers in use.
    return buffers.size() - free_ids.size();
}

unsigned short *NULLTerrain::render_patch_begin() {
    // The scratch only grows here. Growing can move it, so a pointer from an earlier begin must
    // not be used afterwards.
    if (shared.patch_scratch.size() < getPatchScratchSize())
        shared.patch_scratch.resize(getPatchScratchSize());
    return shared.patch_scratch.get();
}

void NULLTerrain::render_patch_end(int, const unsigned short *end) {
    count_draw(end - shared.patch_scratch.get());
}

const unsigned short *NULLTerrain::get_patch_indices() {
    buildLodTables();
    return shared.lod_indices;
}

int NULLTerrain::get_patch_offset(int code) {
    buildLodTables();
    // The code is used directly as an index, so it must be one the tables were built for.
    return shared.lod_offsets[code];
}

int NULLTerrain::get_patch_num_indices(int code) {
    buildLodTables();
    return shared.lod_counts[code];
}

void NULLTerrain::render_surface(int, const char *code) {
    count_draw(get_patch_num_indices(get_patch_code(code)));
}

unsigned int *NULLTerrain::render_coarse_begin(int) {
    int needed = 2 * getCoarseIndicesSize();
    if (shared.coarse_scratch.size() < needed)
        shared.coarse_scratch.resize(needed);
    return shared.coarse_scratch.get();
}

void NULLTerrain::render_coarse_end(int, const unsigned int *end) {
    count_draw(end - shared.coarse_scratch.get());
}

void NULLTerrain::count_draw(long long indices) {
    // A batch with nothing written has end equal to start and costs no draw call. One of 96
    // indices adds 32 triangles and one call.
    if (indices <= 0)
        return;
    num_triangles += int(indices / 3);
    num_dips++;
}
