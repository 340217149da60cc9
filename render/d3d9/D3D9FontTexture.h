/* D3D9FontTexture: a bitmap font of the Direct3D 9 back end, drawn from one managed A8L8
 * texture of its glyph image (D3D9FontTextureGlyphs).
 *
 * The texture is made at the first draw from level 0 of the image, which becomes RG8 in place:
 * luminance 255 and the image's luminance as alpha, so the text colour comes from the vertices
 * alone. A texture that can't be made is logged and tried again at every draw, which draws
 * nothing; one that can't be locked is logged and drawn unfilled. A drawn text sets the text
 * sampler state (D3D9Font) and binds the texture to stage 0. clear releases the texture; the
 * next draw makes it again.
 *
 * Rules of use: main thread only, with D3D9Ext holding the device; draw between begin and end.
 */

#pragma once

#include "gui/FontTexture.h"

struct IDirect3DTexture9;

class D3D9FontTextureGlyphs : public FontTextureGlyphs {
public:
    using FontTextureGlyphs::FontTextureGlyphs;
    ~D3D9FontTextureGlyphs() override;

    // The texture and the sampler state set, the texture made first when missing; 0 when it
    // can't be.
    int bind();
    void release();

    IDirect3DTexture9 *getTexture() const { return texture; }

private:
    int create();

    IDirect3DTexture9 *texture = nullptr;
};

class D3D9FontTexture : public FontTexture {
public:
    explicit D3D9FontTexture(const char *name) : FontTexture(new D3D9FontTextureGlyphs(name)) {}

    D3D9FontTextureGlyphs *getGlyphs() const { return static_cast<D3D9FontTextureGlyphs *>(source); }

    void clear() override { getGlyphs()->release(); }
    void begin(int width, int height) override;
    void end() override;

protected:
    int bind_glyphs() override { return getGlyphs()->bind(); }
};
