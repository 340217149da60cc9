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

} // namespace GLBufferHelpers
