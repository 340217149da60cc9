#include "render/gl/GLVertexLayout.h"

#include "render/gl/GLFunctions.h"

#include <cstdint>

void GLVertexLayout::apply() const {
    for (int i = 0; i < num_attributes; i++) {
        const GLVertexAttribute &a = attributes[i];
        const void *offset = reinterpret_cast<const void *>(static_cast<uintptr_t>(a.offset));
        gl.glVertexAttribPointer(a.location, a.size, a.type, a.normalized, stride, offset);
        gl.glEnableVertexAttribArray(a.location);
    }
}
