/* D3D9Device: a real Direct3D 9 device of Wine's (wined3d on llvmpipe) for the tests, windowed
 * on a small hidden window of its own, with a back buffer of the window's size; everything is
 * released when it goes. The libraries are bound by D3D9Wrapper, which the caller initialises
 * first and shuts down after.
 *
 * A suite of tests may share one device (D3D9SharedDevice, opened by SetUpTestSuite and
 * closed by TearDownTestSuite, which also bind and free the libraries): restoreDefaults
 * then puts back what a test changed (every device state as made, the back buffer and its
 * depth buffer as targets, no textures, streams, indices or shaders), so that tests in any
 * order meet the same device.
 *
 * Rules of use: main thread only, under Wine (tools/wine/run); check isCreated.
 */

#pragma once

#include "platform/Win32Bridge.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Wrapper.h"

#include <gtest/gtest.h>

// The entries of IDirect3DDevice9's method table, for hooks of its methods.
inline constexpr int DEVICE9_METHODS = 119;
// The entries of the vertex and index buffers' tables (IUnknown, IDirect3DResource9, Lock,
// Unlock, GetDesc).
inline constexpr int BUFFER9_METHODS = 14;

class D3D9Device {
public:
    explicit D3D9Device(int width = 64, int height = 64) {
        auto create_window = reinterpret_cast<decltype(&CreateWindowExA)>(
            Win32Bridge::findUser32("CreateWindowExA"));
        if (create_window == nullptr || d3d9.Direct3DCreate9 == nullptr)
            return;
        window = create_window(0, "STATIC", "D3D9Device", WS_POPUP, 0, 0, width, height, nullptr,
                               nullptr, nullptr, nullptr);
        d3d = d3d9.Direct3DCreate9(D3D_SDK_VERSION);
        if (window == nullptr || d3d == nullptr)
            return;
        parameters.BackBufferWidth = UINT(width);
        parameters.BackBufferHeight = UINT(height);
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = window;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device);
    }
    ~D3D9Device() {
        if (defaults)
            defaults->Release();
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        auto destroy_window =
            reinterpret_cast<decltype(&DestroyWindow)>(Win32Bridge::findUser32("DestroyWindow"));
        if (window && destroy_window)
            destroy_window(window);
    }
    D3D9Device(const D3D9Device &) = delete;
    D3D9Device &operator=(const D3D9Device &) = delete;

    bool isCreated() const { return device != nullptr; }
    // Resets the device with the parameters it was made with.
    HRESULT reset() { return device->Reset(&parameters); }

    void restoreDefaults() {
        if (device == nullptr)
            return;
        if (defaults == nullptr) {
            device->CreateStateBlock(D3DSBT_ALL, &defaults);
            device->GetRenderTarget(0, &back_buffer);
            device->GetDepthStencilSurface(&depth_buffer);
            // The device keeps them; these are only names for them.
            back_buffer->Release();
            depth_buffer->Release();
        }
        if (defaults)
            defaults->Apply();
        device->SetRenderTarget(0, back_buffer);
        for (DWORD target = 1; target < 4; target++)
            device->SetRenderTarget(target, nullptr);
        device->SetDepthStencilSurface(depth_buffer);
        for (DWORD sampler = 0; sampler < 16; sampler++)
            device->SetTexture(sampler, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetVertexDeclaration(nullptr);
    }

    HWND window = nullptr;
    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;

private:
    D3DPRESENT_PARAMETERS parameters = {};
    IDirect3DStateBlock9 *defaults = nullptr;
    IDirect3DSurface9 *back_buffer = nullptr;
    IDirect3DSurface9 *depth_buffer = nullptr;
};

// The device that the tests of one suite share; one suite at a time.
class D3D9SharedDevice {
public:
    static void open(int width, int height) {
        D3D9Wrapper::init();
        get() = new D3D9Device(width, height);
        get()->restoreDefaults();
    }
    static void close() {
        delete get();
        get() = nullptr;
        D3D9Wrapper::shutdown();
    }
    // Null outside a suite that opened it.
    static D3D9Device *&get() {
        static D3D9Device *device = nullptr;
        return device;
    }
};

/* The fixture of a suite whose tests share one device: D3D9Ext adopts it for each test, and the
 * device is put back into its defaults after.
 */
class D3D9DeviceTest : public testing::Test {
public:
    static void SetUpTestSuite() { D3D9SharedDevice::open(64, 64); }
    static void TearDownTestSuite() { D3D9SharedDevice::close(); }

protected:
    void SetUp() override {
        device = D3D9SharedDevice::get();
        ASSERT_TRUE(device && device->isCreated());
        ASSERT_EQ(D3D9Ext::init(device->d3d, device->device), 1);
    }
    void TearDown() override {
        D3D9Ext::shutdown();
        if (device)
            device->restoreDefaults();
    }

    D3D9Device *device = nullptr;
};
