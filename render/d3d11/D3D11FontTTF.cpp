/*
 * Draws TrueType text from pages of glyph texels, each page a texture with a view. The base
 * class's text drawing picks pages through bind_texture, while create_texture adds a page and
 * render_glyph uploads one glyph at the pen position of the newest page. The textures and views
 * arrays run in parallel, so one index names the same page in both. The glyph caches share one
 * sampler and the fonts one set of text states; constructors join these and destructors leave
 * them, so the counts stay balanced whatever releases happen in between.
 */
#include "render/d3d11/D3D11FontTTF.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Font.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

namespace {


constexpr const char *TTF_COLOR_MESSAGE = "D3D11FontTTFGlyphs::render_string(): unknown color code %d\n";

} // namespace

/* D3D11FontTTFGlyphs.
 */

D3D11FontTTFGlyphs::D3D11FontTTFGlyphs(FT_FaceRec_ *face, int size) : FontTTFGlyphs(face, size) {
    D3D11FontSampler::get(D3D11_FONT_TRUETYPE).join();
}

D3D11FontTTFGlyphs::~D3D11FontTTFGlyphs() {
    release_pages();
    D3D11FontSampler::get(D3D11_FONT_TRUETYPE).leave();
}

bool D3D11FontTTFGlyphs::isSamplerCreated() {
    return D3D11FontSampler::get(D3D11_FONT_TRUETYPE).isCreated();
}

// A view holds its own reference to its texture, so a page's memory is freed only once both are
// released. Both arrays are emptied together, which keeps their indices matched for the pages made
// next.
void D3D11FontTTFGlyphs::release_pages() {
    for (ID3D11ShaderResourceView *&view : views)
        releaseObject(view);
    for (ID3D11Texture2D *&texture : textures)
        releaseObject(texture);
    views.clear();
    textures.clear();
}

// The sampler goes for every glyph cache at once, but the user count is untouched, so the
// destructor's leave still pairs with the constructor's join.
void D3D11FontTTFGlyphs::release_textures() {
    release_pages();
    D3D11FontSampler::get(D3D11_FONT_TRUETYPE).release();
}

void D3D11FontTTFGlyphs::render_string(int x, int y, const unsigned char *color,
                                       const unsigned int *str) {
    D3D11FontSampler::get(D3D11_FONT_TRUETYPE).bind();
    draw_string(x, y, color, str, TTF_COLOR_MESSAGE);
}

void D3D11FontTTFGlyphs::render_string(int x, int y, const unsigned char *color,
                                       const char *str) {
    D3D11FontSampler::get(D3D11_FONT_TRUETYPE).bind();
    draw_string(x, y, color, str, TTF_COLOR_MESSAGE);
}

void D3D11FontTTFGlyphs::bind_texture(int index) {
    D3D11Ext::getContext()->PSSetShaderResources(0, 1, &views[index]);
}

// Returns 1 with the page appended to both arrays, or 0 with neither changed when the texture
// can't be made. The page's index is therefore the old size of the arrays.
int D3D11FontTTFGlyphs::create_texture() {
    ID3D11Device *device = D3D11Ext::getDevice();
    const int width = getTextureWidth(), height = getTextureHeight();
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // A texture made without initial data has undefined texels, so the whole page is filled in
    // memory first. A page 256 texels wide has rows of 256 * 4 = 1024 bytes, the pitch passed
    // below.
    Vector<unsigned char> texels;
    texels.resize(width * height * 4);
    clear_page(width, height, texels.get(), size_t(width) * 4, 4);
    const D3D11_SUBRESOURCE_DATA data = {texels.get(), UINT(width) * 4, 0};
    ID3D11Texture2D *texture = nullptr;
    if (D3D11Ext::error(device->CreateTexture2D(&desc, &data, &texture))) {
        releaseObject(texture);
        Log::error("D3D11FontTTFGlyphs::create_texture(): can't create %dx%d texture\n", width,
                   height);
        return 0;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC view_desc = {};
    view_desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view_desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view_desc.Texture2D.MipLevels = 1;
    ID3D11ShaderResourceView *view = nullptr;
    device->CreateShaderResourceView(texture, &view_desc, &view);
    textures.append(texture);
    views.append(view);
    return 1;
}

// Returns the index of the page that holds the glyph, or -1 when there is no page yet. A glyph
// with nothing left after the cut, such as one without any coverage area, uploads nothing but
// still gets the page index.
int D3D11FontTTFGlyphs::render_glyph(int width, int height, const unsigned char *coverage) {
    const int last = textures.size() - 1;
    int cut_width = width, cut_height = height;
    cut_glyph(cut_width, cut_height);
    if (last < 0 || cut_width == 0 || cut_height == 0)
        return last;
    Vector<unsigned char> texels;
    texels.resize(cut_width * cut_height * 4);
    // The source rows keep the uncut width as their stride, while the texel rows are packed to the
    // cut width; mixing the two would shear a glyph that was cut at the right edge.
    write_glyph(coverage, width, cut_width, cut_height, texels.get(), size_t(cut_width) * 4, 4);
    const UINT x = UINT(getPenX()), y = UINT(getPenY());
    // Right and bottom are exclusive: a 10 by 12 glyph at pen (20, 30) fills the box from (20, 30)
    // to (30, 42). A 2D texture takes 0 and 1 as front and back.
    const D3D11_BOX box = {x, y, 0, x + UINT(cut_width), y + UINT(cut_height), 1};
    D3D11Ext::getContext()->UpdateSubresource(textures[last], 0, &box, texels.get(),
                                              UINT(cut_width) * 4, 0);
    return last;
}

/* D3D11FontTTFFace.
 */

FontTTFGlyphs *D3D11FontTTFFace::create_glyphs(int size) {
    return new D3D11FontTTFGlyphs(getFace(), size);
}

// The cast holds because create_glyphs makes no other type for this face.
D3D11FontTTFGlyphs *D3D11FontTTFFace::getGlyphs(int size) {
    return static_cast<D3D11FontTTFGlyphs *>(get_glyphs(size));
}

/* D3D11FontTTF.
 */

D3D11FontTTF::D3D11FontTTF(const char *name) : FontTTF(new D3D11FontTTFFace(name)) {
    D3D11FontStates::get(D3D11_FONT_TRUETYPE).join();
}

D3D11FontTTF::~D3D11FontTTF() {
    D3D11FontStates::get(D3D11_FONT_TRUETYPE).leave();
}

bool D3D11FontTTF::isStateCreated() {
    return D3D11FontStates::get(D3D11_FONT_TRUETYPE).isCreated();
}

void D3D11FontTTF::clear() {
    FontTTF::clear();
    D3D11FontStates::get(D3D11_FONT_TRUETYPE).release();
}

void D3D11FontTTF::begin(int width, int height) {
    D3D11FontStates::get(D3D11_FONT_TRUETYPE).begin_text(width, height);
}

void D3D11FontTTF::end() {
    D3D11FontStates::end_text();
}
