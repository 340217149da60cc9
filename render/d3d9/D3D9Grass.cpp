/*
 * Turns generated grass cells into Direct3D vertex buffers and draws them as quads.
 * create_geometry returns a record id that render looks up through the cell's geometry_id, and
 * release_geometry frees it. A draw pass calls render_begin first, for the declaration and any
 * existing index buffer, then render per cell, which grows the shared indices on demand.
 */
#include "render/d3d9/D3D9Grass.h"

#include "render/d3d9/D3D9Buffers.h"

#include <algorithm>

namespace {

// Position and size; normal with width; direction with height; corner, layer, texture and
// random bytes.
const D3DVERTEXELEMENT9 GRASS_ELEMENTS[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 20, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 24, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    D3DDECL_END()};

struct SharedGrass {
    IDirect3DVertexDeclaration9 *declaration = nullptr;
    D3D9Buffers::D3D9QuadIndices indices;
};

SharedGrass shared_grass;
int num_grass_fields = 0;

void releaseSharedGrass() {
    releaseObject(shared_grass.declaration);
    shared_grass.indices.release();
}

} // namespace

D3D9Grass::D3D9Grass() {
    num_grass_fields++;
}

D3D9Grass::~D3D9Grass() {
    clear();
    release_cells();
    // The constructor counted this field, so zero means no other live field uses the shared
    // objects.
    if (--num_grass_fields == 0)
        releaseSharedGrass();
}

void D3D9Grass::destroy() {
    Grass::destroy();
    release_cells();
    // Shared objects go even while other fields live; render_begin and render make them again when
    // they find them gone.
    releaseSharedGrass();
}

size_t D3D9Grass::getMemoryUsage() const {
    size_t memory = 0;
    for (const CellRecord &r : records.getRecords())
        memory += r.occupied ? sizeof(Vertex) * size_t(r.num_vertices) : 0;
    // Two bytes per shared index, split evenly between live fields: 6000 indices and 3 fields add
    // 4000 bytes to each.
    return memory + 2 * size_t(shared_grass.indices.num_indices) / size_t(num_grass_fields);
}

int D3D9Grass::create_geometry(const Vertex *vertices, int num_vertices) {
    if (vertices == nullptr || num_vertices <= 0)
        return -1;
    IDirect3DVertexBuffer9 *buffer = D3D9Buffers::makeVertexBuffer(
        UINT(num_vertices) * sizeof(Vertex), vertices,
        "D3D9Grass::create_vertex_buffer(): can't lock vertices buffer\n");
    // Checked before a record is taken, so a failed creation uses up no slot.
    if (buffer == nullptr)
        return -1;
    int id = records.take();
    CellRecord &r = *records.find(id);
    r.num_vertices = num_vertices;
    r.buffer = buffer;
    return id;
}

void D3D9Grass::release_geometry(int id) {
    CellRecord *r = records.find(id);
    if (!r)
        return;
    releaseObject(r->buffer);
    records.release(id);
}

void D3D9Grass::render_begin() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetVertexDeclaration(
        D3D9Buffers::ensureDeclaration(shared_grass.declaration, GRASS_ELEMENTS));
    if (shared_grass.indices.buffer)
        device->SetIndices(shared_grass.indices.buffer);
}

void D3D9Grass::render_end() {}

int D3D9Grass::render(const Cell &cell, const vec3 &camera) {
    const CellRecord *r = records.find(cell.geometry_id);
    int num_vertices = std::min(get_num_vertices(cell, camera), MAX_DRAWN_VERTICES);
    if (!r || num_vertices <= 0)
        return 0;
    // A cell's count is the base's; the buffer may hold fewer after a parameter change.
    num_vertices = std::min(num_vertices, r->num_vertices);
    D3D9Buffers::D3D9QuadIndices &indices = shared_grass.indices;
    IDirect3DIndexBuffer9 *before = indices.buffer;
    indices.reserve(num_vertices / 4, "D3D9Grass::render(): can't lock indices buffer\n");
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    // reserve may have replaced the buffer that render_begin set, or made the first one, so the
    // device needs the new one.
    if (indices.buffer != before)
        device->SetIndices(indices.buffer);
    if (indices.buffer == nullptr)
        return 0;
    device->SetStreamSource(0, r->buffer, 0, sizeof(Vertex));
    // Four vertices make a quad of two triangles: 400 vertices give 100 quads and 200 triangles,
    // the count returned below.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(num_vertices), 0,
                                 UINT(num_vertices / 4 * 2));
    return num_vertices / 2;
}

void D3D9Grass::release_cells() {
    // Buffers must be released before the records are cleared, since the records hold the pointers
    // to them.
    for (int id = 0; id < records.size(); id++)
        release_geometry(id);
    records.clear();
}
