/*
 * Turns the GUI's requests for fonts and textures into null objects and passes colour mask and
 * blending on to the material.
 */
#include "render/core/NULLGui.h"

#include "render/core/NULLFontTTF.h"
#include "render/core/NULLFontTexture.h"
#include "render/core/NULLTexture.h"

#include <cstring>

namespace {

constexpr int GUI_TEXTURE_FLAGS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z |
                                  Texture::FILTER_LINEAR | Texture::ANISOTROPY_16;

} // namespace

NULLGui::NULLGui() {
    init();
}

NULLGui::NULLGui(const char *skin_path) {
    // The path is set before init, so that init already sees it.
    path = skin_path;
    init();
}

Font *NULLGui::create_font(const char *name) {
    // Null is tested first because strstr needs a string. The match is by case and anywhere in the
    // name: "a.ttf" and "A.TTF" give TrueType, "a.Ttf" gives a bitmap font.
    if (name == nullptr || strstr(name, ".ttf") || strstr(name, ".TTF"))
        return new NULLFontTTF(name);
    return new NULLFontTexture(name);
}

TextureImage *NULLGui::create_texture(const Image &image, int) {
    return new NULLTextureImage(image, GUI_TEXTURE_FLAGS);
}

void NULLGui::setBufferMask(int mask) {
    if (GuiMaterialBase *material = getMaterial())
        material->setBufferMask(mask);
}

void NULLGui::setBlendFunc(int src, int dest) {
    if (GuiMaterialBase *material = getMaterial())
        material->setBlendFunc(src, dest);
}
