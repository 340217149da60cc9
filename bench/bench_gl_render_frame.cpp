// An empty frame of the OpenGL render object on llvmpipe (beginFrame, endFrame with its error
// check, and the swap) against a bare glClear and eglSwapBuffers loop on the same surfaceless
// context. The frame's textures come from the null factory, as OpenGL's own are still to come.

#include "bench/BenchGL.h"
#include "render/gl/GLFunctions.h"

#include <benchmark/benchmark.h>

namespace {

BenchGLRender &scene() {
    static BenchGLRender scene(256, 256);
    return scene;
}

void BM_GLRenderFrame(benchmark::State &state) {
    BenchGLRender &s = scene();
    for (auto _ : state) {
        s.render->beginFrame();
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.render->endFrame();
        s.window->swap();
    }
}
BENCHMARK(BM_GLRenderFrame);

void BM_PeerClearAndSwap(benchmark::State &state) {
    BenchGLRender &s = scene();
    for (auto _ : state) {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.window->swap();
    }
}
BENCHMARK(BM_PeerClearAndSwap);

} // namespace

BENCHMARK_MAIN();
