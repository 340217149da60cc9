/*
 * Turns the GUI's mask, blend and clipping requests into the back end's device calls, dropping
 * those that change nothing. A clipping region runs beginStencil, incrementStencil and its shape,
 * testStencil and its content, decrementStencil and the shape again, then endStencil.
 */
#include "gui/GuiBackEnd.h"

#include "gui/GuiMaterialBase.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/Texture.h"

#include <cstring>

namespace {

constexpr int GUI_TEXTURE_FLAGS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z |
                                  Texture::FILTER_LINEAR | Texture::ANISOTROPY_16;

int validFactor(int factor) {
    return factor >= GUI_BLEND_ZERO && factor <= GUI_BLEND_ONE_MINUS_DEST_ALPHA ? factor : 0;
}

} // namespace

bool GuiBackEnd::isTrueType(const char *name) {
    return name == nullptr || strstr(name, ".ttf") || strstr(name, ".TTF");
}

// Only the cache is reset; no device call is made, so the device must already be in this state
// when drawing starts.
void GuiBackEnd::render() {
    buffer_mask = GUI_BUFFER_ALL;
    blend_src = GUI_BLEND_SRC_ALPHA;
    blend_dest = GUI_BLEND_ONE_MINUS_SRC_ALPHA;
    stencil_level = -1;
    Gui::render();
}

TextureImage *GuiBackEnd::create_texture(const Image &image, int dynamic) {
    RenderManager *manager = engine_globals.render_manager;
    const int flags = GUI_TEXTURE_FLAGS | (dynamic ? dynamic_flags : 0);
    return manager ? manager->createTextureImage(image, flags) : nullptr;
}

void GuiBackEnd::setBufferMask(int mask) {
    if (GuiMaterialBase *material = getMaterial())
        return material->setBufferMask(mask);
    if (mask == buffer_mask)
        return;
    buffer_mask = mask;
    apply_buffer_mask(mask);
}

void GuiBackEnd::setBlendFunc(int src, int dest) {
    if (GuiMaterialBase *material = getMaterial())
        return material->setBlendFunc(src, dest);
    if (src == blend_src && dest == blend_dest)
        return;
    // The raw pair is cached, so repeating an out-of-range request is still recognised as a
    // repeat.
    blend_src = src;
    blend_dest = dest;
    apply_blend(validFactor(src), validFactor(dest));
}

void GuiBackEnd::beginStencil() {
    // Level 0 means cleared with no region open, so a later region in the frame reuses the stencil
    // without another clear.
    if (stencil_level == -1) {
        clear_stencil();
        stencil_level = 0;
    }
    if (stencil_level++ == 0)
        switch_stencil(1);
}

void GuiBackEnd::endStencil() {
    if (stencil_level <= 0)
        return;
    // Lowered first so the outer region's level becomes the reference: closing level 2 tests
    // against 1.
    stencil_level--;
    if (stencil_level == 0)
        switch_stencil(0);
    else
        stencil_reference(stencil_level);
}

void GuiBackEnd::enableStencil() {
    if (stencil_level > 0)
        switch_stencil(1);
}

void GuiBackEnd::disableStencil() {
    if (stencil_level > 0)
        switch_stencil(0);
}

void GuiBackEnd::incrementStencil() {
    // At level 2 the reference is 1, so stored 1 becomes 2 and 0 stays.
    stencil_operation(STENCIL_INCREMENT, stencil_level - 1);
    setBufferMask(0);
}

void GuiBackEnd::decrementStencil() {
    stencil_operation(STENCIL_DECREMENT, stencil_level);
    setBufferMask(0);
}

void GuiBackEnd::testStencil() {
    stencil_operation(STENCIL_KEEP, stencil_level);
    setBufferMask(GUI_BUFFER_ALL);
}
