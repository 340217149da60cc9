/*
 * Turns the steps of mask drawing into blend and depth-stencil states set on the immediate
 * context. The states live in one file-wide record shared by all instances: begin_mask makes those
 * that are missing, and the later steps only bind them. The reference from getMaskReference ties
 * the steps together, being written to the stencil where a mask shape covers it and then compared
 * when the masked content is drawn.
 */
#include "render/d3d11/D3D11Flash.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

namespace {

enum { FLASH_BLEND_ALPHA, FLASH_BLEND_NO_COLOR, NUM_FLASH_BLENDS };
enum { FLASH_STENCIL_OFF, FLASH_STENCIL_TEST, FLASH_STENCIL_WRITE, NUM_FLASH_STENCILS };

// The states every D3D11Flash shares, and the number of instances alive.
struct FlashStates {
    // Raised by each constructor and lowered by each destructor; reaching 0 releases the shared
    // states.
    int instances = 0;
    ID3D11BlendState *blend[NUM_FLASH_BLENDS] = {};
    ID3D11DepthStencilState *stencil[NUM_FLASH_STENCILS] = {};
};

FlashStates flash_states;

// Only target 0 is described: with IndependentBlendEnable left at zero, Direct3D applies it to
// every bound target.
D3D11_BLEND_DESC flashBlendDesc(int state) {
    D3D11_BLEND_DESC desc = {};
    D3D11_RENDER_TARGET_BLEND_DESC &target = desc.RenderTarget[0];
    target.SrcBlend = target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    target.DestBlend = target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOp = target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.BlendEnable = state == FLASH_BLEND_ALPHA;
    target.RenderTargetWriteMask = state == FLASH_BLEND_ALPHA ? D3D11_COLOR_WRITE_ENABLE_ALL : 0;
    return desc;
}

// With the depth test off, a pixel can end only in the fail or pass operation. The value that
// replace writes and equal compares is not part of the state; it is given at binding.
D3D11_DEPTH_STENCIL_DESC flashStencilDesc(int state) {
    D3D11_DEPTH_STENCIL_DESC desc = {};
    desc.DepthEnable = FALSE;
    desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
    desc.StencilEnable = state != FLASH_STENCIL_OFF;
    desc.StencilReadMask = desc.StencilWriteMask = 0xff;
    D3D11_DEPTH_STENCILOP_DESC &face = desc.FrontFace;
    face.StencilFailOp = face.StencilDepthFailOp = face.StencilPassOp = D3D11_STENCIL_OP_KEEP;
    face.StencilFunc = D3D11_COMPARISON_ALWAYS;
    if (state == FLASH_STENCIL_TEST)
        face.StencilFunc = D3D11_COMPARISON_EQUAL;
    if (state == FLASH_STENCIL_WRITE)
        face.StencilPassOp = D3D11_STENCIL_OP_REPLACE;
    // Both faces behave alike, so the winding of the movie's shapes doesn't matter.
    desc.BackFace = face;
    return desc;
}

// Makes the states that are missing; a refused one stays null (the context's default).
void createFlashStates() {
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr)
        return;
    // Each slot is checked by itself, so a state that was refused is tried again at the next mask
    // while the others are kept.
    for (int i = 0; i < NUM_FLASH_BLENDS; i++) {
        D3D11_BLEND_DESC desc = flashBlendDesc(i);
        if (flash_states.blend[i] == nullptr &&
            D3D11Ext::error(device->CreateBlendState(&desc, &flash_states.blend[i])))
            flash_states.blend[i] = nullptr;
    }
    for (int i = 0; i < NUM_FLASH_STENCILS; i++) {
        D3D11_DEPTH_STENCIL_DESC desc = flashStencilDesc(i);
        if (flash_states.stencil[i] == nullptr &&
            D3D11Ext::error(device->CreateDepthStencilState(&desc, &flash_states.stencil[i])))
            flash_states.stencil[i] = nullptr;
    }
}

void releaseFlashStates() {
    for (ID3D11BlendState *&state : flash_states.blend)
        releaseObject(state);
    for (ID3D11DepthStencilState *&state : flash_states.stencil)
        releaseObject(state);
}

// A null state selects Direct3D's default, which has the depth test on and the stencil off.
void setFlashStencil(int state, int reference) {
    if (ID3D11DeviceContext *context = D3D11Ext::getContext())
        context->OMSetDepthStencilState(flash_states.stencil[state], UINT(reference));
}

// The null factor stands for ones and neither state uses it; the full mask lets every sample be
// written.
void setFlashBlend(int state) {
    if (ID3D11DeviceContext *context = D3D11Ext::getContext())
        context->OMSetBlendState(flash_states.blend[state], nullptr, 0xffffffff);
}

} // namespace

D3D11Flash::D3D11Flash() {
    flash_states.instances++;
}

// Delegating first counts the instance before loading starts, so the destructor's decrement has
// its match even when the movie fails to load.
D3D11Flash::D3D11Flash(const char *name) : D3D11Flash() {
    load(name);
}

D3D11Flash::~D3D11Flash() {
    clear();
    if (--flash_states.instances == 0)
        releaseFlashStates();
}

// This also takes the states from other living instances, which get them back at their next
// begin_mask; it should not be called in the middle of a mask.
void D3D11Flash::clear_resources() {
    Flash::clear_resources();
    releaseFlashStates();
}

void D3D11Flash::begin_mask() {
    // Comes before the shared mask code so that the states exist by the time a later step binds
    // them.
    createFlashStates();
    StencilFlash::begin_mask();
}

void D3D11Flash::clear_stencil() {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    ID3D11DepthStencilView *view = nullptr;
    // OMGetRenderTargets adds a reference to the view it returns, hence the release at the end.
    // The clear touches the stencil only, so the depth value 1.0 is ignored.
    context->OMGetRenderTargets(0, nullptr, &view);
    if (view)
        context->ClearDepthStencilView(view, D3D11_CLEAR_STENCIL, 1.0f, 0);
    releaseObject(view);
}

void D3D11Flash::enable_stencil() {
    setFlashStencil(FLASH_STENCIL_TEST, getMaskReference());
}

// Only the depth-stencil state changes; the blend state stays as last set.
void D3D11Flash::end_mask() {
    setFlashStencil(FLASH_STENCIL_OFF, 0);
}

// Draws the mask shape invisibly: with reference 1, each covered pixel's stencil becomes 1 and its
// colour stays. begin_mask_test then lets content through only where the stencil equals its
// reference.
void D3D11Flash::begin_mask_write() {
    setFlashStencil(FLASH_STENCIL_WRITE, getMaskReference());
    setFlashBlend(FLASH_BLEND_NO_COLOR);
}

void D3D11Flash::begin_mask_test() {
    setFlashStencil(FLASH_STENCIL_TEST, getMaskReference());
    setFlashBlend(FLASH_BLEND_ALPHA);
}
