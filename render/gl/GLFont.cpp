#include "render/gl/GLFont.h"

#include "math/Vec4.h"
#include "platform/Ffp.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

void GLFont::begin(int width, int height) {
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

void GLFont::end() {
    if (Ffp *ffp = Ffp::get())
        ffp->disable();
    gl.glDisable(GL_BLEND);
}

// Components outside 0 to 1 (and NaN, as 0) are clamped: a script's colour must not turn into
// an undefined conversion or wrap around to another colour.
void GLFont::setColor(float r, float g, float b, float a) {
    const float components[4] = {r, g, b, a};
    for (int i = 0; i < 4; i++) {
        const float value = components[i] * 255.0f;
        color[i] = value >= 255.0f ? 255 : value > 0.0f ? (unsigned char)value : 0;
    }
}

void GLFont::setColor(const vec4 &value) {
    setColor(value.x, value.y, value.z, value.w);
}

void GLFont::renderf(int x, int y, int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vrenderf(x, y, size, format, args);
    va_end(args);
}

void GLFont::renderf(int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vrenderf(0, 0, size, format, args);
    va_end(args);
}

void GLFont::vrenderf(int size, const char *format, va_list args) {
    vrenderf(0, 0, size, format, args);
}

unsigned int GLFont::create_texture(int width, int height, const unsigned char *pixels) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 16.0f);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels);
    return texture;
}
