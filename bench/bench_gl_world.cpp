// Frames of the sample world drawn by the OpenGL back end on llvmpipe, against apitrace replaying
// the OpenGL calls of the same frames.
//
// The engine runs in this process on EGL's surfaceless platform (a 256 x 256 pixel buffer) with
// the render passes' room grown over 16 x 16 rooms (about 10^3 objects) and seen from a fixed
// camera that looks along the grid. A frame is update, render and swap, timed in real time.
//
// Peer: the same draws issued by apitrace's retracer. The program starts itself twice under
// `apitrace trace`, once drawing WORLD_WARM frames after the world's start and once WORLD_WARM +
// WORLD_FRAMES, and times each `apitrace replay --benchmark` as a whole process in real time.
// Both replays make the same context, upload the same meshes, textures and programs and delete
// them at the end, so their difference is the replay of WORLD_FRAMES frames: that difference over
// WORLD_FRAMES is the peer's frame. The whole span rather than `--loop` of the last frame: the
// mirror's cube renders two of its faces a frame, so consecutive frames differ in draw calls, and
// the span covers their cycle as the engine's timed frames do.
//
// llvmpipe's rasteriser threads are fixed for both sides (LP_NUM_THREADS, which the children
// inherit); without an X server in the environment both sides are surfaceless.

#include "bench/BenchProcess.h"
#include "bench/BenchWorld.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int WORLD_ROOMS = 16;  // 255 copied rooms of four objects beside the room itself
constexpr int WORLD_WARM = 10;   // frames of the short trace after the world's start
constexpr int WORLD_FRAMES = 60; // frames the long trace adds: whole cycles of the mirror's faces
constexpr const char *WORLD_RECORD = "--world_record_frames=";

// Anisotropic filtering off: llvmpipe samples the room's 4x anisotropic stone at a grazing
// angle about seventy times slower (3.9 s a frame against 57 ms), which would leave both sides
// timing the same sampler loop.
std::vector<std::string> worldVideoArgs() {
    return {"-video_app",       "opengl",
            "-video_mode",      "-1",
            "-video_width",     "256",
            "-video_height",    "256",
            "-console_command", "render_anisotropy 0"};
}

// The traced side: the world, the frames asked, and an ordinary shutdown.
int worldRecord(int frames) {
    BenchWorld world(worldVideoArgs(), WORLD_ROOMS);
    for (int i = 0; i < frames; i++)
        world.frame();
    return 0;
}

double worldSeconds(const std::vector<std::string> &args) {
    auto start = std::chrono::steady_clock::now();
    if (benchRunProgram(args) != 0)
        abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two traces, recorded once in a temporary folder that goes at the end of the run.
struct WorldTraces {
    WorldTraces() {
        char name[] = "/tmp/velorin_bench_gl_world_XXXXXX";
        if (!mkdtemp(name))
            abort();
        folder = std::string(name) + "/";
        shortTrace = record(WORLD_WARM);
        longTrace = record(WORLD_WARM + WORLD_FRAMES);
    }
    ~WorldTraces() { std::filesystem::remove_all(folder); }
    WorldTraces(const WorldTraces &) = delete;
    WorldTraces &operator=(const WorldTraces &) = delete;

    std::string record(int frames) {
        std::string trace = folder + std::to_string(frames) + ".trace";
        std::string self = std::filesystem::read_symlink("/proc/self/exe");
        if (benchRunProgram({"apitrace", "trace", "--api", "egl", "-o", trace, self,
                             WORLD_RECORD + std::to_string(frames)}) != 0)
            abort();
        return trace;
    }

    std::string folder;
    std::string shortTrace;
    std::string longTrace;
};

void BM_GLWorldFrame(benchmark::State &state) {
    BenchWorld world(worldVideoArgs(), WORLD_ROOMS);
    const Render *render = engine_globals.render;
    double dips = 0.0;
    for (auto _ : state) {
        world.frame();
        dips += render->getNumDips();
    }
    state.counters["nodes"] = double(Node::getNumNodes());
    state.counters["dips"] = benchmark::Counter(dips, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GLWorldFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration replays both traces once; its time is the difference per frame.
void BM_PeerApitraceReplay(benchmark::State &state) {
    WorldTraces traces;
    for (auto _ : state) {
        double longer = worldSeconds({"apitrace", "replay", "--benchmark", traces.longTrace});
        double shorter = worldSeconds({"apitrace", "replay", "--benchmark", traces.shortTrace});
        state.SetIterationTime((longer - shorter) / WORLD_FRAMES);
    }
}
BENCHMARK(BM_PeerApitraceReplay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    setenv("LP_NUM_THREADS", "4", 1);
    unsetenv("DISPLAY");
    // The retracer reaches EGL through waffle, which needs its platform named.
    setenv("WAFFLE_PLATFORM", "surfaceless_egl", 1);
    if (argc == 2 && strncmp(argv[1], WORLD_RECORD, strlen(WORLD_RECORD)) == 0)
        return worldRecord(atoi(argv[1] + strlen(WORLD_RECORD)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
