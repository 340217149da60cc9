/*
 * A bitmap font draws from a single texture that is built lazily. bind makes it through create
 * when the pointer is null, then sets the sampler state and stage 0; release drops it, so the next
 * bind builds it again from the image.
 */
#include "render/d3d9/D3D9FontTexture.h"

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Font.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Release.h"

#include <cstring>

/* D3D9FontTextureGlyphs.
 */

D3D9FontTextureGlyphs::~D3D9FontTextureGlyphs() {
    releaseObject(texture);
}

void D3D9FontTextureGlyphs::release() {
    releaseObject(texture);
}

int D3D9FontTextureGlyphs::bind() {
    // An existing texture skips both checks; an unloaded font returns 0 before create can touch
    // its image.
    if (texture == nullptr && (!isLoaded() || !create()))
        return 0;
    D3D9Font::bind_sampler();
    D3D9Ext::getDevice()->SetTexture(0, texture);
    return 1;
}

// The image was kept in R8; after the first conversion it stays RG8, ready for the texture of
// the next clear.
int D3D9FontTextureGlyphs::create() {
    const Image &image = get_texture_image(Image::IMAGE_FORMAT_RG8);
    const int width = image.getWidth(), height = image.getHeight();
    texture = D3D9Font::create_texture(
        width, height, "D3D9FontTextureGlyphs::render_string(): can't create %dx%d texture\n");
    if (texture == nullptr)
        return 0;
    D3DLOCKED_RECT rect = {};
    if (D3D9Ext::error(texture->LockRect(0, &rect, nullptr, 0))) {
        Log::error("D3D9FontTextureGlyphs::render_string(): can't lock texture\n");
        return 1;
    }
    // The image's rows are tightly packed, while the locked rows are Pitch bytes apart, which may
    // be more. A width of 100 copies 200 bytes per row and leaves any padding alone, so one single
    // copy would skew the glyphs.
    const size_t row = size_t(width) * 2;
    for (int y = 0; y < height; y++)
        memcpy(static_cast<unsigned char *>(rect.pBits) + size_t(y) * size_t(rect.Pitch),
               image.getPixels(0) + size_t(y) * row, row);
    texture->UnlockRect(0);
    return 1;
}

/* D3D9FontTexture.
 */

void D3D9FontTexture::begin(int width, int height) {
    D3D9Font::begin_text(width, height);
}

void D3D9FontTexture::end() {
    D3D9Font::end_text();
}
