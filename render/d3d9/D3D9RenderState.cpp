/*
 * Turns the engine's render state requests into Direct3D 9 device calls. Most setters follow one
 * path: reject an index out of range or a value equal to the cached one, translate the rest
 * through the tables below, send it with set_state and store the engine's own value in the cache
 * inherited from RenderState. restore works against that cache on purpose, to force known
 * defaults. begin has to run before textures are set for a frame, since setTexture hands on the
 * filter values it reads. Without a device, set_state does nothing.
 */
#include "render/d3d9/D3D9RenderState.h"

#include "math/Vec4.h"
#include "platform/App.h"
#include "platform/Ffp.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Render.h"
#include "render/d3d9/D3D9Shader.h"
#include "render/d3d9/D3D9Texture.h"
#include "render/resources/Shader.h"

#include <cmath>
#include <cstring>

namespace {

// Slack for comparing floats, used for scissor fractions and for polygon offsets alike.
constexpr float STATE_EPSILON = 1e-6f;
// The alpha test that stands for alpha to coverage passes above half.
constexpr DWORD ALPHA_TO_COVERAGE_REFERENCE = 127;
constexpr DWORD FOURCC_A2M1 = MAKEFOURCC('A', '2', 'M', '1');
constexpr DWORD FOURCC_A2M0 = MAKEFOURCC('A', '2', 'M', '0');
constexpr DWORD FOURCC_ATOC = MAKEFOURCC('A', 'T', 'O', 'C');

// Engine factor index to D3DBLEND; the second source's factors fall back to the first's.
const DWORD BLEND_FACTORS[D3D9RenderState::NUM_BLEND_FACTORS] = {
    0,
    D3DBLEND_ZERO,
    D3DBLEND_ONE,
    D3DBLEND_SRCCOLOR,
    D3DBLEND_INVSRCCOLOR,
    D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA,
    D3DBLEND_DESTCOLOR,
    D3DBLEND_INVDESTCOLOR,
    D3DBLEND_DESTALPHA,
    D3DBLEND_INVDESTALPHA,
    D3DBLEND_SRCCOLOR,
    D3DBLEND_INVSRCCOLOR,
    D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA,
};

// Cull mode by face (none, back, front), for the unflipped and the flipped winding.
const DWORD CULL_MODES[2][3] = {
    {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW},
    {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW},
};

// Indexed by the engine's polygon mode, so the order must follow that enum; setPolygonMode ignores
// an index outside the table.
const DWORD FILL_MODES[] = {D3DFILL_SOLID, D3DFILL_WIREFRAME};

// A table is needed because Direct3D's four write mask states are not numbered consecutively.
const D3DRENDERSTATETYPE COLOR_WRITE_STATES[RenderState::NUM_TARGETS] = {
    D3DRS_COLORWRITEENABLE,
    D3DRS_COLORWRITEENABLE1,
    D3DRS_COLORWRITEENABLE2,
    D3DRS_COLORWRITEENABLE3,
};

// The size is deduced from the array itself, so a table that grows widens the accepted range
// without another edit.
template <class Type, int size>
bool inTable(const Type (&)[size], int index) {
    return index >= 0 && index < size;
}

DWORD floatBits(float value) {
    DWORD bits = 0;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float fraction(float value) {
    // The negated test catches NaN, for which every comparison is false. Written as value <= 0 it
    // would let NaN through, and the last line would turn it into 1.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

IDirect3DDevice9 *device() {
    return D3D9Ext::getDevice();
}

// Direct3D 9 has the vertex stage (0) and the fragment stage (4) only; the others are cached.
void bindTexture(int stage, int unit, const D3D9Texture *texture) {
    if (stage == 0) {
        if (texture)
            texture->bindVertex(unit);
        else
            D3D9Texture::unbindVertex(unit);
    } else if (stage == 4) {
        if (texture)
            texture->bindFragment(unit);
        else
            D3D9Texture::unbindFragment(unit);
    }
}

} // namespace

D3D9RenderState::D3D9RenderState(D3D9Render *owner) : render(owner) {}

D3D9RenderState::~D3D9RenderState() {
    if (query)
        query->Release();
}

void D3D9RenderState::reset() {
    RenderState::reset();
    if (query)
        query->Release();
    // The null pointer makes the next finish create a new query, on whichever device is current
    // then.
    query = nullptr;
}

void D3D9RenderState::begin() {
    RenderState::begin();
    texture_filter = render->getTextureFilter();
    texture_anisotropy = render->getTextureAnisotropy();
}

void D3D9RenderState::set_state(int state, unsigned int value) const {
    if (IDirect3DDevice9 *d = device())
        d->SetRenderState(D3DRENDERSTATETYPE(state), value);
}

/* Forcing the defaults, after drawing that went around the cache: each setter is made to act
 * by a cache that says otherwise. The render state never tests the stencil, but the GUI's clip
 * regions do: a frame that ends inside one must not clip the next view.
 */

void D3D9RenderState::restore() {
    // These states are written directly, past the setters and their comparison with the cache.
    for (int target = 0; target < NUM_TARGETS; target++)
        set_state(COLOR_WRITE_STATES[target], BUFFER_COLOR);
    set_state(D3DRS_ZWRITEENABLE, TRUE);
    set_state(D3DRS_SCISSORTESTENABLE, FALSE);
    set_state(D3DRS_STENCILENABLE, FALSE);
    // Any cached function other than DEPTH_NONE would do here: it gets the next call past its
    // early return and into the branch that switches the depth test off.
    depth_func = DEPTH_ALWAYS;
    setDepthFunc(DEPTH_NONE);
    // This one needs no altered cache, because it sends its states without comparing.
    disable_blending();
    alpha_to_coverage = 1;
    setAlphaToCoverage(0);
    // CULL_NONE maps to D3DCULL_NONE in both rows of CULL_MODES, so the result does not depend on
    // the winding cached at this point.
    cull_face = CULL_BACK;
    setCullFace(CULL_NONE);
    polygon_mode = POLYGON_LINE;
    setPolygonMode(POLYGON_FILL);
    // A cached bias of 1 differs from 0 by more than STATE_EPSILON, so both offset states are
    // written whatever slope was cached.
    polygon_offset_bias = 1.0f;
    setPolygonOffset(0.0f, 0.0f, nullptr);
    setShader(nullptr);
    setMaterial(nullptr);
    clearTextures();
    // Comes last, after the setters above have left their values in the cache; it also releases
    // the event query.
    reset();
}

// The colour's components become bytes as the fixed-function colours do: truncated, clamped.
void D3D9RenderState::clear(int mask, const vec4 *color, float depth, int stencil) {
    DWORD flags = 0;
    if (mask & BUFFER_COLOR)
        flags |= D3DCLEAR_TARGET;
    if (mask & BUFFER_DEPTH)
        flags |= D3DCLEAR_ZBUFFER;
    if (mask & BUFFER_STENCIL)
        flags |= D3DCLEAR_STENCIL;
    // A mask that names no buffer is dropped here, before any colour is worked out.
    if (flags == 0 || device() == nullptr)
        return;
    // Without a colour the target is cleared to black with alpha 0. D3DCOLOR_ARGB takes alpha
    // first, hence w before x, y and z.
    vec4 value = color ? *color : vec4(0.0f, 0.0f, 0.0f, 0.0f);
    D3DCOLOR packed = D3DCOLOR_ARGB(Ffp::toByte(value.w), Ffp::toByte(value.x),
                                    Ffp::toByte(value.y), Ffp::toByte(value.z));
    // A count of 0 with no rectangles clears the whole viewport. The mask must name only buffers
    // that are bound: Direct3D fails the entire call, colour included, when depth or stencil is
    // asked for and missing.
    device()->Clear(0, nullptr, flags, packed, depth, DWORD(stencil));
}

void D3D9RenderState::flushShader() {
    if (shader)
        shader->flush();
}

// The event query returns once the GPU has done everything issued before it.
void D3D9RenderState::finish() {
    IDirect3DDevice9 *d = device();
    if (d == nullptr)
        return;
    // If the device cannot create an event query, finish returns without waiting and tries again
    // at its next call.
    if (query == nullptr && FAILED(d->CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        query = nullptr;
    if (query == nullptr)
        return;
    query->Issue(D3DISSUE_END);
    // D3DGETDATA_FLUSH submits the queued commands; without it the end marker might never reach
    // the GPU and the loop would not finish. S_FALSE means still pending, so any other result, a
    // lost device included, ends the wait.
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
}

/* The viewport and scissoring.
 */

void D3D9RenderState::setViewport(int x, int y, int width, int height) {
    D3D9Ext::setViewport(x, y, width, height);
}

int D3D9RenderState::getWidth() const {
    // The size comes from D3D9Ext rather than from a copy here, so it follows a viewport that a
    // render target sets when it is enabled.
    return D3D9Ext::getViewport()[2];
}

int D3D9RenderState::getHeight() const {
    return D3D9Ext::getViewport()[3];
}

// The engine's y axis points up, Direct3D's rectangle down. Fractions are taken within 0 to 1
// (NaN as 0), so that the rectangle's corners are pixels of the viewport.
void D3D9RenderState::setScissor(float x, float y, float width, float height) {
    x = fraction(x);
    y = fraction(y);
    width = fraction(width);
    height = fraction(height);
    if (x <= STATE_EPSILON && y <= STATE_EPSILON && width >= 1.0f - STATE_EPSILON &&
        height >= 1.0f - STATE_EPSILON) {
        // The device is told only if the test was on; repeated requests for the whole viewport
        // cost no call.
        if (scissor)
            set_state(D3DRS_SCISSORTESTENABLE, FALSE);
        scissor = 0;
        return;
    }
    float w = float(getWidth());
    float h = float(getHeight());
    // Top and bottom swap roles with the flipped axis. In an 800 by 600 viewport, x 0.25, y 0.25,
    // width 0.5 and height 0.25 give left 200, top (1 - 0.25 - 0.25) * 600 = 300, right 600 and
    // bottom 450.
    RECT rect = {LONG(x * w), LONG((1.0f - y - height) * h), LONG((x + width) * w),
                 LONG((1.0f - y) * h)};
    if (IDirect3DDevice9 *d = device())
        d->SetScissorRect(&rect);
    // The test is switched on after the rectangle is set, so it never starts with an old one.
    // While it stays on, a new rectangle needs no further switch.
    if (scissor == 0)
        set_state(D3DRS_SCISSORTESTENABLE, TRUE);
    scissor = 1;
}

/* Masks, depth and blending.
 */

void D3D9RenderState::setBufferMask(int target, int mask) {
    if (target < 0 || target >= NUM_TARGETS || mask == buffer_masks[target])
        return;
    int old = buffer_masks[target];
    // Stored before the check below, so that the cache holds the request even when the device
    // cannot take a mask for this target.
    buffer_masks[target] = static_cast<unsigned char>(mask);
    if (target != 0 && !render->hasIndependentWriteMasks())
        return;
    // The exclusive or leaves the bits that changed, so a change of depth writing alone does not
    // resend the colour mask. BUFFER_COLOR's bits go to the device untranslated.
    if ((old ^ mask) & BUFFER_COLOR)
        set_state(COLOR_WRITE_STATES[target], DWORD(mask & BUFFER_COLOR));
    // There is one depth buffer for all targets, so its write switch listens to target 0 alone.
    if (target == 0 && ((old ^ mask) & BUFFER_DEPTH))
        set_state(D3DRS_ZWRITEENABLE, (mask & BUFFER_DEPTH) ? TRUE : FALSE);
}

// The engine's functions 1 to 8 are Direct3D's D3DCMP_NEVER to D3DCMP_ALWAYS.
void D3D9RenderState::setDepthFunc(int func) {
    if (func == depth_func || func < DEPTH_NONE || func > DEPTH_ALWAYS)
        return;
    if (func == DEPTH_NONE) {
        // With D3DRS_ZENABLE off Direct3D writes no depth either, whatever the depth bit of the
        // buffer mask says.
        set_state(D3DRS_ZENABLE, FALSE);
    } else {
        set_state(D3DRS_ZFUNC, DWORD(func));
        // Going from DEPTH_NONE to function 4 sends D3DCMP_LESSEQUAL and then switches the test
        // on; going on from 4 to 8 sends only the new function.
        if (depth_func == DEPTH_NONE)
            set_state(D3DRS_ZENABLE, TRUE);
    }
    depth_func = static_cast<signed char>(func);
}

void D3D9RenderState::setBlendFunc(int src, int dest) {
    if ((src == blend_src && dest == blend_dest) || !inTable(BLEND_FACTORS, src) ||
        !inTable(BLEND_FACTORS, dest))
        return;
    // Entry 0 of BLEND_FACTORS is a placeholder, not a D3DBLEND value; this branch keeps it from
    // reaching the device.
    if (src == BLEND_NONE || dest == BLEND_NONE) {
        disable_blending();
        return;
    }
    set_state(D3DRS_SRCBLEND, BLEND_FACTORS[src]);
    set_state(D3DRS_DESTBLEND, BLEND_FACTORS[dest]);
    // Alpha has its own factors so that coverage accumulates. With source alpha and inverse source
    // alpha as the colour factors, drawing alpha 0.5 over 0.5 leaves 0.5 + 0.5 * 0.5 = 0.75, where
    // the colour's factors would leave 0.5.
    set_state(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    set_state(D3DRS_DESTBLENDALPHA, BLEND_FACTORS[dest]);
    // Both switches are still on when another pair was active, so they are sent only when blending
    // starts.
    if (blend_src == BLEND_NONE) {
        set_state(D3DRS_ALPHABLENDENABLE, TRUE);
        set_state(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    }
    blend_src = static_cast<signed char>(src);
    blend_dest = static_cast<signed char>(dest);
}

void D3D9RenderState::disable_blending() {
    set_state(D3DRS_ALPHABLENDENABLE, FALSE);
    set_state(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    set_state(D3DRS_SRCBLEND, D3DBLEND_ONE);
    set_state(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    set_state(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    set_state(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    blend_src = BLEND_NONE;
    blend_dest = BLEND_NONE;
}

void D3D9RenderState::setAlphaToCoverage(int enable) {
    if (enable == alpha_to_coverage)
        return;
    // The request is remembered before the checks below, so repeating it returns early even where
    // nothing was sent to the device.
    alpha_to_coverage = static_cast<signed char>(enable);
    App *app = App::get();
    if (app == nullptr || app->getMultisample() == 0 || !render->getAlphaToCoverage())
        return;
    if (enable) {
        // With D3DCMP_GREATER an alpha byte of 128 passes and 127 is discarded.
        set_state(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        set_state(D3DRS_ALPHAREF, ALPHA_TO_COVERAGE_REFERENCE);
    }
    set_state(D3DRS_ALPHATESTENABLE, enable ? TRUE : FALSE);
    if (D3D9Ext::getMultisample() == 0)
        return;
    if (render->isATIAlphaToCoverage())
        set_state(D3DRS_POINTSIZE, enable ? FOURCC_A2M1 : FOURCC_A2M0);
    else if (render->isNVIDIAAlphaToCoverage())
        set_state(D3DRS_ADAPTIVETESS_Y, enable ? FOURCC_ATOC : 0);
}

/* Faces.
 */

void D3D9RenderState::set_cull_mode() const {
    // The comparison gives row 0 for a counter-clockwise front and row 1 for a clockwise one.
    // Culling back faces therefore sends D3DCULL_CW in the first case and D3DCULL_CCW in the
    // second. The indices are not checked here, as both setters admit only values in range.
    set_state(D3DRS_CULLMODE, CULL_MODES[front_face == FRONT_CW][cull_face]);
}

void D3D9RenderState::setFrontFace(int face) {
    // An inversion is resolved to a real winding before it is stored, so two in a row bring back
    // the first one.
    if (face == FRONT_INVERT)
        face = front_face == FRONT_CCW ? FRONT_CW : FRONT_CCW;
    else if (face == front_face || face < FRONT_CCW || face > FRONT_CW)
        return;
    front_face = static_cast<signed char>(face);
    set_cull_mode();
}

void D3D9RenderState::setCullFace(int face) {
    if (face == cull_face || face < CULL_NONE || face > CULL_FRONT)
        return;
    // Stored first, because set_cull_mode reads the field and takes no argument.
    cull_face = static_cast<signed char>(face);
    set_cull_mode();
}

void D3D9RenderState::setPolygonMode(int mode) {
    if (mode == polygon_mode || !inTable(FILL_MODES, mode))
        return;
    set_state(D3DRS_FILLMODE, FILL_MODES[mode]);
    polygon_mode = static_cast<signed char>(mode);
}

/* The depth offset: drivers turn the same bias into different offsets, by GPU family and by
 * the depth format.
 */

void D3D9RenderState::getPolygonOffsetFactors(int gpu, int depth16, float factors[2]) {
    // These values serve any GPU that the switch does not list, whatever the depth format.
    float constant = 0.555676f;
    float slope = 0.95f;
    switch (gpu) {
    case Render::ATI_UNKNOWN:
    case Render::ATI_R600:
    case Render::ATI_R700:
    case Render::ATI_R800:
    case Render::ATI_R900:
        constant = depth16 ? 0.555642f : 0.65f;
        slope = depth16 ? 0.990046f : 0.95f;
        break;
    case Render::ATI_R500:
    case Render::NVIDIA_UNKNOWN:
    case Render::NVIDIA_NV40:
    case Render::NVIDIA_NV50:
    case Render::NVIDIA_NV60:
        // Only the constant depends on the format for this group; the slope keeps its 0.95.
        constant = depth16 ? 0.555676f : 0.65f;
        break;
    }
    factors[0] = constant;
    factors[1] = slope;
}

void D3D9RenderState::setPolygonOffset(float bias, float slope, Texture *depth) {
    if (fabsf(bias - polygon_offset_bias) < STATE_EPSILON &&
        fabsf(slope - polygon_offset_slope) < STATE_EPSILON)
        return;
    float factors[2];
    getPolygonOffsetFactors(render->getGPUName(),
                            depth && depth->getFormat() == Texture::FORMAT_D16, factors);
    // Direct3D takes the bias as a fraction of the depth range. A bias of 1 on ATI_R600 without
    // 16-bit depth becomes 1 / 65535 * 0.65, about 0.0000099.
    set_state(D3DRS_DEPTHBIAS, floatBits(bias / 65535.0f * factors[0]));
    set_state(D3DRS_SLOPESCALEDEPTHBIAS, floatBits(slope * factors[1]));
    // The cache keeps the caller's unscaled numbers, since those are what the next call is
    // compared with.
    polygon_offset_bias = bias;
    polygon_offset_slope = slope;
}

/* Shaders and textures of another back end (the null factory's, which tests pair with this
 * render) have nothing to bind: they count as none.
 */

void D3D9RenderState::setShader(Shader *value) {
    hand_over_shader<D3D9Shader>(value);
}

void D3D9RenderState::setTexture(int stage, int unit, Texture *texture) {
    if (stage < 0 || stage >= NUM_STAGES || unit < 0 || unit >= NUM_UNITS ||
        textures[stage][unit] == texture)
        return;
    // Reached only when the unit's texture changes; setting the same pointer again has already
    // returned.
    if (texture)
        apply_default_filter(texture, texture_filter, texture_anisotropy);
    // A texture of another class casts to null, which unbinds the unit. The cache below still
    // stores the engine's pointer, so setting that texture again makes no second call.
    bindTexture(stage, unit, dynamic_cast<D3D9Texture *>(texture));
    textures[stage][unit] = texture;
}
