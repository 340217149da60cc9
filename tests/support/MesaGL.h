/* Mesa's OpenGL ES as a reference for tests: llvmpipe in a surfaceless EGL context, so it runs
 * headless, without a window, a display server or a GPU.
 *
 * MesaContext makes an OpenGL ES 3.2 context current for its lifetime. drawPoints then runs one
 * fragment of a caller's shader per input: the shader reads `flat in vec4 v_input` and writes
 * `out vec4 colour`, which comes back as four floats from an RGBA32F target. Textures the shader
 * samples are bound by the caller beforehand (unit 0 is the samplers' default). fetchTexels
 * reads back every texel of a 2D texture as Mesa decodes it (compressed textures have no
 * readback of their own in OpenGL ES). MesaTarget is the render target a test draws into
 * and reads back; drawTriangles draws a list of positions through attribute 0.
 *
 * Rules of use:
 * - Only test programs link EGL and GLES; the engine library never does.
 * - One context per thread at a time; create it in the test body and check error() first.
 */

#pragma once

#include "math/Vec3.h"
#include "math/Vec4.h"
#include "tests/support/MesaContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace MesaGL {

inline const char *VERTEX_SHADER = R"(#version 320 es
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 input_value;
flat out vec4 v_input;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    gl_PointSize = 1.0;
    v_input = input_value;
}
)";

constexpr int TARGET_WIDTH = 64;

inline void compile(GLuint program, GLenum kind, const char *source, std::string &log) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    char text[1024] = "";
    glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
    log += text;
    glAttachShader(program, shader);
    glDeleteShader(shader); // freed with the program
}

// A linked program of the two shaders, made current; compiler messages go to log.
inline GLuint useProgram(const char *vertex, const char *fragment, std::string &log) {
    GLuint program = glCreateProgram();
    compile(program, GL_VERTEX_SHADER, vertex, log);
    compile(program, GL_FRAGMENT_SHADER, fragment, log);
    glLinkProgram(program);
    glUseProgram(program);
    return program;
}

// Appends the GL error raised since the last check, if any, to log.
inline void checkError(std::string &log) {
    if (GLenum error = glGetError())
        log += "GL error " + std::to_string(error);
}

// The triangles of consecutive positions, drawn from a buffer at attribute 0 (a vec3).
inline void drawTriangles(const std::vector<vec3> &positions) {
    std::vector<float> xyz;
    xyz.reserve(positions.size() * 3);
    for (const vec3 &p : positions)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(xyz.size() * sizeof(float)), xyz.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(positions.size()));
    glDeleteBuffers(1, &buffer);
}

} // namespace MesaGL

/* A framebuffer of width x height with one colour renderbuffer and, unless depth_format is
 * GL_NONE, a depth renderbuffer; bound, with the viewport over it, from construction on.
 * clear() clears what it has to zero; the reads return every pixel, rows from the bottom, and
 * append the GL error of the drawing, if any, to log.
 */
class MesaTarget {
public:
    MesaTarget(int width, int height, GLenum colour_format, GLenum depth_format = GL_NONE)
        : width(width), height(height), depth(depth_format != GL_NONE) {
        glGenRenderbuffers(2, renderbuffers);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        attach(renderbuffers[0], colour_format, GL_COLOR_ATTACHMENT0);
        if (depth)
            attach(renderbuffers[1], depth_format, GL_DEPTH_ATTACHMENT);
        glViewport(0, 0, width, height);
    }
    ~MesaTarget() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, renderbuffers);
    }
    MesaTarget(const MesaTarget &) = delete;
    MesaTarget &operator=(const MesaTarget &) = delete;

    void clear() const {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    }
    // RGBA bytes, four per pixel (an 8-bit colour format).
    std::vector<unsigned char> readBytes(std::string &log) const {
        return read<unsigned char>(GL_UNSIGNED_BYTE, 4, log);
    }
    // RGBA floats (a floating-point colour format).
    std::vector<vec4> readFloats(std::string &log) const {
        return read<vec4>(GL_FLOAT, 1, log);
    }

private:
    void attach(GLuint renderbuffer, GLenum format, GLenum attachment) const {
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    }
    template <class T>
    std::vector<T> read(GLenum type, int per_pixel, std::string &log) const {
        std::vector<T> pixels(size_t(width) * size_t(height) * size_t(per_pixel));
        glReadPixels(0, 0, width, height, GL_RGBA, type, pixels.data());
        MesaGL::checkError(log);
        return pixels;
    }

    int width, height;
    bool depth;
    GLuint renderbuffers[2] = {}, framebuffer = 0;
};

/* One point per input, each covering the centre of its own pixel of an RGBA32F target; returns
 * what the fragment shader wrote for each. GL errors and shader logs are appended to log.
 */
inline std::vector<vec4> drawPoints(const char *fragment_shader, const std::vector<vec4> &inputs,
                                    std::string &log) {
    using MesaGL::TARGET_WIDTH;
    int height = int(inputs.size() + TARGET_WIDTH - 1) / TARGET_WIDTH;
    MesaTarget target(TARGET_WIDTH, height, GL_RGBA32F);
    GLuint program = MesaGL::useProgram(MesaGL::VERTEX_SHADER, fragment_shader, log);

    std::vector<float> vertices;
    for (size_t k = 0; k < inputs.size(); k++) {
        float x = (float(k % TARGET_WIDTH) + 0.5f) * 2.0f / TARGET_WIDTH - 1.0f;
        float y = (float(k / TARGET_WIDTH) + 0.5f) * 2.0f / float(height) - 1.0f;
        const vec4 &v = inputs[k];
        vertices.insert(vertices.end(), {x, y, v.x, v.y, v.z, v.w});
    }
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void *>(2 * sizeof(float)));
    target.clear();
    glDrawArrays(GL_POINTS, 0, GLsizei(inputs.size()));

    std::vector<vec4> outputs = target.readFloats(log);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    outputs.resize(inputs.size());
    return outputs;
}

/* Every texel of the width x height 2D texture bound to unit 0, as RGBA bytes row by row from
 * texel row 0: one fragment per texel of an RGBA32F target writes its texelFetch, each float
 * then times 255, rounded. The texture needs a non-mipmap minifying filter to be complete.
 */
inline std::vector<unsigned char> fetchTexels(int width, int height, std::string &log) {
    MesaTarget target(width, height, GL_RGBA32F);

    // One triangle that covers the whole target, from gl_VertexID alone.
    GLuint program = glCreateProgram();
    MesaGL::compile(program, GL_VERTEX_SHADER, R"(#version 320 es
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)",
                    log);
    MesaGL::compile(program, GL_FRAGMENT_SHADER, R"(#version 320 es
precision highp float;
uniform highp sampler2D image;
out vec4 colour;
void main() { colour = texelFetch(image, ivec2(gl_FragCoord.xy), 0); }
)",
                    log);
    glLinkProgram(program);
    glUseProgram(program);
    GLuint vertex_array;
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    std::vector<vec4> pixels = target.readFloats(log);
    glDeleteVertexArrays(1, &vertex_array);
    glDeleteProgram(program);

    std::vector<unsigned char> texels;
    texels.reserve(pixels.size() * 4);
    for (const vec4 &pixel : pixels)
        for (float channel : {pixel.x, pixel.y, pixel.z, pixel.w})
            texels.push_back(
                static_cast<unsigned char>(std::lrint(std::clamp(channel, 0.0f, 1.0f) * 255.0f)));
    return texels;
}
