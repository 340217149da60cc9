#include "render/gl/GLFontTexture.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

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
    const Image &image = get_texture_image(Image::IMAGE_FORMAT_RGBA8);
    texture = GLFont::create_texture(image.getWidth(), image.getHeight(), image.getPixels());
}
