// An empty frame of the OpenGL render object on llvmpipe (beginFrame, endFrame with its error
// check, and the swap) against a bare glClear and eglSwapBuffers loop on the same surfaceless
// context. The frame's textures come from the null factory, as OpenGL's own are still to come.

#include "bench/BenchGLWindow.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRender.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

struct Scene {
    std::unique_ptr<GLAppWindow> window;
    NULLRenderManager manager;
    std::unique_ptr<GLRender> render;

    Scene() {
        window = openBenchWindow(256, 256);
        engine_globals.render_manager = &manager;
        render = std::make_unique<GLRender>();
        engine_globals.render = render.get();
    }
};

Scene &scene() {
    static Scene scene;
    return scene;
}

void BM_GLRenderFrame(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        s.render->beginFrame();
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.render->endFrame();
        s.window->swap();
    }
}
BENCHMARK(BM_GLRenderFrame);

void BM_PeerClearAndSwap(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.window->swap();
    }
}
BENCHMARK(BM_PeerClearAndSwap);

} // namespace

BENCHMARK_MAIN();
