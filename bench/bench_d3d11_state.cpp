// The Direct3D 11 render state on a real device of Wine's: 10^6 setter calls (depth function,
// blend factors, culling, write mask in turn), nine in ten repeating the value in force, with a
// flush of the dirty groups every 10 calls, through D3D11RenderState (values compared, state
// objects taken from its caches), against a loop that makes no state and binds a state object of
// the same kind at every call, from objects made before the run, on the same device in the same
// run. Both wait for the device at the end of each iteration.
//
// It runs inside Wine: tools/wine/run build/release/bench/bench_d3d11_state.so.

#include "bench/BenchD3D11.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/d3d11/D3D11Render.h"
#include "render/d3d11/D3D11RenderState.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int CALLS = 1000000;
constexpr int FLUSH_EVERY = 10;
// One call in ten changes its value.
constexpr int CHANGE_EVERY = 10;
constexpr int SETTERS = 4;

struct Bench {
    std::unique_ptr<D3D11Device> device;
    NULLRenderManager manager;
    std::unique_ptr<D3D11Render> render;
    // The peer's objects, two of each kind.
    ID3D11BlendState *blends[2] = {};
    ID3D11DepthStencilState *depths[2] = {};
    ID3D11RasterizerState *rasterizers[2] = {};
    ID3D11Query *query = nullptr;
};

Bench bench;

// The value of call k: its setter's, flipped on one call in ten.
int nextValue(int k, int values[SETTERS]) {
    int &value = values[k % SETTERS];
    if (k % CHANGE_EVERY == 0)
        value ^= 1;
    return value;
}

void BM_D3D11RenderState(benchmark::State &state) {
    auto *render_state = static_cast<D3D11RenderState *>(bench.render->getState());
    render_state->restore();
    int values[SETTERS] = {};
    for (auto _ : state) {
        for (int k = 0; k < CALLS; k++) {
            int value = nextValue(k, values);
            switch (k % SETTERS) {
            case 0:
                render_state->setDepthFunc(value ? RenderState::DEPTH_LESS
                                                 : RenderState::DEPTH_LEQUAL);
                break;
            case 1:
                render_state->setBlendFunc(value ? RenderState::BLEND_ONE : RenderState::BLEND_NONE,
                                           value ? RenderState::BLEND_ONE : RenderState::BLEND_NONE);
                break;
            case 2:
                render_state->setCullFace(value ? RenderState::CULL_BACK : RenderState::CULL_NONE);
                break;
            default:
                render_state->setBufferMask(0, value ? RenderState::BUFFER_COLOR
                                                     : RenderState::BUFFER_ALL);
            }
            if (k % FLUSH_EVERY == FLUSH_EVERY - 1)
                render_state->flushStates();
        }
        waitForD3D11(bench.device->context, bench.query);
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}

void BM_BindEveryCall(benchmark::State &state) {
    ID3D11DeviceContext *context = bench.device->context;
    const float zero[4] = {};
    int values[SETTERS] = {};
    for (auto _ : state) {
        for (int k = 0; k < CALLS; k++) {
            int value = nextValue(k, values);
            switch (k % SETTERS) {
            case 0:
                context->OMSetDepthStencilState(bench.depths[value], 0);
                break;
            case 1:
            case 3:
                context->OMSetBlendState(bench.blends[value], zero, 0xffffffff);
                break;
            default:
                context->RSSetState(bench.rasterizers[value]);
            }
        }
        waitForD3D11(context, bench.query);
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}

BENCHMARK(BM_D3D11RenderState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindEveryCall)->Unit(benchmark::kMillisecond);

int makePeerStates() {
    ID3D11Device *device = bench.device->device;
    for (int i = 0; i < 2; i++) {
        D3D11_BLEND_DESC blend = {};
        blend.RenderTarget[0].BlendEnable = i;
        blend.RenderTarget[0].SrcBlend = blend.RenderTarget[0].DestBlend = D3D11_BLEND_ONE;
        blend.RenderTarget[0].SrcBlendAlpha = blend.RenderTarget[0].DestBlendAlpha =
            D3D11_BLEND_ONE;
        blend.RenderTarget[0].BlendOp = blend.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
        blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
        D3D11_DEPTH_STENCIL_DESC depth = {};
        depth.DepthEnable = TRUE;
        depth.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        depth.DepthFunc = i ? D3D11_COMPARISON_LESS : D3D11_COMPARISON_LESS_EQUAL;
        D3D11_RASTERIZER_DESC rasterizer = {};
        rasterizer.FillMode = D3D11_FILL_SOLID;
        rasterizer.CullMode = i ? D3D11_CULL_BACK : D3D11_CULL_NONE;
        rasterizer.DepthClipEnable = TRUE;
        if (FAILED(device->CreateBlendState(&blend, &bench.blends[i])) ||
            FAILED(device->CreateDepthStencilState(&depth, &bench.depths[i])) ||
            FAILED(device->CreateRasterizerState(&rasterizer, &bench.rasterizers[i])))
            return 0;
    }
    return 1;
}

int setUp() {
    bench.device = openBenchD3D11();
    if (!bench.device)
        return 0;
    engine_globals.render_manager = &bench.manager;
    bench.render = std::make_unique<D3D11Render>();
    engine_globals.render = bench.render.get();
    D3D11_QUERY_DESC query = {D3D11_QUERY_EVENT, 0};
    return makePeerStates() &&
           SUCCEEDED(bench.device->device->CreateQuery(&query, &bench.query));
}

template <class Object, int size>
void releaseAll(Object *(&objects)[size]) {
    for (Object *&object : objects) {
        if (object)
            object->Release();
        object = nullptr;
    }
}

void tearDown() {
    if (bench.query)
        bench.query->Release();
    releaseAll(bench.blends);
    releaseAll(bench.depths);
    releaseAll(bench.rasterizers);
    engine_globals.render = nullptr;
    bench.render.reset();
    engine_globals.render_manager = nullptr;
    closeBenchD3D11(bench.device);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    return runBenchD3D11(argc, argv, "bench_d3d11_state", setUp, tearDown);
}
