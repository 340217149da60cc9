/* The surfaceless OpenGL context of the OpenGL benchmarks: Mesa's llvmpipe through the back
 * end's own window (a pixel buffer of the size asked) and, for the benchmarks that draw
 * through the engine, the render object on it beside the null render manager.
 *
 * BenchGLShaded adds a program of the benchmark's own (one file with stage defines) made
 * current with culling off, for benchmarks that draw.
 *
 * Rules of use: one per program, made on first use by its scene; a context that cannot be made
 * or a program that does not build aborts the program, since nothing could be measured.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLWrapper.h"

#include <cstdlib>
#include <memory>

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

    BenchGLShaded(int width, int height, const char *shader_text) : BenchGLRender(width, height) {
        auto *state = static_cast<GLRenderState *>(render->getState());
        state->restore();
        state->setCullFace(RenderState::CULL_NONE);
        shader = std::make_unique<GLShader>(shader_text, nullptr);
        if (!shader->getProgramID())
            abort();
        state->setShader(shader.get());
    }
};
