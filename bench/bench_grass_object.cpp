// The grass object's callbacks as a grass cell calls them: the mask average over one cell of a
// 512 x 512 RGBA8 mask (32 x 32 pixels), one cell's 64 mask samples, and one cell's 64 ground
// points on a terrain under a dummy. There is no library peer: these are their own baseline.
#include "image/Image.h"
#include "math/Transform.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectTerrain.h"
#include "world/NodeDummy.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int MASK_SIZE = 512;
constexpr float FIELD_SIZE = 256.0f;
constexpr float CELL = 16.0f;
constexpr int SAMPLES = 64;

// The generator has a fixed seed, so both mask benchmarks read the same noise and runs can be
// compared.
Image noiseMask() {
    Image image;
    image.create2D(MASK_SIZE, MASK_SIZE, Image::IMAGE_FORMAT_RGBA8);
    std::mt19937 random(3);
    unsigned char *pixels = image.getPixels();
    for (size_t i = 0; i < image.getSize(); i++)
        pixels[i] = (unsigned char)(random() & 255);
    return image;
}

void BM_GrassMaskAveragePerCell(benchmark::State &state) {
    Image mask = noiseMask();
    ObjectGrass grass;
    grass.setSizeX(FIELD_SIZE);
    grass.setSizeY(FIELD_SIZE);
    grass.getGrassWorld()->setImage(&mask, "bench");
    vec4 average;
    int cell = 0;
    for (auto _ : state) {
        // Walks the field cell by cell, 256 / 16 = 16 cells to a row, and starts over after 256
        // cells: cell 37 is column 5, row 2, so min is (80, 32).
        vec2 min(CELL * float(cell % 16), CELL * float(cell / 16 % 16));
        grass.getGrassWorld()->getMask(average, min, min + vec2(CELL));
        benchmark::DoNotOptimize(average);
        cell++;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GrassMaskSamplesPerCell(benchmark::State &state) {
    Image mask = noiseMask();
    ObjectGrass grass;
    grass.setSizeX(FIELD_SIZE);
    grass.setSizeY(FIELD_SIZE);
    grass.getGrassWorld()->setImage(&mask, "bench");
    grass.getGrassWorld()->setFlipX(1);
    std::mt19937 random(5);
    // The upper bound is exclusive, so sample points stay inside the field. They are drawn in the
    // timed loop, and their cost is part of the result.
    std::uniform_real_distribution<float> across(0.0f, FIELD_SIZE);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < SAMPLES; i++)
            sum += grass.getGrassWorld()->getMask(vec2(across(random), across(random)), i & 3);
        benchmark::DoNotOptimize(sum);
    }
    // Items are single samples here, 64 an iteration, while the average benchmark counts whole
    // cells.
    state.SetItemsProcessed(state.iterations() * SAMPLES);
}

void BM_GrassGroundPerCell(benchmark::State &state) {
    ObjectTerrain terrain;
    terrain.create(257, 257, 1.0f, 50.0f);
    // The heights stay within 10 - 8 = 2 and 10 + 8 = 18, below the grass, which is placed at 20.
    for (int y = 0; y < 257; y++) {
        for (int x = 0; x < 257; x++)
            terrain.setHeight(x, y, 10.0f + 8.0f * std::sin(0.3f * x) * std::cos(0.2f * y));
    }
    NodeDummy dummy;
    terrain.addChild(&dummy);
    ObjectGrass grass;
    dummy.addChild(&grass);
    grass.setWorldTransform(translate(vec3(0.0f, 0.0f, 20.0f)));
    ObjectGrassWorld *world = grass.getGrassWorld();
    std::mt19937 random(7);
    // Stops at 255, one unit short of the field's far edge.
    std::uniform_real_distribution<float> across(0.0f, FIELD_SIZE - 1.0f);
    GrassWorldBase::Intersection hit;
    for (auto _ : state) {
        // Called once for each batch of 64 queries, so its cost is spread over one cell's points.
        world->beginIntersection();
        int hits = 0;
        for (int i = 0; i < SAMPLES; i++)
            hits += world->getIntersection(vec2(across(random), across(random)), hit);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * SAMPLES);
    // Detached from the bottom up, while all three nodes are still alive; the locals are destroyed
    // only after this.
    dummy.removeChild(&grass);
    terrain.removeChild(&dummy);
}

} // namespace

BENCHMARK(BM_GrassMaskAveragePerCell);
BENCHMARK(BM_GrassMaskSamplesPerCell);
BENCHMARK(BM_GrassGroundPerCell);
BENCHMARK_MAIN();
