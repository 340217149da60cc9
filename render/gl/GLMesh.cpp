#include "render/gl/GLMesh.h"

#include "render/gl/GLFunctions.h"
#include "render/gl/GLBufferHelpers.h"
#include "render/resources/MeshSubsets.h"

#include <cstdint>

namespace {

using namespace GLBufferHelpers;

// Location, components, type and byte offset of each attribute, float then packed layout.
struct Attribute {
    GLint size;
    GLenum type;
    uintptr_t offset;
};

const Attribute FLOAT_LAYOUT[4] = {
    {2, GL_FLOAT, 0}, {4, GL_FLOAT, 8}, {4, GL_FLOAT, 24}, {4, GL_FLOAT, 40}};
const Attribute HALF_LAYOUT[4] = {
    {2, GL_FLOAT, 0}, {4, GL_HALF_FLOAT, 8}, {4, GL_HALF_FLOAT, 16}, {4, GL_HALF_FLOAT, 24}};

} // namespace

GLMesh::GLMesh() : primitive(GL_TRIANGLES), index_type(GL_UNSIGNED_SHORT) {}

GLMesh::~GLMesh() {
    GLMesh::clear();
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void GLMesh::clear() {
    deleteMeshObjects(vertex_array, vertex_buffer, index_buffer);
    delete_subsets();
    bound_indices = 0;
    num_vertex = num_indices = 0;
    records.clear();
    Mesh::clear();
}

void GLMesh::destroy() {
    vertex_array = vertex_buffer = index_buffer = bound_indices = 0;
    for (auto &r : records)
        r->subsets.clear();
}

void GLMesh::create() {
    if (vertex_array)
        return;
    KeptMeshBindings kept;
    build();
}

void GLMesh::setVertexFloat(int enable) {
    vertex_float = enable != 0;
}

int GLMesh::isVertexFloat() const {
    return vertex_float;
}

void GLMesh::setPatches(int enable) {
    primitive = enable ? GL_PATCHES : GL_TRIANGLES;
}

int GLMesh::isPatches() const {
    return primitive == GL_PATCHES;
}

void GLMesh::bind() {
    if (!vertex_array)
        build();
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    bound_indices = 0;
}

void GLMesh::unbind() {
    bound_indices = 0;
}

// The vertex array holds the layout.
void GLMesh::enable() {}

void GLMesh::disable() {
    gl.glBindVertexArray(0);
}

int GLMesh::renderSurface(uint64_t key, const BoundSphere &bs, int surface) {
    return render_near(key, bs, surface, NOT_INSTANCED);
}

int GLMesh::renderSurface(int surface) {
    return render_whole(surface, NOT_INSTANCED);
}

int GLMesh::renderInstancedSurface(int num, uint64_t key, const BoundSphere &bs, int surface) {
    return render_near(key, bs, surface, num);
}

int GLMesh::renderInstancedSurface(int num, int surface) {
    return render_whole(surface, num);
}

int GLMesh::isSurfaceEmpty(uint64_t key, const BoundSphere &bs, int surface) {
    return MeshSubsets::isEmpty(surfaces[surface], records[surface]->subsets, key, bs);
}

size_t GLMesh::getMemoryUsage() const {
    size_t indices = size_t(num_indices) + MeshSubsets::ownIndices(records);
    size_t vertex_size = vertex_float ? FLOAT_VERTEX_SIZE : HALF_VERTEX_SIZE;
    return vertex_size * size_t(num_vertex) + indices * size_t(index_size());
}

int GLMesh::add_surface(MeshSurface &s) {
    int ret = Mesh::add_surface(s);
    add_records();
    return ret;
}

// The base array of surfaces may have grown into new storage; records go by surface number,
// so only the new surfaces need theirs.
void GLMesh::add_records() {
    while (int(records.size()) < surfaces.size())
        records.push_back(std::make_unique<SurfaceRecord>());
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

int GLMesh::index_size() const {
    return num_vertex > MAX_SHORT_VERTICES ? 4 : 2;
}

void GLMesh::build() {
    add_records();
    num_vertex = num_indices = 0;
    for (int i = 0; i < int(records.size()); i++) {
        SurfaceRecord &r = *records[i];
        r.num_vertex = surfaces[i].num_vertex;
        r.num_indices = surfaces[i].num_indices;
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
    int first_vertex = 0, first_index = 0;
    for (int i = 0; i < int(records.size()); i++) {
        SurfaceRecord &r = *records[i];
        r.base_vertex = first_vertex;
        r.offset = size_t(first_index);
        unsigned char *vertex_out = vertices.get() + size_t(first_vertex) * size_t(vertex_size);
        if (vertex_float)
            pack_float_vertices(i, vertex_out, indices.get() + first_index, first_vertex);
        else
            pack_half_vertices(i, vertex_out, indices.get() + first_index, first_vertex);
        first_vertex += r.num_vertex;
        first_index += r.num_indices;
    }

    gl.glGenBuffers(1, &vertex_buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size()), vertices.get(), GL_STATIC_DRAW);
    store_indices(indices.get(), num_indices);
    build_vertex_array(vertex_size);
}

void GLMesh::store_indices(int *indices, int num) {
    int size = index_size();
    index_type = storeIndices(index_buffer, indices, num, size);
    for (auto &r : records)
        r->offset *= size_t(size);
}

void GLMesh::build_vertex_array(int vertex_size) {
    const Attribute *layout = vertex_float ? FLOAT_LAYOUT : HALF_LAYOUT;
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    for (GLuint location = 0; location < 4; location++) {
        const Attribute &a = layout[location];
        gl.glVertexAttribPointer(location, a.size, a.type, GL_FALSE, vertex_size,
                                 byteOffset(a.offset));
        gl.glEnableVertexAttribArray(location);
    }
    gl.glBindVertexArray(0);
}

void GLMesh::delete_subsets() {
    for (auto &r : records) {
        for (auto &entry : r->subsets) {
            GLuint buffer = entry.data.buffer;
            if (buffer && gl.glIsBuffer(buffer))
                gl.glDeleteBuffers(1, &buffer);
        }
        r->subsets.clear();
    }
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int GLMesh::render_whole(int surface, int instances) {
    const SurfaceRecord &r = *records[surface];
    if (surfaces[surface].num_vertex == 0)
        return 0;
    return draw(r, index_buffer, r.num_indices, r.offset, instances);
}

int GLMesh::render_near(uint64_t key, const BoundSphere &bs, int surface, int instances) {
    const MeshSurface &s = surfaces[surface];
    if (s.num_vertex == 0 || !bs.inside(s.bound_sphere))
        return 0;
    const Subset &subset = find_subset(key, bs, surface);
    const SurfaceRecord &r = *records[surface];
    if (subset.num_indices == 0)
        return 0;
    if (subset.num_indices == r.num_indices)
        return render_whole(surface, instances);
    return draw(r, subset.buffer, subset.num_indices, 0, instances);
}

int GLMesh::draw(const SurfaceRecord &r, unsigned int buffer, int count, size_t offset,
                 int instances) {
    if (bound_indices != buffer) {
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        bound_indices = buffer;
    }
    if (instances == NOT_INSTANCED) {
        gl.glDrawRangeElements(primitive, GLuint(r.base_vertex),
                               GLuint(r.base_vertex + r.num_vertex), count, index_type,
                               byteOffset(offset));
        return count / 3;
    }
    gl.glDrawElementsInstanced(primitive, count, index_type, byteOffset(offset), instances);
    return instances * count / 3;
}

// The sphere must match the cached one within 1e-6, or the subset is collected again.
const GLMesh::Subset &GLMesh::find_subset(uint64_t key, const BoundSphere &bs, int surface) {
    SurfaceRecord &r = *records[surface];
    auto *found = r.subsets.find(key);
    if (found && found->data.sphere.compare(bs))
        return found->data;

    Subset &subset = found ? found->data : r.subsets.append(key)->data;
    subset.sphere = bs;
    subset.num_indices = 0;
    if (subset.buffer && gl.glIsBuffer(subset.buffer))
        gl.glDeleteBuffers(1, &subset.buffer);
    subset.buffer = 0;

    Vector<const MeshTriangle *> triangles;
    getTriangles(bs, triangles, surface);
    subset.num_indices = triangles.size() * 3;
    if (subset.num_indices != 0 && subset.num_indices != r.num_indices)
        fill_subset(subset, triangles, r.base_vertex);
    return subset;
}

void GLMesh::fill_subset(Subset &subset, const Vector<const MeshTriangle *> &triangles,
                         int base_vertex) {
    Vector<int> indices;
    indices.resize(subset.num_indices);
    int *out = indices.get();
    for (const MeshTriangle *t : triangles) {
        for (int corner : t->vertex)
            *out++ = corner + base_vertex;
    }
    int size = index_size();
    if (size == 2)
        narrowIndices(indices.get(), subset.num_indices);
    gl.glGenBuffers(1, &subset.buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, subset.buffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(subset.num_indices) * size, indices.get(),
                    GL_STATIC_DRAW);
    bound_indices = 0;
}
