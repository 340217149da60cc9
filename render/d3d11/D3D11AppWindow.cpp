/*
 * Runs a window that draws through Direct3D 11: it makes the device, the swap chain and a colour
 * and depth buffer pair, and hands the device to D3D11Ext for the rest of the renderer. Creation
 * goes factory, adapter, device, swap chain, buffers, D3D11Ext, and teardown starts with the
 * buffers, then D3D11Ext, then the device. A null device pointer in the shared Context marks a
 * window with nothing to draw on, and the resize, render and swap handlers return early on it. A
 * resize remakes the buffers alone, while a removed device leads to a full teardown and a new
 * context.
 */
#include "render/d3d11/D3D11AppWindow.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

namespace {

// How long an occluded window waits before the next frame.
constexpr int OCCLUDED_WAIT_USEC = 100000;
constexpr DXGI_FORMAT BACK_BUFFER_FORMAT = DXGI_FORMAT_R8G8B8A8_UNORM;
constexpr DXGI_FORMAT DEPTH_FORMAT = DXGI_FORMAT_D24_UNORM_S8_UINT;

} // namespace

struct D3D11AppWindow::Context {
    // Held while create_context runs only.
    IDXGIFactory *factory = nullptr;
    IDXGIAdapter *adapter = nullptr;

    // Doubles as the state flag: non-null means a context exists, so release_device must set it
    // back to null.
    ID3D11Device *device = nullptr;
    ID3D11DeviceContext *context = nullptr;
    IDXGISwapChain *swap_chain = nullptr;
    ID3D11Texture2D *back_buffer = nullptr;
    ID3D11Texture2D *depth_texture = nullptr;
    ID3D11RenderTargetView *target_view = nullptr;
    ID3D11DepthStencilView *depth_view = nullptr;
    // Set by create_swap_chain and read by create_buffers, so that the depth texture and its view
    // agree with the swap chain's sample count.
    int multisampled = 0;
};

D3D11AppWindow::D3D11AppWindow() : AppWindow(FORM_WIN32), context(new Context()) {
    setTitle("D3D11AppWindow");
}

D3D11AppWindow::~D3D11AppWindow() {
    restoreVideoMode();
    delete context;
}

const char *D3D11AppWindow::getVideoApp() {
    return "direct3d11";
}

/* The context.
 */

int D3D11AppWindow::release_device() {
    // Works on a half-made context too, since fail_context calls it at any stage after the factory
    // exists.
    Context &c = *context;
    // DXGI requires a swap chain to be windowed before its last reference is released.
    if (c.swap_chain)
        c.swap_chain->SetFullscreenState(FALSE, nullptr);
    releaseObject(c.swap_chain);
    releaseObject(c.context);
    // Release returns the references that remain. The swap chain and the context go first, so a
    // count above 0 points to objects still held elsewhere, which destroy_context logs.
    ULONG references = c.device ? c.device->Release() : 0;
    c.device = nullptr;
    return int(references);
}

void D3D11AppWindow::release_factory() {
    releaseObject(context->adapter);
    releaseObject(context->factory);
}

// Undoes whatever create_context has made so far and returns 0, so the caller can return its
// result directly. The buffers go first because unbinding them needs the device context that
// release_device lets go.
int D3D11AppWindow::fail_context() {
    release_buffers();
    release_device();
    release_factory();
    return 0;
}

int D3D11AppWindow::create_context(unsigned long window) {
    Context &c = *context;
    if (c.device) {
        // The context is made again: the engine lets its device resources go first.
        destroy();
        release_buffers();
        D3D11Ext::shutdown();
        release_device();
    }
    // A null entry point is turned into a failed HRESULT and so takes the same error path as a
    // failed call.
    HRESULT result = d3d11.CreateDXGIFactory
                         ? d3d11.CreateDXGIFactory(IID_IDXGIFactory,
                                                   reinterpret_cast<void **>(&c.factory))
                         : E_NOINTERFACE;
    if (FAILED(result)) {
        D3D11Ext::error(result);
        Log::error("D3D11AppWindow::create_context(): CreateDXGIFactory(): failed\n");
        // Nothing else is held at this point, so a plain return is enough here; the later failures
        // go through fail_context.
        c.factory = nullptr;
        return 0;
    }
    if (FAILED(c.factory->EnumAdapters(0, &c.adapter))) {
        Log::error("D3D11AppWindow::create_context(): EnumAdapters(): failed\n");
        return fail_context();
    }
    if (c.adapter == nullptr) {
        Log::error("D3D11AppWindow::create_context(): can't find adapter\n");
        return fail_context();
    }
    // No level list: the runtime tries its own order, 11.0 down to 9.1. A first failure is
    // given a second chance, as drivers may refuse once while a previous device goes.
    for (int attempt = 0; attempt < 2; attempt++) {
        // Direct3D demands D3D_DRIVER_TYPE_UNKNOWN when an explicit adapter is passed. The
        // SINGLETHREADED flag drops the runtime's locking, so calls into this device must not
        // overlap between threads.
        result = d3d11.D3D11CreateDevice
                     ? d3d11.D3D11CreateDevice(c.adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                                               D3D11_CREATE_DEVICE_SINGLETHREADED, nullptr, 0,
                                               D3D11_SDK_VERSION, &c.device, nullptr, &c.context)
                     : E_NOINTERFACE;
        if (SUCCEEDED(result))
            break;
    }
    if (FAILED(result)) {
        D3D11Ext::error(result);
        Log::error("D3D11AppWindow::create_context(): D3D11CreateDevice(): failed\n");
        return fail_context();
    }
    if (!create_swap_chain(window))
        return fail_context();
    if (!create_buffers()) {
        Log::error("D3D11AppWindow::create_context(): create_buffers(): failed\n");
        return fail_context();
    }
    if (!D3D11Ext::init(c.adapter, c.device, c.context)) {
        Log::error("D3D11AppWindow::create_context(): D3D11Ext::init(): failed\n");
        return fail_context();
    }
    // D3D11Ext takes its viewport and sample count from the window, so both are set again after
    // each successful init.
    D3D11Ext::setViewport(0, 0, getWidth(), getHeight());
    D3D11Ext::setMultisample(getMultisample());
    release_factory();
    return 1;
}

// The sample count is checked whatever the flags, but only a renderable window draws into
// multisampled buffers itself; otherwise it is the engine's frame textures that have samples.
int D3D11AppWindow::create_swap_chain(unsigned long window) {
    Context &c = *context;
    int samples = getMultisample();
    UINT levels = 0;
    // With 0 samples the query is skipped. The call can succeed and still report 0 quality levels,
    // which means the count is unsupported for this format, hence the second test.
    if (samples && (FAILED(c.device->CheckMultisampleQualityLevels(BACK_BUFFER_FORMAT,
                                                                   UINT(samples), &levels)) ||
                    levels == 0)) {
        Log::error("D3D11AppWindow::create_context(): required multisample is not supported\n");
        return 0;
    }
    int flags = getFlags();
    // With 4 samples and no VIDEO_RENDERABLE this is 0: support for 4 is still required above, but
    // the swap chain and the depth texture get a count of 1.
    c.multisampled = samples && (flags & VIDEO_RENDERABLE);
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.Width = UINT(getWidth());
    desc.BufferDesc.Height = UINT(getHeight());
    desc.BufferDesc.Format = BACK_BUFFER_FORMAT;
    desc.SampleDesc.Count = c.multisampled ? UINT(samples) : 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = reinterpret_cast<HWND>(window);
    desc.Windowed = (flags & VIDEO_FULLSCREEN) ? FALSE : TRUE;
    // The discard model allows a multisampled back buffer; the contents of the buffer are
    // undefined after Present, so a frame cannot build on the previous one.
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    if (FAILED(c.factory->CreateSwapChain(c.device, &desc, &c.swap_chain))) {
        Log::error("D3D11AppWindow::create_context(): CreateSwapChain(): failed\n");
        c.swap_chain = nullptr;
        return 0;
    }
    // Keeps DXGI from watching the window's messages and from switching to fullscreen by itself on
    // Alt+Enter.
    c.factory->MakeWindowAssociation(desc.OutputWindow,
                                     DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
    return 1;
}

int D3D11AppWindow::destroy_context(unsigned long) {
    release_buffers();
    D3D11Ext::shutdown();
    if (int references = release_device())
        Log::error("D3D11AppWindow::destroy_context(): %d unreleased references\n", references);
    return 1;
}

/* The buffers.
 */

int D3D11AppWindow::create_buffers() {
    // Needs the device, its context and the swap chain. On failure it returns 0 and leaves what it
    // has already made in Context, where release_buffers finds it.
    Context &c = *context;
    if (FAILED(c.swap_chain->GetBuffer(0, IID_ID3D11Texture2D,
                                       reinterpret_cast<void **>(&c.back_buffer)))) {
        Log::error("D3D11AppWindow::create_buffers(): can't get render target\n");
        c.back_buffer = nullptr;
        return 0;
    }
    if (FAILED(c.device->CreateRenderTargetView(c.back_buffer, nullptr, &c.target_view))) {
        Log::error("D3D11AppWindow::create_buffers(): can't create render target view\n");
        c.target_view = nullptr;
        return 0;
    }
    int width = getWidth();
    int height = getHeight();
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    // One level is asked for explicitly, as 0 would request a full mip chain.
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DEPTH_FORMAT;
    // Direct3D needs the depth and colour targets bound together to have equal sample counts.
    desc.SampleDesc.Count = c.multisampled ? UINT(getMultisample()) : 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    if (FAILED(c.device->CreateTexture2D(&desc, nullptr, &c.depth_texture))) {
        Log::error("D3D11AppWindow::create_buffers(): can't create %dx%d depth stencil texture\n",
                   width, height);
        c.depth_texture = nullptr;
        return 0;
    }
    D3D11_DEPTH_STENCIL_VIEW_DESC view = {};
    view.Format = DEPTH_FORMAT;
    view.ViewDimension =
        c.multisampled ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
    if (FAILED(c.device->CreateDepthStencilView(c.depth_texture, &view, &c.depth_view))) {
        Log::error("D3D11AppWindow::create_buffers(): can't create %dx%d depth stencil view\n",
                   width, height);
        c.depth_view = nullptr;
        return 0;
    }
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Leaves the new buffers bound and cleared, with depth at 1, the far end of the default range.
    c.context->OMSetRenderTargets(1, &c.target_view, c.depth_view);
    c.context->ClearRenderTargetView(c.target_view, black);
    c.context->ClearDepthStencilView(c.depth_view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f,
                                     0);
    return 1;
}

int D3D11AppWindow::release_buffers() {
    Context &c = *context;
    // Bound views are referenced by the device context, and through them the back buffer, so they
    // are unbound before the releases below.
    if (c.device && c.context)
        c.context->OMSetRenderTargets(0, nullptr, nullptr);
    releaseObject(c.back_buffer);
    releaseObject(c.depth_texture);
    releaseObject(c.target_view);
    releaseObject(c.depth_view);
    return 1;
}

/* The frame.
 */

// A refused resize keeps the old size; the views are made again either way.
void D3D11AppWindow::resize_window(unsigned long) {
    Context &c = *context;
    if (c.device == nullptr)
        return;
    // ResizeBuffers fails while any reference to a back buffer is outstanding, so the views and
    // the texture have to go first.
    release_buffers();
    // The buffer count, format and flags repeat those given to create_swap_chain; the mode switch
    // flag in particular cannot be changed by a resize.
    HRESULT result = c.swap_chain->ResizeBuffers(1, UINT(getWidth()), UINT(getHeight()),
                                                 BACK_BUFFER_FORMAT,
                                                 DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    if (D3D11Ext::error(result))
        Log::error("D3D11AppWindow::resize_window(): can't resize swap chain\n");
    create_buffers();
    D3D11Ext::setViewport(0, 0, getWidth(), getHeight());
}

void D3D11AppWindow::render_window(unsigned long) {
    if (context->device)
        render();
}

void D3D11AppWindow::swap_window(unsigned long window) {
    Context &c = *context;
    if (c.device == nullptr)
        return;
    // Checked before the frame is presented. After a removal the device's resources are lost, so
    // the engine's go first through destroy, then the context is remade and this frame is dropped.
    // If remaking fails, the device stays null and later calls return above.
    if (D3D11Ext::error(c.device->GetDeviceRemovedReason())) {
        destroy();
        destroy_context(window);
        create_context(window);
        return;
    }
    swap();
    // A sync interval of 1 waits for the next vertical blank, and 0 presents at once.
    HRESULT result = c.swap_chain->Present((getFlags() & VIDEO_VSYNC) ? 1 : 0, 0);
    // This is a success code, so a FAILED test would not catch it. The wait of 0.1 seconds keeps a
    // hidden window from spinning through frames.
    if (result == DXGI_STATUS_OCCLUDED)
        sleepPaused(OCCLUDED_WAIT_USEC);
}
