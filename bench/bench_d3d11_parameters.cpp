// Direct3D 11 shader parameters on a real device of Wine's: 10^6 four-float sets into one
// constant buffer of 16 variables, 90 % of them equal to the variable's last value, with a
// flush every 100 sets, through D3D11Shader (shadows compared, changed buffers uploaded once per
// flush), against a loop that writes the same values into an array and UpdateSubresources the
// whole buffer at every set, on the same device in the same run. Both wait for the device at
// the end of each iteration.
//
// It runs inside Wine: tools/wine/run build/release/bench/bench_d3d11_parameters.so.

#include "bench/BenchD3D11.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Shader.h"
#include "tests/render/d3d11/D3D11Device.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int SETS = 1000000;
constexpr int VARIABLES = 16;
constexpr int FLUSH_EVERY = 100;
// One set in ten changes its variable's value.
constexpr int CHANGE_EVERY = 10;

std::string programText() {
    std::string declarations, sum = "0";
    for (int i = 0; i < VARIABLES; i++) {
        declarations += "float4 p" + std::to_string(i) + "; ";
        sum += " + p" + std::to_string(i);
    }
    return "\ncbuffer values { " + declarations + "};\nfloat4 main() : SV_TARGET { return " + sum +
           "; }\n";
}

struct Bench {
    std::unique_ptr<D3D11Device> device;
    std::unique_ptr<D3D11Shader> shader;
    ID3D11Buffer *buffer = nullptr; // the peer's
    ID3D11Query *query = nullptr;
};

Bench bench;

void waitForDevice() {
    waitForD3D11(bench.device->context, bench.query);
}

// The value of the set: variable k % 16, changed on one set in ten.
void nextValue(int k, float values[VARIABLES][4]) {
    if (k % CHANGE_EVERY == 0)
        values[k % VARIABLES][0] = float(k);
}

void BM_D3D11Shader(benchmark::State &state) {
    int indices[VARIABLES];
    for (int i = 0; i < VARIABLES; i++)
        indices[i] = bench.shader->findParameter(("p" + std::to_string(i)).c_str());
    float values[VARIABLES][4] = {};
    bench.shader->bind();
    for (auto _ : state) {
        for (int k = 0; k < SETS; k++) {
            nextValue(k, values);
            bench.shader->setParameterFloat(indices[k % VARIABLES], values[k % VARIABLES], 4);
            if (k % FLUSH_EVERY == FLUSH_EVERY - 1)
                bench.shader->flush();
        }
        waitForDevice();
    }
    state.SetItemsProcessed(state.iterations() * SETS);
}

void BM_UpdateEverySet(benchmark::State &state) {
    float values[VARIABLES][4] = {};
    ID3D11DeviceContext *context = bench.device->context;
    context->PSSetConstantBuffers(0, 1, &bench.buffer);
    for (auto _ : state) {
        for (int k = 0; k < SETS; k++) {
            nextValue(k, values);
            context->UpdateSubresource(bench.buffer, 0, nullptr, values, 0, 0);
        }
        waitForDevice();
    }
    state.SetItemsProcessed(state.iterations() * SETS);
}

BENCHMARK(BM_D3D11Shader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateEverySet)->Unit(benchmark::kMillisecond);

int setUp() {
    bench.device = openBenchD3D11();
    if (!bench.device)
        return 0;
    bench.shader = std::make_unique<D3D11Shader>();
    bench.shader->loadFragment(programText().c_str(), nullptr);
    D3D11_BUFFER_DESC desc = {
        VARIABLES * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    D3D11_QUERY_DESC query = {D3D11_QUERY_EVENT, 0};
    return bench.shader->getFragmentShader() &&
           SUCCEEDED(bench.device->device->CreateBuffer(&desc, nullptr, &bench.buffer)) &&
           SUCCEEDED(bench.device->device->CreateQuery(&query, &bench.query));
}

void tearDown() {
    if (bench.query)
        bench.query->Release();
    if (bench.buffer)
        bench.buffer->Release();
    bench.shader.reset();
    closeBenchD3D11(bench.device);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    return runBenchD3D11(argc, argv, "bench_d3d11_parameters", setUp, tearDown);
}
