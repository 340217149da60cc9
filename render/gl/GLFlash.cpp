#include "render/gl/GLFlash.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFontTTF.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"

// Movie textures clamp on every axis and filter linearly without mipmaps.
constexpr int GL_FLASH_TEXTURE_FLAGS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z |
                                       Texture::FILTER_LINEAR | Texture::ANISOTROPY_16;

void GLFlash::render(int x, int y, int buttons) {
    masks = 0;
    Flash::render(x, y, buttons);
}

Font *GLFlash::create_font(const char *name) {
    return new GLFontTTF(name);
}

Texture *GLFlash::create_texture(const Image &image) {
    return new GLTexture(image, GL_FLASH_TEXTURE_FLAGS);
}

void GLFlash::bind_texture(Texture *texture) {
    if (texture)
        static_cast<GLTexture *>(texture)->bind(0);
}

// The stencil is cleared at the first mask of a render only, so every mask has a reference
// value of its own; masks do not nest. An 8-bit stencil holds the references 1 to 255: the
// mask after the 255th clears it again and counts from 1 (no open mask is lost, as none
// nests).
void GLFlash::begin_mask() {
    if (masks == 0 || masks >= MAX_MASKS) {
        gl.glClear(GL_STENCIL_BUFFER_BIT);
        masks = 0;
    }
    masks++;
    gl.glEnable(GL_STENCIL_TEST);
}

void GLFlash::end_mask() {
    gl.glDisable(GL_STENCIL_TEST);
}

void GLFlash::begin_mask_write() {
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.glStencilFunc(GL_ALWAYS, masks, ~0u);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

void GLFlash::begin_mask_test() {
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glStencilFunc(GL_EQUAL, masks, ~0u);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
