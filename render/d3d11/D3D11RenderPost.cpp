#include "render/d3d11/D3D11RenderPost.h"

#include "corelib/Log.h"
#include "platform/App.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Render.h"
#include "render/d3d11/D3D11RenderState.h"

namespace {

// No depth test or write; the stencil test and operation of both faces as given.
ID3D11DepthStencilState *createStencilState(D3D11_COMPARISON_FUNC func, D3D11_STENCIL_OP op,
                                            const char *name) {
    D3D11_DEPTH_STENCIL_DESC desc = {};
    desc.DepthEnable = FALSE;
    desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
    desc.StencilEnable = TRUE;
    desc.StencilReadMask = desc.StencilWriteMask = 0xff;
    desc.FrontFace = desc.BackFace = {op, op, op, func};
    ID3D11DepthStencilState *state = nullptr;
    if (FAILED(D3D11Ext::getDevice()->CreateDepthStencilState(&desc, &state))) {
        Log::error("D3D11RenderPost::renderScattering(): can't create depth stencil %s state\n",
                   name);
        state = nullptr;
    }
    return state;
}

} // namespace

D3D11RenderPost::D3D11RenderPost(D3D11Render *render) : RenderPost(render), d3d11_render(render) {}

D3D11RenderPost::~D3D11RenderPost() {
    release_stencil_states();
    release_saved();
}

void D3D11RenderPost::destroyResources() {
    RenderPost::destroyResources();
    release_stencil_states();
}

void D3D11RenderPost::release_stencil_states() {
    releaseObject(single_state);
    releaseObject(multiple_state);
}

void D3D11RenderPost::release_saved() {
    for (ID3D11RenderTargetView *&view : saved_targets)
        releaseObject(view);
    releaseObject(saved_depth);
}

void D3D11RenderPost::begin() {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    release_saved();
    context->OMGetRenderTargets(NUM_SAVED_TARGETS, saved_targets, &saved_depth);
    context->OMSetRenderTargets(0, nullptr, nullptr);
}

void D3D11RenderPost::end() {
    RenderPost::end();
    if (ID3D11DeviceContext *context = D3D11Ext::getContext())
        context->OMSetRenderTargets(NUM_SAVED_TARGETS, saved_targets, saved_depth);
    release_saved();
}

/* Scattering.
 */

int D3D11RenderPost::create_stencil_states() {
    if (single_state == nullptr)
        single_state = createStencilState(D3D11_COMPARISON_ALWAYS, D3D11_STENCIL_OP_REPLACE,
                                          "single");
    if (multiple_state == nullptr)
        multiple_state =
            createStencilState(D3D11_COMPARISON_EQUAL, D3D11_STENCIL_OP_KEEP, "multiple");
    return single_state && multiple_state;
}

/* One pass does both halves of the base's two: the shader's first output is the light
 * scattered towards the camera and its second what survives the way through the air, so the
 * target becomes first + target x second.
 */
void D3D11RenderPost::renderScattering(Light *light, const RenderDeferredTextures *deferred) {
    Material *material =
        get_scattering_material("D3D11RenderPost::renderScattering()", light, deferred);
    if (material == nullptr)
        return;
    int states = create_stencil_states();
    renderer->pushView();
    state->restore();
    App *app = App::get();
    int per_sample = states && app && app->getMultisample() && d3d11_render->useFeatureLevel101();
    if (per_sample)
        state->clear(RenderState::BUFFER_STENCIL, nullptr, 1.0f, 0);
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_SRC1_COLOR);
    if (per_sample)
        render_scattering_per_sample(material, deferred->depth);
    else
        renderMaterial(material, "deferred_depth", deferred->depth);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    renderer->popView();
}

/* Per-sample shading is costly, so the first pass runs per pixel and draws only where the
 * samples of a pixel agree (the shader discards the others); the stencil marks what it drew,
 * and the per-sample pass covers only the rest (edges of geometry). The stencil states stand in
 * for the depth-stencil group, which the flush before them leaves clean until the depth
 * function is set again.
 */
void D3D11RenderPost::render_scattering_per_sample(Material *material, Texture *depth) {
    auto *d3d11_state = static_cast<D3D11RenderState *>(state);
    d3d11_state->flushStates();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    context->OMSetDepthStencilState(single_state, 1);
    set_named_state(material, "multisample", 0);
    renderMaterial(material, "deferred_depth", depth);
    context->OMSetDepthStencilState(multiple_state, 0);
    set_named_state(material, "multisample", 1);
    renderMaterial(material, "deferred_depth", depth);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
}

/* Bokeh.
 */

void D3D11RenderPost::renderHDRBokeh(Material *material, Texture *color, Texture *depth) {
    if (material == nullptr || !render->getGeometryShader())
        return;
    if (get_bokeh_shader("D3D11RenderPost::render_hdr_bokeh()", material, color, depth) ==
        nullptr)
        return;
    draw_bokeh_points(color, depth);
    render->addDips(1);
}

void D3D11RenderPost::draw_bokeh_points(Texture *color, Texture *depth) {
    state->setTexture(D3D11Ext::STAGE_VERTEX, 0, color);
    state->setTexture(D3D11Ext::STAGE_VERTEX, 1, depth);
    state->flushShader();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    ID3D11Buffer *no_buffer = nullptr;
    const UINT zero = 0;
    context->IASetVertexBuffers(0, 1, &no_buffer, &zero, &zero);
    context->IASetInputLayout(nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    context->DrawInstanced(UINT(state->getWidth() / 2), UINT(state->getHeight() / 2), 0, 0);
    state->setTexture(D3D11Ext::STAGE_VERTEX, 0, nullptr);
    state->setTexture(D3D11Ext::STAGE_VERTEX, 1, nullptr);
}
