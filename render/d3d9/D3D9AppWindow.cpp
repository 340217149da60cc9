#include "render/d3d9/D3D9AppWindow.h"

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"

namespace {

// How long a lost device's window waits before the next check.
constexpr int LOST_WAIT_USEC = 100000;

const int SAMPLE_FLAGS[][2] = {
    {App::VIDEO_MULTISAMPLE_2, 2},
    {App::VIDEO_MULTISAMPLE_4, 4},
    {App::VIDEO_MULTISAMPLE_8, 8},
    {App::VIDEO_MULTISAMPLE_16, 16},
};

int findSamples(int flags) {
    for (const int(&row)[2] : SAMPLE_FLAGS) {
        if (flags & row[0])
            return row[1];
    }
    return 0;
}

D3DPRESENT_PARAMETERS presentParameters(HWND window, int width, int height, int flags,
                                        int samples) {
    int vsync = (flags & App::VIDEO_VSYNC) != 0;
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = UINT(width);
    parameters.BackBufferHeight = UINT(height);
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = vsync ? 2 : 1;
    // Only a renderable window draws into a multisampled back buffer itself.
    parameters.MultiSampleType =
        (flags & App::VIDEO_RENDERABLE) ? D3DMULTISAMPLE_TYPE(samples) : D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.PresentationInterval =
        vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

} // namespace

struct D3D9AppWindow::Context {
    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;
    // The parameters the device was made with; a reset uses them unchanged.
    D3DPRESENT_PARAMETERS parameters = {};
};

D3D9AppWindow::D3D9AppWindow() : AppWindow(FORM_WIN32), context(new Context()) {
    setTitle("D3D9AppWindow");
}

D3D9AppWindow::~D3D9AppWindow() {
    restoreVideoMode();
    delete context;
}

const char *D3D9AppWindow::getVideoApp() {
    return "direct3d9";
}

/* The context.
 */

void D3D9AppWindow::release_objects() {
    Context &c = *context;
    if (c.device)
        c.device->Release();
    if (c.d3d)
        c.d3d->Release();
    c.device = nullptr;
    c.d3d = nullptr;
}

int D3D9AppWindow::create_context(unsigned long window) {
    Context &c = *context;
    if (c.d3d) {
        // The context is made again: the engine lets its device resources go first.
        destroy();
        D3D9Ext::shutdown();
        release_objects();
    }
    c.d3d = d3d9.Direct3DCreate9 ? d3d9.Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
    if (c.d3d == nullptr) {
        Log::error("D3D9AppWindow::create_context(): Direct3DCreate9(): failed\n");
        return 0;
    }
    D3DCAPS9 caps = {};
    c.d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    int flags = getFlags();
    int samples = findSamples(flags);
    // The window shows fullscreen as a full window and changes no display mode, so the device
    // is windowed in every mode: an exclusive one would ask for a mode the display may not have.
    if (FAILED(c.d3d->CheckDeviceMultiSampleType(caps.AdapterOrdinal, caps.DeviceType,
                                                 D3DFMT_A8R8G8B8, TRUE,
                                                 D3DMULTISAMPLE_TYPE(samples), nullptr))) {
        Log::error("D3D9AppWindow::create_context(): required multisample is not supported\n");
        release_objects();
        return 0;
    }
    auto hwnd = reinterpret_cast<HWND>(window);
    c.parameters = presentParameters(hwnd, getWidth(), getHeight(), flags, samples);
    DWORD vertex_processing = caps.VertexProcessingCaps ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                        : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    DWORD behaviour = vertex_processing | D3DCREATE_NOWINDOWCHANGES | D3DCREATE_FPU_PRESERVE;
    if (D3D9Ext::error(
            c.d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, behaviour, &c.parameters, &c.device))) {
        Log::error("D3D9AppWindow::create_context(): CreateDevice(): failed\n");
        release_objects();
        return 0;
    }
    c.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    if (!D3D9Ext::init(c.d3d, c.device)) {
        Log::error("D3D9AppWindow::create_context(): D3D9Ext::init(): failed\n");
        release_objects();
        return 0;
    }
    D3D9Ext::setViewport(0, 0, getWidth(), getHeight());
    D3D9Ext::setMultisample(getMultisample());
    return 1;
}

int D3D9AppWindow::destroy_context(unsigned long) {
    D3D9Ext::shutdown();
    release_objects();
    return 1;
}

/* The frame.
 */

// A lost device keeps its back buffer until it can be reset.
void D3D9AppWindow::resize_window(unsigned long window) {
    Context &c = *context;
    if (c.device == nullptr)
        return;
    HRESULT result = c.device->TestCooperativeLevel();
    if (result == D3DERR_DEVICENOTRESET || result == D3DERR_DEVICELOST)
        return;
    if (D3D9Ext::error(result)) {
        Log::error("D3D9AppWindow::resize_window(): can't test cooperative level 0x%x\n",
                   unsigned(result));
        return;
    }
    create_context(window);
}

void D3D9AppWindow::render_window(unsigned long) {
    Context &c = *context;
    if (c.device == nullptr)
        return;
    HRESULT result = c.device->TestCooperativeLevel();
    switch (result) {
    case D3D_OK:
        render();
        return;
    case D3DERR_DEVICENOTRESET:
        reset_device();
        return;
    case D3DERR_DEVICELOST:
        wait_lost();
        return;
    case D3DERR_DRIVERINTERNALERROR:
        Log::fatal("D3D9AppWindow::render_window(): internal driver error\n");
    default:
        Log::error("D3D9AppWindow::render_window(): can't test cooperative level 0x%x\n",
                   unsigned(result));
    }
}

/* Reset succeeds only once every default-pool resource is gone, which the destroy callback
 * sees to; a refused one is tried again next frame, with D3D9Ext refilled meanwhile.
 */
void D3D9AppWindow::reset_device() {
    Context &c = *context;
    destroy();
    D3D9Ext::shutdown();
    HRESULT result = c.device->Reset(&c.parameters);
    if (result != D3D_OK && result != D3DERR_DEVICELOST)
        Log::error("D3D9AppWindow::render_window(): can't reset device 0x%x\n", unsigned(result));
    D3D9Ext::init(c.d3d, c.device);
}

void D3D9AppWindow::wait_lost() {
    showMinimized();
    sleepPaused(LOST_WAIT_USEC);
}

void D3D9AppWindow::swap_window(unsigned long) {
    Context &c = *context;
    if (c.device == nullptr)
        return;
    swap();
    HRESULT result = c.device->Present(nullptr, nullptr, nullptr, nullptr);
    if (result == D3DERR_DRIVERINTERNALERROR)
        Log::fatal("D3D9AppWindow::swap_window(): internal driver error\n");
    if (FAILED(result) && result != D3DERR_DEVICELOST && result != D3DERR_DEVICENOTRESET)
        Log::error("D3D9AppWindow::swap_window(): can't present device 0x%x\n", unsigned(result));
}
