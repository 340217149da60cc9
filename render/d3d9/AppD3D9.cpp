// The App functions by which an application that owns its Direct3D 9 device hands it to the back
// end. No Direct3D 9 library can be bound on this platform, so no device is ever adopted.

#include "platform/App.h"

#include "corelib/Log.h"

int App::initD3D9(void *, void *) {
    Log::error("Can't initialize Direct3D9 wrapper. Install latest DirectX.\n");
    return 0;
}

int App::shutdownD3D9() {
    return 1;
}

int App::isD3D9Initialized() {
    return 0;
}

void *App::getD3D9D3D() {
    return nullptr;
}

void *App::getD3D9Device() {
    return nullptr;
}
