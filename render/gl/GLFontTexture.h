/* GLFontTexture: a bitmap font of the OpenGL back end, drawn from one texture of its glyph
 * image (GLFontTextureGlyphs).
 *
 * The texture is made at the first draw: the image becomes RGBA8 in place, white with the
 * luminance as alpha, so the text colour comes from the vertices alone. clear forgets the
 * texture without deleting it (for a context that is gone with it); the next draw makes a new
 * one from the image, already converted.
 *
 * Rules of use: main thread only, with the context current; draw between begin and end.
 */

#pragma once

#include "gui/FontTexture.h"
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

class GLFontTexture : public FontTexture {
public:
    explicit GLFontTexture(const char *name) : FontTexture(new GLFontTextureGlyphs(name)) {}

    GLFontTextureGlyphs *getGlyphs() const { return static_cast<GLFontTextureGlyphs *>(source); }

    void clear() override { getGlyphs()->forget(); }
    void begin(int width, int height) override { GLFont::begin_text(width, height); }
    void end() override { GLFont::end_text(); }

protected:
    int bind_glyphs() override { return getGlyphs()->bind(); }
};
