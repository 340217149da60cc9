#include "render/gl/GLFontTTF.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

#include <algorithm>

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

// Only glyph rectangles are ever sampled, but linear filtering reads their neighbours: white at
// alpha 0 keeps the edges of every glyph clean.
int GLFontTTFGlyphs::create_texture() {
    GLint max_size = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    cap_texture_size(max_size);
    const int width = getTextureWidth(), height = getTextureHeight();
    Vector<unsigned char> texels;
    texels.resize(width * height * 4);
    for (int i = 0; i < texels.size(); i += 4) {
        texels[i] = texels[i + 1] = texels[i + 2] = 255;
        texels[i + 3] = 0;
    }
    textures.append(GLFont::create_texture(width, height, texels.get()));
    return 1;
}

// Rows and columns past the page's edge are left out: a glyph taller than its row in the last
// one, or wider than the page.
int GLFontTTFGlyphs::render_glyph(int width, int height, const unsigned char *coverage) {
    const int last = textures.size() - 1;
    const int x = getPenX(), y = getPenY();
    const int cut_width = std::min(width, getTextureWidth() - x);
    const int cut_height = std::min(height, getTextureHeight() - y);
    if (width == 0 || height == 0 || last < 0 || cut_width <= 0 || cut_height <= 0)
        return last;
    GLExt::bindTexture(0, GL_TEXTURE_2D, textures[last]);
    Vector<unsigned char> texels;
    texels.resize(cut_width * cut_height * 4);
    unsigned char *texel = texels.get();
    for (int row = 0; row < cut_height; row++) {
        for (int column = 0; column < cut_width; column++, texel += 4) {
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = coverage[size_t(row) * size_t(width) + size_t(column)];
        }
    }
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, cut_width, cut_height, GL_RGBA, GL_UNSIGNED_BYTE,
                       texels.get());
    return last;
}

/* GLFontTTFFace.
 */

FontTTFGlyphs *GLFontTTFFace::create_glyphs(int size) {
    return new GLFontTTFGlyphs(getFace(), size);
}

GLFontTTFGlyphs *GLFontTTFFace::getGlyphs(int size) {
    return static_cast<GLFontTTFGlyphs *>(get_glyphs(size));
}

/* GLFontTTF.
 */

GLFontTTF::GLFontTTF(const char *name) : face(new GLFontTTFFace(name)) {}

GLFontTTF::~GLFontTTF() {
    delete face;
}

int GLFontTTF::getSize(int size, const unsigned int *str, int &width, int &height) {
    return face->getSize(size, str, width, height);
}

int GLFontTTF::getSize(int size, const char *str, int &width, int &height) {
    return face->getSize(size, str, width, height);
}

void GLFontTTF::render(int x, int y, int size, const unsigned int *str) {
    face->render(x, y, size, color, str);
}

void GLFontTTF::render(int x, int y, int size, const char *str) {
    face->render(x, y, size, color, str);
}

void GLFontTTF::vrenderf(int x, int y, int size, const char *format, va_list args) {
    face->renderf(x, y, size, color, format, args);
}
