/*
 * Starts the Direct3D 9 wrapper in the manager's init, unless it already runs, and shuts it down
 * with the manager.
 */
#include "engine/seams/RenderSeams.h"

#include "corelib/Log.h"

D3D9RenderManager::~D3D9RenderManager() {
    D3D9Wrapper::shutdown();
}

int D3D9RenderManager::init() {
    if (!D3D9Wrapper::isInitialized() && !D3D9Wrapper::init())
        Log::error("Can't initialize Direct3D9 wrapper. Install latest DirectX.\n");
    return 0;
}
