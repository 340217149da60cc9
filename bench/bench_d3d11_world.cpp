// Frames of the reduced render room (tests/data/core_render_reduced: the room's meshes, lights
// and camera with programs every back end compiles, no shadows, a plain copy for the composite)
// drawn by the host's engine through OpenGL and then through Direct3D 11, in this process, at
// 1280 x 720 from the room's camera. A frame is update, render and swap, timed in real time; each
// back end draws ROOM_WARM frames before the timed ones, so its programs are compiled and its
// pools full. Peer: the OpenGL back end on llvmpipe (EGL's surfaceless platform), which wined3d
// also translates Direct3D 11 to.
//
// Reported: each back end's frame time with its update, render and swap parts (Direct3D 11 hands
// its draws to wined3d's command thread and waits for them in its swap, which also presents the
// frame in the window; OpenGL waits for llvmpipe within the render and has no window to present
// in), the draw calls and triangles of its frame, and after both the ratio of Direct3D 11's
// frame time to OpenGL's (aim: 1.5 or less).
//
// It runs inside Wine on the harness's X server (tools/wine/run --start first):
//   tools/wine/run build/release/bench/bench_d3d11_world.so

#include "Velorin/Engine.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "tests/host/RoomEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr int ROOM_WIDTH = 1280;
constexpr int ROOM_HEIGHT = 720;
constexpr int ROOM_WARM = 10;
constexpr int ROOM_TIMED = 60;

// The mean frame of each back end, in seconds, for the ratio after the runs.
std::map<std::string, double> &roomFrameSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

void roomFrames(benchmark::State &state, const std::string &video_app) {
    char name[] = "/tmp/velorin_bench_d3d11_world_XXXXXX";
    if (!mkdtemp(name))
        abort();
    RoomEngine room(std::string(name) + "/", video_app, ROOM_REDUCED_WORLD, ROOM_WIDTH,
                    ROOM_HEIGHT);
    if (!room.loaded()) {
        state.SkipWithError("the reduced room did not load");
        return;
    }
    room.frames(ROOM_WARM);
    Velorin::Engine *engine = Velorin::Engine::get();
    double steps[3] = {};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine->update();
        auto updated = std::chrono::steady_clock::now();
        engine->render();
        auto rendered = std::chrono::steady_clock::now();
        engine->swap();
        auto swapped = std::chrono::steady_clock::now();
        steps[0] += std::chrono::duration<double>(updated - start).count();
        steps[1] += std::chrono::duration<double>(rendered - updated).count();
        steps[2] += std::chrono::duration<double>(swapped - rendered).count();
        state.SetIterationTime(std::chrono::duration<double>(swapped - start).count());
    }
    double total = steps[0] + steps[1] + steps[2];
    const char *names[] = {"update_ms", "render_ms", "swap_ms"};
    for (int i = 0; i < 3; i++)
        state.counters[names[i]] = steps[i] * 1e3 / double(state.iterations());
    roomFrameSeconds()[video_app] = total / double(state.iterations());
    state.counters["draws"] = double(engine_globals.render->getNumDips());
    state.counters["triangles"] = double(engine_globals.render->getNumTriangles());
}

void BM_RoomOpenGL(benchmark::State &state) {
    roomFrames(state, "opengl");
}

void BM_RoomDirect3D11(benchmark::State &state) {
    roomFrames(state, "direct3d11");
}

BENCHMARK(BM_RoomOpenGL)->Iterations(ROOM_TIMED)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomDirect3D11)
    ->Iterations(ROOM_TIMED)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::map<std::string, double> &seconds = roomFrameSeconds();
    if (seconds.count("opengl") && seconds.count("direct3d11"))
        printf("Direct3D 11 frame / OpenGL frame: %.2f (%.2f ms / %.2f ms)\n",
               seconds.at("direct3d11") / seconds.at("opengl"), seconds.at("direct3d11") * 1e3,
               seconds.at("opengl") * 1e3);
    return 0;
}
