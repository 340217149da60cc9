/* D3D11FontTTF: a TrueType font of the Direct3D 11 back end, with its face (D3D11FontTTFFace)
 * and glyph caches (D3D11FontTTFGlyphs).
 *
 * A glyph page is an RGBA8 texture with its shader resource view; a glyph's texels are white
 * with its coverage in alpha, so the text colour comes from the vertices alone. A new page is
 * white at alpha 0 (FontTTFGlyphs::clear_page): filtering reads the neighbours of the glyph
 * rectangles, which are two texels apart. A glyph reaching past a page's edge is cut there. A drawn text binds a page to the pixel shader's
 * slot 0 only when its next glyph lies on another one, and binds the caches' shared glyph
 * sampler (D3D11FontSampler) before every text.
 *
 * The fonts share their text state (D3D11FontStates, made at a begin); clear releases it with
 * the glyph pages, and so does the last font's destruction. release_textures also releases
 * the shared glyph sampler, which the next text makes again.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device; draw between begin and
 * end.
 */

#pragma once

#include "corelib/Vector.h"
#include "gui/FontTTF.h"

struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;

class D3D11FontTTFGlyphs : public FontTTFGlyphs {
public:
    D3D11FontTTFGlyphs(FT_FaceRec_ *face, int size);
    ~D3D11FontTTFGlyphs() override;

    void release_textures() override;
    void render_string(int x, int y, const unsigned char *color, const unsigned int *str) override;
    void render_string(int x, int y, const unsigned char *color, const char *str) override;
    int create_texture() override;
    int render_glyph(int width, int height, const unsigned char *coverage) override;

    const Vector<ID3D11Texture2D *> &getTextures() const { return textures; }
    static bool isSamplerCreated();

protected:
    void bind_texture(int index) override;

private:
    void release_pages();

    Vector<ID3D11Texture2D *> textures;
    Vector<ID3D11ShaderResourceView *> views;
};

class D3D11FontTTFFace : public FontTTFFace {
public:
    using FontTTFFace::FontTTFFace;

    // The glyph cache of a size (made on first use); null for a size of 0 or less or an
    // unloaded face.
    D3D11FontTTFGlyphs *getGlyphs(int size);

protected:
    FontTTFGlyphs *create_glyphs(int size) override;
};

class D3D11FontTTF : public FontTTF {
public:
    explicit D3D11FontTTF(const char *name);
    ~D3D11FontTTF() override;

    D3D11FontTTFFace *getFace() const { return static_cast<D3D11FontTTFFace *>(source); }
    static bool isStateCreated();

    void clear() override;
    void begin(int width, int height) override;
    void end() override;
};
