/*
 * Keeps the attachments of a render target and moves the null layer's viewport and sample count to
 * it and back. A create call clears the target, stores the new description and then makes the own
 * textures, which depend on that description. Attachments set from outside are borrowed; only the
 * two own textures are deleted here. Enable and disable belong in pairs, and nested targets must
 * be disabled in reverse order, since each one saves what it found.
 */
#include "render/core/NULLTextureRender.h"

#include "render/core/NULLLayer.h"
#include "render/core/NULLTexture.h"

#include <cstring>

NULLTextureRender::~NULLTextureRender() {
    clear();
}

int NULLTextureRender::describe(int new_type, int new_width, int new_height, int new_depth,
                                int new_layers, int new_flags) {
    // Deletes the own textures of the former description before their pointers are replaced below.
    clear();
    describe_target(new_type, new_width, new_height, new_depth, new_layers, new_flags);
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
    // The own textures go first; the loop after it then drops the attachments that belong to
    // others.
    destroy();
    for (Texture *&texture : color_textures)
        texture = nullptr;
    depth_texture = nullptr;
}

// The attachments that were the own textures go with them.
void NULLTextureRender::destroy() {
    // Detaching comes before the deletion, so no slot keeps a pointer to a deleted texture. One
    // own texture may sit in several slots, hence the full loop. Borrowed textures stay attached.
    for (Texture *&texture : color_textures) {
        if (texture == own_color)
            texture = nullptr;
    }
    if (depth_texture == own_depth)
        depth_texture = nullptr;
    delete own_color;
    delete own_depth;
    // Null pointers make a second call do nothing, as when the destructor follows an explicit
    // destroy.
    own_color = nullptr;
    own_depth = nullptr;
}

void NULLTextureRender::create_own_textures() {
    if (flags & OWN_COLOR) {
        // With -1 no own texture is made: own_color stays null and slot 0 stays empty until a
        // texture is set.
        int format = own_color_format();
        // The null back end keeps no own texture of the packed float format.
        if (format != -1 && format != Texture::FORMAT_RG11B10F)
            color_textures[0] = own_color = create_own_texture(format);
    }
    if (flags & OWN_DEPTH) {
        int format = own_depth_format();
        if (format != -1)
            depth_texture = own_depth = create_own_texture(format);
    }
}

NULLTexture *NULLTextureRender::create_own_texture(int format) const {
    NULLTexture *texture = new NULLTexture();
    // Type and flags are read from the target, so they must already be set when this runs.
    create_own(*texture, type, format, own_texture_flags());
    return texture;
}

void NULLTextureRender::setColorTexture(int index, Texture *texture) {
    if (index < 0 || index >= NUM_COLORS)
        return;
    // Null in slot 0 brings the own colour texture back, which may itself be null; null in slots 1
    // to 3 just empties them.
    color_textures[index] = texture == nullptr && index == 0 ? own_color : texture;
}

Texture *NULLTextureRender::getColorTexture(int index) const {
    return index >= 0 && index < NUM_COLORS ? color_textures[index] : nullptr;
}

void NULLTextureRender::setDepthTexture(Texture *texture) {
    // Null means the own depth texture here too, if there is one.
    depth_texture = texture ? texture : own_depth;
}

void NULLTextureRender::enable() {
    enabled = 1;
    // Copies four integers: x, y, width and height. A second enable without a disable would save
    // this target's own viewport over the outer one.
    memcpy(saved_viewport, NULLLayer::getViewport(), sizeof(saved_viewport));
    saved_multisample = NULLLayer::getMultisample();
    const Texture *color = color_textures[0];
    // With a 512 x 256 texture in slot 0 of a 1024 x 1024 target, the viewport becomes 512 x 256.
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
