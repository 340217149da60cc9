/* Fakes of the buffer, vertex array and draw entries of OpenGL over GLRecorder's driver, for
 * tests of the meshes' call streams without a context. Buffers and vertex arrays are numbered
 * from 1 in order of creation, each kind on its own; offsets given as pointers are recorded as
 * numbers. glMapBufferRange hands out storage of the mapped length, glMapBuffer storage of the
 * size last given to the target, that glUnmapBuffer keeps in `written` (or null while
 * `fail_map` is set).
 *
 * Rules of use: GLBufferRecording installs the fakes over a fresh recording driver per test.
 */

#pragma once

#include "tests/render/gl/GLRecorder.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace GLBufferRecorder {

struct State {
    GLuint buffers = 0;
    GLuint arrays = 0;
    std::set<GLuint> live_buffers;
    std::set<GLuint> live_arrays;
    std::map<GLenum, GLsizeiptr> stored; // the last glBufferData size per target
    std::vector<unsigned char> mapped;
    std::vector<std::vector<unsigned char>> written;
    bool fail_map = false;
};

inline State state;

// The calls that start with prefix ("glDraw", "glBufferData(0x8892"), in order.
inline std::vector<std::string> startingWith(const std::vector<std::string> &calls,
                                             const std::string &prefix) {
    std::vector<std::string> found;
    for (const std::string &line : calls) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

inline uintptr_t offset(const void *pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

inline void installBuffers() {
    using GLRecorder::record;
    gl.glGenBuffers = [](GLsizei, GLuint *ids) {
        ids[0] = ++state.buffers;
        state.live_buffers.insert(ids[0]);
        record("glGenBuffers", ids[0]);
    };
    gl.glDeleteBuffers = [](GLsizei, const GLuint *ids) {
        state.live_buffers.erase(ids[0]);
        record("glDeleteBuffers", ids[0]);
    };
    gl.glIsBuffer = [](GLuint id) { return GLboolean(state.live_buffers.count(id) != 0); };
    gl.glBindBuffer = [](GLenum target, GLuint id) { record("glBindBuffer", target, id); };
    gl.glBufferData = [](GLenum target, GLsizeiptr size, const void *data, GLenum usage) {
        record("glBufferData", target, size, data ? 1 : 0, usage);
        state.stored[target] = size;
    };
    gl.glMapBufferRange = [](GLenum target, GLintptr at, GLsizeiptr length, GLbitfield access) {
        record("glMapBufferRange", target, at, length, access);
        state.mapped.assign(size_t(length), 0);
        return state.fail_map ? nullptr : static_cast<void *>(state.mapped.data());
    };
    gl.glMapBuffer = [](GLenum target, GLenum access) {
        record("glMapBuffer", target, access);
        state.mapped.assign(size_t(state.stored[target]), 0);
        return state.fail_map ? nullptr : static_cast<void *>(state.mapped.data());
    };
    gl.glUnmapBuffer = [](GLenum target) {
        record("glUnmapBuffer", target);
        state.written.push_back(state.mapped);
        return GLboolean(GL_TRUE);
    };
}

inline void installVertexArrays() {
    using GLRecorder::record;
    gl.glGenVertexArrays = [](GLsizei, GLuint *ids) {
        ids[0] = ++state.arrays;
        state.live_arrays.insert(ids[0]);
        record("glGenVertexArrays", ids[0]);
    };
    gl.glDeleteVertexArrays = [](GLsizei, const GLuint *ids) {
        state.live_arrays.erase(ids[0]);
        record("glDeleteVertexArrays", ids[0]);
    };
    gl.glIsVertexArray = [](GLuint id) { return GLboolean(state.live_arrays.count(id) != 0); };
    gl.glBindVertexArray = [](GLuint id) { record("glBindVertexArray", id); };
    gl.glVertexAttribPointer = [](GLuint index, GLint size, GLenum type, GLboolean normalized,
                                  GLsizei stride, const void *pointer) {
        record("glVertexAttribPointer", index, size, type, normalized, stride, offset(pointer));
    };
    gl.glEnableVertexAttribArray = [](GLuint index) { record("glEnableVertexAttribArray", index); };
}

inline void installDraws() {
    using GLRecorder::record;
    gl.glDrawRangeElements = [](GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                const void *indices) {
        record("glDrawRangeElements", mode, start, end, count, type, offset(indices));
    };
    gl.glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void *indices) {
        record("glDrawElements", mode, count, type, offset(indices));
    };
    gl.glDrawElementsBaseVertex = [](GLenum mode, GLsizei count, GLenum type, const void *indices,
                                     GLint base) {
        record("glDrawElementsBaseVertex", mode, count, type, offset(indices), base);
    };
    gl.glDrawElementsInstanced = [](GLenum mode, GLsizei count, GLenum type, const void *indices,
                                    GLsizei instances) {
        record("glDrawElementsInstanced", mode, count, type, offset(indices), instances);
    };
    gl.glDrawRangeElementsBaseVertex = [](GLenum mode, GLuint start, GLuint end, GLsizei count,
                                          GLenum type, const void *indices, GLint base) {
        record("glDrawRangeElementsBaseVertex", mode, start, end, count, type, offset(indices),
               base);
    };
    gl.glDrawElementsInstancedBaseVertex = [](GLenum mode, GLsizei count, GLenum type,
                                              const void *indices, GLsizei instances, GLint base) {
        record("glDrawElementsInstancedBaseVertex", mode, count, type, offset(indices), instances,
               base);
    };
}

} // namespace GLBufferRecorder

class GLBufferRecording : public GLRecording {
protected:
    void SetUp() override {
        GLRecording::SetUp();
        GLBufferRecorder::state = GLBufferRecorder::State();
        GLBufferRecorder::installBuffers();
        GLBufferRecorder::installVertexArrays();
        GLBufferRecorder::installDraws();
    }
};
