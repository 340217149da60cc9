// The Direct3D 11 window on the harness's X server: the swap chain, buffers and views that the
// App flags give, described back by the real objects; the first frame's clear against OpenGL's;
// resizing; the teardown's order and its report of leaked references; and the removed device,
// the occluded window and the sync interval scripted or recorded by hooks of the real objects'
// method tables (the factory and swap chain reached through the wrapper's entry point).

#include "render/d3d11/D3D11AppWindow.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLClear.h"
#include "tests/support/SwappedScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace d3d11_window_test {

constexpr int WINDOW11_SIZE = 64;
// The tables of the objects Wine makes: its factory is an IDXGIFactory7, its swap chain an
// IDXGISwapChain4, and their own calls go through the later entries.
constexpr int FACTORY_METHODS = 32;
constexpr int SWAP_CHAIN_METHODS = 41;
constexpr int DEVICE_METHODS = 43;

/* The spy: every factory the window makes is kept alive and, once the device is made, its
 * CreateSwapChain hooked until it is called (Wine checks the factory's table when it makes the
 * device and the swap chain); every swap chain it makes is hooked until it leaves fullscreen for good (the
 * window's teardown), which records the window's references at that moment.
 */

struct Spy {
    decltype(d3d11.CreateDXGIFactory) real_factory = nullptr;
    decltype(d3d11.D3D11CreateDevice) real_device = nullptr;
    std::vector<IDXGIFactory *> factories;
    std::vector<std::unique_ptr<MethodHook>> factory_hooks;
    IDXGISwapChain *chain = nullptr;
    std::unique_ptr<MethodHook> fullscreen_hook;
    std::unique_ptr<MethodHook> present_hook;
    // What the swap chains were asked, in order.
    std::vector<std::string> events;
    // The answer of Present instead of presenting; 0 presents.
    HRESULT present_answer = S_OK;
    // The last device made, with a reference of the spy's (keep_device).
    ID3D11Device *device = nullptr;
    int keep_device = 0;
};

Spy &spy() {
    static Spy value;
    return value;
}

using SetFullscreenFunc = HRESULT(WINAPI *)(IDXGISwapChain *, BOOL, IDXGIOutput *);
using PresentFunc = HRESULT(WINAPI *)(IDXGISwapChain *, UINT, UINT);
using CreateSwapChainFunc = HRESULT(WINAPI *)(IDXGIFactory *, IUnknown *, DXGI_SWAP_CHAIN_DESC *,
                                              IDXGISwapChain **);

HRESULT WINAPI spySetFullscreen(IDXGISwapChain *chain, BOOL fullscreen, IDXGIOutput *output) {
    Spy &s = spy();
    auto real = s.fullscreen_hook->original<SetFullscreenFunc>();
    chain->AddRef();
    int references = int(chain->Release());
    s.events.push_back("fullscreen " + std::to_string(fullscreen) + " held " +
                       std::to_string(references));
    if (!fullscreen) {
        s.present_hook->restore();
        s.fullscreen_hook->restore();
        s.chain = nullptr;
    }
    return real(chain, fullscreen, output);
}

HRESULT WINAPI spyPresent(IDXGISwapChain *chain, UINT interval, UINT flags) {
    Spy &s = spy();
    s.events.push_back("present " + std::to_string(interval));
    if (s.present_answer != S_OK)
        return s.present_answer;
    return s.present_hook->original<PresentFunc>()(chain, interval, flags);
}

HRESULT WINAPI spyCreateSwapChain(IDXGIFactory *factory, IUnknown *device,
                                  DXGI_SWAP_CHAIN_DESC *desc, IDXGISwapChain **chain) {
    Spy &s = spy();
    auto real = s.factory_hooks.back()->original<CreateSwapChainFunc>();
    s.factory_hooks.back()->restore();
    HRESULT result = real(factory, device, desc, chain);
    if (SUCCEEDED(result)) {
        s.chain = *chain;
        s.fullscreen_hook = std::make_unique<MethodHook>(
            s.chain, &IDXGISwapChain::SetFullscreenState,
            reinterpret_cast<const void *>(&spySetFullscreen), SWAP_CHAIN_METHODS);
        s.present_hook = std::make_unique<MethodHook>(s.chain, &IDXGISwapChain::Present,
                                                      reinterpret_cast<const void *>(&spyPresent),
                                                      SWAP_CHAIN_METHODS);
    }
    return result;
}

HRESULT WINAPI spyCreateFactory(REFIID iid, void **factory) {
    Spy &s = spy();
    HRESULT result = s.real_factory(iid, factory);
    s.events.push_back("factory");
    if (SUCCEEDED(result)) {
        auto *made = static_cast<IDXGIFactory *>(*factory);
        made->AddRef();
        s.factories.push_back(made);
    }
    return result;
}

HRESULT WINAPI spyCreateDevice(IDXGIAdapter *adapter, D3D_DRIVER_TYPE type, HMODULE module,
                               UINT flags, const D3D_FEATURE_LEVEL *levels, UINT num_levels,
                               UINT version, ID3D11Device **device, D3D_FEATURE_LEVEL *level,
                               ID3D11DeviceContext **context) {
    Spy &s = spy();
    HRESULT result = s.real_device(adapter, type, module, flags, levels, num_levels, version,
                                   device, level, context);
    if (SUCCEEDED(result) && s.keep_device) {
        s.device = *device;
        s.device->AddRef();
    }
    // The device is made through the factory, which checks that its table is its own.
    if (SUCCEEDED(result) && s.factory_hooks.size() < s.factories.size())
        s.factory_hooks.push_back(std::make_unique<MethodHook>(
            s.factories.back(), &IDXGIFactory::CreateSwapChain,
            reinterpret_cast<const void *>(&spyCreateSwapChain), FACTORY_METHODS));
    return result;
}

class D3D11Window : public testing::Test {
protected:
    // The size the pump would report, without a window manager's resize.
    class Window : public D3D11AppWindow {
    public:
        using AppWindow::resized;
    };

    void SetUp() override {
        ASSERT_EQ(D3D11Wrapper::init(), 1);
        Spy &s = spy();
        s = {};
        s.real_factory = d3d11.CreateDXGIFactory;
        s.real_device = d3d11.D3D11CreateDevice;
        d3d11.CreateDXGIFactory = spyCreateFactory;
        d3d11.D3D11CreateDevice = spyCreateDevice;
        window = std::make_unique<Window>();
        destroyed = rendered = 0;
        App::setDestroyFunc(countDestroy);
        App::setRenderFunc(countRender);
    }
    void TearDown() override {
        App::setDestroyFunc(nullptr);
        App::setRenderFunc(nullptr);
        window.reset();
        Spy &s = spy();
        s.factory_hooks.clear();
        for (IDXGIFactory *factory : s.factories)
            factory->Release();
        d3d11.CreateDXGIFactory = s.real_factory;
        d3d11.D3D11CreateDevice = s.real_device;
        s = {};
        D3D11Wrapper::shutdown();
    }

    int open(int flags) { return window->setVideoMode(WINDOW11_SIZE, WINDOW11_SIZE, flags, 0); }
    static ID3D11Device *device() { return D3D11Ext::getDevice(); }
    static DXGI_SWAP_CHAIN_DESC chainDesc() {
        DXGI_SWAP_CHAIN_DESC desc = {};
        if (spy().chain)
            spy().chain->GetDesc(&desc);
        return desc;
    }
    static unsigned long handle() {
        return reinterpret_cast<unsigned long>(chainDesc().OutputWindow);
    }
    // The bound colour buffer and the bound depth view's description and texture's.
    struct Bound {
        D3D11_TEXTURE2D_DESC color = {};
        D3D11_TEXTURE2D_DESC depth = {};
        D3D11_DEPTH_STENCIL_VIEW_DESC depth_view = {};
        ID3D11Texture2D *color_texture = nullptr;
    };
    static Bound bound() {
        Bound result;
        ID3D11RenderTargetView *target = nullptr;
        ID3D11DepthStencilView *depth = nullptr;
        D3D11Ext::getContext()->OMGetRenderTargets(1, &target, &depth);
        if (target) {
            ID3D11Resource *resource = nullptr;
            target->GetResource(&resource);
            result.color_texture = static_cast<ID3D11Texture2D *>(resource);
            result.color_texture->GetDesc(&result.color);
            resource->Release();
            target->Release();
        }
        if (depth) {
            depth->GetDesc(&result.depth_view);
            ID3D11Resource *resource = nullptr;
            depth->GetResource(&resource);
            static_cast<ID3D11Texture2D *>(resource)->GetDesc(&result.depth);
            resource->Release();
            depth->Release();
        }
        return result;
    }

    static void countDestroy() {
        destroyed++;
        spy().events.push_back("destroy");
    }
    static void countRender() { rendered++; }
    static int destroyed;
    static int rendered;

    std::unique_ptr<Window> window;
};

int D3D11Window::destroyed;
int D3D11Window::rendered;

struct FlagsRow {
    int flags;
    UINT samples;
    D3D11_DSV_DIMENSION depth_dimension;
    int ext_samples;
    UINT interval;
};

const FlagsRow FLAGS_ROWS[] = {
    {0, 1, D3D11_DSV_DIMENSION_TEXTURE2D, 0, 0},
    {App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4, 4, D3D11_DSV_DIMENSION_TEXTURE2DMS, 4, 0},
    // The count is checked and handed on, but the window's buffers have one sample.
    {App::VIDEO_MULTISAMPLE_4, 1, D3D11_DSV_DIMENSION_TEXTURE2D, 4, 0},
    {App::VIDEO_VSYNC, 1, D3D11_DSV_DIMENSION_TEXTURE2D, 0, 1},
    {App::VIDEO_FULLSCREEN, 1, D3D11_DSV_DIMENSION_TEXTURE2D, 0, 0},
};

TEST_F(D3D11Window, TheFlagsChooseTheBuffers) {
    EXPECT_STREQ(window->getVideoApp(), "direct3d11");
    for (const FlagsRow &row : FLAGS_ROWS) {
        SCOPED_TRACE("flags " + std::to_string(row.flags));
        ASSERT_EQ(open(row.flags), 1);
        DXGI_SWAP_CHAIN_DESC desc = chainDesc();
        EXPECT_EQ(desc.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(desc.BufferDesc.Width, UINT(WINDOW11_SIZE));
        EXPECT_EQ(desc.SampleDesc.Count, row.samples);
        EXPECT_EQ(desc.BufferCount, 1u);
        EXPECT_EQ(desc.Windowed, (row.flags & App::VIDEO_FULLSCREEN) ? FALSE : TRUE);
        EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_DISCARD);
        EXPECT_EQ(desc.Flags, UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH));
        Bound buffers = bound();
        EXPECT_EQ(buffers.color.SampleDesc.Count, row.samples);
        EXPECT_EQ(buffers.depth.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
        EXPECT_EQ(buffers.depth.SampleDesc.Count, row.samples);
        EXPECT_EQ(buffers.depth.Width, UINT(WINDOW11_SIZE));
        EXPECT_EQ(buffers.depth.BindFlags, UINT(D3D11_BIND_DEPTH_STENCIL));
        EXPECT_EQ(buffers.depth_view.ViewDimension, row.depth_dimension);
        EXPECT_EQ(D3D11Ext::getMultisample(), row.ext_samples);
        int viewport[4];
        D3D11Ext::getViewport(viewport);
        EXPECT_EQ(viewport[2], WINDOW11_SIZE);
        EXPECT_EQ(viewport[3], WINDOW11_SIZE);
        spy().events.clear();
        window->runSwap();
        LogRecorder log;
        window->restoreVideoMode();
        EXPECT_TRUE(log.reports.empty());
        EXPECT_EQ(device(), nullptr);
        // The window's own reference still held the swap chain when it left fullscreen.
        EXPECT_EQ(spy().events, (std::vector<std::string>{"present " + std::to_string(row.interval),
                                                          "fullscreen 0 held 1"}));
    }
}

// Wine's devices offer 4 samples only.
TEST_F(D3D11Window, AnUnsupportedSampleCountLeavesNoObject) {
    spy().keep_device = 1;
    LogRecorder log;
    EXPECT_EQ(open(App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_2), 0);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D11AppWindow::create_context(): "
                                                       "required multisample is not supported\n"});
    EXPECT_EQ(D3D11Ext::isInitialized(), 0);
    ASSERT_NE(spy().device, nullptr);
    EXPECT_EQ(spy().device->Release(), 0u) << "the window kept references to its device";
}

HRESULT WINAPI createNoFactory(REFIID, void **factory) {
    *factory = nullptr;
    return DXGI_ERROR_UNSUPPORTED;
}

TEST_F(D3D11Window, NoFactoryLeavesNoDevice) {
    d3d11.CreateDXGIFactory = createNoFactory;
    LogRecorder log;
    EXPECT_EQ(open(0), 0);
    EXPECT_EQ(log.texts("e"),
              (std::vector<std::string>{
                  "Direct3D11 error: unsupported\n",
                  "D3D11AppWindow::create_context(): CreateDXGIFactory(): failed\n"}));
    EXPECT_EQ(D3D11Ext::isInitialized(), 0);
}

// A view kept by someone else keeps the device.
TEST_F(D3D11Window, ALeakedViewIsReported) {
    ASSERT_EQ(open(0), 1);
    ID3D11RenderTargetView *leaked = nullptr;
    D3D11Ext::getContext()->OMGetRenderTargets(1, &leaked, nullptr);
    ASSERT_NE(leaked, nullptr);
    {
        LogRecorder log;
        window->restoreVideoMode();
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D11AppWindow::destroy_context(): 1 "
                                                           "unreleased references\n"});
    }
    leaked->Release();
}

// The first frame shows the cleared back buffer, as OpenGL's first frame does.
TEST_F(D3D11Window, TheFirstFrameIsClearedAsOpenGLs) {
    ASSERT_EQ(open(App::VIDEO_FULLWINDOW), 1);
    Bound buffers = bound();
    std::vector<unsigned char> back =
        readTexture(device(), D3D11Ext::getContext(), buffers.color_texture);
    std::vector<unsigned char> screen =
        readSwappedScreen(window.get(), WINDOW11_SIZE, std::vector<unsigned char>(back.size(), 0));
    window->restoreVideoMode();
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<unsigned char> reference = readOpenGLClear(WINDOW11_SIZE, WINDOW11_SIZE, black);
    ASSERT_EQ(reference.size(), size_t(WINDOW11_SIZE) * WINDOW11_SIZE * 4);
    EXPECT_EQ(back, reference);
    EXPECT_EQ(screen, reference) << "the screen without alpha";
}

TEST_F(D3D11Window, AResizeMakesTheBuffersAnew) {
    ASSERT_EQ(open(App::VIDEO_RESIZABLE), 1);
    ID3D11Device *kept = device();
    window->resized(320, 200);
    window->resize_window(handle());
    EXPECT_EQ(device(), kept);
    DXGI_SWAP_CHAIN_DESC desc = chainDesc();
    EXPECT_EQ(desc.BufferDesc.Width, 320u);
    EXPECT_EQ(desc.BufferDesc.Height, 200u);
    Bound buffers = bound();
    EXPECT_EQ(buffers.color.Width, 320u);
    EXPECT_EQ(buffers.depth.Height, 200u);
    int viewport[4];
    D3D11Ext::getViewport(viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
    LogRecorder log;
    window->restoreVideoMode();
    EXPECT_TRUE(log.reports.empty());
}

TEST_F(D3D11Window, NothingHappensBeforeTheContext) {
    window->render_window(0);
    window->swap_window(0);
    EXPECT_EQ(rendered, 0);
    EXPECT_TRUE(spy().events.empty());
}

/* The removed device: Wine's devices are never removed, so the real device answers so once. */

std::unique_ptr<MethodHook> &removedHook() {
    static std::unique_ptr<MethodHook> hook;
    return hook;
}

HRESULT WINAPI answerRemoved(ID3D11Device *) {
    removedHook()->restore();
    return DXGI_ERROR_DEVICE_REMOVED;
}

TEST_F(D3D11Window, ARemovedDeviceMakesTheContextAgain) {
    ASSERT_EQ(open(App::VIDEO_FULLWINDOW), 1);
    ID3D11Device *old = device();
    removedHook() =
        std::make_unique<MethodHook>(old, &ID3D11Device::GetDeviceRemovedReason,
                                     reinterpret_cast<const void *>(&answerRemoved), DEVICE_METHODS);
    spy().events.clear();
    {
        LogRecorder log;
        window->runSwap();
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{"Direct3D11 error: device removed\n"});
    }
    removedHook().reset();
    // The engine let go of its resources, the old context went (leaving fullscreen first), a
    // new one was made, and nothing was presented.
    EXPECT_EQ(spy().events,
              (std::vector<std::string>{"destroy", "fullscreen 0 held 1", "factory"}));
    EXPECT_EQ(destroyed, 1);
    ASSERT_NE(device(), nullptr);
    ASSERT_NE(spy().chain, nullptr);
    window->runRender();
    EXPECT_EQ(rendered, 1);

    // The next frame is the new context's, cleared as OpenGL's.
    Bound buffers = bound();
    std::vector<unsigned char> back =
        readTexture(device(), D3D11Ext::getContext(), buffers.color_texture);
    spy().events.clear();
    window->runSwap();
    EXPECT_EQ(spy().events, std::vector<std::string>{"present 0"});
    window->restoreVideoMode();
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(back, readOpenGLClear(WINDOW11_SIZE, WINDOW11_SIZE, black));
}

TEST_F(D3D11Window, AnOccludedWindowWaitsWithTheTimerPaused) {
    ASSERT_EQ(open(0), 1);
    spy().present_answer = DXGI_STATUS_OCCLUDED;
    int timing = window->isFpsStarted();
    auto start = std::chrono::steady_clock::now();
    window->swap_window(handle());
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_EQ(window->isFpsStarted(), timing);
    spy().present_answer = S_OK;
    window->restoreVideoMode();
}

} // namespace d3d11_window_test
