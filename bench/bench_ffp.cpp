// Collecting fixed-function batches as the GUI and the fonts do: 10,000 batches of 100 textured,
// coloured quads, each quad's indices added before its four vertices, then ended and handed to
// the null back end's layer. The peer fills a std::vector of the same 32-byte vertices and one
// of 16-bit indices, cleared per batch, with the same values.

#include "render/core/NULLFfp.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int BATCHES = 10000;
constexpr int QUADS = 100;
const unsigned char WHITE[4] = {255, 255, 255, 255};

void BM_FfpQuadBatches(benchmark::State &state) {
    NULLFfp ffp;
    for (auto _ : state) {
        for (int b = 0; b < BATCHES; b++) {
            Ffp::beginTriangles();
            for (int q = 0; q < QUADS; q++) {
                float x = float(q);
                Ffp::addQuadIndices(1);
                Ffp::addVertex(x, 0.0f, 0.0f);
                Ffp::setTexCoord(0.0f, 0.0f, 0.0f, 0.0f);
                Ffp::setColor(WHITE[0], WHITE[1], WHITE[2], WHITE[3]);
                Ffp::addVertex(x + 1.0f, 0.0f, 0.0f);
                Ffp::setTexCoord(1.0f, 0.0f, 0.0f, 0.0f);
                Ffp::setColor(WHITE[0], WHITE[1], WHITE[2], WHITE[3]);
                Ffp::addVertex(x + 1.0f, 1.0f, 0.0f);
                Ffp::setTexCoord(1.0f, 1.0f, 0.0f, 0.0f);
                Ffp::setColor(WHITE[0], WHITE[1], WHITE[2], WHITE[3]);
                Ffp::addVertex(x, 1.0f, 0.0f);
                Ffp::setTexCoord(0.0f, 1.0f, 0.0f, 0.0f);
                Ffp::setColor(WHITE[0], WHITE[1], WHITE[2], WHITE[3]);
            }
            benchmark::DoNotOptimize(Ffp::getVertex());
            Ffp::endTriangles();
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCHES * QUADS);
}
BENCHMARK(BM_FfpQuadBatches)->Unit(benchmark::kMillisecond);

void BM_VectorQuadBatches(benchmark::State &state) {
    std::vector<Ffp::Vertex> vertices;
    std::vector<unsigned short> indices;
    for (auto _ : state) {
        for (int b = 0; b < BATCHES; b++) {
            vertices.clear();
            indices.clear();
            for (int q = 0; q < QUADS; q++) {
                float x = float(q);
                unsigned short v = (unsigned short)vertices.size();
                for (int corner : {0, 1, 2, 2, 3, 0})
                    indices.push_back((unsigned short)(v + corner));
                vertices.push_back(
                    {{x, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}});
                vertices.push_back(
                    {{x + 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}});
                vertices.push_back(
                    {{x + 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}, {255, 255, 255, 255}});
                vertices.push_back(
                    {{x, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {255, 255, 255, 255}});
            }
            benchmark::DoNotOptimize(vertices.data());
            benchmark::DoNotOptimize(indices.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCHES * QUADS);
}
BENCHMARK(BM_VectorQuadBatches)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
