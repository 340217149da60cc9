#include "render/gl/GLMeshSkinned.h"

#include "corelib/Vector.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLBufferHelpers.h"

#include <cstdint>

namespace {

using namespace GLBufferHelpers;

struct SkinnedAttribute {
    GLint size;
    GLenum type;
    uintptr_t offset;
};

// Position x, y; bone indices; weights; texture coordinates; normal and position z; tangent.
const SkinnedAttribute SKINNED_LAYOUT[6] = {
    {2, GL_FLOAT, 0},       {4, GL_HALF_FLOAT, 8},  {4, GL_HALF_FLOAT, 16},
    {4, GL_HALF_FLOAT, 24}, {4, GL_HALF_FLOAT, 32}, {4, GL_HALF_FLOAT, 40}};

} // namespace

GLMeshSkinned::GLMeshSkinned() : primitive(GL_TRIANGLES), index_type(GL_UNSIGNED_SHORT) {}

GLMeshSkinned::~GLMeshSkinned() {
    GLMeshSkinned::clear();
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void GLMeshSkinned::clear() {
    deleteMeshObjects(vertex_array, vertex_buffer, index_buffer);
    forget_objects();
    records.clear();
    MeshSkinned::clear();
}

void GLMeshSkinned::destroy() {
    forget_objects();
}

void GLMeshSkinned::forget_objects() {
    vertex_array = vertex_buffer = index_buffer = 0;
    num_vertex = num_indices = 0;
}

void GLMeshSkinned::create() {
    if (vertex_array)
        return;
    KeptMeshBindings kept;
    build();
}

void GLMeshSkinned::setPatches(int enable) {
    primitive = enable ? GL_PATCHES : GL_TRIANGLES;
}

int GLMeshSkinned::isPatches() const {
    return primitive == GL_PATCHES;
}

void GLMeshSkinned::bind() {
    if (!vertex_array)
        build();
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
}

void GLMeshSkinned::unbind() {}

// The vertex array holds the layout.
void GLMeshSkinned::enable() {}

void GLMeshSkinned::disable() {
    gl.glBindVertexArray(0);
}

int GLMeshSkinned::renderSurface(int surface, int) {
    const SurfaceRecord &r = records[size_t(surface)];
    if (r.num_vertex == 0)
        return 0;
    gl.glDrawRangeElements(primitive, GLuint(r.base_vertex), GLuint(r.base_vertex + r.num_vertex),
                           r.num_indices, index_type, byteOffset(r.offset));
    return r.num_indices / 3;
}

int GLMeshSkinned::renderInstancedSurface(int num, int surface, int) {
    const SurfaceRecord &r = records[size_t(surface)];
    if (r.num_vertex == 0)
        return 0;
    gl.glDrawElementsInstanced(primitive, r.num_indices, index_type, byteOffset(r.offset), num);
    return num * r.num_indices / 3;
}

size_t GLMeshSkinned::getMemoryUsage() const {
    return size_t(HALF_VERTEX_SIZE) * size_t(num_vertex) +
           size_t(num_indices) * size_t(index_size());
}

int GLMeshSkinned::add_surface(MeshSkinnedSurface &s) {
    int ret = MeshSkinned::add_surface(s);
    records.resize(size_t(surfaces.size()));
    return ret;
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

int GLMeshSkinned::index_size() const {
    return num_vertex > MAX_SHORT_VERTICES ? 4 : 2;
}

int GLMeshSkinned::index_base(int base_vertex) const {
    return base_vertex;
}

// Counts come from the surfaces at every build, so a surface added since the last one is in.
void GLMeshSkinned::build() {
    records.resize(size_t(surfaces.size()));
    num_vertex = num_indices = 0;
    for (int i = 0; i < surfaces.size(); i++) {
        SurfaceRecord &r = records[size_t(i)];
        r.num_vertex = surfaces[i].num_vertex;
        r.num_indices = surfaces[i].num_indices;
        r.base_vertex = num_vertex;
        r.offset = size_t(num_indices);
        num_vertex += r.num_vertex;
        num_indices += r.num_indices;
    }
    if (num_vertex == 0)
        return;

    Vector<unsigned char> vertices;
    Vector<int> indices;
    vertices.resize(num_vertex * HALF_VERTEX_SIZE);
    indices.resize(num_indices);
    for (int i = 0; i < surfaces.size(); i++) {
        const SurfaceRecord &r = records[size_t(i)];
        pack_half_vertices(surfaces[i], vertices.get() + size_t(r.base_vertex) * HALF_VERTEX_SIZE,
                           indices.get() + r.offset, index_base(r.base_vertex));
    }

    gl.glGenBuffers(1, &vertex_buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size()), vertices.get(), GL_STATIC_DRAW);
    store_indices(indices.get(), num_indices);
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    set_attributes();
    gl.glBindVertexArray(0);
}

void GLMeshSkinned::store_indices(int *indices, int num) {
    int size = index_size();
    index_type = storeIndices(index_buffer, indices, num, size);
    for (SurfaceRecord &r : records)
        r.offset *= size_t(size);
}

void GLMeshSkinned::set_attributes() {
    for (GLuint location = 0; location < 6; location++) {
        const SkinnedAttribute &a = SKINNED_LAYOUT[location];
        gl.glVertexAttribPointer(location, a.size, a.type, GL_FALSE, HALF_VERTEX_SIZE,
                                 byteOffset(a.offset));
        gl.glEnableVertexAttribArray(location);
    }
}
