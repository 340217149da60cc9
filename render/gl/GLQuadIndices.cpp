/*
 * Keeps a 16-bit index buffer that turns each run of four vertices into two triangles, filled once
 * and rewritten only when a larger quad count is reserved.
 */
#include "render/gl/GLQuadIndices.h"

#include "corelib/Log.h"
#include "render/gl/GLFunctions.h"

#include <algorithm>

void GLQuadIndices::create() {
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
}

void GLQuadIndices::reserve(int quads, const char *message) {
    if (num_indices >= 6LL * quads || num_indices >= MAX_INDICES)
        return;
    // Room for twice the request, up to the cap, so slow growth seldom refills: 100 quads need 600
    // indices and get 1200, which serves up to 200 quads.
    num_indices = int(std::min(12LL * quads, (long long)MAX_INDICES));
    bind();
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(num_indices) * 2, nullptr, GL_STATIC_DRAW);
    auto *indices = static_cast<unsigned short *>(gl.glMapBuffer(GL_ELEMENT_ARRAY_BUFFER,
                                                                 GL_WRITE_ONLY));
    if (!indices) {
        Log::error("%s", message);
        return;
    }
    for (int i = 0; i < num_indices / 6; i++) {
        // Quad 1 starts at vertex 4 and gets 4, 5, 6, 6, 7, 4.
        const unsigned short b = (unsigned short)(4 * i);
        for (int offset : {0, 1, 2, 2, 3, 0})
            *indices++ = (unsigned short)(b + offset);
    }
    gl.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

void GLQuadIndices::bind() const {
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void GLQuadIndices::release() {
    if (buffer && gl.glIsBuffer(buffer))
        gl.glDeleteBuffers(1, &buffer);
    // Zeroing the count also makes the next reserve fill the buffer again.
    forget();
}

void GLQuadIndices::forget() {
    buffer = 0;
    num_indices = 0;
}
