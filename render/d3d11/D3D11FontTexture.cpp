/*
 * Draws bitmap text from a single texture built out of the font's glyph image. The first bind
 * converts the image, creates the texture and its view, and later binds reuse them until a
 * release. The glyph object owns the texture and view, while the sampler and the text states are
 * shared by kind and counted through join and leave.
 */
#include "render/d3d11/D3D11FontTexture.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Font.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

/* D3D11FontTextureGlyphs.
 */

D3D11FontTextureGlyphs::D3D11FontTextureGlyphs(const char *name) : FontTextureGlyphs(name) {
    D3D11FontSampler::get(D3D11_FONT_BITMAP).join();
}

D3D11FontTextureGlyphs::~D3D11FontTextureGlyphs() {
    releaseObject(view);
    releaseObject(texture);
    D3D11FontSampler::get(D3D11_FONT_BITMAP).leave();
}

bool D3D11FontTextureGlyphs::isSamplerCreated() {
    return D3D11FontSampler::get(D3D11_FONT_BITMAP).isCreated();
}

// Only the objects go, not this user's place in the sampler's count. With the view gone, the next
// bind goes through create again.
void D3D11FontTextureGlyphs::release() {
    releaseObject(view);
    releaseObject(texture);
    D3D11FontSampler::get(D3D11_FONT_BITMAP).release();
}

// The view serves as the sign that the texture is ready, so an existing one skips the load test.
// The test comes before create because create reads the image's size and pixels.
int D3D11FontTextureGlyphs::bind() {
    if (view == nullptr && (!isLoaded() || !create()))
        return 0;
    D3D11FontSampler::get(D3D11_FONT_BITMAP).bind();
    D3D11Ext::getContext()->PSSetShaderResources(0, 1, &view);
    return 1;
}

// The image was kept in R8; after the first conversion it stays RGBA8 with the luminance in
// alpha, ready for the texture of the next clear.
int D3D11FontTextureGlyphs::create() {
    const Image &image = get_texture_image(Image::IMAGE_FORMAT_RGBA8);
    ID3D11Device *device = D3D11Ext::getDevice();
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(image.getWidth());
    desc.Height = UINT(image.getHeight());
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    // An immutable texture must get its texels at creation and can't be updated afterwards, so a
    // changed image needs a new texture.
    desc.Usage = D3D11_USAGE_IMMUTABLE;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // The pitch is the bytes of one row: at 4 bytes a pixel, an image 256 pixels wide gives 1024.
    const D3D11_SUBRESOURCE_DATA data = {image.getPixels(0),
                                         UINT(image.getPixelSize() * image.getWidth()), 0};
    if (D3D11Ext::error(device->CreateTexture2D(&desc, &data, &texture))) {
        releaseObject(texture);
        Log::error("D3D11FontTextureGlyphs::render_string(): can't create %dx%d texture\n",
                   image.getWidth(), image.getHeight());
        return 0;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC view_desc = {};
    view_desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view_desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view_desc.Texture2D.MipLevels = 1;
    device->CreateShaderResourceView(texture, &view_desc, &view);
    return 1;
}

/* D3D11FontTexture.
 */

D3D11FontTexture::D3D11FontTexture(const char *name)
    : FontTexture(new D3D11FontTextureGlyphs(name)) {
    D3D11FontStates::get(D3D11_FONT_BITMAP).join();
}

D3D11FontTexture::~D3D11FontTexture() {
    D3D11FontStates::get(D3D11_FONT_BITMAP).leave();
}

bool D3D11FontTexture::isStateCreated() {
    return D3D11FontStates::get(D3D11_FONT_BITMAP).isCreated();
}

// Unlike the destructor's leave, this releases the states even while other bitmap fonts count as
// users; their next begin makes the states again.
void D3D11FontTexture::clear() {
    getGlyphs()->release();
    D3D11FontStates::get(D3D11_FONT_BITMAP).release();
}

void D3D11FontTexture::begin(int width, int height) {
    D3D11FontStates::get(D3D11_FONT_BITMAP).begin_text(width, height);
}

void D3D11FontTexture::end() {
    D3D11FontStates::end_text();
}
