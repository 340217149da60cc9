/*
 * Keeps a TrueType font's glyph pages as OpenGL textures and draws strings from them.
 * create_texture appends a blank page, render_glyph uploads a glyph at the pen position of the
 * newest page and returns that page's index, and bind_texture turns such an index back into a
 * texture. The indices are positions in textures, so the order of that list must not change while
 * glyphs refer to it.
 */
#include "render/gl/GLFontTTF.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

/* GLFontTTFGlyphs.
 */

GLFontTTFGlyphs::~GLFontTTFGlyphs() {
    for (unsigned int texture : textures)
        GLExt::deleteTexture(texture);
}

void GLFontTTFGlyphs::release_textures() {
    textures.clear();
}

void GLFontTTFGlyphs::render_string(int x, int y, const unsigned char *color,
                                    const unsigned int *str) {
    draw_string(x, y, color, str, "GLFontTTFGlyphs::render_string(): unknown color code %d\n");
}

void GLFontTTFGlyphs::render_string(int x, int y, const unsigned char *color, const char *str) {
    draw_string(x, y, color, str, "GLFontTTFGlyphs::render_string(): unknown color code %d\n");
}

void GLFontTTFGlyphs::bind_texture(int index) {
    GLExt::setTexture(0, GL_TEXTURE_2D, textures[index]);
}

// The size is capped to the driver's limit before getTextureWidth and getTextureHeight are read,
// so the texel buffer and the texture agree.
int GLFontTTFGlyphs::create_texture() {
    GLint max_size = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    cap_texture_size(max_size, max_size);
    const int width = getTextureWidth(), height = getTextureHeight();
    Vector<unsigned char> texels;
    texels.resize(width * height * 4);
    clear_page(width, height, texels.get(), size_t(width) * 4, 4);
    textures.append(GLFont::create_texture(width, height, texels.get()));
    return 1;
}

// Returns the index of the page used, or -1 when there is no page yet. A glyph with nothing left
// after the cut uploads nothing but still gets the page index.
int GLFontTTFGlyphs::render_glyph(int width, int height, const unsigned char *coverage) {
    const int last = textures.size() - 1;
    int cut_width = width, cut_height = height;
    cut_glyph(cut_width, cut_height);
    if (last < 0 || cut_width == 0 || cut_height == 0)
        return last;
    GLExt::bindTexture(0, GL_TEXTURE_2D, textures[last]);
    Vector<unsigned char> texels;
    texels.resize(cut_width * cut_height * 4);
    // The coverage rows are still width apart after a cut, while the texel rows are packed at
    // cut_width * 4 bytes.
    write_glyph(coverage, width, cut_width, cut_height, texels.get(), size_t(cut_width) * 4, 4);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, getPenX(), getPenY(), cut_width, cut_height, GL_RGBA,
                       GL_UNSIGNED_BYTE, texels.get());
    return last;
}

/* GLFontTTFFace.
 */

FontTTFGlyphs *GLFontTTFFace::create_glyphs(int size) {
    return new GLFontTTFGlyphs(getFace(), size);
}

// The downcast holds because create_glyphs makes only GLFontTTFGlyphs.
GLFontTTFGlyphs *GLFontTTFFace::getGlyphs(int size) {
    return static_cast<GLFontTTFGlyphs *>(get_glyphs(size));
}
