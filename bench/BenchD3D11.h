/* BenchD3D11: what the Direct3D 11 benchmarks share: Wine's libraries bound and a device of
 * feature level 11.0 adopted by D3D11Ext, and the module's entry point that runs the
 * benchmarks between the program's own set-up and tear-down.
 *
 * Rules of use: inside Wine (tools/wine/run MODULE.so), main thread only; a set-up that finds no
 * device fails, and the run then ends with status 1.
 */

#pragma once

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/render/d3d11/D3D11Device.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

// Null when the libraries or the device are missing.
inline std::unique_ptr<D3D11Device> openBenchD3D11() {
    if (!D3D11Wrapper::init())
        return nullptr;
    auto device = std::make_unique<D3D11Device>();
    if (!device->isCreated() || !D3D11Ext::init(device->adapter, device->device, device->context))
        return nullptr;
    return device;
}

inline void closeBenchD3D11(std::unique_ptr<D3D11Device> &device) {
    D3D11Ext::shutdown();
    device.reset();
    D3D11Wrapper::shutdown();
}

// Returns when the device has run every command given before; query is an event query.
inline void waitForD3D11(ID3D11DeviceContext *context, ID3D11Query *query) {
    context->End(query);
    BOOL done = FALSE;
    while (context->GetData(query, &done, sizeof(done), 0) != S_OK) {
    }
}

inline int runBenchD3D11(int argc, char **argv, const char *name, int (*set_up)(),
                         void (*tear_down)()) {
    benchmark::Initialize(&argc, argv);
    int ready = set_up();
    if (ready)
        benchmark::RunSpecifiedBenchmarks();
    else
        fprintf(stderr, "%s: no Direct3D 11 device\n", name);
    tear_down();
    return ready ? 0 : 1;
}
