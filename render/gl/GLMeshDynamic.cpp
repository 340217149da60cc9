#include "render/gl/GLMeshDynamic.h"

#include "corelib/Log.h"
#include "render/gl/GLFunctions.h"

#include <cstdint>
#include <cstring>

namespace {

const GLenum PRIMITIVES[] = {GL_POINTS, GL_LINES, GL_TRIANGLES};

const void *bufferOffset(long long offset) {
    return reinterpret_cast<const void *>(static_cast<uintptr_t>(offset));
}

} // namespace

GLMeshDynamic::GLMeshDynamic(int mode) : MeshDynamic(mode) {}

GLMeshDynamic::~GLMeshDynamic() {
    if (vertex_array)
        gl.glDeleteVertexArrays(1, &vertex_array);
    if (vertex_buffer)
        gl.glDeleteBuffers(1, &vertex_buffer);
    if (index_buffer)
        gl.glDeleteBuffers(1, &index_buffer);
}

void GLMeshDynamic::destroy() {
    vertex_ring = Ring();
    index_ring = Ring();
    vertex_array = vertex_buffer = index_buffer = 0;
}

void GLMeshDynamic::setPatches(int enable) {
    patches = enable;
}

int GLMeshDynamic::isPatches() const {
    return patches;
}

// The index buffer is not part of the vertex array, so each bind binds it again.
void GLMeshDynamic::bind() {
    if (!vertex_array)
        create_buffers();
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
}

void GLMeshDynamic::unbind() {}

void GLMeshDynamic::enable() {}

void GLMeshDynamic::disable() {
    gl.glBindVertexArray(0);
}

void GLMeshDynamic::flush() {
    if (getNumVertex() == 0 || getNumIndices() == 0)
        return;
    if (getMode() == 0)
        return flush_static();
    stream(GL_ARRAY_BUFFER, vertex_ring, getNumVertex() * getVertexSize(), 1, getVertex(),
           "vertices");
    stream(GL_ELEMENT_ARRAY_BUFFER, index_ring, getNumIndices(), 2, getIndices(), "indices");
}

int GLMeshDynamic::renderSurface(int begin, int end, int primitive) {
    return draw(begin, end, primitive, NOT_INSTANCED);
}

int GLMeshDynamic::renderSurface(int primitive) {
    return draw(0, getNumIndices(), primitive, NOT_INSTANCED);
}

int GLMeshDynamic::renderInstancedSurface(int begin, int end, int primitive, int num) {
    return draw(begin, end, primitive, num);
}

int GLMeshDynamic::renderInstancedSurface(int primitive, int num) {
    return draw(0, getNumIndices(), primitive, num);
}

size_t GLMeshDynamic::getMemoryUsage() const {
    return size_t(vertex_ring.capacity + 2 * index_ring.capacity);
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

void GLMeshDynamic::create_buffers() {
    GLenum usage = getMode() ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    gl.glGenBuffers(1, &vertex_buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, 0, nullptr, usage);
    gl.glGenBuffers(1, &index_buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, usage);
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    set_attributes();
    gl.glBindVertexArray(0);
}

// An attribute's place in the format is its location; one of a type without a pointer form is
// enabled all the same, as the shaders expect every location of the format.
void GLMeshDynamic::set_attributes() {
    const MeshDynamicAttribute *format = getAttributes();
    for (GLuint location = GLuint(getNumAttributes()); location-- > 0;) {
        const MeshDynamicAttribute &a = format[location];
        const void *offset = bufferOffset(a.offset);
        GLsizei stride = getVertexSize();
        if (a.type == TYPE_FLOAT)
            gl.glVertexAttribPointer(location, a.size, GL_FLOAT, GL_FALSE, stride, offset);
        else if (a.type == TYPE_HALF)
            gl.glVertexAttribPointer(location, a.size, GL_HALF_FLOAT, GL_FALSE, stride, offset);
        else if (a.type == TYPE_UBYTE)
            gl.glVertexAttribPointer(location, a.size, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset);
        gl.glEnableVertexAttribArray(location);
    }
}

void GLMeshDynamic::flush_static() {
    vertex_ring = Ring();
    vertex_ring.capacity = getNumVertex() * (long long)getVertexSize();
    index_ring = Ring();
    index_ring.capacity = getNumIndices();
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertex_ring.capacity), getVertex(), GL_STATIC_DRAW);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index_ring.capacity * 2), getIndices(),
                    GL_STATIC_DRAW);
}

// count units of unit bytes go behind the last flush; a store that has become small is made
// four times the data, and a full one is orphaned.
void GLMeshDynamic::stream(unsigned int target, Ring &ring, int count, int unit, const void *data,
                           const char *what) {
    ring.offset += ring.last;
    ring.last = count;
    ring.reserve(target, count, unit);
    void *mapped = ring.map(target, count, unit);
    if (!mapped) {
        Log::error("GLMeshDynamic::flushSurface(): can't map %s buffer\n", what);
        return;
    }
    std::memcpy(mapped, data, size_t(count) * size_t(unit));
    gl.glUnmapBuffer(target);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int GLMeshDynamic::draw(int begin, int end, int primitive, int instances) {
    int num_indices = getNumIndices();
    if (getNumVertex() == 0 || num_indices == 0)
        return 0;
    if (primitive < 0 || primitive >= int(sizeof(PRIMITIVES) / sizeof(PRIMITIVES[0])))
        return 0;
    // A range past the indices would make OpenGL read past the end of the index buffer.
    if (begin < 0)
        begin = 0;
    if (end > num_indices)
        end = num_indices;
    if (end <= begin)
        return 0;
    if (vertex_ring.capacity == 0 || index_ring.capacity == 0)
        flush();

    GLenum mode = patches ? GL_PATCHES : PRIMITIVES[primitive];
    int count = end - begin;
    const void *offset = bufferOffset((index_ring.offset + begin) * 2);
    GLint base_vertex = GLint(vertex_ring.offset / getVertexSize());
    if (instances == NOT_INSTANCED) {
        gl.glDrawRangeElementsBaseVertex(mode, 0, GLuint(getNumVertex()), count, GL_UNSIGNED_SHORT,
                                         offset, base_vertex);
        return count / 3;
    }
    gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, instances,
                                         base_vertex);
    return count * instances / 3;
}
