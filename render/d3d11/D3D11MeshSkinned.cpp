#include "render/d3d11/D3D11MeshSkinned.h"

#include "corelib/Vector.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11GeometryBuffers.h"
#include "render/d3d11/D3D11ImmutableBuffer.h"
#include "render/d3d11/D3D11Release.h"

namespace {

using namespace D3D11GeometryBuffers;

// Position x, y; bone indices; weights; texture coordinates; normal and position z; tangent.
const D3D11_INPUT_ELEMENT_DESC SKINNED_LAYOUT[6] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 3, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 32, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 4, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 40, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

ID3D11InputLayout *D3D11MeshSkinned::layout = nullptr;
std::atomic<int> D3D11MeshSkinned::num_live{0};

D3D11MeshSkinned::D3D11MeshSkinned()
    : topology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST), index_format(DXGI_FORMAT_R16_UINT) {
    num_live++;
}

D3D11MeshSkinned::D3D11MeshSkinned(const char *name) : D3D11MeshSkinned() {
    load(name);
}

D3D11MeshSkinned::~D3D11MeshSkinned() {
    D3D11MeshSkinned::clear();
    if (--num_live == 0)
        releaseObject(layout);
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void D3D11MeshSkinned::clear() {
    release_buffers();
    num_vertex = num_indices = 0;
    records.clear();
    MeshSkinned::clear();
}

void D3D11MeshSkinned::destroy() {
    MeshSkinned::destroy();
    release_buffers();
    releaseObject(layout);
}

void D3D11MeshSkinned::create() {
    if (vertex_buffer == nullptr)
        build();
}

void D3D11MeshSkinned::setPatches(int enable) {
    topology = enable ? D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST
                      : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
}

int D3D11MeshSkinned::isPatches() const {
    return topology == D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST;
}

void D3D11MeshSkinned::bind() {
    create();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context) {
        UINT stride = HALF_VERTEX_SIZE, offset = 0;
        context->IASetVertexBuffers(0, 1, &vertex_buffer, &stride, &offset);
        context->IASetIndexBuffer(index_buffer, DXGI_FORMAT(index_format), 0);
    }
    bound_topology = 0;
}

void D3D11MeshSkinned::bind_indices() {
    create();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context)
        context->IASetIndexBuffer(index_buffer, DXGI_FORMAT(index_format), 0);
    bound_topology = 0;
}

void D3D11MeshSkinned::unbind() {
    bound_topology = 0;
}

void D3D11MeshSkinned::enable() {
    if (layout == nullptr)
        layout = D3D11Ext::createInputLayout(SKINNED_LAYOUT, 6);
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context)
        context->IASetInputLayout(layout);
}

void D3D11MeshSkinned::disable() {}

int D3D11MeshSkinned::renderSurface(int surface, int) {
    return draw(surface, NOT_INSTANCED);
}

int D3D11MeshSkinned::renderInstancedSurface(int num, int surface, int) {
    return num > 0 ? draw(surface, num) : 0;
}

size_t D3D11MeshSkinned::getMemoryUsage() const {
    return size_t(HALF_VERTEX_SIZE) * size_t(num_vertex) +
           size_t(num_indices) * size_t(index_size());
}

// Records go by surface number, so only the new surfaces need theirs.
int D3D11MeshSkinned::add_surface(MeshSkinnedSurface &s) {
    int ret = MeshSkinned::add_surface(s);
    records.resize(size_t(surfaces.size()));
    return ret;
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

int D3D11MeshSkinned::index_size() const {
    return num_vertex > MAX_SHORT_VERTICES ? 4 : 2;
}

// Whatever an earlier build left (one of the buffers refused) goes first.
void D3D11MeshSkinned::build(bool with_vertices) {
    release_buffers();
    MeshSkinnedPacking packing;
    packing.layout(*this);
    records = packing.ranges;
    num_vertex = packing.num_vertex;
    num_indices = packing.num_indices;
    if (num_vertex == 0)
        return;

    Vector<unsigned char> vertices;
    Vector<int> indices;
    packing.packHalf(*this, vertices, indices);
    if (with_vertices) {
        vertex_buffer = createImmutableBuffer(vertices.get(), size_t(vertices.size()),
                                              D3D11_BIND_VERTEX_BUFFER);
    }
    if (index_size() == 2)
        narrowIndices(indices.get(), num_indices);
    index_format = index_size() == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
    index_buffer = createImmutableBuffer(indices.get(), size_t(num_indices) * size_t(index_size()),
                                         D3D11_BIND_INDEX_BUFFER);
}

void D3D11MeshSkinned::release_buffers() {
    releaseObject(vertex_buffer);
    releaseObject(index_buffer);
    bound_topology = 0;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int D3D11MeshSkinned::draw(int surface, int instances) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr || surface < 0 || size_t(surface) >= records.size() ||
        vertex_buffer == nullptr || index_buffer == nullptr)
        return 0;
    const MeshSkinnedRange &r = records[size_t(surface)];
    if (r.num_vertex == 0)
        return 0;
    if (bound_topology != topology) {
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
        bound_topology = topology;
    }
    if (instances == NOT_INSTANCED) {
        context->DrawIndexed(UINT(r.num_indices), UINT(r.start_index), INT(r.base_vertex));
        return r.num_indices / 3;
    }
    context->DrawIndexedInstanced(UINT(r.num_indices), UINT(instances), UINT(r.start_index),
                                  INT(r.base_vertex), 0);
    return instances * r.num_indices / 3;
}
