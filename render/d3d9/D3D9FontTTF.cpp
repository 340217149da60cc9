/*
 * Glyph pages are textures held in a vector, and a page's number is its index there.
 * create_texture appends a page, and render_glyph writes into the last one at the base class's pen
 * position and returns its number. The render_string overloads set the sampler state and leave the
 * layout to draw_string.
 */
#include "render/d3d9/D3D9FontTTF.h"

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Font.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Release.h"

#include <algorithm>

namespace {

constexpr const char *TTF_COLOR_MESSAGE = "D3D9FontTTFGlyphs::render_string(): unknown color code %d\n";

} // namespace

/* D3D9FontTTFGlyphs.
 */

D3D9FontTTFGlyphs::~D3D9FontTTFGlyphs() {
    for (IDirect3DTexture9 *&texture : textures)
        releaseObject(texture);
}

void D3D9FontTTFGlyphs::release_textures() {
    // Emptying the vector makes page numbers start at 0 again, and render_glyph returns -1 until
    // create_texture has added a page.
    for (IDirect3DTexture9 *&texture : textures)
        releaseObject(texture);
    textures.clear();
}

void D3D9FontTTFGlyphs::render_string(int x, int y, const unsigned char *color,
                                      const unsigned int *str) {
    D3D9Font::bind_sampler();
    draw_string(x, y, color, str, TTF_COLOR_MESSAGE);
}

void D3D9FontTTFGlyphs::render_string(int x, int y, const unsigned char *color,
                                      const char *str) {
    D3D9Font::bind_sampler();
    draw_string(x, y, color, str, TTF_COLOR_MESSAGE);
}

void D3D9FontTTFGlyphs::bind_texture(int index) {
    D3D9Ext::getDevice()->SetTexture(0, textures[index]);
}

int D3D9FontTTFGlyphs::create_texture() {
    const D3DCAPS9 *caps = D3D9Ext::getCaps();
    // The cap comes before the size is read for the new page. The minimum is taken as DWORD,
    // before the cast, so a huge reported limit can't turn into a negative int; a limit of 16384
    // passes unchanged, and anything above 32768 becomes 32768.
    cap_texture_size(int(std::min<DWORD>(caps->MaxTextureWidth, 0x8000)),
                     int(std::min<DWORD>(caps->MaxTextureHeight, 0x8000)));
    IDirect3DTexture9 *texture = D3D9Font::create_texture(
        getTextureWidth(), getTextureHeight(),
        "D3D9FontTTFGlyphs()::create_texture(): can't create %dx%d texture\n");
    // Nothing is appended on failure, so the existing page numbers stay valid.
    if (texture == nullptr)
        return 0;
    D3DLOCKED_RECT rect = {};
    if (!D3D9Ext::error(texture->LockRect(0, &rect, nullptr, 0))) {
        clear_page(getTextureWidth(), getTextureHeight(), static_cast<unsigned char *>(rect.pBits),
                   size_t(rect.Pitch), 2);
        texture->UnlockRect(0);
    }
    textures.append(texture);
    return 1;
}

int D3D9FontTTFGlyphs::render_glyph(int width, int height, const unsigned char *coverage) {
    const int last = textures.size() - 1;
    int cut_width = width, cut_height = height;
    cut_glyph(cut_width, cut_height);
    // With no page yet this returns -1; a glyph cut to nothing still gets the page number, without
    // a lock.
    if (last < 0 || cut_width == 0 || cut_height == 0)
        return last;
    D3DLOCKED_RECT rect = {};
    if (D3D9Ext::error(textures[last]->LockRect(0, &rect, nullptr, 0))) {
        Log::error("D3D9FontTTFGlyphs::render_glyph(): can't lock texture\n");
        return last;
    }
    const size_t pitch = size_t(rect.Pitch);
    // Rows are pitch bytes apart and texels two bytes wide: with the pen at (10, 3) and a pitch of
    // 512, the glyph starts at byte 3 * 512 + 10 * 2 = 1556.
    unsigned char *origin = static_cast<unsigned char *>(rect.pBits) +
                            size_t(getPenY()) * pitch + size_t(getPenX()) * 2;
    // The uncut width goes along because the coverage rows keep their full length even when fewer
    // columns are written.
    write_glyph(coverage, width, cut_width, cut_height, origin, pitch, 2);
    textures[last]->UnlockRect(0);
    return last;
}

/* D3D9FontTTFFace.
 */

FontTTFGlyphs *D3D9FontTTFFace::create_glyphs(int size) {
    return new D3D9FontTTFGlyphs(getFace(), size);
}

D3D9FontTTFGlyphs *D3D9FontTTFFace::getGlyphs(int size) {
    // The cast holds because create_glyphs makes this type.
    return static_cast<D3D9FontTTFGlyphs *>(get_glyphs(size));
}

/* D3D9FontTTF.
 */

void D3D9FontTTF::begin(int width, int height) {
    D3D9Font::begin_text(width, height);
}

void D3D9FontTTF::end() {
    D3D9Font::end_text();
}
