// One headless frame of the render passes' room.
//
// The engine runs in this process on the null back ends with the room of data/core_render
// loaded through the console, as tools/run loads it, and its opaque, transparent and glowing
// objects copied over a grid of rooms to 10^4 objects (the mirror ball and the lights stay
// alone: each mirror would add six views). A whole frame (update, render, swap) against the
// peer: RenderScene::intersection of the same view alone (aim: the frame at most 4 times the
// intersection). The frame also reports its draw calls and its time per draw call (aim: below
// 1 microsecond); that time holds the frame's visibility jobs too (the main view and the two
// cube faces of the mirror that a frame renders), so it bounds the cost of a draw from above.

#include "engine/EngineInterface.h"
#include "engine/Game.h"
#include "engine/seams/WorldSeams.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "world/Node.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int WORLD_ROOMS = 50;                          // rooms along each side of the grid
constexpr float WORLD_ROOM_SIZE = 20.0f;                 // the room's floor is 20 m across
constexpr int WORLD_COPIED[] = {1001, 1002, 1004, 1011}; // floor, pillar, glass, lamp shade

// The engine over a folder of its own, the room loaded and copied, a camera in the first room
// looking along the grid; everything goes at the end of the run.
struct WorldBench {
    WorldBench() {
        char name[] = "/tmp/velorin_bench_render_world_XXXXXX";
        folder = std::string(mkdtemp(name)) + "/";
        std::filesystem::create_directory(folder + "home");
        std::vector<std::string> words = {
            "bench",      "-video_app",           "null",           "-sound_app",      "null",
            "-data_path", VELORIN_SOURCE_DIR "/", "-system_script", "core/velorin.cpp"};
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        engine = Velorin::Engine::init(Velorin::Engine::VERSION, nullptr, folder.c_str(),
                                       (folder + "home").c_str(), int(argv.size()), argv.data());
        engine->runConsole("world_load core_render/core_render");
        frame();
        copyRooms();
        camera.setProjection(perspective(60.0f, 1.0f, 0.1f, 200.0f));
        camera.setModelview(
            lookAt(vec3(0.0f, -9.0f, 4.0f), vec3(0.0f, 1.0f, 1.0f), vec3(0.0f, 0.0f, 1.0f)));
        camera.setOldModelview(camera.getModelview());
        engine_globals.game->setPlayer(&camera);
        // The pools fill and the mirror's cube renders its six faces in the first frames.
        for (int i = 0; i < 4; i++)
            frame();
    }
    ~WorldBench() {
        engine_globals.game->setPlayer(nullptr);
        for (Node *copy : copies)
            delete copy;
        Velorin::Engine::shutdown();
        std::filesystem::remove_all(folder);
    }

    // Copies of the room's objects over the grid, the first room being the room itself.
    void copyRooms() {
        for (int y = 0; y < WORLD_ROOMS; y++) {
            for (int x = 0; x < WORLD_ROOMS; x++) {
                if (x == 0 && y == 0)
                    continue;
                vec3 offset(float(x - WORLD_ROOMS / 2) * WORLD_ROOM_SIZE,
                            float(y) * WORLD_ROOM_SIZE, 0.0f);
                for (int id : WORLD_COPIED) {
                    const Node *original = Node::getNode(id);
                    Node *copy = original->clone();
                    copy->setWorldTransform(translate(offset) * original->getWorldTransform());
                    copies.push_back(copy);
                }
            }
        }
    }

    void frame() {
        engine->update();
        engine->render();
        engine->swap();
    }

    std::string folder;
    Velorin::Engine *engine = nullptr;
    Player camera;
    std::vector<Node *> copies;
};

void WorldFrame(benchmark::State &state) {
    WorldBench bench;
    const Render *render = engine_globals.render;
    // The mirror's faces see more or less of the grid: the draw calls change from frame to frame.
    double dips = 0.0;
    for (auto _ : state) {
        bench.frame();
        dips += render->getNumDips();
    }
    state.counters["nodes"] = double(Node::getNumNodes());
    state.counters["dips"] = benchmark::Counter(dips, benchmark::Counter::kAvgIterations);
    // The frame time per draw call.
    state.counters["per_dip"] =
        benchmark::Counter(dips, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WorldFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Peer: the visibility job of the main view alone, over the same world.
void WorldIntersection(benchmark::State &state) {
    WorldBench bench;
    RenderRenderer *renderer = engine_globals.render->getRenderer();
    renderer->setProjection(perspective(60.0f, 1280.0f / 720.0f, 0.1f, 200.0f));
    renderer->setModelview(bench.camera.getModelview());
    BoundFrustum frustum = renderer->getFrustum();
    RenderScene scene;
    Vector<Node *> excluded;
    for (auto _ : state) {
        scene.intersection(frustum, &renderer->getOccluder(), excluded);
        benchmark::DoNotOptimize(scene.opaqueSurfaces.size());
    }
    state.counters["surfaces"] = scene.opaqueSurfaces.size() + scene.transparentSurfaces.size();
}
BENCHMARK(WorldIntersection)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
