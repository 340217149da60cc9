/*
 * Makes the default-constructed GLTexture that create_texture returns through the base type.
 */
#include "render/gl/GLTextureImage.h"

#include "render/gl/GLTexture.h"

Texture *GLTextureImage::create_texture() {
    return new GLTexture();
}
