// The App functions by which an application that owns its Direct3D 11 device hands it to the
// back end. No Direct3D 11 library can be bound on this platform, so no device is ever adopted.

#include "platform/App.h"

#include "corelib/Log.h"

int App::initD3D11(void *, void *, void *) {
    Log::error("Can't initialize Direct3D11 wrapper. Install latest DirectX.\n");
    return 0;
}

int App::shutdownD3D11() {
    return 1;
}

int App::isD3D11Initialized() {
    return 0;
}

void *App::getD3D11Device() {
    return nullptr;
}

void *App::getD3D11Context() {
    return nullptr;
}
