/*
 * Builds a render target out of up to two textures of its own and one D3D11RenderTarget, and
 * passes binding, layer and flush calls on to that target. The create functions meet in create,
 * which drops the old objects, stores the new description and rebuilds from it. The destroyed flag
 * links destroy with enable, which rebuilds from the description that is still stored.
 */
#include "render/d3d11/D3D11TextureRender.h"

#include "render/d3d11/D3D11RenderTarget.h"
#include "render/d3d11/D3D11Texture.h"

namespace {

constexpr int COLOR_BITS = TextureRender::COLOR_R5G6B5 | TextureRender::COLOR_RGBA8 |
                           TextureRender::COLOR_RGB10A2 | TextureRender::COLOR_RGBA16 |
                           TextureRender::COLOR_RGBA16F | TextureRender::COLOR_RGBA32F |
                           TextureRender::COLOR_RG11B10F;
constexpr int DEPTH_BITS = TextureRender::DEPTH_16 | TextureRender::DEPTH_24 |
                           TextureRender::DEPTH_32F | TextureRender::DEPTH_STENCIL;
constexpr int MULTISAMPLE_BITS = TextureRender::MULTISAMPLE_2 | TextureRender::MULTISAMPLE_4 |
                                 TextureRender::MULTISAMPLE_8 | TextureRender::MULTISAMPLE_16;

} // namespace

// Builds from the base class's initial description, so target is set from the start and the
// forwarding methods use it without a null check.
D3D11TextureRender::D3D11TextureRender() {
    create_textures();
}

D3D11TextureRender::~D3D11TextureRender() {
    delete_all();
}

void D3D11TextureRender::delete_all() {
    delete color_texture;
    delete depth_texture;
    delete target;
    // create_textures assigns only the textures the flags ask for, so a pointer left over here
    // would be attached to the next target after its texture was deleted.
    color_texture = depth_texture = nullptr;
    target = nullptr;
}

int D3D11TextureRender::create2D(int w, int h, int new_flags) {
    return create(TEXTURE_RENDER_2D, w, h, 1, 1, new_flags);
}

int D3D11TextureRender::create3D(int w, int h, int d, int new_flags) {
    return create(TEXTURE_RENDER_3D, w, h, d, 1, new_flags);
}

int D3D11TextureRender::createCube(int w, int h, int new_flags) {
    return create(TEXTURE_RENDER_CUBE, w, h, 1, 6, new_flags);
}

int D3D11TextureRender::create2DArray(int w, int h, int new_layers, int new_flags) {
    return create(TEXTURE_RENDER_2D_ARRAY, w, h, 1, new_layers, new_flags);
}

int D3D11TextureRender::create(int new_type, int new_width, int new_height, int new_depth,
                               int new_layers, int new_flags) {
    delete_all();
    // Must come before create_textures, which reads the type, size and flags from the members.
    describe_target(new_type, new_width, new_height, new_depth, new_layers, new_flags);
    create_textures();
    destroyed = 0;
    return 1;
}

// A texture the own texture creation refused reports itself and stays attached, empty.
D3D11Texture *D3D11TextureRender::make_texture(int format, int texture_flags) const {
    auto *texture = new D3D11Texture();
    create_own(*texture, type, format, texture_flags);
    return texture;
}

void D3D11TextureRender::create_textures() {
    int samples = getMultisample();
    int texture_flags = D3D11Texture::USAGE_RENDER | own_texture_flags() |
                        Texture::getSampleFlag(samples, Texture::MULTISAMPLE_2);
    // A negative own format leaves the texture null even with OWN_COLOR set; the colour bits then
    // go to the target below.
    if ((flags & OWN_COLOR) && own_color_format() >= 0)
        color_texture = make_texture(own_color_format(), texture_flags);
    if ((flags & OWN_DEPTH) && own_depth_format() >= 0)
        depth_texture = make_texture(own_depth_format(), texture_flags);
    int multisample = flags & MULTISAMPLE_BITS;
    // Keeps only the lowest multisample bit when several are set: binary 0110 & -0110 gives 0010.
    // Zero stays zero.
    int target_flags = multisample & -multisample;
    // With COLOR_RGBA8, DEPTH_24 and OWN_COLOR, no multisampling and a colour texture made, the
    // target gets DEPTH_24 alone; with multisampling it gets both bits.
    if (samples || color_texture == nullptr)
        target_flags |= flags & COLOR_BITS;
    if (samples || depth_texture == nullptr)
        target_flags |= flags & DEPTH_BITS;
    // A 16-bit depth format has no stencil bits, so DEPTH_16 wins over DEPTH_STENCIL.
    if (target_flags & DEPTH_16)
        target_flags &= ~DEPTH_STENCIL;
    target = new D3D11RenderTarget(width, height, target_flags);
    target->setColorTexture(0, color_texture);
    target->setDepthTexture(depth_texture);
}

void D3D11TextureRender::clear() {
    // No flags means no textures and no buffers, but a 1x1 target still exists for the forwarding
    // methods.
    create(TEXTURE_RENDER_2D, 1, 1, 1, 1, 0);
}

void D3D11TextureRender::destroy() {
    for (D3D11Texture *texture : {color_texture, depth_texture}) {
        if (texture)
            texture->destroy();
    }
    target->release();
    delete_all();
    // An empty target of the same size stands in, so that calls made before the next enable still
    // have an object to reach.
    target = new D3D11RenderTarget(width, height, 0);
    destroyed = 1;
}

void D3D11TextureRender::setColorTexture(int index, Texture *texture) {
    // Only slot 0 has a texture of its own to fall back on; null for another slot is passed on as
    // null. The cast is unchecked, so the texture must be a D3D11Texture.
    if (index == 0 && texture == nullptr)
        texture = color_texture;
    target->setColorTexture(index, static_cast<D3D11Texture *>(texture));
}

Texture *D3D11TextureRender::getColorTexture(int index) const {
    return target->getColorTexture(index);
}

void D3D11TextureRender::setDepthTexture(Texture *texture) {
    target->setDepthTexture(static_cast<D3D11Texture *>(texture ? texture : depth_texture));
}

Texture *D3D11TextureRender::getDepthTexture() const {
    return target->getDepthTexture();
}

void D3D11TextureRender::setLayer(int layer) {
    target->setLayer(layer);
}

int D3D11TextureRender::getLayer() const {
    return target->getLayer();
}

int D3D11TextureRender::isEnabled() const {
    return target->isEnabled();
}

int D3D11TextureRender::isCompleted() {
    return target->isComplete();
}

void D3D11TextureRender::flush() {
    target->flush();
}

void D3D11TextureRender::enable() {
    // create takes its arguments by value, so passing the members it overwrites is fine. It also
    // clears destroyed, so the rebuild happens once.
    if (destroyed)
        create(type, width, height, depth, layers, flags);
    target->enable();
}

void D3D11TextureRender::disable() {
    target->disable();
}

void D3D11TextureRender::resolve(int) {
    target->flush();
}

size_t D3D11TextureRender::getMemoryUsage() const {
    size_t memory = target->getMemoryUsage();
    // Adds the target's own textures only; those attached by the caller are not added here.
    for (const D3D11Texture *texture : {color_texture, depth_texture}) {
        if (texture)
            memory += texture->getMemoryUsage();
    }
    return memory;
}
