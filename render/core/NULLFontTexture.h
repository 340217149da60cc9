/* NULLFontTexture: a bitmap font of the null back end. It measures text with the glyph set's
 * cell metrics scaled to the requested size (each scaled result truncated), as the other back
 * ends do, and draws nothing. begin and end switch the null fixed-function layer on and off.
 */

#pragma once

#include "gui/Font.h"
#include "gui/FontTextureGlyphs.h"

class NULLFontTextureGlyphs : public FontTextureGlyphs {
public:
    using FontTextureGlyphs::FontTextureGlyphs;
};

class NULLFontTexture : public Font {
public:
    explicit NULLFontTexture(const char *name);
    ~NULLFontTexture() override;

    int isLoaded() const override { return glyphs->isLoaded(); }
    void clear() override {}
    void begin(int width, int height) override;
    void end() override;
    void setColor(float, float, float, float) override {}
    void setColor(const vec4 &) override {}
    void setOutline(int) override {}
    void setHSpacing(int spacing) override { glyphs->setHSpacing(spacing); }
    void setVSpacing(int spacing) override { glyphs->setVSpacing(spacing); }
    int getHeight(int size) override;
    int getWidth(int size, unsigned int code) override;
    int getSize(int size, const unsigned int *str, int &width, int &height) override;
    int getSize(int size, const char *str, int &width, int &height) override;
    void render(int, int, int, const unsigned int *) override {}
    void render(int, int, int, const char *) override {}
    void render(int, const unsigned int *) override {}
    void render(int, const char *) override {}
    void renderf(int, int, int, const char *, ...) override {}
    void renderf(int, const char *, ...) override {}
    void vrenderf(int, int, int, const char *, va_list) override {}
    void vrenderf(int, const char *, va_list) override {}

private:
    NULLFontTextureGlyphs *glyphs;
};
