#include "render/core/StencilFlash.h"

void StencilFlash::render(int x, int y, int buttons) {
    masks = 0;
    Flash::render(x, y, buttons);
}

// The stencil is cleared at the first mask of a render only, so every mask has a reference
// value of its own. The mask after the 255th clears it again and counts from 1.
void StencilFlash::begin_mask() {
    if (masks == 0 || masks >= MAX_MASKS) {
        clear_stencil();
        masks = 0;
    }
    masks++;
    enable_stencil();
}
