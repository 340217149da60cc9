// Direct3D 11 textures on a real device of Wine's, each against a peer in the same run:
// - 10^3 in-place setImage of a 256x256 RGBA8 image into a default-usage D3D11Texture (through
//   its staging texture), against UpdateSubresource of the same pixels into a texture of the
//   same description; both wait for the device at the end of each iteration;
// - 10^6 fetches of the sampler states of cached texture flags (16 flag sets in turn, their
//   indices computed once as a texture does when its flags are set) through the shared sampler
//   cache, against a std::unordered_map from the same indices to the same states.
//
// It runs inside Wine: tools/wine/run build/release/bench/bench_d3d11_textures.so.

#include "bench/BenchD3D11.h"
#include "image/Image.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11SamplerCache.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/resources/Texture.h"
#include "tests/render/d3d11/D3D11Device.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>

namespace {

constexpr int FETCHES = 1000000;
constexpr int FLAG_SETS = 16;
constexpr int UPDATES = 1000;
constexpr int IMAGE_SIZE = 256;

struct Bench {
    std::unique_ptr<D3D11Device> device;
    int indices[FLAG_SETS] = {};
    std::unordered_map<int, ID3D11SamplerState *> peer;
    Image image;
    std::unique_ptr<D3D11Texture> texture;
    ID3D11Texture2D *peer_texture = nullptr;
    ID3D11Query *query = nullptr;
};

Bench bench;

void BM_D3D11TextureSetImage(benchmark::State &state) {
    for (auto _ : state) {
        for (int k = 0; k < UPDATES; k++)
            bench.texture->setImage(bench.image);
        waitForD3D11(bench.device->context, bench.query);
    }
    state.SetItemsProcessed(state.iterations() * UPDATES);
}

void BM_UpdateSubresource(benchmark::State &state) {
    ID3D11DeviceContext *context = bench.device->context;
    for (auto _ : state) {
        for (int k = 0; k < UPDATES; k++)
            context->UpdateSubresource(bench.peer_texture, 0, nullptr, bench.image.getPixels(),
                                       UINT(bench.image.getRowSize(0)), 0);
        waitForD3D11(context, bench.query);
    }
    state.SetItemsProcessed(state.iterations() * UPDATES);
}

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

BENCHMARK(BM_D3D11TextureSetImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateSubresource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_D3D11SamplerCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap)->Unit(benchmark::kMillisecond);

// The texture of the image and the peer's of the same description; the staging texture is made
// by the first update, before the timing.
int setUpTextures() {
    if (!bench.image.create2D(IMAGE_SIZE, IMAGE_SIZE, Image::IMAGE_FORMAT_RGBA8))
        return 0;
    for (int y = 0; y < IMAGE_SIZE; y++) {
        for (int x = 0; x < IMAGE_SIZE; x++)
            bench.image.set2D(x, y, x, y, x ^ y, 255);
    }
    bench.texture = std::make_unique<D3D11Texture>(bench.image, Texture::FILTER_LINEAR);
    ID3D11Resource *texture = bench.texture->getTexture();
    if (texture == nullptr || !bench.texture->setImage(bench.image))
        return 0;
    D3D11_TEXTURE2D_DESC desc = {};
    static_cast<ID3D11Texture2D *>(texture)->GetDesc(&desc);
    D3D11_QUERY_DESC query = {D3D11_QUERY_EVENT, 0};
    return SUCCEEDED(bench.device->device->CreateTexture2D(&desc, nullptr, &bench.peer_texture)) &&
           SUCCEEDED(bench.device->device->CreateQuery(&query, &bench.query));
}

// Addressing, border colour and filter vary; every state is made before the timing.
int setUp() {
    bench.device = openBenchD3D11();
    if (!bench.device || !setUpTextures())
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
    if (bench.query)
        bench.query->Release();
    if (bench.peer_texture)
        bench.peer_texture->Release();
    bench.texture.reset();
    bench.peer.clear();
    D3D11SamplerCache::clear();
    closeBenchD3D11(bench.device);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    return runBenchD3D11(argc, argv, "bench_d3d11_textures", setUp, tearDown);
}
