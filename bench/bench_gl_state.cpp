// The OpenGL render state and a shader's parameters on llvmpipe: a million setter calls, nine in
// ten of them asking for what is set already (each value changes after ten calls of its kind;
// the argument 10) or all of them (0), against the same sequence sent to OpenGL every time as
// glEnable with glCullFace, glEnable with glBlendFuncSeparate, and glUniform4fv, on the same
// surfaceless context.

#include "bench/BenchGL.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLTestProgram.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int CALLS = 1000000;

const float COLOURS[2][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {1.0f, 0.75f, 0.5f, 0.25f}};

struct Scene : BenchGLRender {
    std::unique_ptr<GLShader> shader;
    GLRenderState *state = nullptr;
    int colour = -1;
    GLint location = -1;

    Scene() : BenchGLRender(64, 64) {
        state = static_cast<GLRenderState *>(render->getState());
        shader = std::make_unique<GLShader>(COLOUR_QUAD_SHADER, nullptr);
        colour = shader->findParameter("colour");
        location = gl.glGetUniformLocation(shader->getProgramID(), "colour");
        if (colour < 0 || location < 0)
            abort();
    }
};

// Each of the three kinds of call takes every third position; its value changes after `change`
// calls of its kind, never when it is 0.
int value(int i, int change) {
    return change ? (i / (3 * change)) & 1 : 0;
}

void BM_RenderStateSetters(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    s.state->restore();
    s.state->setShader(s.shader.get());
    int change = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < CALLS; i += 3) {
            int v = value(i, change);
            s.state->setCullFace(v ? RenderState::CULL_BACK : RenderState::CULL_FRONT);
            s.state->setBlendFunc(RenderState::BLEND_SRC_ALPHA,
                                  v ? RenderState::BLEND_ONE_MINUS_SRC_ALPHA
                                    : RenderState::BLEND_ONE);
            s.shader->setParameterFloat(s.colour, COLOURS[v], 4);
        }
    }
    s.state->restore();
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_RenderStateSetters)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);

// Peer: the same sequence straight to OpenGL, every call of it.
void BM_DirectCalls(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    gl.glUseProgram(s.shader->getProgramID());
    int change = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < CALLS; i += 3) {
            int v = value(i, change);
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(v ? GL_BACK : GL_FRONT);
            gl.glEnable(GL_BLEND);
            gl.glBlendFuncSeparate(GL_SRC_ALPHA, v ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE, GL_ONE,
                                   v ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
            gl.glUniform4fv(s.location, 1, COLOURS[v]);
        }
    }
    gl.glUseProgram(0);
    s.state->restore();
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_DirectCalls)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
