/*
 * Keeps a skinned mesh on the device as one shared vertex buffer and one shared index buffer, and
 * draws its surfaces out of them. build lays the surfaces end to end and notes in records where
 * each one starts; draw turns such a record into the base vertex and first index of a single call.
 * Buffers are built when bind or create finds none, so a draw depends on an earlier bind or
 * create. Declarations and the instance stream are shared by the class through getStreams, which
 * counts live meshes.
 */
#include "render/d3d9/D3D9MeshSkinned.h"

#include "corelib/Vector.h"
#include "render/d3d9/D3D9Buffers.h"
#include "render/d3d9/D3D9MeshStreams.h"

namespace {

// Indexes both the element table and the list handed to D3D9MeshStreams; the last entry is their
// size.
enum { SKINNED_PLAIN, SKINNED_INSTANCED, SKINNED_DECLARATIONS };

// Position x, y; bone indices; weights; texture coordinates; normal and position z; tangent.
#define SKINNED_ELEMENTS                                                                           \
    {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},                   \
        {0, 8, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},            \
        {0, 16, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},           \
        {0, 24, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},           \
        {0, 32, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3}, {         \
        0, 40, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 4              \
    }

// The last element ends at 40 + 8 = 48 bytes, which must stay equal to the stride bind passes.
// Eight entries hold the six shared elements, the instance number and the end mark.
const D3DVERTEXELEMENT9 SKINNED_ELEMENT_TABLE[SKINNED_DECLARATIONS][8] = {
    {SKINNED_ELEMENTS, D3DDECL_END()},
    {SKINNED_ELEMENTS,
     {1, 0, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 5},
     D3DDECL_END()},
};

#undef SKINNED_ELEMENTS

// D3D9MeshStreams keeps this pointer and reads the lists whenever declarations are missing, so
// they need static storage.
const D3DVERTEXELEMENT9 *const SKINNED_DECLARATION_LIST[SKINNED_DECLARATIONS] = {
    SKINNED_ELEMENT_TABLE[0], SKINNED_ELEMENT_TABLE[1]};

} // namespace

D3D9MeshStreams &D3D9MeshSkinned::getStreams() {
    static D3D9MeshStreams streams("D3D9MeshSkinned::create_instanced_vertex_buffer(): can't "
                                   "lock instanced vertices buffer\n",
                                   SKINNED_DECLARATION_LIST, SKINNED_DECLARATIONS);
    return streams;
}

D3D9MeshSkinned::D3D9MeshSkinned() {
    getStreams().retain();
}

// Delegating counts the mesh in once, before load can add surfaces.
D3D9MeshSkinned::D3D9MeshSkinned(const char *name) : D3D9MeshSkinned() {
    load(name);
}

// The mesh's own buffers go first; then the mesh is counted out, which frees the shared objects if
// it was the last.
D3D9MeshSkinned::~D3D9MeshSkinned() {
    D3D9MeshSkinned::clear();
    if (getStreams().drop())
        getStreams().release();
}

void D3D9MeshSkinned::clear() {
    release_buffers();
    num_vertex = num_indices = 0;
    records.clear();
    MeshSkinned::clear();
}

// The shared declarations go too, for every mesh of the class; each draw asks for them again, so
// the others recover by themselves.
void D3D9MeshSkinned::destroy() {
    MeshSkinned::destroy();
    release_buffers();
    getStreams().release();
}

void D3D9MeshSkinned::create() {
    if (vertex_buffer == nullptr)
        build();
}

void D3D9MeshSkinned::bind() {
    if (vertex_buffer == nullptr)
        build();
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetStreamSource(0, vertex_buffer, 0, HALF_VERTEX_SIZE);
    device->SetIndices(index_buffer);
}

// Code that draws next may set its own declaration, so the remembered one can't be relied on after
// this.
void D3D9MeshSkinned::unbind() {
    getStreams().forget();
}

void D3D9MeshSkinned::enable() {
    getStreams().createDeclarations();
}

void D3D9MeshSkinned::disable() {}

int D3D9MeshSkinned::renderSurface(int surface, int) {
    return draw(surface, NOT_INSTANCED);
}

int D3D9MeshSkinned::renderInstancedSurface(int num, int surface, int) {
    return num > 0 ? draw(surface, num) : 0;
}

size_t D3D9MeshSkinned::getMemoryUsage() const {
    return size_t(HALF_VERTEX_SIZE) * size_t(num_vertex) +
           size_t(num_indices) * size_t(index_size());
}

int D3D9MeshSkinned::add_surface(MeshSkinnedSurface &s) {
    int ret = MeshSkinned::add_surface(s);
    // A new record is all zeros, and draw skips a surface without vertices until build fills it
    // in.
    records.resize(size_t(surfaces.size()));
    return ret;
}

// Goes by the whole mesh, not the largest surface: two surfaces of 40000 vertices make 80000,
// hence 4-byte indices.
int D3D9MeshSkinned::index_size() const {
    return num_vertex > D3D9Buffers::MAX_SHORT_VERTICES ? 4 : 2;
}

void D3D9MeshSkinned::build() {
    records.resize(size_t(surfaces.size()));
    num_vertex = num_indices = 0;
    // Surfaces of 100 vertices with 300 indices and 50 with 90 start at vertex 0 and 100, index 0
    // and 300; the totals are 150 and 390.
    for (int i = 0; i < surfaces.size(); i++) {
        SurfaceRecord &r = records[size_t(i)];
        r.num_vertex = surfaces[i].num_vertex;
        r.num_indices = surfaces[i].num_indices;
        r.base_vertex = num_vertex;
        r.first_index = num_indices;
        num_vertex += r.num_vertex;
        num_indices += r.num_indices;
    }
    // An empty mesh keeps null buffers, and draw then returns 0.
    if (num_vertex == 0)
        return;

    Vector<unsigned char> vertices;
    Vector<int> indices;
    vertices.resize(num_vertex * HALF_VERTEX_SIZE);
    indices.resize(num_indices);
    for (int i = 0; i < surfaces.size(); i++) {
        const SurfaceRecord &r = records[size_t(i)];
        pack_half_vertices(surfaces[i], vertices.get() + size_t(r.base_vertex) * HALF_VERTEX_SIZE,
                           indices.get() + r.first_index, 0);
    }
    vertex_buffer = D3D9Buffers::makeVertexBuffer(
        UINT(vertices.size()), vertices.get(),
        "D3D9MeshSkinned::create_mesh(): can't lock vertices buffer\n");
    index_buffer =
        D3D9Buffers::makeIndexBuffer(indices.get(), num_indices, index_size(),
                                     "D3D9MeshSkinned::create_mesh(): can't lock indices buffer\n");
}

void D3D9MeshSkinned::release_buffers() {
    releaseObject(vertex_buffer);
    releaseObject(index_buffer);
}

int D3D9MeshSkinned::draw(int surface, int instances) {
    if (surface < 0 || size_t(surface) >= records.size() || index_buffer == nullptr)
        return 0;
    const SurfaceRecord &r = records[size_t(surface)];
    if (r.num_vertex == 0)
        return 0;
    getStreams().createDeclarations();
    D3D9MeshStreams &streams = getStreams();
    if (instances == NOT_INSTANCED)
        streams.setPlain(streams.getDeclaration(SKINNED_PLAIN));
    else if (!streams.setInstanced(streams.getDeclaration(SKINNED_INSTANCED), instances))
        return 0;
    // The minimum index is 0 because indices count from the surface's base vertex.
    D3D9Ext::getDevice()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, r.base_vertex, 0,
                                               UINT(r.num_vertex), UINT(r.first_index),
                                               UINT(r.num_indices / 3));
    int triangles = r.num_indices / 3;
    return instances == NOT_INSTANCED ? triangles : instances * triangles;
}
