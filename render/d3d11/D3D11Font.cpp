/*
 * Prepares the context for drawing text and keeps the state objects for it, one shared set and one
 * sampler per font kind, made on first use. Text is drawn between begin_text, which enables the
 * fixed-function layer and binds the states, and end_text, which disables the layer.
 */
#include "render/d3d11/D3D11Font.h"

#include "platform/Ffp.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

#include <cfloat>

/* D3D11FontStates.
 */

D3D11FontStates &D3D11FontStates::get(D3D11FontKind kind) {
    // Built at the first call and shared by every font of the kind. The index is not checked, so
    // kind must be below D3D11_NUM_FONT_KINDS.
    static D3D11FontStates shared[D3D11_NUM_FONT_KINDS];
    return shared[kind];
}

// The three go together because begin_text looks at blend alone to decide whether to create them.
void D3D11FontStates::release() {
    releaseObject(blend);
    releaseObject(rasterizer);
    releaseObject(depth_stencil);
}

void D3D11FontStates::create() {
    ID3D11Device *device = D3D11Ext::getDevice();
    D3D11_BLEND_DESC blend_desc = {};
    D3D11_RENDER_TARGET_BLEND_DESC &target = blend_desc.RenderTarget[0];
    target.BlendEnable = TRUE;
    target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
    target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOp = D3D11_BLEND_OP_ADD;
    // Both alpha factors are zero, so drawn pixels store alpha 0 in the target, while colour
    // blends by the glyph's alpha.
    target.SrcBlendAlpha = D3D11_BLEND_ZERO;
    target.DestBlendAlpha = D3D11_BLEND_ZERO;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    device->CreateBlendState(&blend_desc, &blend);
    D3D11_RASTERIZER_DESC rasterizer_desc = {};
    rasterizer_desc.FillMode = D3D11_FILL_SOLID;
    rasterizer_desc.CullMode = D3D11_CULL_NONE;
    rasterizer_desc.FrontCounterClockwise = TRUE;
    rasterizer_desc.DepthClipEnable = TRUE;
    device->CreateRasterizerState(&rasterizer_desc, &rasterizer);
    // Depth and stencil tests stay off through the zeroed fields. The operations are still filled
    // in, since zero is not a valid stencil operation.
    D3D11_DEPTH_STENCIL_DESC depth_desc = {};
    depth_desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    depth_desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
    depth_desc.StencilReadMask = depth_desc.StencilWriteMask = 0xff;
    depth_desc.FrontFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                            D3D11_COMPARISON_ALWAYS};
    depth_desc.BackFace = depth_desc.FrontFace;
    device->CreateDepthStencilState(&depth_desc, &depth_stencil);
}

void D3D11FontStates::begin_text(int width, int height) {
    if (blend == nullptr)
        create();
    if (Ffp *ffp = Ffp::get()) {
        // The layer uploads its matrix only while enabled, so enable must come before setOrtho.
        ffp->enable(0);
        ffp->setOrtho(width, height);
    }
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    const float factor[4] = {};
    context->RSSetState(rasterizer);
    context->OMSetDepthStencilState(depth_stencil, 0);
    context->OMSetBlendState(blend, factor, 0xffffffffu);
}

// The rasterizer, depth-stencil and blend states stay bound; whoever draws next sets its own.
void D3D11FontStates::end_text() {
    if (Ffp *ffp = Ffp::get())
        ffp->disable();
}

/* D3D11FontSampler.
 */

D3D11FontSampler &D3D11FontSampler::get(D3D11FontKind kind) {
    static D3D11FontSampler shared[D3D11_NUM_FONT_KINDS];
    return shared[kind];
}

void D3D11FontSampler::release() {
    releaseObject(sampler);
}

void D3D11FontSampler::bind() {
    if (sampler == nullptr) {
        D3D11_SAMPLER_DESC desc = {};
        desc.Filter = D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT;
        desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        // Read only by anisotropic filters, so it has no effect with this one.
        desc.MaxAnisotropy = 16;
        desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
        // A zero here would hold sampling at the most detailed mip level; FLT_MAX leaves the whole
        // chain open.
        desc.MaxLOD = FLT_MAX;
        D3D11Ext::getDevice()->CreateSamplerState(&desc, &sampler);
    }
    // Going through the sampler cache makes repeated binds of the same sampler free of context
    // calls.
    D3D11Ext::setFragmentSampler(0, sampler);
}
