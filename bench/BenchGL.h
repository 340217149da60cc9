/* The surfaceless OpenGL context of the OpenGL benchmarks: Mesa's llvmpipe through the back
 * end's own window (a pixel buffer of the size asked) and, for the benchmarks that draw
 * through the engine, the render object on it beside the null render manager.
 *
 * BenchGLShaded adds a program of the benchmark's own (one file with stage defines) made
 * current with culling off, for benchmarks that draw.
 * BenchGLStreamBuffers are the hand-written peers' own vertex array and buffers.
 *
 * Rules of use: one scene per program, made on first use through benchGLScene; a context that
 * cannot be made or a program that does not build aborts the program, since nothing could be
 * measured.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLWrapper.h"

#include <cstdlib>
#include <memory>
#include <string>

struct BenchGLWindow {
    std::unique_ptr<GLAppWindow> window;

    BenchGLWindow(int width, int height) {
        if (!GLWrapper::init())
            abort();
        window = std::make_unique<GLAppWindow>(1);
        if (!window->setVideoMode(width, height, App::VIDEO_DEFAULT, 0))
            abort();
    }
};

struct BenchGLRender : BenchGLWindow {
    NULLRenderManager manager;
    std::unique_ptr<GLRender> render;

    BenchGLRender(int width, int height) : BenchGLWindow(width, height) {
        engine_globals.render_manager = &manager;
        render = std::make_unique<GLRender>();
        engine_globals.render = render.get();
    }
};

struct BenchGLShaded : BenchGLRender {
    std::unique_ptr<GLShader> shader;

    BenchGLShaded(int width, int height, const std::string &shader_text)
        : BenchGLRender(width, height) {
        auto *state = static_cast<GLRenderState *>(render->getState());
        state->restore();
        state->setCullFace(RenderState::CULL_NONE);
        shader = std::make_unique<GLShader>(shader_text.c_str(), nullptr);
        if (!shader->getProgramID())
            abort();
        state->setShader(shader.get());
    }
};

// The benchmark program's one scene, made at the first call.
template <class Scene>
Scene &benchGLScene() {
    static Scene scene;
    return scene;
}

// A vertex array with a vertex and an index buffer of its own, bound while it lives. The vertex
// buffer is for streaming; the index buffer too, unless it is given its indices once.
struct BenchGLStreamBuffers {
    GLuint array = 0;
    GLuint buffers[2] = {};

    BenchGLStreamBuffers(GLsizeiptr vertex_bytes, GLsizeiptr index_bytes,
                         const void *indices = nullptr) {
        gl.glGenVertexArrays(1, &array);
        gl.glBindVertexArray(array);
        gl.glGenBuffers(2, buffers);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.glBufferData(GL_ARRAY_BUFFER, vertex_bytes, nullptr, GL_STREAM_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_bytes, indices,
                        indices != nullptr ? GL_STATIC_DRAW : GL_STREAM_DRAW);
    }
    ~BenchGLStreamBuffers() {
        gl.glBindVertexArray(0);
        gl.glDeleteBuffers(2, buffers);
        gl.glDeleteVertexArrays(1, &array);
    }
    BenchGLStreamBuffers(const BenchGLStreamBuffers &) = delete;
    BenchGLStreamBuffers &operator=(const BenchGLStreamBuffers &) = delete;
};
