// The App functions by which an application that owns its window and Direct3D 11 device hands
// them to the back end.

#include "platform/App.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Wrapper.h"

int App::initD3D11(void *adapter, void *device, void *context) {
    if (!D3D11Wrapper::isInitialized() && !D3D11Wrapper::init()) {
        Log::error("Can't initialize Direct3D11 wrapper. Install latest DirectX.\n");
        return 0;
    }
    if (!D3D11Ext::init(static_cast<IDXGIAdapter *>(adapter), static_cast<ID3D11Device *>(device),
                        static_cast<ID3D11DeviceContext *>(context)))
        return 0;
    D3D11Ext::setViewport(0, 0, getWidth(), getHeight());
    D3D11Ext::setMultisample(getMultisample());
    return 1;
}

int App::shutdownD3D11() {
    return D3D11Ext::shutdown();
}

int App::isD3D11Initialized() {
    return D3D11Ext::isInitialized();
}

void *App::getD3D11Device() {
    return D3D11Ext::getDevice();
}

void *App::getD3D11Context() {
    return D3D11Ext::getContext();
}
