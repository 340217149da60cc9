/*
 * Keeps the vertices of each grass cell in an immutable buffer and draws them as indexed quads.
 * create_geometry hands out a record id that the cell carries, render looks the record up by it,
 * and release_geometry gives it back. render_begin sets the layout, index buffer and topology that
 * the following render calls rely on. The layout and the quad indices are shared by all fields and
 * counted by num_grass_objects.
 */
#include "render/d3d11/D3D11Grass.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11ImmutableBuffer.h"
#include "render/d3d11/D3D11QuadIndices.h"
#include "render/d3d11/D3D11Release.h"

#include <algorithm>
#include <iterator>

namespace {

// Position and size in floats; normal with width, direction with height, and the corner,
// layer, texture and random bytes, all normalised.
const D3D11_INPUT_ELEMENT_DESC GRASS_ELEMENTS[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 20, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Released as a whole by the last field's destructor or by any field's destroy; a null layout
// makes the next render_begin create it again.
struct SharedGrass {
    ID3D11InputLayout *layout = nullptr;
    D3D11QuadIndices indices;

    void release() {
        releaseObject(layout);
        indices.release();
    }
};

SharedGrass shared_grass;
int num_grass_objects = 0;

} // namespace

D3D11Grass::D3D11Grass() {
    num_grass_objects++;
}

D3D11Grass::~D3D11Grass() {
    clear();
    release_records();
    if (--num_grass_objects == 0)
        shared_grass.release();
}

void D3D11Grass::destroy() {
    Grass::destroy();
    release_records();
    shared_grass.release();
}

size_t D3D11Grass::getMemoryUsage() const {
    size_t memory = 0;
    for (const CellRecord &r : records.getRecords())
        memory += r.vertex_buffer ? sizeof(Vertex) * size_t(r.num_vertices) : 0;
    // The shared index buffer is split evenly, so the fields together count it about once: 12000
    // bytes among three fields add 4000 to each. The divisor is at least 1, since this object is
    // counted.
    return memory + shared_grass.indices.getMemoryUsage() / size_t(num_grass_objects);
}

// An empty cell, or one whose buffer can't be made, still gets a valid id. Its record holds a
// count of 0 and no buffer, so render skips it and release_geometry works as usual.
int D3D11Grass::create_geometry(const Vertex *vertices, int num_vertices) {
    int id = records.take();
    CellRecord &r = *records.find(id);
    if (num_vertices > 0)
        r.vertex_buffer = createImmutableBuffer(vertices, sizeof(Vertex) * size_t(num_vertices),
                                                D3D11_BIND_VERTEX_BUFFER);
    r.num_vertices = r.vertex_buffer ? num_vertices : 0;
    return id;
}

// An id without a record is ignored. The buffer is released before the slot goes back to the pool,
// as the slot's next owner would otherwise overwrite the only pointer to it.
void D3D11Grass::release_geometry(int id) {
    CellRecord *r = records.find(id);
    if (!r)
        return;
    releaseObject(r->vertex_buffer);
    records.release(id);
}

void D3D11Grass::render_begin() {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    if (shared_grass.layout == nullptr)
        shared_grass.layout =
            D3D11Ext::createInputLayout(GRASS_ELEMENTS, int(std::size(GRASS_ELEMENTS)));
    context->IASetInputLayout(shared_grass.layout);
    shared_grass.indices.bind();
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void D3D11Grass::render_end() {}

// Returns the number of triangles drawn, 0 when nothing is. The count is limited twice, by the
// reach of 16-bit indices and by what the record's buffer holds.
int D3D11Grass::render(const Cell &cell, const vec3 &camera) {
    const CellRecord *r = records.find(cell.geometry_id);
    int num_vertices = std::min(get_num_vertices(cell, camera), MAX_DRAWN_VERTICES);
    // A cell's count is the base's; the buffer may hold fewer after a parameter change.
    if (r != nullptr)
        num_vertices = std::min(num_vertices, r->num_vertices);
    if (r == nullptr || r->vertex_buffer == nullptr || num_vertices <= 0)
        return 0;
    // Four vertices make a quad of two triangles: 400 vertices give 100 quads, 600 indices and a
    // result of 200.
    int quads = num_vertices / 4;
    shared_grass.indices.reserve(quads);
    if (shared_grass.indices.getBuffer() == nullptr)
        return 0;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    UINT stride = sizeof(Vertex), offset = 0;
    context->IASetVertexBuffers(0, 1, &r->vertex_buffer, &stride, &offset);
    context->DrawIndexed(UINT(quads) * 6, 0, 0);
    return num_vertices / 2;
}

// The null test passes over ids for which the pool has no record. Clearing the pool ends every id
// given out before.
void D3D11Grass::release_records() {
    for (int id = 0; id < records.size(); id++) {
        if (CellRecord *r = records.find(id))
            releaseObject(r->vertex_buffer);
    }
    records.clear();
}
