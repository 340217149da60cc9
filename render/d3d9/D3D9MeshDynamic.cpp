#include "render/d3d9/D3D9MeshDynamic.h"

#include "render/d3d9/D3D9MeshStreams.h"

#include <algorithm>
#include <cstring>

namespace {

const char *const VERTEX_LOCK_ERROR =
    "D3D9MeshDynamic::flushSurface(): can't lock vertices buffer\n";
const char *const INDEX_LOCK_ERROR = "D3D9MeshDynamic::flushSurface(): can't lock indices buffer\n";

// The most attributes a declaration takes: position and texture coordinates 0 to 14, leaving
// the last texture coordinate for the instance number.
constexpr int MAX_DECLARED = 16;

struct Primitive {
    D3DPRIMITIVETYPE type;
    int indices; // per primitive
};

const Primitive DYNAMIC_PRIMITIVES[] = {
    {D3DPT_POINTLIST, 1}, {D3DPT_LINELIST, 2}, {D3DPT_TRIANGLELIST, 3}};

// The declaration type of an attribute; -1 for one Direct3D 9 has no type for.
int declarationType(const MeshDynamicAttribute &a) {
    if (a.type == MeshDynamic::TYPE_FLOAT && a.size >= 1 && a.size <= 4)
        return D3DDECLTYPE_FLOAT1 + a.size - 1;
    if (a.type == MeshDynamic::TYPE_HALF && (a.size == 2 || a.size == 4))
        return a.size == 2 ? D3DDECLTYPE_FLOAT16_2 : D3DDECLTYPE_FLOAT16_4;
    if (a.type == MeshDynamic::TYPE_UBYTE && a.size == 4)
        return D3DDECLTYPE_UBYTE4N;
    return -1;
}

} // namespace

D3D9MeshStreams &D3D9MeshDynamic::getStreams() {
    static D3D9MeshStreams streams("D3D9MeshDynamic::create_instanced_vertex_buffer(): can't "
                                   "lock instanced vertices buffer\n",
                                   nullptr, 0);
    return streams;
}

D3D9MeshDynamic::D3D9MeshDynamic(int mode) : MeshDynamic(mode) {
    getStreams().retain();
}

D3D9MeshDynamic::D3D9MeshDynamic(int mode, const MeshDynamicAttribute *format, int num)
    : MeshDynamic(mode, format, num) {
    getStreams().retain();
}

D3D9MeshDynamic::~D3D9MeshDynamic() {
    vertices.release();
    indices.release();
    release_declarations();
    getStreams().drop();
}

void D3D9MeshDynamic::destroy() {
    vertices.release();
    indices.release();
    vertices.last = indices.last = 0;
    release_declarations();
    getStreams().release();
}

void D3D9MeshDynamic::bind() {
    create_declarations();
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetStreamSource(0, vertices.buffer, 0, UINT(getVertexSize()));
    device->SetIndices(indices.buffer);
}

void D3D9MeshDynamic::unbind() {}

void D3D9MeshDynamic::enable() {}

void D3D9MeshDynamic::disable() {}

void D3D9MeshDynamic::flush() {
    if (getNumVertex() == 0 || getNumIndices() == 0)
        return;
    if (getMode() == 0)
        return flush_static();
    int stride = getVertexSize();
    // Every flush starts on a whole vertex, whatever the format was before.
    vertices.position = (vertices.position + vertices.last + stride - 1) / stride * stride;
    vertices.last = 0;
    stream(vertices, getNumVertex() * stride, 1, getVertex(), VERTEX_LOCK_ERROR);
    stream(indices, getNumIndices(), 2, getIndices(), INDEX_LOCK_ERROR);
}

void D3D9MeshDynamic::flush_static() {
    upload(vertices, getNumVertex() * getVertexSize(), 1, getVertex(), VERTEX_LOCK_ERROR);
    upload(indices, getNumIndices(), 2, getIndices(), INDEX_LOCK_ERROR);
}

// The vertex buffer goes on stream 0, the index buffer is set as indices.
void D3D9MeshDynamic::bind_buffer(IDirect3DVertexBuffer9 *buffer) const {
    D3D9Ext::getDevice()->SetStreamSource(0, buffer, 0, UINT(getVertexSize()));
}

void D3D9MeshDynamic::bind_buffer(IDirect3DIndexBuffer9 *buffer) const {
    D3D9Ext::getDevice()->SetIndices(buffer);
}

// count units behind the last flush, in a ring made anew (and bound) when it has become small;
// a failed lock leaves the contents undefined, and the draws go on.
template <class Buffer>
void D3D9MeshDynamic::stream(Stream<Buffer> &ring, int count, int unit, const void *data,
                             const char *message) {
    ring.position += ring.last;
    if (ring.reserve(count, unit, D3DFMT_INDEX16))
        bind_buffer(ring.buffer);
    ring.write(count, unit, message,
               [&](void *locked) { memcpy(locked, data, size_t(count) * size_t(unit)); });
    ring.last = ring.buffer ? count : 0;
}

// The whole contents in a static buffer, made anew (and bound) when its size changed.
template <class Buffer>
void D3D9MeshDynamic::upload(Stream<Buffer> &store, int count, int unit, const void *data,
                             const char *message) {
    if (store.capacity != count || store.buffer == nullptr) {
        store.release();
        store.buffer = D3D9Buffers::createBuffer(store.buffer, UINT(count) * UINT(unit),
                                                 D3D9Buffers::STATIC_USAGE, D3DFMT_INDEX16);
        store.capacity = store.buffer ? count : 0;
        bind_buffer(store.buffer);
    }
    D3D9Buffers::writeBytes(store.buffer, 0, UINT(count) * UINT(unit), 0, message, data);
    store.last = store.buffer ? count : 0;
}

int D3D9MeshDynamic::renderSurface(int begin, int end, int primitive) {
    return draw(begin, end, primitive, NOT_INSTANCED);
}

int D3D9MeshDynamic::renderSurface(int primitive) {
    return draw(0, getNumIndices(), primitive, NOT_INSTANCED);
}

int D3D9MeshDynamic::renderInstancedSurface(int begin, int end, int primitive, int num) {
    return num > 0 ? draw(begin, end, primitive, num) : 0;
}

int D3D9MeshDynamic::renderInstancedSurface(int primitive, int num) {
    return num > 0 ? draw(0, getNumIndices(), primitive, num) : 0;
}

size_t D3D9MeshDynamic::getMemoryUsage() const {
    return size_t(vertices.capacity) + 2 * size_t(indices.capacity);
}

/******************************************************************************\
*
* Declarations
*
\******************************************************************************/

// Made again when the format changed since they were made.
void D3D9MeshDynamic::create_declarations() {
    int num = getNumAttributes();
    const MeshDynamicAttribute *format = getAttributes();
    bool same = declared_size == getVertexSize() && int(declared.size()) == num &&
                (num == 0 || memcmp(declared.data(), format, sizeof(*format) * size_t(num)) == 0);
    if (same && (declaration || declaration_refused))
        return;
    release_declarations();
    declared.assign(format, format + num);
    declared_size = getVertexSize();
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (num == 0 || device == nullptr)
        return;
    if (num > MAX_DECLARED) {
        Log::error("D3D9MeshDynamic::create_declarations(): %d attributes, at most %d can be "
                   "declared\n",
                   num, MAX_DECLARED);
        declaration_refused = 1;
        return;
    }
    D3DVERTEXELEMENT9 elements[MAX_DECLARED + 2] = {};
    for (int i = 0; i < num; i++) {
        int type = declarationType(format[i]);
        if (type < 0 || format[i].offset < 0 || format[i].offset > 0xffff) {
            Log::error("D3D9MeshDynamic::create_declarations(): attribute %d can't be declared\n",
                       i);
            declaration_refused = 1;
            return;
        }
        elements[i] = {0,
                       WORD(format[i].offset),
                       BYTE(type),
                       D3DDECLMETHOD_DEFAULT,
                       BYTE(i ? D3DDECLUSAGE_TEXCOORD : D3DDECLUSAGE_POSITION),
                       BYTE(i ? i - 1 : 0)};
    }
    elements[num] = D3DDECL_END();
    device->CreateVertexDeclaration(elements, &declaration);
    elements[num] = {
        1, 0, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, BYTE(num - 1)};
    elements[num + 1] = D3DDECL_END();
    device->CreateVertexDeclaration(elements, &instanced_declaration);
}

void D3D9MeshDynamic::release_declarations() {
    releaseObject(declaration);
    releaseObject(instanced_declaration);
    declared.clear();
    declared_size = 0;
    declaration_refused = 0;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int D3D9MeshDynamic::draw(int begin, int end, int primitive, int instances) {
    if (getNumVertex() == 0 || getNumIndices() == 0)
        return 0;
    if (vertices.capacity == 0 || indices.capacity == 0)
        flush();
    create_declarations();
    begin = std::max(begin, 0);
    end = std::min(end, indices.last);
    if (end <= begin || primitive < 0 || primitive >= int(std::size(DYNAMIC_PRIMITIVES)) ||
        declaration == nullptr || vertices.last == 0)
        return 0;

    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    const Primitive &p = DYNAMIC_PRIMITIVES[primitive];
    int stride = getVertexSize();
    int count = (end - begin) / p.indices;
    INT base_vertex = INT(vertices.position / stride);
    UINT num_vertex = UINT(vertices.last / stride);
    UINT start = UINT(begin + indices.position);
    if (instances == NOT_INSTANCED) {
        device->SetVertexDeclaration(declaration);
        if (count > 0)
            device->DrawIndexedPrimitive(p.type, base_vertex, 0, num_vertex, start, UINT(count));
        return (end - begin) / 3;
    }
    D3D9MeshStreams &streams = getStreams();
    if (instanced_declaration == nullptr || !streams.reserveInstances(instances))
        return 0;
    device->SetVertexDeclaration(instanced_declaration);
    device->SetStreamSource(1, streams.getInstanceBuffer(), 0, sizeof(float));
    device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
    device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | UINT(instances));
    if (count > 0)
        device->DrawIndexedPrimitive(p.type, base_vertex, 0, num_vertex, start, UINT(count));
    device->SetStreamSourceFreq(1, 1);
    device->SetStreamSourceFreq(0, 1);
    return (end - begin) * instances / 3;
}
