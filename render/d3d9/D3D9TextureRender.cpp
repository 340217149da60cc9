/*
 * Builds the colour and depth textures that the flags ask for and pairs them with one render
 * target, to which the drawing calls are passed on. Creation runs through clear, describe_target,
 * the own textures and then a target of the final size with those textures attached; the order
 * matters, since the later steps read the type, size and flags. The target exists from constructor
 * to destructor, so the forwarding methods use it without a test, while either own texture may be
 * null.
 */
#include "render/d3d9/D3D9TextureRender.h"

#include "render/d3d9/D3D9RenderTarget.h"
#include "render/d3d9/D3D9Texture.h"

#include <initializer_list>

namespace {

// The colour bits in the order of their precedence, with the own texture's format (-1: never
// a texture) and the target's colour bit.
const struct {
    int bit;
    int texture_format;
    // Used when the target has to make a surface of its own instead of drawing straight into a
    // texture.
    int target_bit;
} COLORS[] = {
    {TextureRender::COLOR_R5G6B5, Texture::FORMAT_R5G6B5, D3D9RenderTarget::COLOR_R5G6B5},
    {TextureRender::COLOR_RGBA8, Texture::FORMAT_RGBA8, D3D9RenderTarget::COLOR_A8R8G8B8},
    {TextureRender::COLOR_RGB10A2, Texture::FORMAT_RGB10A2, D3D9RenderTarget::COLOR_A2B10G10R10},
    {TextureRender::COLOR_RGBA16, Texture::FORMAT_RGBA16, D3D9RenderTarget::COLOR_A16B16G16R16},
    {TextureRender::COLOR_RGBA16F, Texture::FORMAT_RGBA16F, D3D9RenderTarget::COLOR_A16B16G16R16F},
    {TextureRender::COLOR_RGBA32F, Texture::FORMAT_RGBA32F, D3D9RenderTarget::COLOR_A32B32G32R32F},
    {TextureRender::COLOR_NULL, -1, D3D9RenderTarget::COLOR_NULL},
};

constexpr int MULTISAMPLE_BITS = TextureRender::MULTISAMPLE_2 | TextureRender::MULTISAMPLE_4 |
                                 TextureRender::MULTISAMPLE_8 | TextureRender::MULTISAMPLE_16;

} // namespace

// With flags 0 this 1 by 1 target is only a placeholder, which create replaces.
D3D9TextureRender::D3D9TextureRender() : target(new D3D9RenderTarget(1, 1, 0)) {}

D3D9TextureRender::~D3D9TextureRender() {
    delete color_texture;
    delete depth_texture;
    delete target;
}

// The release step is what differs between the callers: clear passes an empty one, destroy one
// that lets go of the device objects.
template <class Release>
void D3D9TextureRender::drop(Release release) {
    // Runs first, while the textures and the target it may touch are still alive.
    release();
    delete color_texture;
    delete depth_texture;
    delete target;
    // Nulled because create_color and create_depth may make nothing, and create would then attach
    // a deleted texture.
    color_texture = depth_texture = nullptr;
    target = new D3D9RenderTarget(1, 1, 0);
}

void D3D9TextureRender::clear() {
    drop([] {});
    describe_target(TEXTURE_RENDER_2D, 1, 1, 1, 1, 0);
}

// Unlike clear, this does not describe the target anew, so the type, size and flags of the last
// create stay while the target itself is back to 1 by 1.
void D3D9TextureRender::destroy() {
    drop([this] {
        for (D3D9Texture *texture : {color_texture, depth_texture}) {
            if (texture)
                texture->destroy();
        }
        target->release();
    });
}

int D3D9TextureRender::create2D(int new_width, int new_height, int new_flags) {
    return create(TEXTURE_RENDER_2D, new_width, new_height, 1, 1, new_flags);
}

int D3D9TextureRender::create3D(int new_width, int new_height, int new_depth, int new_flags) {
    return create(TEXTURE_RENDER_3D, new_width, new_height, new_depth, 1, new_flags);
}

int D3D9TextureRender::createCube(int new_width, int new_height, int new_flags) {
    // The six faces count as layers, and the depth stays 1.
    return create(TEXTURE_RENDER_CUBE, new_width, new_height, 1, 6, new_flags);
}

int D3D9TextureRender::create(int new_type, int new_width, int new_height, int new_depth,
                              int new_layers, int new_flags) {
    // Drops what an earlier create made; otherwise the new textures would overwrite the only
    // owning pointers to the old ones.
    clear();
    describe_target(new_type, new_width, new_height, new_depth, new_layers, new_flags);
    int texture_flags = D3D9Texture::USAGE_RENDER | own_texture_flags();
    create_color(texture_flags);
    create_depth(texture_flags);
    // This is the placeholder that clear left. Size and flags are constructor arguments, so the
    // final target is a new object.
    delete target;
    target = new D3D9RenderTarget(width, height, target_flags());
    if (color_texture)
        target->setColorTexture(0, color_texture);
    if (depth_texture)
        target->setDepthTexture(depth_texture);
    return 1;
}

void D3D9TextureRender::create_color(int texture_flags) {
    if ((flags & OWN_COLOR) == 0)
        return;
    // The first row whose bit is set decides and ends the search: with COLOR_RGBA8 and
    // COLOR_RGBA16F both set, the texture is RGBA8. COLOR_NULL ends it too, but without a texture.
    for (const auto &color : COLORS) {
        if ((flags & color.bit) == 0)
            continue;
        if (color.texture_format >= 0) {
            color_texture = new D3D9Texture();
            create_own(*color_texture, type, color.texture_format, texture_flags);
        }
        return;
    }
}

// Only a 2D target has a depth texture of its own; the others keep an empty one.
void D3D9TextureRender::create_depth(int texture_flags) {
    // DEPTH_16 wins over DEPTH_24 and ignores the stencil bit, so DEPTH_16 with DEPTH_STENCIL
    // gives plain D16. The -1 means that no depth bit is set, and then there is no texture, even
    // with DEPTH_STENCIL.
    int format = flags & DEPTH_16                                ? Texture::FORMAT_D16
                 : (flags & DEPTH_24) && (flags & DEPTH_STENCIL) ? Texture::FORMAT_D24S8
                 : (flags & DEPTH_24)                            ? Texture::FORMAT_D24
                                                                 : -1;
    if ((flags & OWN_DEPTH) == 0 || format < 0)
        return;
    depth_texture = new D3D9Texture();
    if (type == TEXTURE_RENDER_2D)
        depth_texture->create2D(width, height, format, texture_flags);
}

int D3D9TextureRender::target_flags() const {
    int multisample = flags & MULTISAMPLE_BITS;
    // The target's sample bits lie one place below the render texture's, so a single shift
    // converts the group; renumbering either set breaks this.
    int made = multisample >> 1;
    // Multisampling asks for a colour surface even beside an own texture, because the texture
    // cannot hold the samples itself.
    if (multisample || (flags & OWN_COLOR) == 0) {
        for (const auto &color : COLORS) {
            if (flags & color.bit) {
                made |= color.target_bit;
                break;
            }
        }
    }
    // The same rule for depth, decided apart from colour: a render texture may own one texture and
    // leave the other buffer to the target.
    if (multisample || (flags & OWN_DEPTH) == 0) {
        if (flags & DEPTH_16)
            made |= D3D9RenderTarget::DEPTH_D16;
        else if (flags & DEPTH_24)
            made |= D3D9RenderTarget::DEPTH_D24S8;
        // The stencil goes with either depth, so that D16 refuses it.
        if ((flags & (DEPTH_16 | DEPTH_24)) && (flags & DEPTH_STENCIL))
            made |= D3D9RenderTarget::STENCIL;
    }
    return made;
}

/* Attachments and the rest go to the target.
 */

void D3D9TextureRender::setColorTexture(int index, Texture *texture) {
    // The own texture put back in slot 0 may itself be null. In the other slots a null goes
    // through unchanged.
    target->setColorTexture(index, index == 0 && texture == nullptr ? color_texture : texture);
}

Texture *D3D9TextureRender::getColorTexture(int index) const {
    return target->getColorTexture(index);
}

void D3D9TextureRender::setDepthTexture(Texture *texture) {
    target->setDepthTexture(texture ? texture : depth_texture);
}

Texture *D3D9TextureRender::getDepthTexture() const {
    return target->getDepthTexture();
}

void D3D9TextureRender::setLayer(int layer) {
    target->setLayer(layer);
}

int D3D9TextureRender::getLayer() const {
    return target->getLayer();
}

int D3D9TextureRender::isEnabled() const {
    return target->isEnabled();
}

int D3D9TextureRender::isCompleted() {
    return target->isComplete();
}

void D3D9TextureRender::flush() {
    target->flush();
}

void D3D9TextureRender::enable() {
    target->enable();
}

void D3D9TextureRender::disable() {
    target->disable();
}

void D3D9TextureRender::resolve(int) {
    flush();
}

// The own textures count even while others are attached in their place; attached ones are not
// added here.
size_t D3D9TextureRender::getMemoryUsage() const {
    size_t memory = target->getMemoryUsage();
    for (const D3D9Texture *texture : {color_texture, depth_texture}) {
        if (texture)
            memory += texture->getMemoryUsage();
    }
    return memory;
}
