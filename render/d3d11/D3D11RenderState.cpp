/*
 * Records fixed-function state cheaply and turns it into Direct3D state objects as late as
 * possible. Setters compare, store and raise a dirty flag; flushStates computes an index from the
 * stored values, finds or makes the object in its cache and binds it. Textures, the viewport and
 * the scissor rectangle go out at once, so of the scissor only the on/off switch waits for a
 * flush. After end, reset and restore all three groups are dirty, because the setters compare with
 * recorded values and could not tell that the bound objects no longer match them.
 */
#include "render/d3d11/D3D11RenderState.h"

#include "corelib/Log.h"
#include "math/Vec4.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Render.h"
#include "render/d3d11/D3D11Shader.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/resources/Texture.h"

#include <cmath>
#include <cstring>

namespace {

// Tolerance for comparing scissor fractions, polygon offsets and slope biases; smaller differences
// count as no change, so that rounding noise does not make new state objects.
constexpr float STATE_EPSILON = 1e-6f;

// Engine factor to the colour factor and to the alpha factor of the destination.
const D3D11_BLEND COLOR_FACTORS[RenderState::NUM_BLEND_FACTORS] = {
    D3D11_BLEND_ZERO,           D3D11_BLEND_ZERO,           D3D11_BLEND_ONE,
    D3D11_BLEND_SRC_COLOR,      D3D11_BLEND_INV_SRC_COLOR,  D3D11_BLEND_SRC_ALPHA,
    D3D11_BLEND_INV_SRC_ALPHA,  D3D11_BLEND_DEST_COLOR,     D3D11_BLEND_INV_DEST_COLOR,
    D3D11_BLEND_DEST_ALPHA,     D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC1_COLOR,
    D3D11_BLEND_INV_SRC1_COLOR, D3D11_BLEND_SRC1_ALPHA,     D3D11_BLEND_INV_SRC1_ALPHA,
};

// Direct3D does not accept colour factors in the alpha equation, so each colour entry is replaced
// by its alpha counterpart here: SRC_COLOR becomes SRC_ALPHA, for instance. Both tables are
// indexed by the engine's factor and must keep the same order.
const D3D11_BLEND ALPHA_FACTORS[RenderState::NUM_BLEND_FACTORS] = {
    D3D11_BLEND_ZERO,           D3D11_BLEND_ZERO,           D3D11_BLEND_ONE,
    D3D11_BLEND_SRC_ALPHA,      D3D11_BLEND_INV_SRC_ALPHA,  D3D11_BLEND_SRC_ALPHA,
    D3D11_BLEND_INV_SRC_ALPHA,  D3D11_BLEND_DEST_ALPHA,     D3D11_BLEND_INV_DEST_ALPHA,
    D3D11_BLEND_DEST_ALPHA,     D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC1_ALPHA,
    D3D11_BLEND_INV_SRC1_ALPHA, D3D11_BLEND_SRC1_ALPHA,     D3D11_BLEND_INV_SRC1_ALPHA,
};

// The engine's depth functions 0 (no test) to 8.
const D3D11_COMPARISON_FUNC DEPTH_FUNCS[] = {
    D3D11_COMPARISON_NEVER,     D3D11_COMPARISON_NEVER,   D3D11_COMPARISON_LESS,
    D3D11_COMPARISON_EQUAL,     D3D11_COMPARISON_LESS_EQUAL, D3D11_COMPARISON_GREATER,
    D3D11_COMPARISON_NOT_EQUAL, D3D11_COMPARISON_GREATER_EQUAL, D3D11_COMPARISON_ALWAYS,
};

// Indexed by cull_face, which setCullFace keeps within the table.
const D3D11_CULL_MODE CULL_MODES[] = {D3D11_CULL_NONE, D3D11_CULL_BACK, D3D11_CULL_FRONT};

// The GPU families whose drivers scale the depth bias of 24-bit targets alike.
const int CLASSIC_BIAS_GPUS[] = {
    Render::ATI_UNKNOWN,    Render::ATI_R600,    Render::ATI_R700,    Render::ATI_R800,
    Render::ATI_R900,       Render::NVIDIA_UNKNOWN, Render::NVIDIA_NV50, Render::NVIDIA_NV60,
};

float fraction(float value) {
    // The negated comparison also catches NaN, for which every ordered comparison is false.
    // Written as value <= 0, the test would let NaN through and the last line would turn it into
    // 1.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

ID3D11Device *device() {
    return D3D11Ext::getDevice();
}

ID3D11DeviceContext *context() {
    return D3D11Ext::getContext();
}

// Relies on the second-source factors being the last ones of the enumeration, as they are in the
// two factor tables; a factor added after them would be taken for one of them.
int isSecondSource(int factor) {
    return factor >= RenderState::BLEND_SRC1_COLOR;
}

} // namespace

D3D11RenderState::D3D11RenderState(D3D11Render *owner) : render(owner) {}

D3D11RenderState::~D3D11RenderState() {
    // The blocks hold plain pointers and have no destructor, so their states must be released
    // before the blocks are deleted.
    release_states();
    for (auto it = blend_states.begin(); it != blend_states.end(); ++it)
        delete it->data;
    blend_states.clear();
}

// Drops the Direct3D objects but keeps the structure of the caches: the blend blocks and the bias
// pairs stay, with empty state slots. The flush methods take a null slot as "not made yet" and
// fill it again.
void D3D11RenderState::release_states() {
    releaseObject(finish_query);
    for (auto it = blend_states.begin(); it != blend_states.end(); ++it) {
        for (ID3D11BlendState *&state : it->data->states)
            releaseObject(state);
    }
    for (ID3D11DepthStencilState *&state : depth_states)
        releaseObject(state);
    for (auto &list : rasterizer_states) {
        for (BiasEntry &entry : list)
            releaseObject(entry.state);
    }
}

void D3D11RenderState::mark_all_dirty() {
    for (unsigned char &flag : dirty)
        flag = 1;
}

void D3D11RenderState::reset() {
    RenderState::reset();
    release_states();
    // The scaled offsets belong to this class, so the base's reset cannot clear them.
    depth_bias = 0;
    slope_bias = 0.0f;
    mark_all_dirty();
}

void D3D11RenderState::begin() {
    RenderState::begin();
    // Kept for the frame: setTexture uses these copies, so a change of the render's filter or
    // anisotropy shows up at the next begin.
    texture_filter = render->getTextureFilter();
    texture_anisotropy = render->getTextureAnisotropy();
}

void D3D11RenderState::end() {
    if (ID3D11DeviceContext *c = context()) {
        const float zero[4] = {};
        c->OMSetBlendState(nullptr, zero, 0xffffffff);
        c->OMSetDepthStencilState(nullptr, 0);
        c->RSSetState(nullptr);
    }
    // Direct3D's defaults are bound now while the recorded values are unchanged, so a setter
    // called with the same value would not notice; the flags force the next flush to bind again.
    mark_all_dirty();
    RenderState::end();
}

/* The defaults are recorded, not sent: the next flush binds them. */

void D3D11RenderState::restore() {
    // Going through the setter also brings back depth_bias and slope_bias, which the base knows
    // nothing of.
    setPolygonOffset(0.0f, 0.0f, nullptr);
    setScissor(0.0f, 0.0f, 1.0f, 1.0f);
    setShader(nullptr);
    setMaterial(nullptr);
    clearTextures();
    // The base's reset is called by name: the one of this class would release every cached state
    // object as well.
    RenderState::reset();
    mark_all_dirty();
}

// Works on whatever is bound at the moment, including the targets of an enabled D3D11RenderTarget.
// A null colour clears to zero in all channels. Any one colour bit in the mask clears the whole
// colour target, as ClearRenderTargetView knows no channel mask.
void D3D11RenderState::clear(int mask, const vec4 *color, float depth, int stencil) {
    ID3D11DeviceContext *c = context();
    if (c == nullptr)
        return;
    ID3D11RenderTargetView *targets[NUM_TARGETS] = {};
    ID3D11DepthStencilView *depth_view = nullptr;
    // This call adds a reference to each view it returns, so every one of them is released below,
    // whether or not it was cleared.
    c->OMGetRenderTargets(NUM_TARGETS, targets, &depth_view);
    const vec4 value = color ? *color : vec4(0.0f, 0.0f, 0.0f, 0.0f);
    const float rgba[4] = {value.x, value.y, value.z, value.w};
    for (ID3D11RenderTargetView *&target : targets) {
        if (target && (mask & BUFFER_COLOR))
            c->ClearRenderTargetView(target, rgba);
        releaseObject(target);
    }
    // Bits 4 and 5 of the mask land on D3D11_CLEAR_DEPTH (1) and D3D11_CLEAR_STENCIL (2): a mask
    // of 0x30 gives 3 and clears both, 0x10 gives 1 and clears depth alone.
    UINT flags = UINT(mask >> 4) & 3;
    if (depth_view && flags)
        c->ClearDepthStencilView(depth_view, flags, depth, UINT8(stencil));
    releaseObject(depth_view);
}

void D3D11RenderState::flushShader() {
    // The states go first, then the parameters; without a shader the state objects are still
    // bound.
    flushStates();
    if (shader)
        shader->flush();
}

// The event query completes once the GPU has done everything issued before it.
void D3D11RenderState::finish() {
    if (device() == nullptr)
        return;
    if (finish_query == nullptr) {
        D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
        if (FAILED(device()->CreateQuery(&desc, &finish_query))) {
            finish_query = nullptr;
            return;
        }
    }
    context()->End(finish_query);
    // Busy wait that blocks the calling thread. S_FALSE means "not finished yet"; any other
    // result, an error included, ends the loop, so a lost device does not hang here. Without the
    // flag D3D11_ASYNC_GETDATA_DONOTFLUSH, GetData also submits the queued commands the query
    // waits for.
    while (context()->GetData(finish_query, nullptr, 0, 0) == S_FALSE) {
    }
}

/* The viewport and scissoring.
 */

void D3D11RenderState::setViewport(int x, int y, int width, int height) {
    D3D11Ext::setViewport(x, y, width, height);
}

int D3D11RenderState::getWidth() const {
    int viewport[4];
    // Read back instead of remembered, because D3D11RenderTarget sets the viewport through
    // D3D11Ext without passing through this class.
    D3D11Ext::getViewport(viewport);
    return viewport[2];
}

int D3D11RenderState::getHeight() const {
    int viewport[4];
    D3D11Ext::getViewport(viewport);
    return viewport[3];
}

// The engine's y axis points up, Direct3D's rectangle down. Fractions are taken within 0 to 1
// (NaN as 0), so that the rectangle's corners are pixels of the viewport.
void D3D11RenderState::setScissor(float x, float y, float width, float height) {
    x = fraction(x);
    y = fraction(y);
    width = fraction(width);
    height = fraction(height);
    int enable = !(x <= STATE_EPSILON && y <= STATE_EPSILON && width >= 1.0f - STATE_EPSILON &&
                   height >= 1.0f - STATE_EPSILON);
    if (enable && context()) {
        float w = float(getWidth());
        float h = float(getHeight());
        // With an 800 x 600 viewport, x 0.25, y 0, width 0.5 and height 0.5 (the lower middle)
        // give left 200, top (1 - 0 - 0.5) * 600 = 300, right 600 and bottom 600.
        D3D11_RECT rect = {LONG(x * w), LONG((1.0f - y - height) * h), LONG((x + width) * w),
                           LONG((1.0f - y) * h)};
        context()->RSSetScissorRects(1, &rect);
    }
    // Only the switch is part of the rasterizer state. Moving the rectangle while scissoring stays
    // on needs no new object, as the rectangle has been sent above.
    if (enable != scissor)
        dirty[DIRTY_RASTERIZER] = 1;
    scissor = enable;
}

/* The recorded values.
 */

void D3D11RenderState::setBufferMask(int target, int mask) {
    if (target < 0 || target >= NUM_TARGETS || mask == buffer_masks[target])
        return;
    // Depth and stencil bits live in the same mask as the colour channels, so one call can touch
    // two groups; the exclusive or shows whether either of those bits really changed.
    if ((mask ^ buffer_masks[target]) & (BUFFER_DEPTH | BUFFER_STENCIL))
        dirty[DIRTY_DEPTH] = 1;
    buffer_masks[target] = static_cast<unsigned char>(mask);
    dirty[DIRTY_BLEND] = 1;
}

void D3D11RenderState::setDepthFunc(int func) {
    if (func == depth_func || func < DEPTH_NONE || func > DEPTH_ALWAYS)
        return;
    depth_func = static_cast<signed char>(func);
    dirty[DIRTY_DEPTH] = 1;
}

void D3D11RenderState::setBlendFunc(int src, int dest) {
    // The factors index two tables and the blend block without another check, so nothing outside 0
    // to NUM_BLEND_FACTORS - 1 may be recorded.
    if ((src == blend_src && dest == blend_dest) || src < 0 || src >= NUM_BLEND_FACTORS ||
        dest < 0 || dest >= NUM_BLEND_FACTORS)
        return;
    blend_src = static_cast<signed char>(src);
    blend_dest = static_cast<signed char>(dest);
    dirty[DIRTY_BLEND] = 1;
}

// Records the wish only; alpha_to_coverage_on decides at flush time whether it takes effect.
void D3D11RenderState::setAlphaToCoverage(int enable) {
    if (enable == alpha_to_coverage)
        return;
    alpha_to_coverage = static_cast<signed char>(enable);
    dirty[DIRTY_BLEND] = 1;
    dirty[DIRTY_RASTERIZER] = 1;
}

void D3D11RenderState::setFrontFace(int face) {
    // Inverting is resolved against the current winding before the range test, so the recorded
    // value is one of the two real windings and can serve as an index.
    if (face == FRONT_INVERT)
        face = front_face == FRONT_CCW ? FRONT_CW : FRONT_CCW;
    else if (face == front_face || face < FRONT_CCW || face > FRONT_CW)
        return;
    front_face = static_cast<signed char>(face);
    dirty[DIRTY_RASTERIZER] = 1;
}

void D3D11RenderState::setCullFace(int face) {
    if (face == cull_face || face < CULL_NONE || face > CULL_FRONT)
        return;
    cull_face = static_cast<signed char>(face);
    dirty[DIRTY_RASTERIZER] = 1;
}

// Direct3D 11 fills every polygon.
void D3D11RenderState::setPolygonMode(int) {}

/* The depth offset: drivers turn the same bias into different offsets, by GPU family and by
 * the depth format.
 */

void D3D11RenderState::getPolygonOffsetFactors(int gpu, int depth16, float factors[2]) {
    int classic = 0;
    for (int family : CLASSIC_BIAS_GPUS)
        classic |= family == gpu;
    factors[0] = depth16 ? 0.555642f : 167.7087f;
    factors[1] = depth16 ? 0.990046f : classic ? 0.983954f : 0.975083f;
}

void D3D11RenderState::setPolygonOffset(float bias, float slope, Texture *depth) {
    if (fabsf(bias - polygon_offset_bias) < STATE_EPSILON &&
        fabsf(slope - polygon_offset_slope) < STATE_EPSILON)
        return;
    float factors[2];
    getPolygonOffsetFactors(render->getGPUName(),
                            depth && depth->getFormat() == Texture::FORMAT_D16, factors);
    // Direct3D takes the constant bias as an integer, so the fraction is cut off: a bias of 2
    // gives int(335.4174) = 335 on a 24-bit target and int(1.111284) = 1 on a 16-bit one. The
    // slope stays a float.
    depth_bias = int(bias * factors[0]);
    slope_bias = slope * factors[1];
    // The unscaled values are what the next call is compared with; the scaled ones go into the
    // rasterizer state.
    polygon_offset_bias = bias;
    polygon_offset_slope = slope;
    dirty[DIRTY_RASTERIZER] = 1;
}

/* Shaders and textures.
 */

void D3D11RenderState::setShader(Shader *value) {
    hand_over_shader<D3D11Shader>(value);
}

// A texture of another back end (the null factory's) is recorded and binds nothing.
void D3D11RenderState::setTexture(int stage, int unit, Texture *texture) {
    using Bind = void (D3D11Texture::*)(int) const;
    // Both tables are indexed by the stage number and must follow the order of the stages.
    static const Bind binds[NUM_STAGES] = {
        &D3D11Texture::bindVertex,   &D3D11Texture::bindControl,  &D3D11Texture::bindEvaluate,
        &D3D11Texture::bindGeometry, &D3D11Texture::bindFragment, &D3D11Texture::bindCompute,
    };
    static const Bind unbinds[NUM_STAGES] = {
        &D3D11Texture::unbindVertex,   &D3D11Texture::unbindControl,
        &D3D11Texture::unbindEvaluate, &D3D11Texture::unbindGeometry,
        &D3D11Texture::unbindFragment, &D3D11Texture::unbindCompute,
    };
    if (stage < 0 || stage >= NUM_STAGES || unit < 0 || unit >= NUM_UNITS ||
        textures[stage][unit] == texture)
        return;
    if (texture) {
        // Has to come before the bind, so that the texture already carries the render's filter and
        // anisotropy when it goes into the slot.
        apply_default_filter(texture, texture_filter, texture_anisotropy);
        // A null texture has no unbind of its own, so the slot is emptied through the texture
        // recorded there. That one must therefore still exist when its slot is cleared.
        if (auto *d3d11_texture = dynamic_cast<D3D11Texture *>(texture))
            (d3d11_texture->*binds[stage])(unit);
    } else if (auto *old = dynamic_cast<D3D11Texture *>(textures[stage][unit])) {
        (old->*unbinds[stage])(unit);
    }
    textures[stage][unit] = texture;
}

/* The state objects.
 */

void D3D11RenderState::flushStates() {
    // Without a context the flags stay raised, and the groups are bound by a later flush.
    if (context() == nullptr)
        return;
    if (dirty[DIRTY_BLEND])
        flush_blend();
    if (dirty[DIRTY_DEPTH])
        flush_depth();
    if (dirty[DIRTY_RASTERIZER])
        flush_rasterizer();
}

int D3D11RenderState::alpha_to_coverage_on() const {
    return alpha_to_coverage && !render->useAlphaTestLevel101() && D3D11Ext::getMultisample();
}

ID3D11BlendState *D3D11RenderState::create_blend(int coverage) const {
    D3D11_BLEND_DESC desc = {};
    desc.AlphaToCoverageEnable = coverage;
    // Direct3D applies the description of target 0 to all targets unless this is set, so a single
    // differing write mask is enough to need it.
    for (int target = 1; target < NUM_TARGETS; target++)
        desc.IndependentBlendEnable |= buffer_masks[target] != buffer_masks[0];
    // Blending needs both factors; if either is BLEND_NONE the source simply overwrites the
    // target.
    int blending = blend_src != BLEND_NONE && blend_dest != BLEND_NONE;
    // Direct3D blends the second source on the first target only.
    int second_source = isSecondSource(blend_src) || isSecondSource(blend_dest);
    for (int target = 0; target < NUM_TARGETS; target++) {
        D3D11_RENDER_TARGET_BLEND_DESC &t = desc.RenderTarget[target];
        t.BlendEnable = blending && !(second_source && target > 0);
        t.SrcBlend = COLOR_FACTORS[blend_src];
        t.DestBlend = COLOR_FACTORS[blend_dest];
        t.BlendOp = D3D11_BLEND_OP_ADD;
        // The source alpha is added in full whatever the source factor is; only the destination
        // factor shapes the alpha channel.
        t.SrcBlendAlpha = D3D11_BLEND_ONE;
        t.DestBlendAlpha = ALPHA_FACTORS[blend_dest];
        t.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        t.RenderTargetWriteMask = UINT8(buffer_masks[target] & BUFFER_COLOR);
    }
    ID3D11BlendState *state = nullptr;
    if (FAILED(device()->CreateBlendState(&desc, &state))) {
        Log::error("D3D11RenderState::flushStates(): can't create blend state\n");
        state = nullptr;
    }
    return state;
}

// Keyed by the colour masks, bit 3 of every target first, so that nearby keys share a prefix.
void D3D11RenderState::flush_blend() {
    dirty[DIRTY_BLEND] = 0;
    int key = 0;
    for (int bit = 3; bit >= 0; bit--) {
        for (int target = NUM_TARGETS - 1; target >= 0; target--)
            key = (key << 1) | ((buffer_masks[target] >> bit) & 1);
    }
    int coverage = alpha_to_coverage_on();
    // Coverage takes the lowest place, then the destination, then the source. Source 5 and
    // destination 6 give 2 * (5 * 15 + 6) = 162, or 163 with coverage; the largest index is 449,
    // the last of the block.
    int index = coverage + 2 * (blend_src * NUM_BLEND_FACTORS + blend_dest);
    auto *node = blend_states.find(key);
    if (node == nullptr) {
        node = blend_states.append(key);
        node->data = new BlendBlock();
    }
    // A reference into the block, so that assigning the new state also caches it.
    ID3D11BlendState *&state = node->data->states[index];
    if (state == nullptr)
        state = create_blend(coverage);
    const float zero[4] = {};
    context()->OMSetBlendState(state, zero, 0xffffffff);
}

void D3D11RenderState::flush_depth() {
    dirty[DIRTY_DEPTH] = 0;
    // Direct3D has one depth target for all colour targets, so the mask of target 0 alone decides.
    int mask = buffer_masks[0];
    int write = (mask & BUFFER_DEPTH) != 0;
    // Depth writing on, the stencil bit off and function 4 give (0 + 1) * 9 + 4 = 13; both bits
    // with function 8 give 35, the last entry.
    int index = (2 * ((mask & BUFFER_STENCIL) != 0) + write) * 9 + depth_func;
    ID3D11DepthStencilState *&state = depth_states[index];
    if (state == nullptr) {
        D3D11_DEPTH_STENCIL_DESC desc = {};
        desc.DepthEnable = depth_func != DEPTH_NONE;
        desc.DepthWriteMask = write ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
        desc.DepthFunc = DEPTH_FUNCS[depth_func];
        desc.StencilReadMask = desc.StencilWriteMask = 0xff;
        const D3D11_DEPTH_STENCILOP_DESC keep = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                                 D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
        desc.FrontFace = desc.BackFace = keep;
        if (FAILED(device()->CreateDepthStencilState(&desc, &state))) {
            Log::error("D3D11RenderState::flushStates(): can't create depth stencil state\n");
            state = nullptr;
        }
    }
    context()->OMSetDepthStencilState(state, 0);
}

// The list of an index holds the 64 bias pairs inserted last, newest first; a hit stays where
// it is, so that the eviction order is the insertion order.
D3D11RenderState::BiasEntry &D3D11RenderState::find_bias(int index) {
    BiasEntry *list = rasterizer_states[index];
    for (int i = 0; i < NUM_BIAS_ENTRIES; i++) {
        // The integer bias must match exactly, the slope within the tolerance. The lists start
        // zeroed, so the pair (0, 0) is found from the beginning with a null state, which the
        // caller then creates.
        if (list[i].bias == depth_bias && fabsf(list[i].slope - slope_bias) < STATE_EPSILON)
            return list[i];
    }
    releaseObject(list[NUM_BIAS_ENTRIES - 1].state);
    // The ranges overlap, hence memmove. Ownership of each state moves with its pointer: the last
    // entry had to be released first because it is overwritten, and slot 0 is then refilled
    // without a release, since slot 1 now owns its old state.
    memmove(list + 1, list, sizeof(BiasEntry) * (NUM_BIAS_ENTRIES - 1));
    list[0] = {depth_bias, slope_bias, nullptr};
    return list[0];
}

void D3D11RenderState::flush_rasterizer() {
    dirty[DIRTY_RASTERIZER] = 0;
    int multisample = D3D11Ext::getMultisample() != 0;
    // Winding 1, culling 1, no scissoring and multisampling give ((1 * 3 + 1) * 2 + 0) * 2 + 1 =
    // 17, out of 0 to 23. The sample count is reduced to 0 or 1 above, because a raw count would
    // run into other lists.
    int index = ((front_face * 3 + cull_face) * 2 + (scissor != 0)) * 2 + multisample;
    BiasEntry &entry = find_bias(index);
    if (entry.state == nullptr) {
        D3D11_RASTERIZER_DESC desc = {};
        desc.FillMode = D3D11_FILL_SOLID;
        desc.CullMode = CULL_MODES[cull_face];
        desc.FrontCounterClockwise = front_face == FRONT_CCW;
        desc.DepthBias = entry.bias;
        desc.SlopeScaledDepthBias = entry.slope;
        desc.DepthClipEnable = TRUE;
        desc.ScissorEnable = scissor != 0;
        desc.MultisampleEnable = multisample;
        if (FAILED(device()->CreateRasterizerState(&desc, &entry.state))) {
            Log::error("D3D11RenderState::flushStates(): can't create rasterizer state\n");
            entry.state = nullptr;
        }
    }
    context()->RSSetState(entry.state);
}
