#include "render/core/NULLTextureRender.h"

#include "render/core/NULLLayer.h"
#include "render/core/NULLTexture.h"

#include <cstring>

namespace {

struct TargetFormat {
    int flag;
    int format;
};

// The own colour texture takes the first format asked for.
const TargetFormat OWN_COLOR_FORMATS[] = {
    {TextureRender::COLOR_R5G6B5, Texture::FORMAT_R5G6B5},
    {TextureRender::COLOR_RGBA8, Texture::FORMAT_RGBA8},
    {TextureRender::COLOR_RGB10A2, Texture::FORMAT_RGB10A2},
    {TextureRender::COLOR_RGBA16, Texture::FORMAT_RGBA16},
    {TextureRender::COLOR_RGBA16F, Texture::FORMAT_RGBA16F},
    {TextureRender::COLOR_RGBA32F, Texture::FORMAT_RGBA32F},
};

int ownColorFormat(int flags) {
    for (const TargetFormat &entry : OWN_COLOR_FORMATS) {
        if (flags & entry.flag)
            return entry.format;
    }
    return -1;
}

int ownDepthFormat(int flags) {
    int stencil = flags & TextureRender::DEPTH_STENCIL;
    if (flags & TextureRender::DEPTH_16)
        return Texture::FORMAT_D16;
    if (flags & TextureRender::DEPTH_24)
        return stencil ? Texture::FORMAT_D24S8 : Texture::FORMAT_D24;
    if (flags & TextureRender::DEPTH_32F)
        return stencil ? Texture::FORMAT_D32FS8 : Texture::FORMAT_D32F;
    return -1;
}

} // namespace

NULLTextureRender::~NULLTextureRender() {
    clear();
}

int NULLTextureRender::describe(int new_type, int new_width, int new_height, int new_depth,
                                int new_layers, int new_flags) {
    clear();
    type = new_type;
    flags = new_flags;
    width = new_width;
    height = new_height;
    depth = new_depth;
    layers = new_layers;
    create_own_textures();
    return 1;
}

int NULLTextureRender::create2D(int new_width, int new_height, int new_flags) {
    return describe(TEXTURE_RENDER_2D, new_width, new_height, 1, 1, new_flags);
}

int NULLTextureRender::create3D(int new_width, int new_height, int new_depth, int new_flags) {
    return describe(TEXTURE_RENDER_3D, new_width, new_height, new_depth, 1, new_flags);
}

int NULLTextureRender::createCube(int new_width, int new_height, int new_flags) {
    return describe(TEXTURE_RENDER_CUBE, new_width, new_height, 1, 6, new_flags);
}

int NULLTextureRender::create2DArray(int new_width, int new_height, int new_layers, int new_flags) {
    return describe(TEXTURE_RENDER_2D_ARRAY, new_width, new_height, 1, new_layers, new_flags);
}

void NULLTextureRender::clear() {
    type = TEXTURE_RENDER_2D;
    flags = 0;
    width = height = depth = layers = 1;
    layer = 0;
    enabled = 0;
    destroy();
    for (Texture *&texture : color_textures)
        texture = nullptr;
    depth_texture = nullptr;
}

// The attachments that were the own textures go with them.
void NULLTextureRender::destroy() {
    for (Texture *&texture : color_textures) {
        if (texture == own_color)
            texture = nullptr;
    }
    if (depth_texture == own_depth)
        depth_texture = nullptr;
    delete own_color;
    delete own_depth;
    own_color = nullptr;
    own_depth = nullptr;
}

void NULLTextureRender::create_own_textures() {
    if (flags & OWN_COLOR) {
        int format = ownColorFormat(flags);
        if (format != -1)
            color_textures[0] = own_color = create_own_texture(format);
    }
    if (flags & OWN_DEPTH) {
        int format = ownDepthFormat(flags);
        if (format != -1)
            depth_texture = own_depth = create_own_texture(format);
    }
}

NULLTexture *NULLTextureRender::create_own_texture(int format) const {
    int texture_flags = flags & LINEAR ? Texture::FILTER_LINEAR : Texture::FILTER_POINT;
    if ((flags & NO_CLAMP) == 0)
        texture_flags |= Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
    NULLTexture *texture = new NULLTexture();
    switch (type) {
    case TEXTURE_RENDER_3D:
        texture->create3D(width, height, depth, format, texture_flags);
        break;
    case TEXTURE_RENDER_CUBE:
        texture->createCube(width, height, format, texture_flags);
        break;
    case TEXTURE_RENDER_2D_ARRAY:
        texture->create2DArray(width, height, layers, format, texture_flags);
        break;
    default:
        texture->create2D(width, height, format, texture_flags);
    }
    return texture;
}

void NULLTextureRender::setColorTexture(int index, Texture *texture) {
    if (index < 0 || index >= NUM_COLORS)
        return;
    color_textures[index] = texture == nullptr && index == 0 ? own_color : texture;
}

Texture *NULLTextureRender::getColorTexture(int index) const {
    return index >= 0 && index < NUM_COLORS ? color_textures[index] : nullptr;
}

void NULLTextureRender::setDepthTexture(Texture *texture) {
    depth_texture = texture ? texture : own_depth;
}

void NULLTextureRender::enable() {
    enabled = 1;
    memcpy(saved_viewport, NULLLayer::getViewport(), sizeof(saved_viewport));
    saved_multisample = NULLLayer::getMultisample();
    const Texture *color = color_textures[0];
    NULLLayer::setViewport(0, 0, color ? color->getWidth() : width,
                           color ? color->getHeight() : height);
    NULLLayer::setMultisample(getMultisample());
}

// A target that was not enabled has nothing to put back.
void NULLTextureRender::disable() {
    if (!enabled)
        return;
    enabled = 0;
    NULLLayer::setViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2],
                           saved_viewport[3]);
    NULLLayer::setMultisample(saved_multisample);
}
