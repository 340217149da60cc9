/* D3D11FontTexture: a bitmap font of the Direct3D 11 back end, drawn from one immutable texture
 * of its glyph image (D3D11FontTextureGlyphs).
 *
 * The texture is made at the first draw from level 0 of the image, which becomes RGBA8 in
 * place, white with the luminance as alpha, so the text colour comes from the vertices alone.
 * A texture that can't be made is logged and tried again (with its message) at every draw,
 * which draws nothing. The glyph sets share one sampler (D3D11FontSampler), bound before every
 * text with the texture on the pixel shader's slot 0; the fonts share their text state
 * (D3D11FontStates, made at a begin). clear releases the texture, the shared sampler and the
 * text state; the next draw makes them again. The last font or glyph set releases its kind's
 * shared objects.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device; draw between begin and
 * end.
 */

#pragma once

#include "gui/FontTexture.h"

struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;

class D3D11FontTextureGlyphs : public FontTextureGlyphs {
public:
    explicit D3D11FontTextureGlyphs(const char *name);
    ~D3D11FontTextureGlyphs() override;

    // The texture and sampler bound, made first when missing; 0 when they can't be.
    int bind();
    // The texture, its view and the shared sampler released.
    void release();

    ID3D11Texture2D *getTexture() const { return texture; }
    static bool isSamplerCreated();

private:
    int create();

    ID3D11Texture2D *texture = nullptr;
    ID3D11ShaderResourceView *view = nullptr;
};

class D3D11FontTexture : public FontTexture {
public:
    explicit D3D11FontTexture(const char *name);
    ~D3D11FontTexture() override;

    D3D11FontTextureGlyphs *getGlyphs() const {
        return static_cast<D3D11FontTextureGlyphs *>(source);
    }
    static bool isStateCreated();

    void clear() override;
    void begin(int width, int height) override;
    void end() override;

protected:
    int bind_glyphs() override { return getGlyphs()->bind(); }
};
