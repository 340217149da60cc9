#include "engine/seams/RenderSeams.h"

int D3D9RenderManager::init() {
    return 0;
}

int D3D11RenderManager::init() {
    return 0;
}

int D3D9Wrapper::init() {
    return 0;
}

int D3D11Wrapper::init() {
    return 0;
}
