/* FontTexture: a bitmap font of a drawing back end: its glyph set (FontTextureGlyphs, of the
 * back end's own class, owned) answers every measure; a text is drawn from the glyph set's
 * texture, which the back end binds (bind_glyphs, making it first when there is none). A font
 * whose image did not load draws nothing. The formatted draws share one 4096-byte buffer among
 * all bitmap fonts (text cut at 4095 characters).
 *
 * Rules of use: main thread only; draw between begin and end.
 */

#pragma once

#include "gui/FontDrawn.h"
#include "gui/FontTextureGlyphs.h"

class FontTexture : public FontOf<FontTextureGlyphs> {
public:
    explicit FontTexture(FontTextureGlyphs *glyphs) : FontOf(glyphs) {}

    int getSize(int size, const unsigned int *str, int &width, int &height) override;
    int getSize(int size, const char *str, int &width, int &height) override;
    void render(int x, int y, int size, const unsigned int *str) override;
    void render(int x, int y, int size, const char *str) override;
    void vrenderf(int x, int y, int size, const char *format, va_list args) override;
    using FontDrawn::render;
    using FontDrawn::vrenderf;

protected:
    // The glyph set's texture bound for drawing, made first when there is none; 0 (nothing is
    // drawn) when it can't be.
    virtual int bind_glyphs() = 0;
};
