// The Direct3D 11 fixed-function layer streaming batches on Wine's device (wined3d on
// llvmpipe): a frame of 10^4 batches of 100 textured quads through Ffp (rings written behind
// each other with no-overwrite maps, discarded when they wrap) against a hand-written loop that
// maps its own dynamic buffers with no-overwrite, copies the same vertices and indices behind
// the previous batch and draws them with DrawIndexed, with the same programs, layout and
// texture, in the same run on the same device. The quads are a pixel each, so the cost is the
// streaming, not the fill.
//
// It runs inside Wine: tools/wine/run build/release/bench/bench_d3d11_ffp.so.

#include "bench/BenchD3D11.h"
#include "render/d3d11/D3D11Ffp.h"
#include "render/d3d11/D3D11Release.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int BATCHES = 10000;
constexpr int QUADS = 100;
constexpr int SIZE = 64;
// The peer's buffers hold this many batches before they are discarded.
constexpr int COPIES = 64;

struct Bench {
    std::unique_ptr<D3D11Device> device;
    D3D11Ffp *ffp = nullptr;
    ID3D11Texture2D *target = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11Texture2D *texture = nullptr;
    ID3D11ShaderResourceView *texture_view = nullptr;
    ID3D11Query *query = nullptr;
    std::vector<Ffp::Vertex> vertices;
    std::vector<unsigned short> indices;
};

Bench bench;

void beginFrame() {
    bench.ffp->enable(0);
    bench.ffp->setOrtho(SIZE, SIZE);
}

void endFrame() {
    bench.ffp->disable();
    waitForD3D11(bench.device->context, bench.query);
}

void ffpFrame() {
    beginFrame();
    for (int b = 0; b < BATCHES; b++)
        bench.ffp->renderTriangles(bench.vertices.data(), int(bench.vertices.size()),
                                   bench.indices.data(), int(bench.indices.size()));
    endFrame();
}

void BM_FfpBatches(benchmark::State &state) {
    for (auto _ : state)
        ffpFrame();
    state.SetItemsProcessed(state.iterations() * BATCHES);
}
BENCHMARK(BM_FfpBatches)->Unit(benchmark::kMillisecond);

// Maps a buffer with no-overwrite and copies a batch behind the previous one, discarding the
// buffer when it is full; the batch's offset in entries.
UINT writeBehind(ID3D11Buffer *buffer, UINT &offset, UINT capacity, const void *data, UINT bytes,
                 UINT entry_size) {
    D3D11_MAP type = D3D11_MAP_WRITE_NO_OVERWRITE;
    if (offset + bytes > capacity) {
        offset = 0;
        type = D3D11_MAP_WRITE_DISCARD;
    }
    ID3D11DeviceContext *context = bench.device->context;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(buffer, 0, type, 0, &mapped))) {
        memcpy(static_cast<unsigned char *>(mapped.pData) + offset, data, bytes);
        context->Unmap(buffer, 0);
    }
    UINT entry = offset / entry_size;
    offset += bytes;
    return entry;
}

ID3D11Buffer *createDynamic(UINT bytes, UINT bind) {
    D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, bind, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer *buffer = nullptr;
    bench.device->device->CreateBuffer(&desc, nullptr, &buffer);
    return buffer;
}

void BM_MapNoOverwrite(benchmark::State &state) {
    ID3D11DeviceContext *context = bench.device->context;
    const UINT vertex_bytes = UINT(bench.vertices.size() * sizeof(Ffp::Vertex));
    const UINT index_bytes = UINT(bench.indices.size() * sizeof(unsigned short));
    ID3D11Buffer *vertex_buffer = createDynamic(vertex_bytes * COPIES, D3D11_BIND_VERTEX_BUFFER);
    ID3D11Buffer *index_buffer = createDynamic(index_bytes * COPIES, D3D11_BIND_INDEX_BUFFER);
    UINT vertex_offset = 0;
    UINT index_offset = 0;
    for (auto _ : state) {
        beginFrame();
        UINT stride = sizeof(Ffp::Vertex), zero = 0;
        context->IASetVertexBuffers(0, 1, &vertex_buffer, &stride, &zero);
        context->IASetIndexBuffer(index_buffer, DXGI_FORMAT_R16_UINT, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        for (int b = 0; b < BATCHES; b++) {
            UINT base = writeBehind(vertex_buffer, vertex_offset, vertex_bytes * COPIES,
                                    bench.vertices.data(), vertex_bytes, sizeof(Ffp::Vertex));
            UINT first = writeBehind(index_buffer, index_offset, index_bytes * COPIES,
                                     bench.indices.data(), index_bytes, sizeof(unsigned short));
            context->DrawIndexed(UINT(bench.indices.size()), first, INT(base));
        }
        endFrame();
    }
    releaseObject(vertex_buffer);
    releaseObject(index_buffer);
    state.SetItemsProcessed(state.iterations() * BATCHES);
}
BENCHMARK(BM_MapNoOverwrite)->Unit(benchmark::kMillisecond);

void makeQuads() {
    for (int q = 0; q < QUADS; q++) {
        float x = float(q % SIZE), y = float(q / SIZE);
        const float corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
        for (const auto &c : corners)
            bench.vertices.push_back(
                {{c[0], c[1], 0.0f}, {c[0] / SIZE, c[1] / SIZE, 0, 0}, {255, 255, 255, 255}});
        for (int corner : {0, 1, 2, 2, 3, 0})
            bench.indices.push_back((unsigned short)(q * 4 + corner));
    }
}

int setUp() {
    bench.device = openBenchD3D11();
    if (!bench.device)
        return 0;
    bench.ffp = dynamic_cast<D3D11Ffp *>(Ffp::get());
    ID3D11Device *device = bench.device->device;
    ID3D11DeviceContext *context = bench.device->context;
    createDrawTarget(device, SIZE, &bench.target, &bench.view);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    const std::vector<unsigned char> texels(4 * 4 * 4, 255);
    D3D11_SUBRESOURCE_DATA data = {texels.data(), 16, 0};
    device->CreateTexture2D(&desc, &data, &bench.texture);
    if (bench.texture)
        device->CreateShaderResourceView(bench.texture, nullptr, &bench.texture_view);
    D3D11_QUERY_DESC query = {D3D11_QUERY_EVENT, 0};
    if (bench.ffp == nullptr || bench.view == nullptr || bench.texture_view == nullptr ||
        FAILED(device->CreateQuery(&query, &bench.query)))
        return 0;
    context->OMSetRenderTargets(1, &bench.view, nullptr);
    context->PSSetShaderResources(0, 1, &bench.texture_view);
    D3D11Ext::setViewport(0, 0, SIZE, SIZE);
    makeQuads();
    // Programs, rings and wined3d's own shader variants are made on first use: one frame
    // before any timing keeps them out of both sides' figures.
    ffpFrame();
    return 1;
}

void tearDown() {
    releaseObject(bench.query);
    releaseObject(bench.texture_view);
    releaseObject(bench.texture);
    releaseObject(bench.view);
    releaseObject(bench.target);
    if (bench.device)
        closeBenchD3D11(bench.device);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    return runBenchD3D11(argc, argv, "bench_d3d11_ffp", setUp, tearDown);
}
