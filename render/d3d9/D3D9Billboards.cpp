/*
 * Turns a billboard set into one indexed draw of four vertices and two triangles per billboard.
 * render settles the count, refreshes the set's own vertex buffer when needed, then picks an index
 * source: the shared quad pattern or sorted indices freshly written to a ring. The declaration,
 * both index buffers and a scratch vertex array sit in one file-wide record, which a count of live
 * sets keeps until the last one goes. The index helpers bind their buffer and hand back the start
 * of the draw, so they run before the draw call.
 */
#include "render/d3d9/D3D9Billboards.h"

#include "render/d3d9/D3D9Buffers.h"

#include <vector>

namespace {

// Position, then width, height and angle in floats; corner and texture coordinate as
// normalised bytes.
const D3DVERTEXELEMENT9 BILLBOARD_ELEMENTS[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 24, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END()};

const char *const BILLBOARD_INDICES_ERROR = "D3D9Billboards::render(): can't lock indices buffer\n";

struct SharedBillboards {
    IDirect3DVertexDeclaration9 *declaration = nullptr;
    D3D9Buffers::D3D9QuadIndices quad_indices;
    D3D9Buffers::D3D9Ring<IDirect3DIndexBuffer9> sorted; // in indices
    // The corners of a set past the limit, of which only the drawn ones go up.
    std::vector<Billboards::Vertex> vertices;
};

SharedBillboards shared_billboards;
int num_billboard_sets = 0;

void releaseSharedBillboards() {
    SharedBillboards &s = shared_billboards;
    releaseObject(s.declaration);
    s.quad_indices.release();
    s.sorted.release();
    s.vertices = {};
}

} // namespace

D3D9Billboards::D3D9Billboards() {
    num_billboard_sets++;
}

D3D9Billboards::~D3D9Billboards() {
    releaseObject(vertex_buffer);
    if (--num_billboard_sets == 0)
        releaseSharedBillboards();
}

// Other live sets lose the shared buffers too; they need no notice, because reserve and
// ensureDeclaration make whatever is missing at their next draw.
void D3D9Billboards::destroy() {
    releaseObject(vertex_buffer);
    releaseSharedBillboards();
}

int D3D9Billboards::render(const vec3 &camera) {
    int num = drawn_billboards();
    if (num == 0)
        return 0;
    if (dirty || vertex_buffer == nullptr)
        upload(num);
    // Sorting needs the whole set: create_indices takes no count, while a limited set has ring
    // space and vertices for num billboards only.
    bool sorted = depth_sort && num == getNumBillboards();
    int start = sorted ? sorted_indices(num, camera) : quad_indices(num);
    if (vertex_buffer == nullptr || start < 0)
        return 0;
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetVertexDeclaration(
        D3D9Buffers::ensureDeclaration(shared_billboards.declaration, BILLBOARD_ELEMENTS));
    device->SetStreamSource(0, vertex_buffer, 0, sizeof(Vertex));
    // For 10 billboards this draws 40 vertices and 60 indices as 20 triangles.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(4 * num), UINT(start),
                                 UINT(2 * num));
    // Moving past the drawn indices makes the next sorted set write behind them; the quad pattern
    // is reused as it is.
    if (sorted)
        shared_billboards.sorted.position += 6 * num;
    return 2 * num;
}

size_t D3D9Billboards::getMemoryUsage() const {
    const SharedBillboards &s = shared_billboards;
    // Both buffers hold 2-byte indices. With 1200 pattern and 240 ring indices the shared part is
    // 2880 bytes, so each of 3 sets reports 960 of it; this live set keeps the divisor above zero.
    size_t shared = 2 * size_t(s.quad_indices.num_indices) + 2 * size_t(s.sorted.capacity);
    return 4 * sizeof(Vertex) * size_t(getNumBillboards()) + shared / size_t(num_billboard_sets);
}

// The base writes every billboard's corners; a set over the limit stores only what it draws.
void D3D9Billboards::upload(int num) {
    releaseObject(vertex_buffer);
    UINT bytes = UINT(4 * sizeof(Vertex)) * UINT(num);
    vertex_buffer = D3D9Buffers::makeVertexBuffer(bytes, nullptr, "");
    dirty = 0;
    D3D9Buffers::write(vertex_buffer, 0, bytes, 0,
                       "D3D9Billboards::render(): can't lock vertices buffer\n", [&](void *locked) {
                           if (num == getNumBillboards())
                               return create_vertices(static_cast<Vertex *>(locked));
                           // create_vertices writes every billboard, so filling the shorter buffer
                           // directly would run past its end; the scratch array takes the whole
                           // set and only the leading part is copied.
                           std::vector<Vertex> &all = shared_billboards.vertices;
                           all.resize(4 * size_t(getNumBillboards()));
                           create_vertices(all.data());
                           memcpy(locked, all.data(), bytes);
                       });
}

int D3D9Billboards::drawn_billboards() {
    int num = getNumBillboards();
    if (num <= MAX_BILLBOARDS)
        return num;
    if (!limit_reported)
        Log::error("D3D9Billboards::render(): %d billboards, only the first %d are drawn\n", num,
                   MAX_BILLBOARDS);
    limit_reported = 1;
    return MAX_BILLBOARDS;
}

int D3D9Billboards::sorted_indices(int num, const vec3 &camera) {
    D3D9Buffers::D3D9Ring<IDirect3DIndexBuffer9> &ring = shared_billboards.sorted;
    ring.reserve(6 * num, 2, D3DFMT_INDEX16);
    ring.write(6 * num, 2, BILLBOARD_INDICES_ERROR, [&](void *locked) {
        create_indices(static_cast<unsigned short *>(locked), camera);
    });
    if (ring.buffer == nullptr)
        return -1;
    D3D9Ext::getDevice()->SetIndices(ring.buffer);
    return ring.position;
}

int D3D9Billboards::quad_indices(int num) {
    D3D9Buffers::D3D9QuadIndices &indices = shared_billboards.quad_indices;
    indices.reserve(num, BILLBOARD_INDICES_ERROR);
    if (indices.buffer == nullptr)
        return -1;
    D3D9Ext::getDevice()->SetIndices(indices.buffer);
    return 0;
}
