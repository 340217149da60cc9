/* Buffers, vertex arrays, shaders and programs for the recording driver (GLRecorder.h), enough
 * for the fixed-function layer: the buffers keep their bytes, so a test can see what a draw
 * really reads. Every glDrawRangeElements resolves its indices through the bound vertex array's
 * element buffer and position buffer into the vertices it draws (FakeBuffers::draws).
 *
 * Switches make one kind of call fail: a shader's compile (by its creation number, from 1), a
 * program's link (likewise), and the mapping of either buffer target.
 *
 * Rules of use: install() inside a GLRecording test, after GLExt::init if the test runs it
 * (init would resolve the newer entries again); the state lives until the next install.
 */

#pragma once

#include "platform/Ffp.h"
#include "tests/render/gl/GLRecorder.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace FakeBuffers {

// Replaces entries of the gl table with lambdas that keep what they know in one shared State
// object. Bind calls choose the buffer or vertex array that later calls act on, uploads and
// mappings change the bytes held for that buffer, and an indexed draw turns those bytes back into
// vertices. The lambdas capture nothing, so whatever has to last between calls goes through state.
// install() resets that object before it fills the table, so failure switches have to be set after
// it and before the call they are meant to fail.
struct VertexArray {
    GLuint element_buffer = 0;
    GLuint position_buffer = 0;
};

// Names for all four kinds of object come from one counter, so a buffer's name cannot be mistaken
// for a program's; the first one is 0x101. Creation numbers are counted apart from the names, and
// the two number maps lead from a name back to the number that the switches compare.
struct State {
    GLuint next_name = 0x100;
    std::map<GLuint, std::vector<unsigned char>> buffers;
    // Entry 0 appears once array state is touched while no array is bound, so an entry does not
    // prove that an array was generated.
    std::map<GLuint, VertexArray> arrays;
    GLuint array_buffer = 0;
    GLuint vertex_array = 0;
    std::set<GLuint> programs;
    int shaders_made = 0;
    int programs_made = 0;
    std::set<int> failed_compiles;
    std::set<int> failed_links;
    std::set<GLenum> failed_maps;
    std::map<GLuint, int> program_number;
    std::map<GLuint, int> shader_number;
    // Each draw's vertices, as the indices pick them.
    std::vector<std::vector<Ffp::Vertex>> draws;
};

// Inline, so that the source files including this header share one object.
inline State state;

using GLRecorder::record;

// The element buffer binding belongs to the current vertex array, as in OpenGL, while the other
// binding is global and serves whatever other target is passed. The result is a reference because
// glBindBuffer assigns through it.
inline GLuint &bound(GLenum target) {
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        return state.arrays[state.vertex_array].element_buffer;
    return state.array_buffer;
}

// Copies the vertices out at the moment of the draw, so later writes to the buffers leave a stored
// draw as it was. The offset is in bytes: 600 means index 300. Vertices are read as whole
// Ffp::Vertex records from the start of the position buffer, whatever offset and stride the
// attribute was given. The index range has to lie inside the element buffer.
inline void resolveDraw(GLsizei count, const void *offset) {
    const VertexArray &array = state.arrays[state.vertex_array];
    const std::vector<unsigned char> &indices = state.buffers[array.element_buffer];
    const std::vector<unsigned char> &vertices = state.buffers[array.position_buffer];
    size_t first = reinterpret_cast<uintptr_t>(offset);
    std::vector<Ffp::Vertex> drawn;
    for (GLsizei i = 0; i < count; i++) {
        unsigned short index;
        memcpy(&index, indices.data() + first + size_t(i) * 2, 2);
        Ffp::Vertex vertex{};
        // An index past the store yields a zeroed vertex. With 96 bytes stored, index 2 is the
        // last one read, as (2 + 1) * 32 = 96.
        if ((size_t(index) + 1) * sizeof(vertex) <= vertices.size())
            memcpy(&vertex, vertices.data() + size_t(index) * sizeof(vertex), sizeof(vertex));
        drawn.push_back(vertex);
    }
    state.draws.push_back(drawn);
}

inline void installBuffers() {
    // One name per call: the count is ignored and names[0] alone is written.
    gl.glGenBuffers = [](GLsizei, GLuint *names) { names[0] = ++state.next_name; };
    // True from the first bind on, not from generation, because glBindBuffer makes the entry.
    gl.glIsBuffer = [](GLuint name) { return GLboolean(state.buffers.count(name) != 0); };
    gl.glDeleteBuffers = [](GLsizei, const GLuint *names) {
        record("glDeleteBuffers", names[0]);
        state.buffers.erase(names[0]);
    };
    gl.glBindBuffer = [](GLenum target, GLuint name) {
        record("glBindBuffer", target, name);
        bound(target) = name;
        // Makes an empty store on the first bind and leaves the bytes alone on later ones. Binding
        // 0 makes an entry as well.
        state.buffers[name];
    };
    gl.glBufferData = [](GLenum target, GLsizeiptr size, const void *data, GLenum usage) {
        // The record holds 1 or 0 for data given or not, since a pointer's value could not be
        // compared with a fixed text.
        record("glBufferData", target, size, data != nullptr, usage);
        std::vector<unsigned char> &bytes = state.buffers[bound(target)];
        // A fresh store: what the old one held is not there any more.
        bytes.assign(size_t(size), 0xee);
        if (data)
            memcpy(bytes.data(), data, size_t(size));
    };
    gl.glMapBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr length,
                             GLbitfield access) -> void * {
        record("glMapBufferRange", target, offset, length, access);
        std::vector<unsigned char> &bytes = state.buffers[bound(target)];
        // A range that ends past the store fails like a switched target: in 32768 bytes, offset
        // 28800 with length 9600 would end at 38400 and gives null.
        if (state.failed_maps.count(target) || size_t(offset + length) > bytes.size())
            return nullptr;
        // Points straight into the stored bytes, so writes take effect at once and unmapping has
        // nothing to copy. The pointer must not be used after the buffer's next glBufferData or
        // its deletion.
        return bytes.data() + offset;
    };
    gl.glUnmapBuffer = [](GLenum target) {
        record("glUnmapBuffer", target);
        return GLboolean(GL_TRUE);
    };
}

inline void installArrays() {
    gl.glGenVertexArrays = [](GLsizei, GLuint *names) { names[0] = ++state.next_name; };
    gl.glIsVertexArray = [](GLuint name) { return GLboolean(state.arrays.count(name) != 0); };
    gl.glDeleteVertexArrays = [](GLsizei, const GLuint *names) {
        record("glDeleteVertexArrays", names[0]);
        state.arrays.erase(names[0]);
    };
    gl.glBindVertexArray = [](GLuint name) {
        record("glBindVertexArray", name);
        state.vertex_array = name;
        if (name)
            state.arrays[name];
    };
    gl.glVertexAttribPointer = [](GLuint index, GLint size, GLenum type, GLboolean normalized,
                                  GLsizei stride, const void *offset) {
        record("glVertexAttribPointer", index, size, type, normalized, stride, offset);
        // Attribute 0 stands for the whole vertex. As in OpenGL, the array takes the buffer bound
        // at this moment, and binding another one later does not change it.
        if (index == 0)
            state.arrays[state.vertex_array].position_buffer = state.array_buffer;
    };
    gl.glEnableVertexAttribArray = [](GLuint index) { record("glEnableVertexAttribArray", index); };
    gl.glVertexAttrib4f = [](GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
        record("glVertexAttrib4f", index, x, y, z, w);
    };
    gl.glDrawRangeElements = [](GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                const void *offset) {
        record("glDrawRangeElements", mode, start, end, count, type, offset);
        resolveDraw(count, offset);
    };
    // Recorded but not resolved, so state.draws counts indexed draws and leaves the screen
    // triangle out.
    gl.glDrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        record("glDrawArrays", mode, first, count);
    };
}

inline void installPrograms() {
    gl.glCreateShader = [](GLenum type) {
        record("glCreateShader", type);
        GLuint name = ++state.next_name;
        // This is the number that failed_compiles names: {8} fails the eighth shader created since
        // install().
        state.shader_number[name] = ++state.shaders_made;
        return name;
    };
    gl.glShaderSource = [](GLuint, GLsizei, const GLchar *const *, const GLint *) {};
    gl.glCompileShader = [](GLuint) {};
    gl.glGetShaderiv = [](GLuint shader, GLenum, GLint *value) {
        *value = state.failed_compiles.count(state.shader_number[shader]) ? GL_FALSE : GL_TRUE;
    };
    gl.glGetShaderInfoLog = [](GLuint shader, GLsizei size, GLsizei *, GLchar *log) {
        snprintf(log, size_t(size), "shader %d: syntax error\n", state.shader_number[shader]);
    };
    gl.glDeleteShader = [](GLuint shader) { record("glDeleteShader", shader); };
    gl.glCreateProgram = []() {
        GLuint name = ++state.next_name;
        state.programs.insert(name);
        state.program_number[name] = ++state.programs_made;
        return name;
    };
    gl.glAttachShader = [](GLuint program, GLuint shader) {
        record("glAttachShader", program, shader);
    };
    gl.glBindAttribLocation = [](GLuint, GLuint, const GLchar *) {};
    gl.glBindFragDataLocation = [](GLuint, GLuint, const GLchar *) {};
    // Linking decides nothing here. glGetProgramiv gives the outcome from the switches alone, so a
    // failed compile does not make the link fail.
    gl.glLinkProgram = [](GLuint program) { record("glLinkProgram", program); };
    gl.glGetProgramiv = [](GLuint program, GLenum, GLint *value) {
        *value = state.failed_links.count(state.program_number[program]) ? GL_FALSE : GL_TRUE;
    };
    gl.glGetProgramInfoLog = [](GLuint program, GLsizei size, GLsizei *, GLchar *log) {
        snprintf(log, size_t(size), "program %d: no main\n", state.program_number[program]);
    };
    gl.glIsProgram = [](GLuint program) { return GLboolean(state.programs.count(program) != 0); };
    gl.glDeleteProgram = [](GLuint program) {
        record("glDeleteProgram", program);
        state.programs.erase(program);
    };
    // All uniforms share location 0, so a recorded glUniform1i tells the value but not which
    // uniform it was meant for.
    gl.glGetUniformLocation = [](GLuint, const GLchar *) { return GLint(0); };
    gl.glUniform1i = [](GLint location, GLint value) { record("glUniform1i", location, value); };
    gl.glUseProgram = [](GLuint program) { record("glUseProgram", program); };
}

// Names and creation numbers start over here, which is what lets a test pick a shader by number. A
// layer that already made its objects would be left with names the fake no longer knows.
inline void install() {
    state = State();
    installBuffers();
    installArrays();
    installPrograms();
}

} // namespace FakeBuffers
