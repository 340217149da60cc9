/*
 * Draws a billboard set as indexed quads, with four vertices and six 16-bit indices to a
 * billboard. A draw takes its count from drawn_billboards, calls upload if the vertices are stale,
 * then asks sorted_indices or quad_indices to bind an index buffer and give the first index. The
 * layout, the scratch vertices and the index buffers sit in one shared object whose life follows
 * the count kept by the constructor and destructor.
 */
#include "render/d3d11/D3D11Billboards.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11ImmutableBuffer.h"
#include "render/d3d11/D3D11QuadIndices.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Ring.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Position, then width, height and angle in floats; corner and texture coordinate as
// normalised bytes.
const D3D11_INPUT_ELEMENT_DESC BILLBOARD_ELEMENTS[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

struct SharedBillboards {
    ID3D11InputLayout *layout = nullptr;
    std::vector<Billboards::Vertex> vertices;
    D3D11Ring sorted{2, D3D11_BIND_INDEX_BUFFER};
    D3D11QuadIndices quads;

    void release() {
        releaseObject(layout);
        vertices = {};
        sorted.release();
        quads.release();
    }
};

SharedBillboards shared_billboards;
int num_billboard_sets = 0;

} // namespace

D3D11Billboards::D3D11Billboards() {
    num_billboard_sets++;
}

D3D11Billboards::~D3D11Billboards() {
    releaseObject(vertex_buffer);
    if (--num_billboard_sets == 0)
        shared_billboards.release();
}

void D3D11Billboards::destroy() {
    releaseObject(vertex_buffer);
    shared_billboards.release();
}

int D3D11Billboards::render(const vec3 &camera) {
    int num = drawn_billboards();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (num == 0 || context == nullptr)
        return 0;
    // A null buffer counts as stale by itself: upload clears dirty even when the creation gave
    // nothing, and this test makes the next draw try again.
    if (dirty || vertex_buffer == nullptr)
        upload(num);
    // create_indices takes no count, so it serves only when the whole set is drawn; a set cut at
    // the limit uses plain quad order.
    bool sort = depth_sort && num == getNumBillboards();
    int start = sort ? sorted_indices(num, camera) : quad_indices(num);
    SharedBillboards &s = shared_billboards;
    if (s.layout == nullptr)
        s.layout =
            D3D11Ext::createInputLayout(BILLBOARD_ELEMENTS, int(std::size(BILLBOARD_ELEMENTS)));
    if (start < 0 || vertex_buffer == nullptr)
        return 0;
    UINT stride = sizeof(Vertex), offset = 0;
    context->IASetInputLayout(s.layout);
    context->IASetVertexBuffers(0, 1, &vertex_buffer, &stride, &offset);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->DrawIndexed(UINT(6 * num), UINT(start), 0);
    // The ring moves on only after the draw has used the position from sorted_indices. For 10
    // billboards it advances by 60 indices, and the value returned is 20 triangles.
    if (sort)
        s.sorted.advance(6 * num);
    return 2 * num;
}

size_t D3D11Billboards::getMemoryUsage() const {
    const SharedBillboards &s = shared_billboards;
    size_t shared = s.quads.getMemoryUsage() + s.sorted.getMemoryUsage();
    size_t own = 4 * sizeof(Vertex) * size_t(std::min(getNumBillboards(), MAX_BILLBOARDS));
    // The count includes this set, so the divisor is at least 1. With 3 live sets each reports its
    // own vertices and a third of the index buffers.
    return own + shared / size_t(num_billboard_sets);
}

int D3D11Billboards::drawn_billboards() {
    int num = getNumBillboards();
    if (num <= MAX_BILLBOARDS)
        return num;
    if (!limit_reported)
        Log::error("D3D11Billboards::render(): too many billboards %d\n", num);
    limit_reported = 1;
    return MAX_BILLBOARDS;
}

// The base writes every billboard's corners; a set over the limit keeps only what it draws.
void D3D11Billboards::upload(int num) {
    std::vector<Vertex> &vertices = shared_billboards.vertices;
    // The scratch must hold the whole set, not just num billboards, because create_vertices is
    // given no count. Growth doubles the need: 100 billboards need 400 vertices and get 800, so a
    // later set of 200 fits without another resize.
    size_t needed = 4 * size_t(getNumBillboards());
    if (vertices.size() < needed)
        vertices.resize(2 * needed);
    create_vertices(vertices.data());
    releaseObject(vertex_buffer);
    vertex_buffer = createImmutableBuffer(vertices.data(), 4 * sizeof(Vertex) * size_t(num),
                                          D3D11_BIND_VERTEX_BUFFER);
    dirty = 0;
}

int D3D11Billboards::sorted_indices(int num, const vec3 &camera) {
    D3D11Ring &ring = shared_billboards.sorted;
    ring.reserve(6 * num);
    void *mapped = ring.map(6 * num);
    if (mapped == nullptr) {
        Log::error("D3D11Billboards::render(): can't map indices buffer\n");
    } else {
        create_indices(static_cast<unsigned short *>(mapped), camera);
        ring.unmap();
    }
    ID3D11Buffer *buffer = ring.getBuffer();
    if (buffer == nullptr)
        return -1;
    D3D11Ext::getContext()->IASetIndexBuffer(buffer, DXGI_FORMAT_R16_UINT, 0);
    return ring.getPosition();
}

int D3D11Billboards::quad_indices(int num) {
    D3D11QuadIndices &quads = shared_billboards.quads;
    quads.reserve(num);
    if (quads.getBuffer() == nullptr)
        return -1;
    quads.bind();
    return 0;
}
