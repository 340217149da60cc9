/*
 * Hands out write ranges of the bound buffer, starting over in a fresh store when one runs out.
 */
#include "render/gl/GLRing.h"

#include "render/gl/GLFunctions.h"

void GLRing::reserve(unsigned int target, long long count, int unit) {
    // With capacity 150, a count of 100 needs 200, so the store grows to 400.
    if (capacity < 2 * count)
        allocate(target, 4 * count, unit);
}

void GLRing::allocate(unsigned int target, long long size, int unit) {
    if (capacity >= size)
        return;
    capacity = size;
    offset = 0;
    gl.glBufferData(target, GLsizeiptr(capacity * unit), nullptr, GL_STREAM_DRAW);
}

void *GLRing::map(unsigned int target, long long count, int unit) {
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    // The capacity stays as it is here, so reserve must come first.
    if (capacity < offset + count) {
        gl.glBufferData(target, GLsizeiptr(capacity * unit), nullptr, GL_STREAM_DRAW);
        offset = 0;
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    }
    return gl.glMapBufferRange(target, GLintptr(offset * unit), GLsizeiptr(count * unit), access);
}
