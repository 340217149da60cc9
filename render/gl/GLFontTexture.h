/* GLFontTexture: a bitmap font of the OpenGL back end, drawn from one texture of its glyph
 * image (GLFontTextureGlyphs).
 *
 * The texture is made at the first draw: the image becomes RGBA8 in place, white with the
 * luminance as alpha, so the text colour comes from the vertices alone. clear forgets the
 * texture without deleting it (for a context that is gone with it); the next draw makes a new
 * one from the image, already converted. A font whose image did not load draws nothing.
 * The formatted draws share one 4096-byte buffer among all bitmap fonts of the back end (text
 * cut at 4095 characters).
 *
 * Rules of use: main thread only, with the context current; draw between begin and end.
 */

#pragma once

#include "gui/FontTextureGlyphs.h"
#include "render/gl/GLFont.h"

class GLFontTextureGlyphs : public FontTextureGlyphs {
public:
    using FontTextureGlyphs::FontTextureGlyphs;
    ~GLFontTextureGlyphs() override;

    // Binds the texture to unit 0, made first when there is none; 0 when the image is not loaded.
    int bind();
    void forget() { texture = 0; }
    unsigned int getTexture() const { return texture; }

private:
    void create();

    unsigned int texture = 0;
};

class GLFontTexture : public GLFont {
public:
    explicit GLFontTexture(const char *name);
    ~GLFontTexture() override;

    GLFontTextureGlyphs *getGlyphs() const { return glyphs; }

    int isLoaded() const override { return glyphs->isLoaded(); }
    void clear() override { glyphs->forget(); }
    void setOutline(int outline) override { glyphs->setOutline(outline); }
    void setHSpacing(int spacing) override { glyphs->setHSpacing(spacing); }
    void setVSpacing(int spacing) override { glyphs->setVSpacing(spacing); }
    int getHeight(int size) override { return glyphs->getHeight(size); }
    int getWidth(int size, unsigned int code) override { return glyphs->getWidth(size, code); }
    int getSize(int size, const unsigned int *str, int &width, int &height) override;
    int getSize(int size, const char *str, int &width, int &height) override;
    void render(int x, int y, int size, const unsigned int *str) override;
    void render(int x, int y, int size, const char *str) override;
    void vrenderf(int x, int y, int size, const char *format, va_list args) override;
    using GLFont::render;
    using GLFont::vrenderf;

private:
    GLFontTextureGlyphs *glyphs;
};
