/* NULLFontTTF: a TrueType font of the null back end. It measures text with the face's real
 * metrics, exactly as the other back ends do, and draws nothing (NULLFont): its glyph caches
 * make no pages (adding one succeeds, a glyph bitmap goes to page 0).
 */

#pragma once

#include "gui/FontTTFFace.h"
#include "render/core/NULLFont.h"

class NULLFontTTFGlyphs : public FontTTFGlyphs {
public:
    using FontTTFGlyphs::FontTTFGlyphs;

    void release_textures() override {}
    void render_string(int, int, const unsigned char *, const unsigned int *) override {}
    void render_string(int, int, const unsigned char *, const char *) override {}
    int create_texture() override { return 1; }
    int render_glyph(int, int, const unsigned char *) override { return 0; }

protected:
    void bind_texture(int) override {}
};

class NULLFontTTFFace : public FontTTFFace {
public:
    using FontTTFFace::FontTTFFace;

protected:
    FontTTFGlyphs *create_glyphs(int size) override;
};

class NULLFontTTF : public NULLFont {
public:
    explicit NULLFontTTF(const char *name);
    ~NULLFontTTF() override;

    int isLoaded() const override { return face->isLoaded(); }
    void clear() override { face->clear(); }
    void setOutline(int outline) override { face->setOutline(outline); }
    void setHSpacing(int spacing) override { face->setHSpacing(spacing); }
    void setVSpacing(int spacing) override { face->setVSpacing(spacing); }
    int getHeight(int size) override { return face->getHeight(size); }
    int getWidth(int size, unsigned int code) override { return face->getWidth(size, code); }
    int getSize(int size, const unsigned int *str, int &width, int &height) override;
    int getSize(int size, const char *str, int &width, int &height) override;

private:
    NULLFontTTFFace *face;
};
