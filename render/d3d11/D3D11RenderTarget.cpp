/*
 * Owns the buffers and views of an off-screen target and switches the context between it and
 * whatever was bound before. Construction makes the buffers that the flags ask for and sets
 * complete once they exist. Attached textures are borrowed; bind chooses, slot by slot, between a
 * texture's view and the target's own. enable saves the bindings, viewport and sample count, flush
 * resolves the target's multisampled buffers into plain textures, and disable puts the saved set
 * back without resolving anything.
 */
#include "render/d3d11/D3D11RenderTarget.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/resources/TextureRender.h"

namespace {

using TR = TextureRender;

// One row ties an engine flag to its Direct3D format and to the bytes per pixel, which serve only
// the memory count.
struct BufferFormat {
    int flag;
    DXGI_FORMAT format;
    int bytes;
};

// The first flag set wins.
const BufferFormat COLOR_FORMATS[] = {
    {TR::COLOR_R5G6B5, DXGI_FORMAT_B5G6R5_UNORM, 2},
    {TR::COLOR_RGBA8, DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    {TR::COLOR_RGB10A2, DXGI_FORMAT_R10G10B10A2_UNORM, 4},
    {TR::COLOR_RGBA16, DXGI_FORMAT_R16G16B16A16_UNORM, 8},
    {TR::COLOR_RGBA16F, DXGI_FORMAT_R16G16B16A16_FLOAT, 8},
    {TR::COLOR_RGBA32F, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {TR::COLOR_RG11B10F, DXGI_FORMAT_R11G11B10_FLOAT, 4},
};

// Null means that no colour buffer was asked for, which is valid: the target then draws into
// attached textures or has depth alone.
const BufferFormat *colorFormatOf(int flags) {
    for (const BufferFormat &row : COLOR_FORMATS) {
        if (flags & row.flag)
            return &row;
    }
    return nullptr;
}

// 16-bit depth has no stencil form; the construction refuses it before asking.
BufferFormat depthFormatOf(int flags) {
    if (flags & TR::DEPTH_16)
        return {TR::DEPTH_16, DXGI_FORMAT_D16_UNORM, 2};
    if (flags & TR::DEPTH_24)
        return {TR::DEPTH_24, DXGI_FORMAT_D24_UNORM_S8_UINT, 4};
    if ((flags & TR::DEPTH_32F) && (flags & TR::DEPTH_STENCIL))
        return {TR::DEPTH_32F, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, 8};
    if (flags & TR::DEPTH_32F)
        return {TR::DEPTH_32F, DXGI_FORMAT_D32_FLOAT, 4};
    return {0, DXGI_FORMAT_UNKNOWN, 0};
}

bool isMultisampled(const D3D11Texture *texture) {
    return texture && texture->getMultisample() > 1;
}

} // namespace

D3D11RenderTarget::D3D11RenderTarget(int width, int height, int flags)
    : width(width), height(height), flags(flags),
      samples(Texture::getSampleCount(flags, TR::MULTISAMPLE_2)) {
    // Each early return leaves complete unset; what has been made by then stays in the members,
    // and the destructor releases it.
    if (colorFormatOf(flags) && !create_color_buffer())
        return;
    if ((flags & TR::DEPTH_16) && (flags & TR::DEPTH_STENCIL)) {
        Log::error("D3D11RenderTarget::D3D11RenderTarget(): can't use 8 bit stencil with 16 bits "
                   "depth\n");
        return;
    }
    if (depthFormatOf(flags).flag && !create_depth_buffer())
        return;
    // samples is 0 without multisampling, which must not zero the count. A 1024 x 1024 target with
    // RGBA8 and 24-bit depth takes 8 MiB, and 32 MiB with four samples.
    if (samples)
        memory *= size_t(samples);
    complete = 1;
}

D3D11RenderTarget::~D3D11RenderTarget() {
    // A target destroyed while enabled still holds references to the saved views; they are given
    // back here, without binding those views again.
    release_saved();
    release();
}

ID3D11Texture2D *D3D11RenderTarget::create_buffer(int format, unsigned int bind) const {
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT(format);
    // Direct3D counts a plain texture as one sample, while this class uses 0 for it.
    desc.SampleDesc.Count = UINT(samples ? samples : 1);
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bind;
    ID3D11Texture2D *buffer = nullptr;
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr || FAILED(device->CreateTexture2D(&desc, nullptr, &buffer)))
        return nullptr;
    return buffer;
}

bool D3D11RenderTarget::create_color_buffer() {
    const BufferFormat *format = colorFormatOf(flags);
    // Bound as a render target only, so shaders cannot read this buffer; its contents reach a
    // texture through flush.
    color_buffer = create_buffer(format->format, D3D11_BIND_RENDER_TARGET);
    if (color_buffer == nullptr) {
        Log::error("D3D11RenderTarget::D3D11RenderTarget(): can't create %dx%d render target "
                   "texture\n",
                   width, height);
        return false;
    }
    D3D11_RENDER_TARGET_VIEW_DESC desc = {};
    desc.Format = format->format;
    // The view's dimension must agree with the sample count of the buffer, or Direct3D refuses to
    // make the view.
    desc.ViewDimension = samples ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
    if (FAILED(D3D11Ext::getDevice()->CreateRenderTargetView(color_buffer, &desc, &target_view))) {
        target_view = nullptr;
        Log::error("D3D11RenderTarget::D3D11RenderTarget(): can't create %dx%d render target "
                   "view\n",
                   width, height);
        return false;
    }
    memory += size_t(width) * size_t(height) * size_t(format->bytes);
    return true;
}

bool D3D11RenderTarget::create_depth_buffer() {
    BufferFormat format = depthFormatOf(flags);
    depth_buffer = create_buffer(format.format, D3D11_BIND_DEPTH_STENCIL);
    if (depth_buffer == nullptr) {
        Log::error("D3D11RenderTarget::D3D11RenderTarget(): can't create %dx%d depth stencil "
                   "texture\n",
                   width, height);
        return false;
    }
    D3D11_DEPTH_STENCIL_VIEW_DESC desc = {};
    desc.Format = format.format;
    desc.ViewDimension = samples ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
    if (FAILED(D3D11Ext::getDevice()->CreateDepthStencilView(depth_buffer, &desc, &depth_view))) {
        depth_view = nullptr;
        Log::error("D3D11RenderTarget::D3D11RenderTarget(): can't create %dx%d depth stencil "
                   "view\n",
                   width, height);
        return false;
    }
    memory += size_t(width) * size_t(height) * size_t(format.bytes);
    return true;
}

// Forgets the attached textures without destroying them, as they belong to others. The saved
// bindings are left alone, so that disable can still restore them.
void D3D11RenderTarget::release() {
    layer = 0;
    for (D3D11Texture *&texture : color_textures)
        texture = nullptr;
    depth_texture = nullptr;
    samples = 0;
    releaseObject(target_view);
    releaseObject(depth_view);
    releaseObject(color_buffer);
    releaseObject(depth_buffer);
    memory = 0;
}

void D3D11RenderTarget::release_saved() {
    for (ID3D11RenderTargetView *&view : saved_targets)
        releaseObject(view);
    releaseObject(saved_depth);
}

/* Attachments.
 */

void D3D11RenderTarget::setColorTexture(int index, D3D11Texture *texture) {
    if (index < 0 || index >= NUM_COLOR_TEXTURES) {
        Log::error("D3D11RenderTarget::setColorTexture(): bad texture index %d\n", index);
        return;
    }
    // Null passes the test and detaches the slot. A refused texture leaves the former attachment
    // in place.
    if (texture && !texture->isColorFormat()) {
        Log::error("D3D11RenderTarget::setColorTexture(): unknown texture format %s\n",
                   texture->getFormatName());
        return;
    }
    color_textures[index] = texture;
    // While the target is in use a change has to reach the context at once; otherwise the next
    // enable binds it.
    if (enabled)
        bind();
}

D3D11Texture *D3D11RenderTarget::getColorTexture(int index) const {
    return index >= 0 && index < NUM_COLOR_TEXTURES ? color_textures[index] : nullptr;
}

void D3D11RenderTarget::setDepthTexture(D3D11Texture *texture) {
    if (texture && !texture->isDepthFormat()) {
        Log::error("D3D11RenderTarget::setDepthTexture(): unknown texture format %s\n",
                   texture->getFormatName());
        return;
    }
    depth_texture = texture;
    if (enabled)
        bind();
}

void D3D11RenderTarget::setLayer(int new_layer) {
    layer = new_layer;
    if (enabled)
        bind();
}

/* Binding.
 */

void D3D11RenderTarget::bind() const {
    // Layer -1 selects the view of the whole texture. A 2D texture has no layers to choose from,
    // so it takes that view whatever the layer is.
    bool whole = layer == -1;
    ID3D11RenderTargetView *views[NUM_COLOR_TEXTURES] = {};
    for (int i = 0; i < NUM_COLOR_TEXTURES; i++) {
        const D3D11Texture *texture = color_textures[i];
        // A multisampled target cannot mix in a plain texture, so that one is passed over: slot 0
        // falls back to the target's own buffer, to be resolved by flush, and slots 1 to 3 stay
        // empty.
        if (texture && (samples == 0 || isMultisampled(texture)))
            views[i] = whole || texture->getType() == Texture::TEXTURE_2D
                           ? texture->getRenderTargetView()
                           : texture->getRenderTargetView(layer);
        else if (i == 0)
            views[i] = target_view;
    }
    // The target's own depth view is the default; an attached texture replaces it under the same
    // condition as for colour.
    ID3D11DepthStencilView *depth = depth_view;
    if (depth_texture && (samples == 0 || isMultisampled(depth_texture)))
        depth = whole || depth_texture->getType() == Texture::TEXTURE_2D
                    ? depth_texture->getDepthStencilView()
                    : depth_texture->getDepthStencilView(layer);
    D3D11Ext::getContext()->OMSetRenderTargets(NUM_COLOR_TEXTURES, views, depth);
}

void D3D11RenderTarget::enable() {
    // A second enable keeps what the first one saved.
    if (!enabled) {
        D3D11Ext::getViewport(saved_viewport);
        saved_multisample = D3D11Ext::getMultisample();
        // The returned views carry a reference each, held until disable or the destructor releases
        // them. Saving again while enabled would overwrite these pointers, losing the references
        // and the way back.
        D3D11Ext::getContext()->OMGetRenderTargets(NUM_COLOR_TEXTURES, saved_targets, &saved_depth);
    }
    enabled = 1;
    bind();
    const D3D11Texture *first = color_textures[0];
    // The first colour texture sets the drawing area if there is one, as its size may differ from
    // the target's.
    D3D11Ext::setViewport(0, 0, first ? first->getWidth() : width,
                          first ? first->getHeight() : height);
    // D3D11RenderState reads this count when it flushes blending and the rasterizer state.
    D3D11Ext::setMultisample(samples);
}

void D3D11RenderTarget::disable() {
    if (!enabled)
        return;
    enabled = 0;
    // Bind first, release after: once bound, the context holds its own references, so the views
    // survive the release that follows.
    D3D11Ext::getContext()->OMSetRenderTargets(NUM_COLOR_TEXTURES, saved_targets, saved_depth);
    release_saved();
    D3D11Ext::setViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2],
                          saved_viewport[3]);
    D3D11Ext::setMultisample(saved_multisample);
}

// Only plain textures take a resolve: multisampled ones were drawn into directly.
void D3D11RenderTarget::flush() {
    if (samples == 0)
        return;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    const D3D11Texture *color = color_textures[0];
    // Only slot 0 can have been replaced by the target's own buffer in bind, so it is the only
    // colour slot to resolve. A target made without a colour flag has no buffer to copy from.
    if (color && !isMultisampled(color) && color_buffer && color->getTexture())
        context->ResolveSubresource(color->getTexture(), 0, color_buffer, 0,
                                    DXGI_FORMAT(color->getPixelFormat()));
    if (depth_texture && !isMultisampled(depth_texture) && depth_buffer &&
        depth_texture->getTexture())
        context->ResolveSubresource(depth_texture->getTexture(), 0, depth_buffer, 0,
                                    DXGI_FORMAT(depth_texture->getPixelFormat()));
}
