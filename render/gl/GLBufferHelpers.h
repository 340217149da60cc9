/* GLBufferHelpers: small steps the mesh classes share when they fill OpenGL buffers. Included
 * by this folder's .cpp files only, after GLFunctions.h.
 */

#pragma once

#include <cstddef>
#include <cstdint>

namespace GLBufferHelpers {

// Above this many vertices a 16-bit index no longer reaches every vertex.
constexpr int MAX_SHORT_VERTICES = 65536;

inline const void *byteOffset(size_t offset) {
    return reinterpret_cast<const void *>(offset);
}

// Narrows 32-bit indices to 16 bits in the same storage, front to back, so no value is
// overwritten before it is read.
inline void narrowIndices(int *indices, int num) {
    auto *out = reinterpret_cast<uint16_t *>(indices);
    for (int i = 0; i < num; i++)
        out[i] = static_cast<uint16_t>(indices[i]);
}

inline GLint getBinding(GLenum name) {
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return value;
}

// Each object is deleted only when OpenGL still knows it: after a context loss the names may
// belong to objects of the new context. The names are zeroed either way.
inline void deleteMeshObjects(GLuint &vertex_array, GLuint &vertex_buffer, GLuint &index_buffer) {
    if (vertex_array && gl.glIsVertexArray(vertex_array))
        gl.glDeleteVertexArrays(1, &vertex_array);
    if (vertex_buffer && gl.glIsBuffer(vertex_buffer))
        gl.glDeleteBuffers(1, &vertex_buffer);
    if (index_buffer && gl.glIsBuffer(index_buffer))
        gl.glDeleteBuffers(1, &index_buffer);
    vertex_array = vertex_buffer = index_buffer = 0;
}

// Keeps the caller's vertex array, array buffer and element buffer bindings across a build.
class KeptMeshBindings {
public:
    KeptMeshBindings()
        : array(getBinding(GL_VERTEX_ARRAY_BINDING)), vertex(getBinding(GL_ARRAY_BUFFER_BINDING)),
          index(getBinding(GL_ELEMENT_ARRAY_BUFFER_BINDING)) {}
    ~KeptMeshBindings() {
        gl.glBindVertexArray(GLuint(array));
        gl.glBindBuffer(GL_ARRAY_BUFFER, GLuint(vertex));
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(index));
    }
    KeptMeshBindings(const KeptMeshBindings &) = delete;
    KeptMeshBindings &operator=(const KeptMeshBindings &) = delete;

private:
    GLint array;
    GLint vertex;
    GLint index;
};

// Makes an element buffer of the indices, narrowed first when size is 2; the index type.
inline GLenum storeIndices(GLuint &buffer, int *indices, int num, int size) {
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    if (size == 2)
        narrowIndices(indices, num);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(num) * size, indices, GL_STATIC_DRAW);
    return size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

} // namespace GLBufferHelpers
