/* D3D9FontTTF: a TrueType font of the Direct3D 9 back end, with its face (D3D9FontTTFFace)
 * and glyph caches (D3D9FontTTFGlyphs).
 *
 * A glyph page is a managed A8L8 texture (so it survives a device reset), no larger than the
 * device's largest texture; a glyph's texels have luminance 255 and its coverage in alpha, so
 * the text colour comes from the vertices alone. A new page is white at alpha 0
 * (FontTTFGlyphs::clear_page): filtering reads the neighbours of the glyph rectangles, which
 * are two texels apart. A glyph reaching past a page's edge is
 * cut there; one that can't be written (the page can't be locked) is logged and left blank. A
 * drawn text sets the text sampler state (D3D9Font) and binds a page to stage 0 only when its
 * next glyph lies on another one.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device; draw between begin and end.
 */

#pragma once

#include "corelib/Vector.h"
#include "gui/FontTTF.h"

struct IDirect3DTexture9;

class D3D9FontTTFGlyphs : public FontTTFGlyphs {
public:
    using FontTTFGlyphs::FontTTFGlyphs;
    ~D3D9FontTTFGlyphs() override;

    void release_textures() override;
    void render_string(int x, int y, const unsigned char *color, const unsigned int *str) override;
    void render_string(int x, int y, const unsigned char *color, const char *str) override;
    int create_texture() override;
    int render_glyph(int width, int height, const unsigned char *coverage) override;

    const Vector<IDirect3DTexture9 *> &getTextures() const { return textures; }

protected:
    void bind_texture(int index) override;

private:
    Vector<IDirect3DTexture9 *> textures;
};

class D3D9FontTTFFace : public FontTTFFace {
public:
    using FontTTFFace::FontTTFFace;

    // The glyph cache of a size (made on first use); null for a size of 0 or less or an
    // unloaded face.
    D3D9FontTTFGlyphs *getGlyphs(int size);

protected:
    FontTTFGlyphs *create_glyphs(int size) override;
};

class D3D9FontTTF : public FontTTF {
public:
    explicit D3D9FontTTF(const char *name) : FontTTF(new D3D9FontTTFFace(name)) {}

    D3D9FontTTFFace *getFace() const { return static_cast<D3D9FontTTFFace *>(source); }

    void begin(int width, int height) override;
    void end() override;
};
