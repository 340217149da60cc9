#include "render/d3d11/D3D11Mesh.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11GeometryBuffers.h"
#include "render/d3d11/D3D11ImmutableBuffer.h"
#include "render/d3d11/D3D11Release.h"
#include "render/resources/MeshSubsets.h"

namespace {

using namespace D3D11GeometryBuffers;

// Position x and y; both texture coordinate sets; normal and position z; tangent.
const D3D11_INPUT_ELEMENT_DESC FLOAT_LAYOUT[4] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 40, D3D11_INPUT_PER_VERTEX_DATA, 0},
};
const D3D11_INPUT_ELEMENT_DESC HALF_LAYOUT[4] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 2, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

ID3D11InputLayout *D3D11Mesh::layouts[2] = {};
std::atomic<int> D3D11Mesh::num_live{0};

D3D11Mesh::D3D11Mesh()
    : topology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST), index_format(DXGI_FORMAT_R16_UINT) {
    num_live++;
}

D3D11Mesh::~D3D11Mesh() {
    D3D11Mesh::clear();
    if (--num_live == 0)
        release_layouts();
}

ID3D11InputLayout *D3D11Mesh::getInputLayout(int vertex_float) {
    return layouts[vertex_float != 0];
}

void D3D11Mesh::release_layouts() {
    releaseObject(layouts[0]);
    releaseObject(layouts[1]);
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void D3D11Mesh::clear() {
    releaseObject(vertex_buffer);
    releaseObject(index_buffer);
    release_subsets();
    bound_indices = nullptr;
    bound_topology = 0;
    num_vertex = num_indices = 0;
    records.clear();
    Mesh::clear();
}

void D3D11Mesh::destroy() {
    release_layouts();
    releaseObject(vertex_buffer);
    releaseObject(index_buffer);
    release_subsets();
    bound_indices = nullptr;
    bound_topology = 0;
}

void D3D11Mesh::create() {
    if (vertex_buffer == nullptr)
        build();
}

void D3D11Mesh::setVertexFloat(int enable) {
    vertex_float = enable != 0;
}

int D3D11Mesh::isVertexFloat() const {
    return vertex_float;
}

void D3D11Mesh::setPatches(int enable) {
    topology = enable ? D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST
                      : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
}

int D3D11Mesh::isPatches() const {
    return topology == D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST;
}

void D3D11Mesh::bind() {
    create();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    UINT stride = UINT(vertex_size()), offset = 0;
    if (context)
        context->IASetVertexBuffers(0, 1, &vertex_buffer, &stride, &offset);
    bound_indices = nullptr;
    bound_topology = 0;
}

void D3D11Mesh::unbind() {
    bound_indices = nullptr;
    bound_topology = 0;
}

void D3D11Mesh::enable() {
    if (layouts[0] == nullptr)
        layouts[0] = D3D11Ext::createInputLayout(HALF_LAYOUT, 4);
    if (layouts[1] == nullptr)
        layouts[1] = D3D11Ext::createInputLayout(FLOAT_LAYOUT, 4);
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context)
        context->IASetInputLayout(layouts[vertex_float]);
}

void D3D11Mesh::disable() {}

int D3D11Mesh::renderSurface(uint64_t key, const BoundSphere &bs, int surface) {
    return render_near(key, bs, surface, NOT_INSTANCED);
}

int D3D11Mesh::renderSurface(int surface) {
    return render_whole(surface, NOT_INSTANCED);
}

int D3D11Mesh::renderInstancedSurface(int num, uint64_t key, const BoundSphere &bs, int surface) {
    return render_near(key, bs, surface, num);
}

int D3D11Mesh::renderInstancedSurface(int num, int surface) {
    return render_whole(surface, num);
}

int D3D11Mesh::isSurfaceEmpty(uint64_t key, const BoundSphere &bs, int surface) {
    return MeshSubsets::isEmpty(surfaces[surface], records[surface]->subsets, key, bs);
}

size_t D3D11Mesh::getMemoryUsage() const {
    size_t indices = size_t(num_indices) + MeshSubsets::ownIndices(records);
    return size_t(vertex_size()) * size_t(num_vertex) + indices * size_t(index_size());
}

// The base array of surfaces may have moved; records go by surface number, so only the new
// surfaces need theirs.
int D3D11Mesh::add_surface(MeshSurface &s) {
    int ret = Mesh::add_surface(s);
    add_records();
    return ret;
}

void D3D11Mesh::add_records() {
    while (int(records.size()) < surfaces.size())
        records.push_back(std::make_unique<SurfaceRecord>());
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

int D3D11Mesh::index_size() const {
    return num_vertex > MAX_SHORT_VERTICES ? 4 : 2;
}

int D3D11Mesh::vertex_size() const {
    return vertex_float ? FLOAT_VERTEX_SIZE : HALF_VERTEX_SIZE;
}

// Whatever an earlier build left (one of the buffers refused) goes first.
void D3D11Mesh::build() {
    releaseObject(vertex_buffer);
    releaseObject(index_buffer);
    release_subsets();
    add_records();
    num_vertex = num_indices = 0;
    for (int i = 0; i < int(records.size()); i++) {
        SurfaceRecord &r = *records[i];
        r.num_vertex = surfaces[i].num_vertex;
        r.num_indices = surfaces[i].num_indices;
        r.base_vertex = num_vertex;
        r.start_index = num_indices;
        num_vertex += r.num_vertex;
        num_indices += r.num_indices;
    }
    if (num_vertex == 0)
        return;

    Vector<unsigned char> vertices;
    Vector<int> indices;
    vertices.resize(num_vertex * vertex_size());
    indices.resize(num_indices);
    for (int i = 0; i < int(records.size()); i++) {
        const SurfaceRecord &r = *records[i];
        unsigned char *vertex_out = vertices.get() + size_t(r.base_vertex) * size_t(vertex_size());
        if (vertex_float)
            pack_float_vertices(i, vertex_out, indices.get() + r.start_index, 0);
        else
            pack_half_vertices(i, vertex_out, indices.get() + r.start_index, 0);
    }
    vertex_buffer =
        createImmutableBuffer(vertices.get(), size_t(vertices.size()), D3D11_BIND_VERTEX_BUFFER);
    if (index_size() == 2)
        narrowIndices(indices.get(), num_indices);
    index_format = index_size() == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
    index_buffer = createImmutableBuffer(
        indices.get(), size_t(num_indices) * size_t(index_size()), D3D11_BIND_INDEX_BUFFER);
}

void D3D11Mesh::release_subsets() {
    for (auto &r : records) {
        for (auto &entry : r->subsets)
            releaseObject(entry.data.buffer);
        r->subsets.clear();
    }
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int D3D11Mesh::render_whole(int surface, int instances) {
    const SurfaceRecord &r = *records[surface];
    if (r.num_vertex == 0)
        return 0;
    return draw(r, index_buffer, r.num_indices, r.start_index, instances);
}

int D3D11Mesh::render_near(uint64_t key, const BoundSphere &bs, int surface, int instances) {
    const SurfaceRecord &r = *records[surface];
    if (r.num_vertex == 0 || !bs.inside(surfaces[surface].bound_sphere))
        return 0;
    const Subset &subset = find_subset(key, bs, surface);
    if (subset.num_indices == 0)
        return 0;
    if (subset.num_indices == r.num_indices)
        return render_whole(surface, instances);
    return draw(r, subset.buffer, subset.num_indices, 0, instances);
}

int D3D11Mesh::draw(const SurfaceRecord &r, ID3D11Buffer *buffer, int count, int start_index,
                    int instances) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr || buffer == nullptr || vertex_buffer == nullptr)
        return 0;
    if (bound_indices != buffer) {
        context->IASetIndexBuffer(buffer, DXGI_FORMAT(index_format), 0);
        bound_indices = buffer;
    }
    if (bound_topology != topology) {
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
        bound_topology = topology;
    }
    if (instances == NOT_INSTANCED) {
        context->DrawIndexed(UINT(count), UINT(start_index), INT(r.base_vertex));
        return count / 3;
    }
    context->DrawIndexedInstanced(UINT(count), UINT(instances), UINT(start_index),
                                  INT(r.base_vertex), 0);
    return instances * count / 3;
}

// The sphere must match the cached one within 1e-6, or the subset is collected again.
const D3D11Mesh::Subset &D3D11Mesh::find_subset(uint64_t key, const BoundSphere &bs,
                                                int surface) {
    SurfaceRecord &r = *records[surface];
    auto *found = r.subsets.find(key);
    if (found && found->data.sphere.compare(bs))
        return found->data;

    Subset &subset = found ? found->data : r.subsets.append(key)->data;
    subset.sphere = bs;
    releaseObject(subset.buffer);
    Vector<const MeshTriangle *> triangles;
    getTriangles(bs, triangles, surface);
    subset.num_indices = triangles.size() * 3;
    if (subset.num_indices != 0 && subset.num_indices != r.num_indices)
        fill_subset(subset, triangles);
    return subset;
}

// The corners stay relative to the surface: the draw adds its base vertex.
void D3D11Mesh::fill_subset(Subset &subset, const Vector<const MeshTriangle *> &triangles) {
    Vector<int> indices;
    indices.resize(subset.num_indices);
    int *out = indices.get();
    for (const MeshTriangle *t : triangles) {
        for (int corner : t->vertex)
            *out++ = corner;
    }
    if (index_size() == 2)
        narrowIndices(indices.get(), subset.num_indices);
    subset.buffer = createImmutableBuffer(
        indices.get(), size_t(subset.num_indices) * size_t(index_size()), D3D11_BIND_INDEX_BUFFER);
}
