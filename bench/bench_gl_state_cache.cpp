// GLExt's state cache on llvmpipe: a million texture and program binds, nine in ten of them
// asking for what is bound already (consecutive draws share most of their bindings; the
// argument 10) or all of them (0), against
// a plain loop that calls glBindTexture and glUseProgram every time, measured in the same run
// on the same surfaceless context.

#include "bench/BenchGL.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/render/gl/GLTestProgram.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int CALLS = 1000000;

// The surfaceless context, two textures and two programs to switch between.
struct Scene : BenchGLWindow {
    GLuint textures[2] = {};
    GLuint programs[2] = {};

    Scene() : BenchGLWindow(64, 64) {
        gl.glGenTextures(2, textures);
        for (GLuint texture : textures) {
            gl.glBindTexture(GL_TEXTURE_2D, texture);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            nullptr);
        }
        GLExt::clearTextures();
        programs[0] = linkTestProgram();
        programs[1] = linkTestProgram();
    }
};

// Which of the two textures and programs call i binds: the binding changes every `change`
// calls, never when it is 0.
int binding(int i, int change) {
    return change ? (i / change) & 1 : 0;
}

// Half the calls bind a texture, half a program.
void BM_StateCache(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    int change = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < CALLS; i += 2) {
            int which = binding(i, change);
            GLExt::setTexture(0, GL_TEXTURE_2D, s.textures[which]);
            GLExt::setProgram(s.programs[which]);
        }
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_StateCache)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);

// Peer: the same binds straight to OpenGL, every one of them.
void BM_DirectCalls(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    int change = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < CALLS; i += 2) {
            int which = binding(i, change);
            gl.glBindTexture(GL_TEXTURE_2D, s.textures[which]);
            gl.glUseProgram(s.programs[which]);
        }
    }
    GLExt::clearTextures();
    GLExt::setProgram(0);
    gl.glUseProgram(0);
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_DirectCalls)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
