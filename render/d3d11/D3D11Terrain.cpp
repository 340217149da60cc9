/*
 * Draws the terrain from two sources of indices: the immutable stitched lists, used by
 * render_surface, and batches that the base writes into CPU scratch between a begin and an end
 * call. Each end call copies its batch into a dynamic ring, draws it and advances the ring. Vertex
 * buffers belong to one terrain and are found by id in a record pool; layouts, index buffers and
 * scratch are shared, with num_terrains counting their users. The begin calls bind state that the
 * following draws rely on, so they must come first.
 */
#include "render/d3d11/D3D11Terrain.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11ImmutableBuffer.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Ring.h"
#include "render/resources/TerrainPatchSets.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The patch layout takes both elements and the coarse layout just the first, so POSITION has to
// stay at offset 0 of either vertex.
const D3D11_INPUT_ELEMENT_DESC PATCH_ELEMENTS[] = {
    {"POSITION", 0, DXGI_FORMAT_R16G16B16A16_UINT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_UINT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
};
constexpr UINT PATCH_STRIDE = 16;
constexpr UINT COARSE_STRIDE = sizeof(TerrainCoarseVertex);

// A dynamic index ring with the CPU scratch the base writes a batch into.
template <class Index>
struct TerrainBatch {
    D3D11Ring ring{sizeof(Index), D3D11_BIND_INDEX_BUFFER};
    std::vector<Index> scratch;

    // Ring and scratch made for capacity indices when the ring holds fewer than minimum.
    void reserve(int minimum, int capacity) {
        // The new capacity lies above the minimum, so a slowly growing need does not remake the
        // ring each time: coarse batches of 6000 indices remake it below 12000, at 24000.
        if (ring.getCapacity() >= minimum)
            return;
        ring.make(capacity);
        scratch.assign(size_t(ring.getCapacity()), Index(0));
    }
};

struct SharedTerrain {
    ID3D11InputLayout *patch_layout = nullptr;
    ID3D11InputLayout *coarse_layout = nullptr;
    ID3D11Buffer *static_buffer = nullptr;
    TerrainPatchSets sets;
    TerrainBatch<unsigned short> patches;
    TerrainBatch<unsigned int> coarse;

    // The emptied scratch makes uploadBatch refuse an end call whose begin came before the
    // release.
    void release() {
        releaseObject(patch_layout);
        releaseObject(coarse_layout);
        releaseObject(static_buffer);
        sets.clear();
        patches.ring.release();
        patches.scratch = {};
        coarse.ring.release();
        coarse.scratch = {};
    }
};

SharedTerrain shared_terrain;
int num_terrains = 0;

void createLayouts() {
    SharedTerrain &s = shared_terrain;
    if (s.patch_layout == nullptr)
        s.patch_layout =
            D3D11Ext::createInputLayout(PATCH_ELEMENTS, int(std::size(PATCH_ELEMENTS)));
    if (s.coarse_layout == nullptr)
        s.coarse_layout = D3D11Ext::createInputLayout(PATCH_ELEMENTS, 1);
}

void createStaticIndices() {
    SharedTerrain &s = shared_terrain;
    if (s.static_buffer != nullptr)
        return;
    // The sets stay in memory after the upload, since the draws read their offsets and counts from
    // them.
    s.sets.create();
    s.static_buffer = createImmutableBuffer(s.sets.get(), 2 * size_t(s.sets.getNumIndices()),
                                            D3D11_BIND_INDEX_BUFFER);
}

/* Copies the batch written up to end behind the earlier ones; the first index of the copy, or
 * -1 when there is nothing to draw (no indices, or the map failed: then the message).
 */
template <class Index>
int uploadBatch(TerrainBatch<Index> &batch, const Index *end, const char *message) {
    if (end == nullptr || batch.scratch.empty())
        return -1;
    long long count = end - batch.scratch.data();
    if (count < 1 || count > batch.ring.getCapacity())
        return -1;
    void *mapped = batch.ring.map(int(count));
    if (mapped == nullptr) {
        Log::error("%s", message);
        return -1;
    }
    std::memcpy(mapped, batch.scratch.data(), size_t(count) * sizeof(Index));
    batch.ring.unmap();
    // Read after map, since map may have started the ring over for a batch that did not fit behind
    // the earlier ones.
    return batch.ring.getPosition();
}

} // namespace

D3D11Terrain::D3D11Terrain() : topology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST) {
    num_terrains++;
}

// clear is called here because the base destructor can no longer reach this class's override or
// its records.
D3D11Terrain::~D3D11Terrain() {
    clear();
    if (--num_terrains == 0)
        shared_terrain.release();
}

void D3D11Terrain::clear() {
    Terrain::clear();
    release_records();
}

// Drops the objects shared with other terrains too, but leaves num_terrains alone, since the
// terrains themselves are still alive.
void D3D11Terrain::destroy() {
    Terrain::destroy();
    release_records();
    shared_terrain.release();
}

void D3D11Terrain::setPatches(int enable) {
    topology = enable ? D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST
                      : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
}

int D3D11Terrain::isPatches() const {
    return topology == D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST;
}

// Own vertex buffers plus an equal share of the common objects: 6 MB shared by three terrains adds
// 2 MB to each. The divisor is at least 1 while there is a terrain to ask.
size_t D3D11Terrain::getMemoryUsage() const {
    size_t memory = 0;
    for (const BufferRecord &r : records.getRecords())
        memory += r.vertex_buffer ? size_t(r.size) : 0;
    const SharedTerrain &s = shared_terrain;
    size_t shared = s.patches.ring.getMemoryUsage() + s.coarse.ring.getMemoryUsage();
    if (s.static_buffer)
        shared += 2 * size_t(s.sets.getNumIndices());
    return memory + shared / size_t(num_terrains);
}

// An id comes back even when size is 0 or the buffer could not be made; that record keeps size 0
// and a null buffer, and render_surface and render_coarse_begin skip it.
int D3D11Terrain::create_vertex_buffer(const void *data, int size, int coarse) {
    int id = records.take();
    BufferRecord &r = *records.find(id);
    r.coarse = coarse != 0;
    if (size > 0)
        r.vertex_buffer = createImmutableBuffer(data, size_t(size), D3D11_BIND_VERTEX_BUFFER);
    r.size = r.vertex_buffer ? size : 0;
    return id;
}

void D3D11Terrain::release_vertex_buffer(int id) {
    BufferRecord *r = records.find(id);
    if (!r)
        return;
    releaseObject(r->vertex_buffer);
    records.release(id);
}

// Binds the index ring alone: layout and topology come from render_surface_begin, vertices from
// bind_vertex_buffer. The ring replaces the static index buffer, so render_surface needs a new
// render_surface_begin afterwards. On null there is nowhere to write.
unsigned short *D3D11Terrain::render_patch_begin() {
    TerrainBatch<unsigned short> &batch = shared_terrain.patches;
    batch.reserve(PATCH_RING_INDICES / 2, PATCH_RING_INDICES);
    if (batch.ring.getBuffer() == nullptr)
        return nullptr;
    D3D11Ext::getContext()->IASetIndexBuffer(batch.ring.getBuffer(), DXGI_FORMAT_R16_UINT, 0);
    return batch.scratch.data();
}

void D3D11Terrain::render_patch_end(int base_vertex, const unsigned short *end) {
    TerrainBatch<unsigned short> &batch = shared_terrain.patches;
    int first = uploadBatch(batch, end,
                            "D3D11Terrain:::render_patch_end(): can't map patch indices buffer\n");
    if (first < 0)
        return;
    // end points one past the last index written. Advancing by count keeps the next batch off
    // indices that the GPU may still be reading.
    int count = int(end - batch.scratch.data());
    D3D11Ext::getContext()->DrawIndexed(UINT(count), UINT(first), base_vertex);
    batch.ring.advance(count);
    count_draw(count);
}

const unsigned short *D3D11Terrain::get_patch_indices() {
    return shared_terrain.sets.get();
}

int D3D11Terrain::get_patch_offset(int code) {
    return shared_terrain.sets.getOffset(code);
}

int D3D11Terrain::get_patch_num_indices(int code) {
    return shared_terrain.sets.getCount(code);
}

void D3D11Terrain::render_surface_begin() {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    createLayouts();
    createStaticIndices();
    context->IASetInputLayout(shared_terrain.patch_layout);
    context->IASetIndexBuffer(shared_terrain.static_buffer, DXGI_FORMAT_R16_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
}

void D3D11Terrain::render_surface_end() {}

// Uses the static index buffer that render_surface_begin bound. code selects the stitched list;
// the base vertex is 0, so its indices count from the start of the record's buffer.
void D3D11Terrain::render_surface(int id, const char *code) {
    const BufferRecord *r = records.find(id);
    if (!r || !r->vertex_buffer || !shared_terrain.static_buffer)
        return;
    int set = get_patch_code(code);
    int count = get_patch_num_indices(set);
    bind_record(*r);
    D3D11Ext::getContext()->DrawIndexed(UINT(count), UINT(get_patch_offset(set)), 0);
    count_draw(count);
}

void D3D11Terrain::bind_vertex_buffer(int id) {
    if (const BufferRecord *r = records.find(id))
        bind_record(*r);
}

// Binds all the input state of the coarse draw, unlike render_patch_begin, so the end call has
// just to copy and draw. The null returns come before anything is bound.
unsigned int *D3D11Terrain::render_coarse_begin(int id) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    const BufferRecord *r = records.find(id);
    if (context == nullptr || !r || !r->vertex_buffer)
        return nullptr;
    createLayouts();
    TerrainBatch<unsigned int> &batch = shared_terrain.coarse;
    int needed = getCoarseIndicesSize();
    batch.reserve(2 * needed, 4 * needed);
    if (batch.ring.getBuffer() == nullptr)
        return nullptr;
    context->IASetInputLayout(shared_terrain.coarse_layout);
    context->IASetIndexBuffer(batch.ring.getBuffer(), DXGI_FORMAT_R32_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
    bind_record(*r);
    return batch.scratch.data();
}

void D3D11Terrain::render_coarse_end(int, const unsigned int *end) {
    TerrainBatch<unsigned int> &batch = shared_terrain.coarse;
    int first = uploadBatch(
        batch, end, "D3D11Terrain:::render_coarse_end(): can't map coarse indices buffer\n");
    if (first < 0)
        return;
    int count = int(end - batch.scratch.data());
    D3D11Ext::getContext()->DrawIndexed(UINT(count), UINT(first), 0);
    batch.ring.advance(count);
    count_draw(count);
}

/* Vertex buffer pool.
 */

void D3D11Terrain::release_records() {
    for (int id = 0; id < records.size(); id++) {
        if (BufferRecord *r = records.find(id))
            releaseObject(r->vertex_buffer);
    }
    records.clear();
}

// Patch buffers at 16 bytes a vertex, the coarse grid's at 8.
void D3D11Terrain::bind_record(const BufferRecord &r) const {
    UINT stride = r.coarse ? COARSE_STRIDE : PATCH_STRIDE, offset = 0;
    D3D11Ext::getContext()->IASetVertexBuffers(0, 1, &r.vertex_buffer, &stride, &offset);
}

void D3D11Terrain::count_draw(int num_indices) {
    // Three indices make one triangle or one patch of three control points, so both topologies
    // count alike.
    num_triangles += num_indices / 3;
    num_dips++;
}
