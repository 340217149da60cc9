#include "render/d3d9/D3D9Mesh.h"

#include "render/d3d9/D3D9Buffers.h"
#include "render/d3d9/D3D9MeshStreams.h"
#include "render/resources/MeshSubsets.h"

namespace {

enum { MESH_PACKED, MESH_FLOAT, MESH_PACKED_INSTANCED, MESH_FLOAT_INSTANCED, MESH_DECLARATIONS };

constexpr D3DVERTEXELEMENT9 MESH_INSTANCE_ELEMENT = {
    1, 0, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3};

// Position x, y; both texture coordinate sets; the normal with position z; the tangent.
const D3DVERTEXELEMENT9 MESH_ELEMENTS[MESH_DECLARATIONS][6] = {
    {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
     {0, 8, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
     {0, 16, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
     {0, 24, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
     D3DDECL_END()},
    {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
     {0, 8, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
     {0, 24, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
     {0, 40, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
     D3DDECL_END()},
    {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
     {0, 8, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
     {0, 16, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
     {0, 24, D3DDECLTYPE_FLOAT16_4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
     MESH_INSTANCE_ELEMENT,
     D3DDECL_END()},
    {{0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
     {0, 8, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
     {0, 24, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
     {0, 40, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
     MESH_INSTANCE_ELEMENT,
     D3DDECL_END()},
};

const D3DVERTEXELEMENT9 *const MESH_DECLARATION_LIST[MESH_DECLARATIONS] = {
    MESH_ELEMENTS[0], MESH_ELEMENTS[1], MESH_ELEMENTS[2], MESH_ELEMENTS[3]};

} // namespace

D3D9MeshStreams &D3D9Mesh::getStreams() {
    static D3D9MeshStreams streams(
        "D3D9Mesh::create_instanced_vertex_buffer(): can't lock instanced vertices buffer\n",
        MESH_DECLARATION_LIST, MESH_DECLARATIONS);
    return streams;
}

D3D9Mesh::D3D9Mesh() {
    getStreams().retain();
}

D3D9Mesh::D3D9Mesh(const char *name) : D3D9Mesh() {
    load(name);
}

D3D9Mesh::~D3D9Mesh() {
    D3D9Mesh::clear();
    if (getStreams().drop())
        getStreams().release();
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void D3D9Mesh::clear() {
    release_buffers();
    num_vertex = num_indices = 0;
    records.clear();
    Mesh::clear();
}

void D3D9Mesh::destroy() {
    Mesh::destroy();
    release_buffers();
    getStreams().release();
}

void D3D9Mesh::create() {
    if (vertex_buffer == nullptr)
        build();
}

void D3D9Mesh::setVertexFloat(int enable) {
    vertex_float = enable != 0;
}

int D3D9Mesh::isVertexFloat() const {
    return vertex_float;
}

void D3D9Mesh::bind() {
    if (vertex_buffer == nullptr)
        build();
    D3D9Ext::getDevice()->SetStreamSource(0, vertex_buffer, 0,
                                          vertex_float ? FLOAT_VERTEX_SIZE : HALF_VERTEX_SIZE);
    bound_indices = nullptr;
}

void D3D9Mesh::unbind() {
    getStreams().forget();
    bound_indices = nullptr;
}

void D3D9Mesh::enable() {
    getStreams().createDeclarations();
}

void D3D9Mesh::disable() {}

int D3D9Mesh::renderSurface(uint64_t key, const BoundSphere &bs, int surface) {
    return render_near(key, bs, surface, NOT_INSTANCED);
}

int D3D9Mesh::renderSurface(int surface) {
    return render_whole(surface, NOT_INSTANCED);
}

int D3D9Mesh::renderInstancedSurface(int num, uint64_t key, const BoundSphere &bs, int surface) {
    return num > 0 ? render_near(key, bs, surface, num) : 0;
}

int D3D9Mesh::renderInstancedSurface(int num, int surface) {
    return num > 0 ? render_whole(surface, num) : 0;
}

int D3D9Mesh::isSurfaceEmpty(uint64_t key, const BoundSphere &bs, int surface) {
    add_records();
    return MeshSubsets::isEmpty(surfaces[surface], records[size_t(surface)]->subsets, key, bs);
}

size_t D3D9Mesh::getMemoryUsage() const {
    size_t indices = size_t(num_indices) + MeshSubsets::ownIndices(records);
    size_t vertex_size = vertex_float ? FLOAT_VERTEX_SIZE : HALF_VERTEX_SIZE;
    return vertex_size * size_t(num_vertex) + indices * size_t(index_size());
}

int D3D9Mesh::add_surface(MeshSurface &s) {
    int ret = Mesh::add_surface(s);
    add_records();
    return ret;
}

void D3D9Mesh::add_records() {
    while (int(records.size()) < surfaces.size())
        records.push_back(std::make_unique<SurfaceRecord>());
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

int D3D9Mesh::index_size() const {
    return num_vertex > D3D9Buffers::MAX_SHORT_VERTICES ? 4 : 2;
}

void D3D9Mesh::build() {
    add_records();
    num_vertex = num_indices = 0;
    for (int i = 0; i < int(records.size()); i++) {
        SurfaceRecord &r = *records[size_t(i)];
        r.num_vertex = surfaces[i].num_vertex;
        r.num_indices = surfaces[i].num_indices;
        r.base_vertex = num_vertex;
        r.first_index = num_indices;
        num_vertex += r.num_vertex;
        num_indices += r.num_indices;
    }
    if (num_vertex == 0)
        return;

    int vertex_size = vertex_float ? FLOAT_VERTEX_SIZE : HALF_VERTEX_SIZE;
    Vector<unsigned char> vertices;
    Vector<int> indices;
    vertices.resize(num_vertex * vertex_size);
    indices.resize(num_indices);
    for (int i = 0; i < int(records.size()); i++) {
        const SurfaceRecord &r = *records[size_t(i)];
        unsigned char *out = vertices.get() + size_t(r.base_vertex) * size_t(vertex_size);
        if (vertex_float)
            pack_float_vertices(i, out, indices.get() + r.first_index, 0);
        else
            pack_half_vertices(i, out, indices.get() + r.first_index, 0);
    }
    vertex_buffer =
        D3D9Buffers::makeVertexBuffer(UINT(vertices.size()), vertices.get(),
                                      "D3D9Mesh::create_mesh(): can't lock vertices buffer\n");
    index_buffer =
        D3D9Buffers::makeIndexBuffer(indices.get(), num_indices, index_size(),
                                     "D3D9Mesh::create_mesh(): can't lock indices buffer\n");
}

void D3D9Mesh::release_buffers() {
    releaseObject(vertex_buffer);
    releaseObject(index_buffer);
    bound_indices = nullptr;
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

int D3D9Mesh::render_whole(int surface, int instances) {
    if (surfaces[surface].num_vertex == 0 || surface >= int(records.size()))
        return 0;
    const SurfaceRecord &r = *records[size_t(surface)];
    return draw(r, index_buffer, r.num_indices, r.first_index, instances);
}

int D3D9Mesh::render_near(uint64_t key, const BoundSphere &bs, int surface, int instances) {
    const MeshSurface &s = surfaces[surface];
    if (s.num_vertex == 0 || !bs.inside(s.bound_sphere) || surface >= int(records.size()))
        return 0;
    const Subset &subset = find_subset(key, bs, surface);
    const SurfaceRecord &r = *records[size_t(surface)];
    if (subset.num_indices == 0)
        return 0;
    if (subset.num_indices == r.num_indices)
        return render_whole(surface, instances);
    return draw(r, subset.buffer, subset.num_indices, 0, instances);
}

int D3D9Mesh::draw(const SurfaceRecord &r, IDirect3DIndexBuffer9 *buffer, int count,
                   int first_index, int instances) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (buffer == nullptr || r.num_vertex == 0)
        return 0;
    getStreams().createDeclarations();
    D3D9MeshStreams &streams = getStreams();
    if (instances == NOT_INSTANCED)
        streams.setPlain(streams.getDeclaration(vertex_float ? MESH_FLOAT : MESH_PACKED));
    else if (!streams.setInstanced(streams.getDeclaration(vertex_float ? MESH_FLOAT_INSTANCED
                                                                       : MESH_PACKED_INSTANCED),
                                   instances))
        return 0;
    if (bound_indices != buffer) {
        device->SetIndices(buffer);
        bound_indices = buffer;
    }
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, r.base_vertex, 0, UINT(r.num_vertex),
                                 UINT(first_index), UINT(count / 3));
    return instances == NOT_INSTANCED ? count / 3 : instances * (count / 3);
}

// The sphere must match the cached one (BoundSphere::compare), or the subset is collected
// again.
const D3D9Mesh::Subset &D3D9Mesh::find_subset(uint64_t key, const BoundSphere &bs, int surface) {
    SurfaceRecord &r = *records[size_t(surface)];
    auto *found = r.subsets.find(key);
    if (found && found->data.sphere.compare(bs))
        return found->data;

    Subset &subset = found ? found->data : r.subsets.append(key)->data;
    subset.sphere = bs;
    subset.num_indices = 0;
    if (bound_indices == subset.buffer)
        bound_indices = nullptr;
    releaseObject(subset.buffer);

    Vector<const MeshTriangle *> triangles;
    getTriangles(bs, triangles, surface);
    subset.num_indices = triangles.size() * 3;
    if (subset.num_indices == 0 || subset.num_indices == r.num_indices)
        return subset;
    Vector<int> indices;
    indices.resize(subset.num_indices);
    int *out = indices.get();
    for (const MeshTriangle *t : triangles) {
        for (int corner : t->vertex)
            *out++ = corner;
    }
    subset.buffer =
        D3D9Buffers::makeIndexBuffer(indices.get(), subset.num_indices, index_size(),
                                     "D3D9Mesh::create_sphere(): can't lock indices buffer\n");
    return subset;
}
