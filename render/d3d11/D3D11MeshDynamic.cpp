#include "render/d3d11/D3D11MeshDynamic.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11VertexFormat.h"

namespace {

// By primitive: points, lines, triangles, as lists and as patch lists.
const D3D11_PRIMITIVE_TOPOLOGY LISTS[] = {D3D11_PRIMITIVE_TOPOLOGY_POINTLIST,
                                          D3D11_PRIMITIVE_TOPOLOGY_LINELIST,
                                          D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST};
const D3D11_PRIMITIVE_TOPOLOGY PATCHES[] = {D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST,
                                            D3D11_PRIMITIVE_TOPOLOGY_2_CONTROL_POINT_PATCHLIST,
                                            D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST};

} // namespace

D3D11MeshDynamic::D3D11MeshDynamic(int mode)
    : MeshDynamic(mode), vertex_ring(1, D3D11_BIND_VERTEX_BUFFER),
      index_ring(2, D3D11_BIND_INDEX_BUFFER) {}

D3D11MeshDynamic::~D3D11MeshDynamic() {
    releaseObject(layout);
}

void D3D11MeshDynamic::destroy() {
    releaseObject(layout);
    vertex_ring.release();
    index_ring.release();
    last_vertex = last_indices = 0;
    bound_topology = 0;
}

void D3D11MeshDynamic::setPatches(int enable) {
    patches = enable != 0;
}

int D3D11MeshDynamic::isPatches() const {
    return patches;
}

void D3D11MeshDynamic::bind() {
    bind_buffers();
    bound_topology = 0;
}

void D3D11MeshDynamic::unbind() {
    bound_topology = 0;
}

void D3D11MeshDynamic::enable() {
    if (layout == nullptr && getNumAttributes() > 0)
        layout = D3D11VertexFormat::createInputLayout(getAttributes(), getNumAttributes());
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context)
        context->IASetInputLayout(layout);
}

void D3D11MeshDynamic::disable() {}

void D3D11MeshDynamic::flush() {
    if (getNumVertex() == 0 || getNumIndices() == 0)
        return;
    if (getMode() == 0)
        return flush_static();
    stream(vertex_ring, last_vertex, (long long)getNumVertex() * getVertexSize(), getVertex(),
           "D3D11MeshDynamic::flushSurface(): can't map vertices buffer\n");
    stream(index_ring, last_indices, getNumIndices(), getIndices(),
           "D3D11MeshDynamic::flushSurface(): can't map indices buffer\n");
}

int D3D11MeshDynamic::renderSurface(int begin, int end, int primitive) {
    return draw(begin, end, primitive, NOT_INSTANCED);
}

int D3D11MeshDynamic::renderSurface(int primitive) {
    return draw(0, getNumIndices(), primitive, NOT_INSTANCED);
}

int D3D11MeshDynamic::renderInstancedSurface(int begin, int end, int primitive, int num) {
    return draw(begin, end, primitive, num);
}

int D3D11MeshDynamic::renderInstancedSurface(int primitive, int num) {
    return draw(0, getNumIndices(), primitive, num);
}

size_t D3D11MeshDynamic::getMemoryUsage() const {
    return size_t(vertex_ring.getCapacity() + 2 * index_ring.getCapacity());
}

int D3D11MeshDynamic::getTopology(int primitive) const {
    if (primitive < 0 || primitive >= int(sizeof(LISTS) / sizeof(LISTS[0])))
        return D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    return (patches ? PATCHES : LISTS)[primitive];
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

void D3D11MeshDynamic::bind_buffers() const {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    ID3D11Buffer *vertex_buffer = vertex_ring.getBuffer();
    UINT stride = UINT(getVertexSize()), offset = 0;
    context->IASetVertexBuffers(0, 1, &vertex_buffer, &stride, &offset);
    context->IASetIndexBuffer(index_ring.getBuffer(), DXGI_FORMAT_R16_UINT, 0);
}

void D3D11MeshDynamic::flush_static() {
    vertex_ring.store(getVertex(), (long long)getNumVertex() * getVertexSize());
    index_ring.store(getIndices(), getNumIndices());
    last_vertex = last_indices = 0;
    bind_buffers();
}

// count entries go behind the last flush; a ring made anew is bound at once. When the write
// fails the draws keep to the last flush that was written.
void D3D11MeshDynamic::stream(D3D11Ring &ring, long long &last, long long count, const void *data,
                              const char *message) {
    const long long kept_position = ring.getPosition(), kept_last = last;
    ring.setPosition(kept_position + last);
    last = count;
    if (ring.reserve(count))
        bind_buffers();
    if (!ring.write(data, count, message) && ring.getCapacity() > 0) {
        ring.setPosition(kept_position);
        last = kept_last;
    }
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int D3D11MeshDynamic::draw(int begin, int end, int primitive, int instances) {
    int num_indices = getNumIndices();
    int topology = getTopology(primitive);
    if (getNumVertex() == 0 || num_indices == 0 || topology == D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED)
        return 0;
    // A range past the indices would read past the flushed ones.
    if (begin < 0)
        begin = 0;
    if (end > num_indices)
        end = num_indices;
    if (end <= begin)
        return 0;
    if (vertex_ring.getBuffer() == nullptr || index_ring.getBuffer() == nullptr)
        flush();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr || vertex_ring.getBuffer() == nullptr ||
        index_ring.getBuffer() == nullptr)
        return 0;
    if (bound_topology != topology) {
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
        bound_topology = topology;
    }
    int count = end - begin;
    UINT start = UINT(begin + index_ring.getPosition());
    INT base_vertex = INT(vertex_ring.getPosition() / getVertexSize());
    if (instances == NOT_INSTANCED) {
        context->DrawIndexed(UINT(count), start, base_vertex);
        return count / 3;
    }
    context->DrawIndexedInstanced(UINT(count), UINT(instances), start, base_vertex, 0);
    return count * instances / 3;
}
