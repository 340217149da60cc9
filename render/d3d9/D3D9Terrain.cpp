#include "render/d3d9/D3D9Terrain.h"

#include "render/d3d9/D3D9Buffers.h"
#include "render/resources/TerrainPatchSets.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Patch batches: a ring of 64 batches of 32768 indices, made when it holds fewer than 32.
constexpr int PATCH_RING_NEED = 32768 * 16;
constexpr int PATCH_VERTEX_SIZE = 16;
constexpr int COARSE_VERTEX_SIZE = int(sizeof(TerrainCoarseVertex));

const D3DVERTEXELEMENT9 PATCH_ELEMENTS[] = {
    {0, 0, D3DDECLTYPE_SHORT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 8, D3DDECLTYPE_SHORT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};
const D3DVERTEXELEMENT9 COARSE_ELEMENTS[] = {
    {0, 0, D3DDECLTYPE_SHORT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};

// A streaming index ring with the CPU scratch the base writes a batch into.
template <class Index>
struct TerrainBatch {
    D3D9Buffers::D3D9Ring<IDirect3DIndexBuffer9> ring;
    std::vector<Index> scratch;

    Index *begin(int need, D3DFORMAT format) {
        ring.reserve(need, sizeof(Index), format);
        if (scratch.size() < size_t(ring.capacity))
            scratch.resize(size_t(ring.capacity));
        return scratch.empty() ? nullptr : scratch.data();
    }
    // Uploads the batch written up to end behind the earlier ones; the first index of the
    // copy, or -1 when there is nothing to draw.
    int upload(const Index *end, const char *message) {
        long long count = scratch.empty() ? 0 : end - scratch.data();
        if (count < 1 || count > ring.capacity)
            return -1;
        ring.write(int(count), sizeof(Index), message, [&](void *locked) {
            memcpy(locked, scratch.data(), size_t(count) * sizeof(Index));
        });
        return ring.position;
    }
};

struct SharedTerrain {
    IDirect3DVertexDeclaration9 *patch_declaration = nullptr;
    IDirect3DVertexDeclaration9 *coarse_declaration = nullptr;
    IDirect3DIndexBuffer9 *set_buffer = nullptr;
    TerrainPatchSets sets;
    TerrainBatch<unsigned short> patches;
    TerrainBatch<unsigned int> coarse;
};

SharedTerrain shared_terrain;
int num_terrains = 0;

void releaseSharedTerrain() {
    SharedTerrain &s = shared_terrain;
    releaseObject(s.patch_declaration);
    releaseObject(s.coarse_declaration);
    releaseObject(s.set_buffer);
    s.patches.ring.release();
    s.coarse.ring.release();
    s = SharedTerrain();
}

// The shared declarations, made when missing.
void createTerrainDeclarations() {
    D3D9Buffers::ensureDeclaration(shared_terrain.patch_declaration, PATCH_ELEMENTS);
    D3D9Buffers::ensureDeclaration(shared_terrain.coarse_declaration, COARSE_ELEMENTS);
}

} // namespace

D3D9Terrain::D3D9Terrain() {
    num_terrains++;
}

D3D9Terrain::~D3D9Terrain() {
    release_pool();
    if (--num_terrains == 0)
        releaseSharedTerrain();
}

void D3D9Terrain::clear() {
    Terrain::clear();
    release_pool();
}

void D3D9Terrain::update() {
    Terrain::update();
    for (int id = 0; id < records.size(); id++) {
        const BufferRecord *r = records.find(id);
        if (r && !r->in_use && getFrame() - r->released > RELEASE_FRAMES)
            delete_record(id);
    }
}

void D3D9Terrain::destroy() {
    Terrain::destroy();
    release_pool();
    releaseSharedTerrain();
}

size_t D3D9Terrain::getMemoryUsage() const {
    size_t memory = 0;
    for (const BufferRecord &r : records.getRecords())
        memory += r.occupied ? size_t(r.size) : 0;
    const SharedTerrain &s = shared_terrain;
    size_t shared = 2 * size_t(s.patches.ring.capacity) +
                    2 * size_t(s.set_buffer ? s.sets.getNumIndices() : 0) +
                    4 * size_t(s.coarse.ring.capacity);
    return memory + shared / size_t(num_terrains);
}

// The base's unsigned values go up as signed shorts, v - 0x8000.
int D3D9Terrain::create_vertex_buffer(const void *data, int size, int) {
    if (data == nullptr || size <= 0)
        return -1;
    int id = find_reusable(size);
    if (id < 0) {
        IDirect3DVertexBuffer9 *buffer = D3D9Buffers::makeVertexBuffer(UINT(size), nullptr, "");
        if (buffer == nullptr)
            return -1;
        id = records.take();
        records.find(id)->buffer = buffer;
    }
    BufferRecord &r = *records.find(id);
    r.size = size;
    r.in_use = 1;
    D3D9Buffers::write(r.buffer, 0, UINT(size), 0,
                       "D3D9Terrain::create_vertex_buffer(): can't lock vertices buffer\n",
                       [&](void *locked) {
                           const auto *in = static_cast<const uint16_t *>(data);
                           auto *out = static_cast<uint16_t *>(locked);
                           for (int i = 0; i < size / 2; i++)
                               out[i] = static_cast<uint16_t>(in[i] - 0x8000u);
                       });
    return id;
}

void D3D9Terrain::release_vertex_buffer(int id) {
    BufferRecord *r = records.find(id);
    if (!r)
        return;
    r->in_use = 0;
    r->released = getFrame();
}

IDirect3DVertexBuffer9 *D3D9Terrain::getVertexBuffer(int id) const {
    const BufferRecord *r = records.find(id);
    return r ? r->buffer : nullptr;
}

/******************************************************************************\
*
* Patches
*
\******************************************************************************/

unsigned short *D3D9Terrain::render_patch_begin() {
    TerrainBatch<unsigned short> &batch = shared_terrain.patches;
    unsigned short *scratch = batch.begin(PATCH_RING_NEED, D3DFMT_INDEX16);
    D3D9Ext::getDevice()->SetIndices(batch.ring.buffer);
    return scratch;
}

void D3D9Terrain::render_patch_end(int base_vertex, const unsigned short *end) {
    TerrainBatch<unsigned short> &batch = shared_terrain.patches;
    int first = batch.upload(end, "D3D9Terrain::render_patch_end(): can't lock patch indices "
                                  "buffer\n");
    int vertices = bound_vertices - base_vertex;
    if (first < 0 || vertices <= 0 || batch.ring.buffer == nullptr)
        return;
    int count = int(end - batch.scratch.data());
    D3D9Ext::getDevice()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base_vertex, 0, UINT(vertices),
                                               UINT(first), UINT(count / 3));
    batch.ring.position += count;
    count_draw(count);
}

const unsigned short *D3D9Terrain::get_patch_indices() {
    return shared_terrain.sets.get();
}

int D3D9Terrain::get_patch_offset(int code) {
    return shared_terrain.sets.getOffset(code);
}

int D3D9Terrain::get_patch_num_indices(int code) {
    return shared_terrain.sets.getCount(code);
}

void D3D9Terrain::render_surface_begin() {
    SharedTerrain &s = shared_terrain;
    createTerrainDeclarations();
    if (s.sets.get() == nullptr)
        s.sets.create();
    if (s.set_buffer == nullptr)
        s.set_buffer = D3D9Buffers::makeIndexBuffer(
            s.sets.getNumIndices(), D3DFMT_INDEX16, s.sets.get(),
            "D3D9Terrain::render_surface_begin(): can't lock surface indices buffer\n");
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetVertexDeclaration(s.patch_declaration);
    device->SetIndices(s.set_buffer);
}

void D3D9Terrain::render_surface_end() {}

void D3D9Terrain::render_surface(int id, const char *code) {
    const BufferRecord *r = records.find(id);
    if (!r || !shared_terrain.set_buffer)
        return;
    int set = get_patch_code(code);
    int count = get_patch_num_indices(set);
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetStreamSource(0, r->buffer, 0, PATCH_VERTEX_SIZE);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(r->size / PATCH_VERTEX_SIZE),
                                 UINT(get_patch_offset(set)), UINT(count / 3));
    count_draw(count);
}

void D3D9Terrain::bind_vertex_buffer(int id) {
    const BufferRecord *r = records.find(id);
    bound_vertices = r ? r->size / PATCH_VERTEX_SIZE : 0;
    if (r)
        D3D9Ext::getDevice()->SetStreamSource(0, r->buffer, 0, PATCH_VERTEX_SIZE);
}

/******************************************************************************\
*
* Coarse grid
*
\******************************************************************************/

unsigned int *D3D9Terrain::render_coarse_begin(int) {
    createTerrainDeclarations();
    unsigned int *scratch = shared_terrain.coarse.begin(getCoarseIndicesSize(), D3DFMT_INDEX32);
    D3D9Ext::getDevice()->SetVertexDeclaration(shared_terrain.coarse_declaration);
    return scratch;
}

void D3D9Terrain::render_coarse_end(int id, const unsigned int *end) {
    const BufferRecord *r = records.find(id);
    TerrainBatch<unsigned int> &batch = shared_terrain.coarse;
    if (!r)
        return;
    int first = batch.upload(end, "D3D9Terrain::render_coarse_end(): can't lock coarse indices "
                                  "buffer\n");
    if (first < 0 || batch.ring.buffer == nullptr)
        return;
    int count = int(end - batch.scratch.data());
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetStreamSource(0, r->buffer, 0, COARSE_VERTEX_SIZE);
    device->SetIndices(batch.ring.buffer);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(r->size / COARSE_VERTEX_SIZE),
                                 UINT(first), UINT(count / 3));
    batch.ring.position += count;
    count_draw(count);
}

/******************************************************************************\
*
* Vertex buffer pool
*
\******************************************************************************/

int D3D9Terrain::find_reusable(int size) const {
    for (int id = 0; id < records.size(); id++) {
        const BufferRecord *r = records.find(id);
        if (r && !r->in_use && r->size == size)
            return id;
    }
    return -1;
}

void D3D9Terrain::delete_record(int id) {
    BufferRecord *r = records.find(id);
    if (!r)
        return;
    releaseObject(r->buffer);
    records.release(id);
}

void D3D9Terrain::release_pool() {
    for (int id = 0; id < records.size(); id++)
        delete_record(id);
    records.clear();
    bound_vertices = 0;
}

void D3D9Terrain::count_draw(int num_indices) {
    num_triangles += num_indices / 3;
    num_dips++;
}
