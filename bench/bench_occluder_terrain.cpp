// The terrain occluder's rays: 8192 segments (one occlusion buffer's worth) over a 512 x 512
// height field of hills, traced with the cones and by the brute-force walk of one texel per
// step over the same image (an RGB8 copy whose cones are all zero), measured in the same run,
// with the steps per ray and the rays whose hit differs as counters; the whole renderOccluder
// of each; and the cone pass over a 1024 x 1024 image.

#include "image/Image.h"
#include "math/MathConstants.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "world/WorldManager.h"
#include "world/WorldOccluderTerrain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 512;
constexpr int RAYS = WorldOccluderTerrain::NUM_COLUMNS * WorldOccluderTerrain::NUM_ROWS;
const vec3 EXTENT(512.0f, 512.0f, 64.0f);
const vec3 EYE(20.0f, 20.0f, 50.0f);

int hillRed(int x, int y) {
    float h = 90.0f + 60.0f * std::sin(float(x) * 0.021f) * std::cos(float(y) * 0.017f) +
              40.0f * std::sin(float(x + 2 * y) * 0.05f);
    return std::clamp(int(h), 0, 255);
}

Image hills(int side, int format) {
    Image image;
    image.create2D(side, side, format);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++)
            image.set2D(x, y, hillRed(x, y), 0, 0, 255);
    }
    return image;
}

struct Segment {
    vec3 start, delta;
};

// Two occluders over the same heights: one with its computed cones, one that walks.
class Scene {
public:
    Scene() {
        char pattern[] = "/tmp/velorin-bench-occluder-XXXXXX";
        root = std::string(mkdtemp(pattern)) + "/";
        hills(SIDE, Image::IMAGE_FORMAT_R8).save((root + "grey.png").c_str());
        hills(SIDE, Image::IMAGE_FORMAT_RGB8).save((root + "walk.png").c_str());
        engine_globals.world_manager = &manager;
        cones.setHeightsImageName((root + "grey.png").c_str());
        walk.setHeightsImageName((root + "walk.png").c_str());
        // From the eye over one corner towards a grid of points at the far sides, cut where
        // they leave the box.
        for (int i = 0; i < RAYS; i++) {
            float a = float(i % 128) / 127.0f, b = float(i / 128) / 63.0f;
            vec3 target(60.0f + 450.0f * a, 500.0f - 440.0f * a * (1.0f - b), 30.0f * b);
            vec3 delta = target - EYE;
            segments.push_back({EYE, delta});
        }
    }
    ~Scene() {
        engine_globals.world_manager = nullptr;
        std::filesystem::remove_all(root);
    }

    std::string root;
    WorldManager manager;
    WorldOccluderTerrain cones{EXTENT};
    WorldOccluderTerrain walk{EXTENT};
    std::vector<Segment> segments;
};

Scene &scene() {
    static Scene s;
    return s;
}

void traceAll(benchmark::State &state, const WorldOccluderTerrain &traced) {
    Scene &s = scene();
    vec3 scale(float(SIDE) / EXTENT.x, float(SIDE) / EXTENT.y, 255.0f / EXTENT.z);
    long steps = 0;
    int differing = 0, hits = 0;
    for (const Segment &segment : s.segments) {
        int counted = 0;
        float t = traced.traceHeights(segment.start, segment.delta, scale, &counted);
        float other = s.walk.traceHeights(segment.start, segment.delta, scale);
        steps += counted;
        hits += t <= 1.0f;
        differing += (t <= 1.0f) != (other <= 1.0f);
    }
    for (auto _ : state) {
        for (const Segment &segment : s.segments)
            benchmark::DoNotOptimize(traced.traceHeights(segment.start, segment.delta, scale));
    }
    state.counters["steps_per_ray"] = double(steps) / RAYS;
    state.counters["hits"] = hits;
    state.counters["hits_differing_from_walk"] = differing;
    state.SetItemsProcessed(state.iterations() * RAYS);
}

void BM_TraceCones(benchmark::State &state) {
    traceAll(state, scene().cones);
}
BENCHMARK(BM_TraceCones)->Unit(benchmark::kMicrosecond);

void BM_TraceWalk(benchmark::State &state) {
    traceAll(state, scene().walk);
}
BENCHMARK(BM_TraceWalk)->Unit(benchmark::kMicrosecond);

void renderOccluder(benchmark::State &state, WorldOccluderTerrain &terrain) {
    mat4 projection = perspective(60.0f, 2.0f, 0.5f, 2000.0f);
    mat4 modelview = lookAt(EYE, vec3(300.0f, 300.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
    Occluder occluder(projection, mat4_identity);
    for (auto _ : state) {
        occluder.set(projection, mat4_identity);
        terrain.renderOccluder(projection, modelview, &occluder);
        benchmark::DoNotOptimize(occluder.getBuffer()[0]);
    }
    state.SetItemsProcessed(state.iterations() * RAYS);
}

void BM_RenderOccluderCones(benchmark::State &state) {
    renderOccluder(state, scene().cones);
}
BENCHMARK(BM_RenderOccluderCones)->Unit(benchmark::kMicrosecond);

void BM_RenderOccluderWalk(benchmark::State &state) {
    renderOccluder(state, scene().walk);
}
BENCHMARK(BM_RenderOccluderWalk)->Unit(benchmark::kMicrosecond);

void BM_Cones1024(benchmark::State &state) {
    Image source = hills(1024, Image::IMAGE_FORMAT_RGB8);
    for (auto _ : state) {
        state.PauseTiming();
        Image image(source);
        state.ResumeTiming();
        WorldOccluderTerrain::computeCones(image.getPixels(), 1024, 1024);
        benchmark::DoNotOptimize(image.getPixels()[4]);
    }
}
BENCHMARK(BM_Cones1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
