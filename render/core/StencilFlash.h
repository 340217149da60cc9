/* StencilFlash: what the Flash renderers that mask through a stencil buffer share. Masks are
 * counted per render: the first clears the stencil, and each writes and tests its own reference
 * value, 1 to 255 (an 8-bit stencil), after which the stencil is cleared again and counting
 * starts at 1. Masks do not nest, so no open mask is lost by that clearing. Movie textures clamp
 * on every axis and filter linearly without mipmaps, at 16x anisotropy.
 *
 * A back end clears its stencil (clear_stencil) and turns the stencil test on (enable_stencil)
 * when a mask begins; the writing and testing states use getMaskReference.
 *
 * Rules of use: main thread only, inside the GUI render, like every Flash renderer.
 */

#pragma once

#include "flash/Flash.h"
#include "render/resources/Texture.h"

class StencilFlash : public Flash {
public:
    // The stencil references of one clearing of the stencil.
    static constexpr int MAX_MASKS = 255;
    static constexpr int TEXTURE_FLAGS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z |
                                         Texture::FILTER_LINEAR | Texture::ANISOTROPY_16;

    void render(int x, int y, int buttons) override;
    void begin_mask() override;

protected:
    // The reference of the mask begun last in this render (0 before the first).
    int getMaskReference() const { return masks; }

    virtual void clear_stencil() = 0;
    virtual void enable_stencil() = 0;

private:
    int masks = 0;
};
