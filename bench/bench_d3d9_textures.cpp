// Direct3D 9 textures on a real device of Wine's (wined3d on llvmpipe): 10^3 in-place setImage
// calls of a 256 x 256 RGBA8 default-pool texture (the image converted to the device's channel
// order, written into the kept system-memory staging texture and copied with UpdateTexture)
// against a loop that makes a new system-memory texture for each update, writes the same texels
// in the same order into it and calls UpdateTexture, on the same device in the same run. Both
// wait for the device at the end of each run of 10^3.
//
// Runs inside Wine: tools/wine/run build/release/bench/bench_d3d9_textures.so

#include "bench/BenchD3D9.h"
#include "image/Image.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Texture.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "tests/render/d3d9/D3D9Device.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int UPDATES = 1000;
constexpr int EDGE = 256;

struct Bench {
    std::unique_ptr<D3D9Device> device;
    Image image;

    Bench() {
        if (!D3D9Wrapper::init())
            abort();
        device = std::make_unique<D3D9Device>(64, 64);
        if (!device->isCreated() || !D3D9Ext::init(device->d3d, device->device))
            abort();
        image.create2D(EDGE, EDGE, Image::IMAGE_FORMAT_RGBA8);
        for (size_t i = 0; i < image.getSize(); i++)
            image.getPixels(0)[i] = (unsigned char)(i * 7);
    }
    ~Bench() {
        D3D9Ext::shutdown();
        device.reset();
        D3D9Wrapper::shutdown();
    }

    void finish() const { finishBenchD3D9(device->device); }
};

// Made on first use, released before the program returns to the launcher (Win32 calls are
// not made from the process's exit handlers).
Bench *current_bench = nullptr;

Bench &bench() {
    if (current_bench == nullptr)
        current_bench = new Bench();
    return *current_bench;
}

void BM_SetImageInPlace(benchmark::State &state) {
    Bench &b = bench();
    D3D9Texture texture(b.image, Texture::FILTER_POINT);
    if (texture.getD3DTexture() == nullptr)
        abort();
    for (auto _ : state) {
        for (int i = 0; i < UPDATES; i++)
            texture.setImage(b.image);
        b.finish();
    }
    state.SetItemsProcessed(state.iterations() * UPDATES);
}
BENCHMARK(BM_SetImageInPlace)->Unit(benchmark::kMillisecond);

// The texels in the device's order (blue, green, red, alpha), row by row at the pitch.
void writeTexels(const Image &image, const D3DLOCKED_RECT &locked) {
    const unsigned char *source = image.getPixels(0);
    for (int y = 0; y < EDGE; y++) {
        auto *row = static_cast<unsigned char *>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (int x = 0; x < EDGE; x++, source += 4) {
            row[x * 4] = source[2];
            row[x * 4 + 1] = source[1];
            row[x * 4 + 2] = source[0];
            row[x * 4 + 3] = source[3];
        }
    }
}

// Peer: a new system-memory texture for every update.
void BM_NewSystemTextureEachTime(benchmark::State &state) {
    Bench &b = bench();
    IDirect3DDevice9 *device = b.device->device;
    IDirect3DTexture9 *texture = nullptr;
    if (FAILED(device->CreateTexture(EDGE, EDGE, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                     nullptr)))
        abort();
    for (auto _ : state) {
        for (int i = 0; i < UPDATES; i++) {
            IDirect3DTexture9 *staging = nullptr;
            if (FAILED(device->CreateTexture(EDGE, EDGE, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                             &staging, nullptr)))
                abort();
            D3DLOCKED_RECT locked = {};
            if (SUCCEEDED(staging->LockRect(0, &locked, nullptr, 0))) {
                writeTexels(b.image, locked);
                staging->UnlockRect(0);
            }
            device->UpdateTexture(staging, texture);
            staging->Release();
        }
        b.finish();
    }
    texture->Release();
    state.SetItemsProcessed(state.iterations() * UPDATES);
}
BENCHMARK(BM_NewSystemTextureEachTime)->Unit(benchmark::kMillisecond);

} // namespace

// The launcher binds the Win32 bridge on this thread and calls in here.
extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete current_bench;
    current_bench = nullptr;
    return 0;
}
