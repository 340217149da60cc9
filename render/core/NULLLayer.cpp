/*
 * Holds the one viewport and sample count; both start at zero, as reset leaves them.
 */
#include "render/core/NULLLayer.h"

int NULLLayer::viewport[4] = {};
int NULLLayer::multisample = 0;

void NULLLayer::setViewport(int x, int y, int width, int height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void NULLLayer::reset() {
    setViewport(0, 0, 0, 0);
    multisample = 0;
}
