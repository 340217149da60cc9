/*
 * Builds a render target along one path: the public create functions fill in the dimensions they
 * lack and call create, which clears, records the description and has create_buffers make the
 * textures and then the frame buffer. Drawing and attachment calls forward to frame_buffer and do
 * nothing, or return 0 or null, while it is null. The two texture pointers hold what the target
 * owns; what is attached at the moment is asked of the frame buffer.
 */
#include "render/gl/GLTextureRender.h"

#include "render/gl/GLFrameBuffer.h"
#include "render/gl/GLTexture.h"

#include <initializer_list>

namespace {

constexpr int MULTISAMPLE_BITS = TextureRender::MULTISAMPLE_2 | TextureRender::MULTISAMPLE_4 |
                                 TextureRender::MULTISAMPLE_8 | TextureRender::MULTISAMPLE_16;

// The lowest bit set among the bits, 0 for none.
int lowestFlag(int bits) {
    // In two's complement the AND leaves the lowest set bit alone: 12 & -12 is 4. When several
    // formats of one kind are flagged, the lowest one wins.
    return bits & -bits;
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
    // clear resets type, flags and size as well as the objects, so it has to run before
    // describe_target stores the new values.
    clear();
    describe_target(new_type, new_width, new_height, new_depth, new_layers, new_flags);
    if (create_buffers())
        return 1;
    // Also frees a colour texture that was made before the depth texture failed.
    clear();
    return 0;
}

int GLTextureRender::create_buffers() {
    int samples = getMultisample();
    int sample_flag = Texture::getSampleFlag(samples, Texture::MULTISAMPLE_2);
    int buffer_flags = lowestFlag(flags & MULTISAMPLE_BITS);
    int color = lowestFlag(flags & GLFrameBuffer::COLOR_BITS);
    if ((flags & OWN_COLOR) && color) {
        color_texture = make_texture(type, own_color_format(), own_texture_flags() | sample_flag);
        if (color_texture == nullptr)
            return 0;
    }
    // A colour bit in buffer_flags asks for a renderbuffer. A multisampled target gets one even
    // beside its own texture; a single-sampled target gets one only when it has no colour texture.
    if (samples || color_texture == nullptr)
        buffer_flags |= color;
    int depth_bit = lowestFlag(flags & GLFrameBuffer::DEPTH_BITS);
    if ((flags & OWN_DEPTH) && depth_bit) {
        depth_texture = make_texture(type, own_depth_format(), own_texture_flags() | sample_flag);
        if (depth_texture == nullptr)
            return 0;
    }
    // Plain depth follows the colour rule. Packed depth and stencil never reaches buffer_flags:
    // the target's own depth texture serves if there is one, otherwise a texture is made here even
    // though OWN_DEPTH is not set.
    if (depth_bit && (samples || depth_texture == nullptr)) {
        if (!(flags & DEPTH_STENCIL)) {
            buffer_flags |= depth_bit;
        } else if (depth_texture == nullptr) {
            // The frame buffer has no packed depth and stencil renderbuffer.
            const int packed_flags = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z |
                                     Texture::FILTER_POINT | sample_flag;
            depth_texture = make_texture(TEXTURE_RENDER_2D, own_depth_format(), packed_flags);
            if (depth_texture == nullptr)
                return 0;
        }
    }
    // The textures come first, so that a failure above returns before a frame buffer exists.
    frame_buffer = new GLFrameBuffer(width, height, buffer_flags);
    frame_buffer->setColorTexture(0, color_texture);
    frame_buffer->setDepthTexture(depth_texture);
    return 1;
}

GLTexture *GLTextureRender::make_texture(int texture_type, int format,
                                         int texture_flags) const {
    auto *texture = new GLTexture();
    if (create_own(*texture, texture_type, format, texture_flags))
        return texture;
    delete texture;
    return nullptr;
}

void GLTextureRender::release() {
    delete color_texture;
    delete depth_texture;
    delete frame_buffer;
    // Null pointers let release run again, as it does when the destructor follows clear or
    // destroy.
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
    // The objects forget their OpenGL names before release deletes them, because the deletes must
    // not call into a lost context. Type, flags and size are kept here, unlike in clear.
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
    // Only slot 0 has a texture of the target's own to go back to; for other slots null is passed
    // on.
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
    // depth_texture may be the packed one made without OWN_DEPTH, so null brings its stencil back
    // too.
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
    // Counts the textures the target owns; one attached from outside is not added here.
    for (const GLTexture *texture : {color_texture, depth_texture}) {
        if (texture)
            memory += texture->getMemoryUsage();
    }
    return memory;
}
