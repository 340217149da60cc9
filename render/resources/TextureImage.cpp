/*
 * Pairs a held image with a texture that is built only when asked for. Replacing the image drops
 * the texture, while updating it passes the new contents on to a texture that exists.
 */
#include "render/resources/TextureImage.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "render/resources/Texture.h"

TextureImage::TextureImage() : texture(nullptr), image(nullptr), flags(0) {}

TextureImage::~TextureImage() {
    delete texture;
    delete image;
}

int TextureImage::setImage(const Image &new_image, int new_flags) {
    delete texture;
    texture = nullptr;
    delete image;
    image = new Image(new_image);
    flags = new_flags;
    return 1;
}

int TextureImage::updateImage(const Image &new_image) {
    if (!image) {
        Log::error("TextureImage::updateImage(): image is not set\n");
        return 0;
    }
    *image = new_image;
    // Without a texture this already counts as success, since the next getTexture builds from the
    // new image.
    return texture ? texture->setImage(*image) : 1;
}

Texture *TextureImage::getTexture() {
    if (!texture && image) {
        texture = create_texture();
        texture->create(Image(*image), flags);
    }
    return texture;
}

void TextureImage::destroyTexture() {
    if (!texture)
        return;
    // destroy makes the texture forget its GPU object before the destructor runs.
    texture->destroy();
    delete texture;
    texture = nullptr;
}

int TextureImage::getWidth() const {
    return image ? image->getWidth() : 0;
}

int TextureImage::getHeight() const {
    return image ? image->getHeight() : 0;
}
