#include "render/gl/GLTextureRender.h"

#include "render/gl/GLFrameBuffer.h"
#include "render/gl/GLTexture.h"

#include <initializer_list>

namespace {

// Texture formats by colour bit, lowest first.
const int TEXTURE_COLOR_FORMATS[] = {
    Texture::FORMAT_R5G6B5, Texture::FORMAT_RGBA8,   Texture::FORMAT_RGB10A2,
    Texture::FORMAT_RGBA16, Texture::FORMAT_RGBA16F, Texture::FORMAT_RGBA32F,
    Texture::FORMAT_RG11B10F,
};

constexpr int MULTISAMPLE_BITS = TextureRender::MULTISAMPLE_2 | TextureRender::MULTISAMPLE_4 |
                                 TextureRender::MULTISAMPLE_8 | TextureRender::MULTISAMPLE_16;
constexpr int CLAMP_ALL = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;

// The lowest bit set among the bits, 0 for none.
int lowestFlag(int bits) {
    return bits & -bits;
}

int depthFormat(int depth_bit, int stencil) {
    switch (depth_bit) {
    case TextureRender::DEPTH_16:
        return Texture::FORMAT_D16;
    case TextureRender::DEPTH_24:
        return stencil ? Texture::FORMAT_D24S8 : Texture::FORMAT_D24;
    default:
        return stencil ? Texture::FORMAT_D32FS8 : Texture::FORMAT_D32F;
    }
}

} // namespace

GLTextureRender::~GLTextureRender() {
    release();
}

int GLTextureRender::create2D(int width, int height, int flags) {
    return create(TEXTURE_RENDER_2D, width, height, 1, 1, flags);
}

int GLTextureRender::create3D(int width, int height, int depth, int flags) {
    return create(TEXTURE_RENDER_3D, width, height, depth, 1, flags);
}

int GLTextureRender::createCube(int width, int height, int flags) {
    return create(TEXTURE_RENDER_CUBE, width, height, 1, 6, flags);
}

int GLTextureRender::create2DArray(int width, int height, int layers, int flags) {
    return create(TEXTURE_RENDER_2D_ARRAY, width, height, 1, layers, flags);
}

int GLTextureRender::create(int new_type, int new_width, int new_height, int new_depth,
                            int new_layers, int new_flags) {
    clear();
    type = new_type;
    width = new_width;
    height = new_height;
    depth = new_depth;
    layers = new_layers;
    flags = new_flags;
    if (create_buffers())
        return 1;
    clear();
    return 0;
}

int GLTextureRender::create_buffers() {
    int samples = getMultisample();
    int buffer_flags = lowestFlag(flags & MULTISAMPLE_BITS);
    int texture_flags = (flags & NO_CLAMP ? 0 : CLAMP_ALL) |
                        (flags & LINEAR ? Texture::FILTER_LINEAR : Texture::FILTER_POINT) |
                        Texture::getSampleFlag(samples, Texture::MULTISAMPLE_2);
    int color = lowestFlag(flags & GLFrameBuffer::COLOR_BITS);
    if ((flags & OWN_COLOR) && color) {
        color_texture = make_texture(type, TEXTURE_COLOR_FORMATS[__builtin_ctz(color)], texture_flags);
        if (color_texture == nullptr)
            return 0;
    }
    if (samples || color_texture == nullptr)
        buffer_flags |= color;
    int depth_bit = lowestFlag(flags & GLFrameBuffer::DEPTH_BITS);
    int stencil = flags & DEPTH_STENCIL;
    if ((flags & OWN_DEPTH) && depth_bit) {
        depth_texture = make_texture(type, depthFormat(depth_bit, stencil), texture_flags);
        if (depth_texture == nullptr)
            return 0;
    }
    if (depth_bit && (samples || depth_texture == nullptr)) {
        if (!stencil) {
            buffer_flags |= depth_bit;
        } else if (depth_texture == nullptr) {
            // The frame buffer has no packed depth and stencil renderbuffer.
            int packed_flags = CLAMP_ALL | Texture::FILTER_POINT |
                               Texture::getSampleFlag(samples, Texture::MULTISAMPLE_2);
            depth_texture = make_texture(TEXTURE_RENDER_2D, depthFormat(depth_bit, stencil),
                                         packed_flags);
            if (depth_texture == nullptr)
                return 0;
        }
    }
    frame_buffer = new GLFrameBuffer(width, height, buffer_flags);
    frame_buffer->setColorTexture(0, color_texture);
    frame_buffer->setDepthTexture(depth_texture);
    return 1;
}

GLTexture *GLTextureRender::make_texture(int texture_type, int format, int texture_flags) const {
    auto *texture = new GLTexture();
    int created = 0;
    switch (texture_type) {
    case TEXTURE_RENDER_3D:
        created = texture->create3D(width, height, depth, format, texture_flags);
        break;
    case TEXTURE_RENDER_CUBE:
        created = texture->createCube(width, height, format, texture_flags);
        break;
    case TEXTURE_RENDER_2D_ARRAY:
        created = texture->create2DArray(width, height, layers, format, texture_flags);
        break;
    default:
        created = texture->create2D(width, height, format, texture_flags);
        break;
    }
    if (created)
        return texture;
    delete texture;
    return nullptr;
}

void GLTextureRender::release() {
    delete color_texture;
    delete depth_texture;
    delete frame_buffer;
    color_texture = nullptr;
    depth_texture = nullptr;
    frame_buffer = nullptr;
}

void GLTextureRender::clear() {
    release();
    type = TEXTURE_RENDER_2D;
    flags = 0;
    width = height = depth = layers = 1;
}

void GLTextureRender::destroy() {
    for (GLTexture *texture : {color_texture, depth_texture}) {
        if (texture)
            texture->destroy();
    }
    if (frame_buffer)
        frame_buffer->forget();
    release();
}

void GLTextureRender::setColorTexture(int index, Texture *texture) {
    if (frame_buffer == nullptr)
        return;
    if (index == 0 && texture == nullptr)
        texture = color_texture;
    // Every texture of the OpenGL back end is a GLTexture.
    frame_buffer->setColorTexture(index, static_cast<GLTexture *>(texture));
}

Texture *GLTextureRender::getColorTexture(int index) const {
    return frame_buffer ? frame_buffer->getColorTexture(index) : nullptr;
}

void GLTextureRender::setDepthTexture(Texture *texture) {
    if (frame_buffer == nullptr)
        return;
    if (texture == nullptr)
        texture = depth_texture;
    frame_buffer->setDepthTexture(static_cast<GLTexture *>(texture));
}

Texture *GLTextureRender::getDepthTexture() const {
    return frame_buffer ? frame_buffer->getDepthTexture() : nullptr;
}

void GLTextureRender::setLayer(int layer) {
    if (frame_buffer)
        frame_buffer->setLayer(layer);
}

int GLTextureRender::getLayer() const {
    return frame_buffer ? frame_buffer->getLayer() : 0;
}

int GLTextureRender::isEnabled() const {
    return frame_buffer && frame_buffer->isEnabled();
}

int GLTextureRender::isCompleted() {
    return frame_buffer && frame_buffer->isComplete();
}

void GLTextureRender::flush() {
    if (frame_buffer)
        frame_buffer->flush();
}

void GLTextureRender::enable() {
    if (frame_buffer)
        frame_buffer->enable();
}

void GLTextureRender::disable() {
    if (frame_buffer)
        frame_buffer->disable();
}

void GLTextureRender::resolve(int) {
    flush();
}

size_t GLTextureRender::getMemoryUsage() const {
    size_t memory = frame_buffer ? frame_buffer->getMemoryUsage() : 0;
    for (const GLTexture *texture : {color_texture, depth_texture}) {
        if (texture)
            memory += texture->getMemoryUsage();
    }
    return memory;
}
