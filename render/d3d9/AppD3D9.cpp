// The App functions by which an application that owns its window and Direct3D 9 device hands
// them to the back end.

#include "platform/App.h"

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Wrapper.h"

int App::initD3D9(void *d3d, void *device) {
    if (!D3D9Wrapper::isInitialized() && !D3D9Wrapper::init()) {
        Log::error("Can't initialize Direct3D9 wrapper. Install latest DirectX.\n");
        return 0;
    }
    if (!D3D9Ext::init(static_cast<IDirect3D9 *>(d3d), static_cast<IDirect3DDevice9 *>(device)))
        return 0;
    D3D9Ext::setViewport(0, 0, getWidth(), getHeight());
    D3D9Ext::setMultisample(getMultisample());
    return 1;
}

int App::shutdownD3D9() {
    return D3D9Ext::shutdown();
}

int App::isD3D9Initialized() {
    return D3D9Ext::isInitialized();
}

void *App::getD3D9D3D() {
    return D3D9Ext::getD3D();
}

void *App::getD3D9Device() {
    return D3D9Ext::getDevice();
}
