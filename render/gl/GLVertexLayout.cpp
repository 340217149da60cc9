/*
 * Turns an attribute table into vertex array state: createArray binds a new array and the buffer,
 * then apply records each attribute against them.
 */
#include "render/gl/GLVertexLayout.h"

#include "render/gl/GLFunctions.h"

#include <cstdint>

void GLVertexLayout::apply() const {
    for (int i = 0; i < num_attributes; i++) {
        const GLVertexAttribute &a = attributes[i];
        // With a buffer bound to GL_ARRAY_BUFFER, OpenGL reads this pointer argument as a byte
        // offset into it.
        const void *offset = reinterpret_cast<const void *>(static_cast<uintptr_t>(a.offset));
        gl.glVertexAttribPointer(a.location, a.size, a.type, a.normalized, stride, offset);
        gl.glEnableVertexAttribArray(a.location);
    }
}

unsigned int GLVertexLayout::createArray(unsigned int vertex_buffer) const {
    GLuint vertex_array = 0;
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    apply();
    gl.glBindVertexArray(0);
    return vertex_array;
}
