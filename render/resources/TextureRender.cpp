/*
 * Keeps the description of a render target and translates its flags into the formats, sampling
 * flags and creation calls of the textures it owns. A back end stores the description first with
 * describe_target; the own_ helpers and create_own then read the flags and sizes from it.
 */
#include "render/resources/TextureRender.h"

#include "corelib/Log.h"
#include "render/resources/Texture.h"

namespace {

// By colour bit, lowest first.
const int OWN_COLOR_FORMATS[] = {
    Texture::FORMAT_R5G6B5, Texture::FORMAT_RGBA8,   Texture::FORMAT_RGB10A2,
    Texture::FORMAT_RGBA16, Texture::FORMAT_RGBA16F, Texture::FORMAT_RGBA32F,
    Texture::FORMAT_RG11B10F,
};

} // namespace

const char *TextureRender::getTypeName() const {
    if (type < TEXTURE_RENDER_2D || type > TEXTURE_RENDER_2D_ARRAY) {
        Log::error("TextureRender::getTypeName(): unknown texture render type %d\n", type);
        return "";
    }
    return Texture::getTypeName(type);
}

// The base owns no storage and reports 0; a back end that does overrides this.
size_t TextureRender::getMemoryUsage() const {
    return 0;
}

int TextureRender::getMultisample() const {
    return Texture::getSampleCount(flags, MULTISAMPLE_2);
}

void TextureRender::describe_target(int new_type, int new_width, int new_height, int new_depth,
                                    int new_layers, int new_flags) {
    type = new_type;
    width = new_width;
    height = new_height;
    depth = new_depth;
    layers = new_layers;
    flags = new_flags;
}

// The table position equals the bit number: COLOR_RGBA16F is 0x10, bit 4, and selects entry 4. The
// loop stops after bit 6, so DEPTH_16 at bit 7 is not taken for a colour, and COLOR_NULL alone
// gives -1.
int TextureRender::own_color_format() const {
    for (int bit = 0; bit < int(sizeof(OWN_COLOR_FORMATS) / sizeof(OWN_COLOR_FORMATS[0])); bit++) {
        if (flags & (1 << bit))
            return OWN_COLOR_FORMATS[bit];
    }
    return -1;
}

// The stencil flag only picks the packed variant of a 24- or 32-bit depth: DEPTH_16 ignores it,
// and on its own it gives -1.
int TextureRender::own_depth_format() const {
    int stencil = flags & DEPTH_STENCIL;
    if (flags & DEPTH_16)
        return Texture::FORMAT_D16;
    if (flags & DEPTH_24)
        return stencil ? Texture::FORMAT_D24S8 : Texture::FORMAT_D24;
    if (flags & DEPTH_32F)
        return stencil ? Texture::FORMAT_D32FS8 : Texture::FORMAT_D32F;
    return -1;
}

int TextureRender::own_texture_flags() const {
    int texture_flags = flags & LINEAR ? Texture::FILTER_LINEAR : Texture::FILTER_POINT;
    if ((flags & NO_CLAMP) == 0)
        texture_flags |= Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
    return texture_flags;
}

// The type is a parameter, separate from the target's own, but the sizes come from the stored
// description. Any type not listed creates a 2D texture.
int TextureRender::create_own(Texture &texture, int texture_type, int format,
                              int texture_flags) const {
    switch (texture_type) {
    case TEXTURE_RENDER_3D:
        return texture.create3D(width, height, depth, format, texture_flags);
    case TEXTURE_RENDER_CUBE:
        return texture.createCube(width, height, format, texture_flags);
    case TEXTURE_RENDER_2D_ARRAY:
        return texture.create2DArray(width, height, layers, format, texture_flags);
    default:
        return texture.create2D(width, height, format, texture_flags);
    }
}
