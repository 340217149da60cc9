/* D3D11Device: a real Direct3D 11 device of Wine's (wined3d on llvmpipe) for the tests: the
 * first adapter of a DXGI factory, a device at the one requested feature level and its
 * immediate context, all released when it goes. The libraries are bound by D3D11Wrapper, which
 * the caller initialises first and shuts down after.
 *
 * Rules of use: main thread only, under Wine (tools/wine/run); check isCreated.
 */

#pragma once

#include "render/d3d11/D3D11Functions.h"

class D3D11Device {
public:
    explicit D3D11Device(D3D_FEATURE_LEVEL requested = D3D_FEATURE_LEVEL_11_0) {
        if (d3d11.CreateDXGIFactory == nullptr || d3d11.D3D11CreateDevice == nullptr)
            return;
        if (FAILED(d3d11.CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void **>(&factory))))
            return;
        if (FAILED(factory->EnumAdapters(0, &adapter)))
            return;
        d3d11.D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, &requested, 1,
                                D3D11_SDK_VERSION, &device, &level, &context);
    }
    ~D3D11Device() {
        if (context)
            context->Release();
        if (device)
            device->Release();
        if (adapter)
            adapter->Release();
        if (factory)
            factory->Release();
    }
    D3D11Device(const D3D11Device &) = delete;
    D3D11Device &operator=(const D3D11Device &) = delete;

    bool isCreated() const { return device != nullptr && context != nullptr; }

    IDXGIFactory *factory = nullptr;
    IDXGIAdapter *adapter = nullptr;
    ID3D11Device *device = nullptr;
    ID3D11DeviceContext *context = nullptr;
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_9_1;
};
