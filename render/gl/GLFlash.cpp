/*
 * Turns mask steps into stencil state: with the stencil test on, shapes drawn after
 * begin_mask_write mark the stencil without touching colour, and drawing after begin_mask_test
 * passes only where the mark equals the current reference.
 */
#include "render/gl/GLFlash.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFontTTF.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"

Font *GLFlash::create_font(const char *name) {
    return new GLFontTTF(name);
}

Texture *GLFlash::create_texture(const Image &image) {
    return new GLTexture(image, TEXTURE_FLAGS);
}

void GLFlash::bind_texture(Texture *texture) {
    // The cast relies on textures coming from create_texture.
    if (texture)
        static_cast<GLTexture *>(texture)->bind(0);
}

void GLFlash::clear_stencil() {
    gl.glClear(GL_STENCIL_BUFFER_BIT);
}

void GLFlash::enable_stencil() {
    gl.glEnable(GL_STENCIL_TEST);
}

void GLFlash::end_mask() {
    gl.glDisable(GL_STENCIL_TEST);
}

void GLFlash::begin_mask_write() {
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.glStencilFunc(GL_ALWAYS, getMaskReference(), ~0u);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

void GLFlash::begin_mask_test() {
    // Keeping the stencil lets several draws use one mask.
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glStencilFunc(GL_EQUAL, getMaskReference(), ~0u);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
