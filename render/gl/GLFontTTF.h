/* GLFontTTF: a TrueType font of the OpenGL back end, with its face (GLFontTTFFace) and glyph
 * caches (GLFontTTFGlyphs).
 *
 * A glyph page is an RGBA8 texture, white with alpha 0 where no glyph lies; a glyph's coverage
 * goes into the alpha of its texels, so the text colour comes from the vertices alone. Pages
 * are no larger than the driver's GL_MAX_TEXTURE_SIZE, and a glyph reaching past a page's edge
 * is cut there. A drawn text binds a page only when its next glyph lies on another one.
 *
 * Rules of use:
 * - Main thread only, with the context current; draw between begin and end (GLFont's text
 *   state).
 * - clear (and release_textures) forget the pages without deleting them, for a context that
 *   is gone with them; the next text makes new ones. Destruction deletes the pages it knows.
 */

#pragma once

#include "corelib/Vector.h"
#include "gui/FontTTF.h"
#include "render/gl/GLFont.h"

class GLFontTTFGlyphs : public FontTTFGlyphs {
public:
    using FontTTFGlyphs::FontTTFGlyphs;
    ~GLFontTTFGlyphs() override;

    void release_textures() override;
    void render_string(int x, int y, const unsigned char *color, const unsigned int *str) override;
    void render_string(int x, int y, const unsigned char *color, const char *str) override;
    int create_texture() override;
    int render_glyph(int width, int height, const unsigned char *coverage) override;

    const Vector<unsigned int> &getTextures() const { return textures; }

protected:
    void bind_texture(int index) override;

private:
    Vector<unsigned int> textures;
};

class GLFontTTFFace : public FontTTFFace {
public:
    using FontTTFFace::FontTTFFace;

    // The glyph cache of a size (made on first use), for a look at its pages; null for a size
    // of 0 or less or an unloaded face.
    GLFontTTFGlyphs *getGlyphs(int size);

protected:
    FontTTFGlyphs *create_glyphs(int size) override;
};

class GLFontTTF : public FontTTF {
public:
    explicit GLFontTTF(const char *name) : FontTTF(new GLFontTTFFace(name)) {}

    GLFontTTFFace *getFace() const { return static_cast<GLFontTTFFace *>(source); }

    void begin(int width, int height) override { GLFont::begin_text(width, height); }
    void end() override { GLFont::end_text(); }
};
