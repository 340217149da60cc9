/* NULLFontTexture: a bitmap font of the null back end. It measures text with the glyph set's
 * cell metrics scaled to the requested size (each scaled result truncated), as the other back
 * ends do, and draws nothing (NULLFont).
 */

#pragma once

#include "gui/FontTextureGlyphs.h"
#include "render/core/NULLFont.h"

class NULLFontTextureGlyphs : public FontTextureGlyphs {
public:
    using FontTextureGlyphs::FontTextureGlyphs;
};

class NULLFontTexture : public NULLFont {
public:
    explicit NULLFontTexture(const char *name);
    ~NULLFontTexture() override;

    int isLoaded() const override { return glyphs->isLoaded(); }
    void clear() override {}
    void setOutline(int) override {}
    void setHSpacing(int spacing) override { glyphs->setHSpacing(spacing); }
    void setVSpacing(int spacing) override { glyphs->setVSpacing(spacing); }
    int getHeight(int size) override;
    int getWidth(int size, unsigned int code) override;
    int getSize(int size, const unsigned int *str, int &width, int &height) override;
    int getSize(int size, const char *str, int &width, int &height) override;

private:
    NULLFontTextureGlyphs *glyphs;
};
