/*
 * Sets the OpenGL state for blended text in pixel coordinates and uploads RGBA pixels as textures.
 * begin_text and end_text bracket the drawing; without a fixed-function layer they still change
 * the OpenGL state.
 */
#include "render/gl/GLFont.h"

#include "platform/Ffp.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

void GLFont::begin_text(int width, int height) {
    if (Ffp *ffp = Ffp::get()) {
        ffp->enable(0);
        ffp->setOrtho(width, height);
    }
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glDisable(GL_CULL_FACE);
}

void GLFont::end_text() {
    if (Ffp *ffp = Ffp::get())
        ffp->disable();
    gl.glDisable(GL_BLEND);
}

unsigned int GLFont::create_texture(int width, int height, const unsigned char *pixels) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    // bindTexture, unlike setTexture, always leaves unit 0 active, and the calls below act on the
    // active unit.
    GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, so a mipmap filter would leave the texture incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 16.0f);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels);
    return texture;
}
