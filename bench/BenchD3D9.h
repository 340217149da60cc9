/* BenchD3D9: what the Direct3D 9 benchmarks share: a device of Wine's on a small window of its
 * own, adopted by D3D9Ext (the process aborts when it cannot be made), and waiting for the
 * device, as a frame's end does, so that a run's figure holds the device's work and not only
 * the calls that queue it.
 *
 * Rules of use: inside Wine (tools/wine/run MODULE.so), main thread only; one device at a
 * time, which binds and frees the libraries.
 */

#pragma once

#include "platform/Win32Bridge.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Wrapper.h"

#include <cstdlib>

struct BenchD3D9Device {
    HWND window = nullptr;
    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;

    BenchD3D9Device(const char *name, int size) {
        auto create_window = reinterpret_cast<decltype(&CreateWindowExA)>(
            Win32Bridge::findUser32("CreateWindowExA"));
        if (!D3D9Wrapper::init() || create_window == nullptr)
            abort();
        window = create_window(0, "STATIC", name, WS_POPUP, 0, 0, size, size, nullptr, nullptr,
                               nullptr, nullptr);
        d3d = d3d9.Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferWidth = parameters.BackBufferHeight = UINT(size);
        parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = window;
        parameters.Windowed = TRUE;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (d3d == nullptr ||
            FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &parameters, &device)) ||
            !D3D9Ext::init(d3d, device))
            abort();
    }
    ~BenchD3D9Device() {
        D3D9Ext::shutdown();
        device->Release();
        d3d->Release();
        D3D9Wrapper::shutdown();
    }
    BenchD3D9Device(const BenchD3D9Device &) = delete;
    BenchD3D9Device &operator=(const BenchD3D9Device &) = delete;
};

// Returns once the device has done everything queued before; at once without an event query.
inline void finishBenchD3D9(IDirect3DDevice9 *device) {
    IDirect3DQuery9 *query = nullptr;
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        return;
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    query->Release();
}
