#include "render/gl/GLFontTexture.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

#include <cstdio>

namespace {

// The formatted text of every bitmap font: fonts draw on the main thread only.
char format_buffer[4096];

} // namespace

/* GLFontTextureGlyphs.
 */

GLFontTextureGlyphs::~GLFontTextureGlyphs() {
    if (texture)
        GLExt::deleteTexture(texture);
}

int GLFontTextureGlyphs::bind() {
    if (texture == 0) {
        if (!isLoaded())
            return 0;
        create();
    }
    GLExt::setTexture(0, GL_TEXTURE_2D, texture);
    return 1;
}

// The image was kept in R8; after the first conversion it stays RGBA8 with the luminance in
// alpha, ready for the texture of the next clear.
void GLFontTextureGlyphs::create() {
    Image &image = get_image();
    if (image.getFormat() != Image::IMAGE_FORMAT_RGBA8) {
        image.convertToFormat(Image::IMAGE_FORMAT_RGBA8);
        image.copy(image, 3, 0);
        for (int channel = 0; channel < 3; channel++)
            image.set(channel, 255);
    }
    texture = GLFont::create_texture(image.getWidth(), image.getHeight(), image.getPixels());
}

/* GLFontTexture.
 */

GLFontTexture::GLFontTexture(const char *name) : glyphs(new GLFontTextureGlyphs(name)) {}

GLFontTexture::~GLFontTexture() {
    delete glyphs;
}

int GLFontTexture::getSize(int size, const unsigned int *str, int &width, int &height) {
    glyphs->getSize(size, str, width, height);
    return 1;
}

int GLFontTexture::getSize(int size, const char *str, int &width, int &height) {
    glyphs->getSize(size, str, width, height);
    return 1;
}

void GLFontTexture::render(int x, int y, int size, const unsigned int *str) {
    if (str && glyphs->bind())
        glyphs->render_string(x, y, glyphs->get_scale(size), color, str);
}

void GLFontTexture::render(int x, int y, int size, const char *str) {
    if (str && glyphs->bind())
        glyphs->render_string(x, y, glyphs->get_scale(size), color, str);
}

void GLFontTexture::vrenderf(int x, int y, int size, const char *format, va_list args) {
    vsnprintf(format_buffer, sizeof(format_buffer), format, args);
    render(x, y, size, format_buffer);
}
