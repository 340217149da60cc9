#include "render/core/NULLFlash.h"

#include "render/core/NULLFontTTF.h"
#include "render/core/NULLTexture.h"

// Movie textures clamp on every axis and filter linearly without mipmaps.
constexpr int FLASH_TEXTURE_FLAGS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z |
                                    Texture::FILTER_LINEAR | Texture::ANISOTROPY_16;

Font *NULLFlash::create_font(const char *name) {
    return new NULLFontTTF(name);
}

Texture *NULLFlash::create_texture(const Image &image) {
    return new NULLTexture(image, FLASH_TEXTURE_FLAGS);
}
