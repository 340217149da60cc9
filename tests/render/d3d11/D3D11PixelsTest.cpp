// A clear through Direct3D 11 inside Wine equals the OpenGL back end's clear in the same
// program, pixel for pixel: read back through a staging copy of the back buffer, and on the
// screen after the swap chain presents it.

#include "platform/Win32Bridge.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/render/d3d11/D3D11Device.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/support/OpenGLClear.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int CLEAR_SIZE = 64;
constexpr float CLEAR_COLOR[4] = {0.2f, 0.4f, 0.6f, 1.0f};

// A popup at the screen's origin, so that its client area is the screen's first pixels.
HWND createPopup() {
    auto create = reinterpret_cast<decltype(&CreateWindowExA)>(
        Win32Bridge::findUser32("CreateWindowExA"));
    auto show = reinterpret_cast<decltype(&ShowWindow)>(Win32Bridge::findUser32("ShowWindow"));
    HWND window = create(WS_EX_TOPMOST, "STATIC", "D3D11 clear", WS_POPUP, 0, 0, CLEAR_SIZE,
                         CLEAR_SIZE, nullptr, nullptr, nullptr, nullptr);
    if (window)
        show(window, SW_SHOW);
    return window;
}

void destroyPopup(HWND window) {
    reinterpret_cast<decltype(&DestroyWindow)>(Win32Bridge::findUser32("DestroyWindow"))(window);
}

TEST(D3D11Pixels, AClearEqualsOpenGLsInTheBackBufferAndOnTheScreen) {
    ASSERT_EQ(D3D11Wrapper::init(), 1);
    HWND window = createPopup();
    ASSERT_NE(window, nullptr);
    std::vector<unsigned char> read_back, shown;
    {
        D3D11Device device;
        ASSERT_TRUE(device.isCreated());
        DXGI_SWAP_CHAIN_DESC desc = {};
        desc.BufferDesc.Width = CLEAR_SIZE;
        desc.BufferDesc.Height = CLEAR_SIZE;
        desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        desc.Windowed = TRUE;
        desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        IDXGISwapChain *swap_chain = nullptr;
        ASSERT_EQ(device.factory->CreateSwapChain(device.device, &desc, &swap_chain), S_OK);
        ID3D11Texture2D *back_buffer = nullptr;
        ASSERT_EQ(swap_chain->GetBuffer(0, IID_ID3D11Texture2D,
                                        reinterpret_cast<void **>(&back_buffer)),
                  S_OK);
        ID3D11RenderTargetView *target = nullptr;
        ASSERT_EQ(device.device->CreateRenderTargetView(back_buffer, nullptr, &target), S_OK);
        // Each present shows a newly cleared frame; the screen is read until it shows one.
        for (int frame = 0; frame < 50 && shown.empty(); frame++) {
            device.context->ClearRenderTargetView(target, CLEAR_COLOR);
            if (frame == 0)
                read_back = readTexture(device.device, device.context, back_buffer);
            swap_chain->Present(0, 0);
            std::vector<unsigned char> screen = readScreen(0, 0, CLEAR_SIZE, CLEAR_SIZE);
            if (screen == read_back)
                shown = screen;
        }
        target->Release();
        back_buffer->Release();
        swap_chain->Release();
    }
    destroyPopup(window);
    D3D11Wrapper::shutdown();

    std::vector<unsigned char> reference = readOpenGLClear(CLEAR_SIZE, CLEAR_SIZE, CLEAR_COLOR);
    ASSERT_EQ(reference.size(), size_t(CLEAR_SIZE) * CLEAR_SIZE * 4);
    EXPECT_EQ(std::vector<unsigned char>(reference.begin(), reference.begin() + 4),
              (std::vector<unsigned char>{51, 102, 153, 255}));
    EXPECT_EQ(read_back, reference);
    EXPECT_EQ(shown, reference) << "the screen never showed the cleared frame";
}

} // namespace
