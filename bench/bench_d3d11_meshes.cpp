// The Direct3D 11 static mesh on a real device of Wine's: 10^4 draws of a sphere's surface a
// frame through D3D11Mesh (its index buffer and topology bound once, the repeated binds
// skipped), against a loop that sets the same index buffer and topology before each DrawIndexed
// of the same surface, with the same buffers, layout, programs and 64 x 64 target, on the same
// device in the same run. Both wait for the device at the end of each iteration, and each draws
// one frame before the measurements.
//
// It runs inside Wine: tools/wine/run build/release/bench/bench_d3d11_meshes.so.

#include "bench/BenchD3D11.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "render/d3d11/D3D11Mesh.h"
#include "render/d3d11/D3D11Shader.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int DRAWS = 10000;
constexpr int TARGET_SIZE = 64;

// The mesh's layout of inputs, in its order; the sphere drawn small and white.
const char PROGRAM[] = R"(
#ifdef VERTEX
float4 main(float2 position : POSITION, float4 texcoord : TEXCOORD0,
            float4 normal_z : TEXCOORD1) : SV_POSITION {
    return float4(position * 0.1, normal_z.w * 0.1 + 0.5, 1);
}
#endif
#ifdef FRAGMENT
float4 main() : SV_TARGET { return 1; }
#endif
)";

struct Bench {
    std::unique_ptr<D3D11Device> device;
    std::unique_ptr<D3D11Shader> shader;
    std::unique_ptr<D3D11Mesh> mesh;
    ID3D11Texture2D *colour = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11Query *query = nullptr;
};

Bench bench;

void beginFrame() {
    ID3D11DeviceContext *context = bench.device->context;
    context->OMSetRenderTargets(1, &bench.view, nullptr);
    D3D11Ext::setViewport(0, 0, TARGET_SIZE, TARGET_SIZE);
    bench.shader->bind();
    bench.shader->flush();
    bench.mesh->bind();
    bench.mesh->enable();
}

void meshFrame() {
    D3D11Mesh &mesh = *bench.mesh;
    beginFrame();
    for (int i = 0; i < DRAWS; i++)
        mesh.renderSurface(0);
    mesh.disable();
    mesh.unbind();
    waitForD3D11(bench.device->context, bench.query);
}

void peerFrame() {
    ID3D11DeviceContext *context = bench.device->context;
    ID3D11Buffer *indices = bench.mesh->getIndexBuffer();
    const UINT count = UINT(bench.mesh->getSurface(0).num_indices);
    beginFrame();
    for (int i = 0; i < DRAWS; i++) {
        context->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->DrawIndexed(count, 0, 0);
    }
    waitForD3D11(context, bench.query);
}

void BM_D3D11Mesh(benchmark::State &state) {
    for (auto _ : state)
        meshFrame();
    state.SetItemsProcessed(state.iterations() * DRAWS);
}

void BM_BindEveryDraw(benchmark::State &state) {
    for (auto _ : state)
        peerFrame();
    state.SetItemsProcessed(state.iterations() * DRAWS);
}

BENCHMARK(BM_D3D11Mesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindEveryDraw)->Unit(benchmark::kMillisecond);

int setUp() {
    bench.device = openBenchD3D11();
    if (!bench.device)
        return 0;
    createDrawTarget(bench.device->device, TARGET_SIZE, &bench.colour, &bench.view);
    bench.shader = std::make_unique<D3D11Shader>(PROGRAM, nullptr);
    bench.mesh = std::make_unique<D3D11Mesh>();
    bench.mesh->addSphereSurface(1.0f, 16, 32);
    bench.mesh->create();
    D3D11_QUERY_DESC query = {D3D11_QUERY_EVENT, 0};
    if (!bench.view || !bench.shader->getVertexShader() || !bench.mesh->getIndexBuffer() ||
        FAILED(bench.device->device->CreateQuery(&query, &bench.query)))
        return 0;
    // The first frames pay for what wined3d and llvmpipe make on first use; neither side should.
    meshFrame();
    peerFrame();
    return 1;
}

void tearDown() {
    for (IUnknown *object : std::initializer_list<IUnknown *>{bench.query, bench.view,
                                                              bench.colour}) {
        if (object)
            object->Release();
    }
    bench.mesh.reset();
    bench.shader.reset();
    closeBenchD3D11(bench.device);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    return runBenchD3D11(argc, argv, "bench_d3d11_meshes", setUp, tearDown);
}
