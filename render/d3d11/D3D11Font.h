/* D3D11Font: what the Direct3D 11 TrueType and bitmap fonts share: the 2D text state of begin
 * and end, kept in three state objects per font kind (D3D11FontStates), and the glyph sampler
 * of a glyph kind (D3D11FontSampler).
 *
 * begin_text draws with the fixed-function program 0 in pixels of the target, top left origin:
 * blending by source alpha into the colour (alpha written as 0 + 0), no culling, no depth test,
 * depth writes or stencil. end_text turns the program off; the states stay set. The states go
 * straight to the immediate context, past the renderer's state cache, which the renderer puts
 * right again at the start of each view.
 *
 * Each shared object is made on first use and lives until the last object of its kind goes
 * (leave), or until a release (a font's clear, a glyph cache's release_textures); then it is
 * made again on the next use. The glyph sampler is linear, clamped, without mipmaps.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device; each user counts itself
 * in with join and out with leave.
 */

#pragma once

enum D3D11FontKind {
    D3D11_FONT_TRUETYPE = 0,
    D3D11_FONT_BITMAP,
    D3D11_NUM_FONT_KINDS,
};

struct ID3D11BlendState;
struct ID3D11RasterizerState;
struct ID3D11DepthStencilState;
struct ID3D11SamplerState;

// A shared object counted by its users, released by the last one.
class D3D11FontShared {
public:
    virtual ~D3D11FontShared() = default;

    void join() { users++; }
    void leave() {
        if (--users == 0)
            release();
    }
    virtual void release() = 0;

private:
    int users = 0;
};

class D3D11FontStates : public D3D11FontShared {
public:
    static D3D11FontStates &get(D3D11FontKind kind);

    void release() override;

    void begin_text(int width, int height);
    static void end_text();

    bool isCreated() const { return blend != nullptr; }

private:
    void create();

    ID3D11BlendState *blend = nullptr;
    ID3D11RasterizerState *rasterizer = nullptr;
    ID3D11DepthStencilState *depth_stencil = nullptr;
};

class D3D11FontSampler : public D3D11FontShared {
public:
    static D3D11FontSampler &get(D3D11FontKind kind);

    void release() override;

    // Made first when missing, then bound to the pixel shader's slot 0.
    void bind();

    bool isCreated() const { return sampler != nullptr; }

private:
    ID3D11SamplerState *sampler = nullptr;
};
