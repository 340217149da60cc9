// The Direct3D 9 fixed-function layer streaming batches on Wine's device (wined3d on
// llvmpipe): a frame of 10^4 batches of 100 textured quads through Ffp (rings written behind
// each other with no-overwrite locks, discarded when they wrap) against a hand-written loop
// that locks a batch-sized part of its own dynamic buffers with no-overwrite, copies the same
// vertices and indices and draws them with DrawIndexedPrimitive, with the same programs,
// declaration and texture, in the same run on the same device. The quads are a pixel each, so
// the cost is the streaming, not the fill.
//
// Runs inside Wine: tools/wine/run build/release/bench/bench_d3d9_ffp.so

#include "bench/BenchD3D9.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Ffp.h"
#include "render/d3d9/D3D9Functions.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int BATCHES = 10000;
constexpr int QUADS = 100;
constexpr int SIZE = 64;

struct Scene {
    BenchD3D9Device bench{"bench_d3d9_ffp", SIZE};
    IDirect3DDevice9 *device = bench.device;
    IDirect3DTexture9 *texture = nullptr;
    D3D9Ffp *ffp = nullptr;
    std::vector<Ffp::Vertex> vertices;
    std::vector<unsigned short> indices;

    Scene() {
        ffp = dynamic_cast<D3D9Ffp *>(Ffp::get());
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        device->SetTexture(0, texture);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        for (int q = 0; q < QUADS; q++) {
            float x = float(q % SIZE), y = float(q / SIZE);
            const float corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto &c : corners)
                vertices.push_back(
                    {{c[0], c[1], 0.0f}, {c[0] / SIZE, c[1] / SIZE, 0, 0}, {255, 255, 255, 255}});
            for (int corner : {0, 1, 2, 2, 3, 0})
                indices.push_back((unsigned short)(q * 4 + corner));
        }
        // Programs, rings and wined3d's own shader variants are made on first use: one frame
        // before any timing keeps them out of both sides' figures.
        frame();
    }
    ~Scene() { texture->Release(); }

    void frame() const {
        device->BeginScene();
        ffp->enable(0);
        ffp->setOrtho(SIZE, SIZE);
        for (int b = 0; b < BATCHES; b++)
            ffp->renderTriangles(vertices.data(), int(vertices.size()), indices.data(),
                                 int(indices.size()));
        ffp->disable();
        device->EndScene();
        finish();
    }
    void finish() const { finishBenchD3D9(device); }
};

// Made on first use, released before the program returns to the launcher (Win32 calls are
// not made from the process's exit handlers).
Scene *current_scene = nullptr;

Scene &scene() {
    if (current_scene == nullptr)
        current_scene = new Scene();
    return *current_scene;
}

void BM_FfpBatches(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state)
        s.frame();
    state.SetItemsProcessed(state.iterations() * BATCHES);
}
BENCHMARK(BM_FfpBatches)->Unit(benchmark::kMillisecond);

// Locks a batch's part of a buffer behind the previous one, discarding it when full.
template <class Buffer>
void writeBehind(Buffer *buffer, UINT &offset, UINT capacity, const void *data, UINT bytes) {
    DWORD flags = D3DLOCK_NOOVERWRITE;
    if (offset + bytes > capacity) {
        offset = 0;
        flags = D3DLOCK_DISCARD;
    }
    void *locked = nullptr;
    if (SUCCEEDED(buffer->Lock(offset, bytes, &locked, flags))) {
        memcpy(locked, data, bytes);
        buffer->Unlock();
    }
}

// Peer: dynamic buffers of 64 batches each, written by hand with the same programs bound.
void BM_LockNoOverwrite(benchmark::State &state) {
    Scene &s = scene();
    IDirect3DDevice9 *device = s.device;
    const UINT vertex_bytes = UINT(s.vertices.size() * sizeof(Ffp::Vertex));
    const UINT index_bytes = UINT(s.indices.size() * sizeof(unsigned short));
    const UINT copies = 64;
    IDirect3DVertexBuffer9 *vertex_buffer = nullptr;
    IDirect3DIndexBuffer9 *index_buffer = nullptr;
    device->CreateVertexBuffer(vertex_bytes * copies, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                               D3DPOOL_DEFAULT, &vertex_buffer, nullptr);
    device->CreateIndexBuffer(index_bytes * copies, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                              D3DFMT_INDEX16, D3DPOOL_DEFAULT, &index_buffer, nullptr);
    UINT vertex_offset = 0;
    UINT index_offset = 0;
    for (auto _ : state) {
        device->BeginScene();
        s.ffp->enable(0);
        s.ffp->setOrtho(SIZE, SIZE);
        device->SetStreamSource(0, vertex_buffer, 0, sizeof(Ffp::Vertex));
        device->SetIndices(index_buffer);
        for (int b = 0; b < BATCHES; b++) {
            writeBehind(vertex_buffer, vertex_offset, vertex_bytes * copies, s.vertices.data(),
                        vertex_bytes);
            writeBehind(index_buffer, index_offset, index_bytes * copies, s.indices.data(),
                        index_bytes);
            device->DrawIndexedPrimitive(
                D3DPT_TRIANGLELIST, INT(vertex_offset / sizeof(Ffp::Vertex)), 0,
                UINT(s.vertices.size()), index_offset / sizeof(unsigned short),
                UINT(s.indices.size() / 3));
            vertex_offset += vertex_bytes;
            index_offset += index_bytes;
        }
        s.ffp->disable();
        device->EndScene();
        s.finish();
    }
    vertex_buffer->Release();
    index_buffer->Release();
    state.SetItemsProcessed(state.iterations() * BATCHES);
}
BENCHMARK(BM_LockNoOverwrite)->Unit(benchmark::kMillisecond);

} // namespace

// The launcher binds the Win32 bridge on this thread and calls in here.
extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete current_scene;
    current_scene = nullptr;
    return 0;
}
