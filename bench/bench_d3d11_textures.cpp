// Direct3D 11 textures on a real device of Wine's: 10^6 fetches of the sampler states of cached
// texture flags (16 flag sets in turn, their indices computed once as a texture does when its
// flags are set) through the shared sampler cache, against a std::unordered_map from the same
// indices to the same states, in the same run.
//
// It runs inside Wine: tools/wine/run build/release/bench/bench_d3d11_textures.so.

#include "bench/BenchD3D11.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11SamplerCache.h"
#include "render/resources/Texture.h"
#include "tests/render/d3d11/D3D11Device.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>

namespace {

constexpr int FETCHES = 1000000;
constexpr int FLAG_SETS = 16;

struct Bench {
    std::unique_ptr<D3D11Device> device;
    int indices[FLAG_SETS] = {};
    std::unordered_map<int, ID3D11SamplerState *> peer;
};

Bench bench;

void BM_D3D11SamplerCache(benchmark::State &state) {
    for (auto _ : state) {
        for (int k = 0; k < FETCHES; k++)
            benchmark::DoNotOptimize(D3D11SamplerCache::get(bench.indices[k % FLAG_SETS]));
    }
    state.SetItemsProcessed(state.iterations() * FETCHES);
}

void BM_UnorderedMap(benchmark::State &state) {
    for (auto _ : state) {
        for (int k = 0; k < FETCHES; k++)
            benchmark::DoNotOptimize(bench.peer.find(bench.indices[k % FLAG_SETS])->second);
    }
    state.SetItemsProcessed(state.iterations() * FETCHES);
}

BENCHMARK(BM_D3D11SamplerCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap)->Unit(benchmark::kMillisecond);

// Addressing, border colour and filter vary; every state is made before the timing.
int setUp() {
    bench.device = openBenchD3D11();
    if (!bench.device)
        return 0;
    const int filters[] = {Texture::FILTER_POINT, Texture::FILTER_LINEAR, Texture::FILTER_BILINEAR,
                           Texture::FILTER_TRILINEAR};
    for (int i = 0; i < FLAG_SETS; i++) {
        int flags = filters[i % 4] | ((i & 4) ? Texture::CLAMP_X | Texture::CLAMP_Y : 0) |
                    ((i & 8) ? Texture::CLAMP_BORDER_Z | Texture::BORDER_WHITE : 0);
        bench.indices[i] = D3D11SamplerCache::getIndex(flags);
        ID3D11SamplerState *sampler = D3D11SamplerCache::get(bench.indices[i]);
        if (sampler == nullptr)
            return 0;
        bench.peer[bench.indices[i]] = sampler;
    }
    return 1;
}

void tearDown() {
    bench.peer.clear();
    D3D11SamplerCache::clear();
    closeBenchD3D11(bench.device);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    return runBenchD3D11(argc, argv, "bench_d3d11_textures", setUp, tearDown);
}
