// Grass generation: the blades one field grows per second, cells generated from scratch with
// every candidate accepted. There is no library peer for the grass generator.
//
// Billboards: the back-to-front index order of 10^4 billboards, next to the same squared
// distances ordered by std::sort and written out as the same quads.
#include "render/resources/Billboards.h"
#include "render/resources/Grass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int NUM_BILLBOARDS = 10000;

class CpuGrass : public Grass {
public:
    int create_geometry(const Vertex *, int num) override {
        vertices += num;
        return 0;
    }
    void release_geometry(int) override {}
    void render_begin() override {}
    void render_end() override {}
    int render(const Cell &, const vec3 &) override { return 0; }

    long long vertices = 0;
};

class CpuBillboards : public Billboards {
public:
    void destroy() override {}
    int render(const vec3 &) override { return 0; }
};

// A 4 x 4 field of 16 cells of about 2000 blades each, regrown every iteration.
void BM_GrassGenerateBlades(benchmark::State &state) {
    CpuGrass grass;
    grass.setSizeX(8.0f);
    grass.setSizeY(8.0f);
    grass.setStep(2.0f);
    grass.setSubdivision(2);
    grass.setDensity(125.0f);
    grass.setVariation(1);
    grass.setSpawnRate(16);
    for (auto _ : state) {
        grass.clear();
        grass.update();
        grass.update_cells(vec3(4.0f, 4.0f, 0.0f));
    }
    state.SetItemsProcessed(grass.vertices / 4);
}

void fill(CpuBillboards &b) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (int i = 0; i < NUM_BILLBOARDS; i++)
        b.setPosition(b.addBillboard(1.0f, 1.0f),
                      vec3(coord(random), coord(random), coord(random)));
}

const vec3 CAMERA(0.0f, -150.0f, 20.0f);

void BM_BillboardsSortedIndices(benchmark::State &state) {
    CpuBillboards b;
    fill(b);
    std::vector<unsigned short> indices(6 * NUM_BILLBOARDS);
    for (auto _ : state) {
        b.create_indices(indices.data(), CAMERA);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_BILLBOARDS);
}

void BM_StdSortIndices(benchmark::State &state) {
    CpuBillboards b;
    fill(b);
    std::vector<Billboards::SortPair> pairs(NUM_BILLBOARDS);
    std::vector<unsigned short> indices(6 * NUM_BILLBOARDS);
    for (auto _ : state) {
        for (int i = 0; i < NUM_BILLBOARDS; i++)
            pairs[i] = {length2(b.getPosition(i) - CAMERA), i};
        std::sort(pairs.begin(), pairs.end(),
                  [](const Billboards::SortPair &x, const Billboards::SortPair &y) {
                      return x.key > y.key;
                  });
        unsigned short *out = indices.data();
        for (const Billboards::SortPair &pair : pairs) {
            const unsigned short base = (unsigned short)(4 * pair.index);
            for (int offset : {0, 1, 2, 2, 3, 0})
                *out++ = (unsigned short)(base + offset);
        }
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_BILLBOARDS);
}

} // namespace

BENCHMARK(BM_GrassGenerateBlades);
BENCHMARK(BM_BillboardsSortedIndices);
BENCHMARK(BM_StdSortIndices);
BENCHMARK_MAIN();
