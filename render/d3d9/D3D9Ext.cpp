/*
 * Holds the one Direct3D 9 device and what is known about it in a single file-wide record that the
 * static methods read and change. init fills the record and must come first for the values to
 * describe a device; shutdown empties it, after which the object getters answer null and the
 * records are zeroed. Sampler changes pass through a table of the last words set, to save device
 * calls, while the viewport is recorded and sent on. The record only borrows the Direct3D objects
 * but owns the fixed-function layer and deletes it.
 */
#include "render/d3d9/D3D9Ext.h"

#include "corelib/Log.h"
#include "platform/Ffp.h"
#include "render/d3d9/D3D9Ffp.h"
#include "render/d3d9/D3D9Functions.h"

#include <cstring>

namespace {

// Shader version tokens and the temporaries that the 2.0 profiles' extended forms need.
constexpr DWORD VERTEX_SHADER_3_0 = 0xfffe0300;
// Version tokens of one stage share their upper half, so a plain comparison orders them:
// 0xffff0200 is below 0xffff0300.
constexpr DWORD PIXEL_SHADER_3_0 = 0xffff0300;
constexpr int VS_2_A_TEMPS = 13;
constexpr int PS_2_B_TEMPS = 32;
constexpr int PS_2_A_TEMPS = 22;

// The 0xff byte fill in resetD3D9Cache yields this same word, so the two must change together.
constexpr DWORD UNSET = 0xffffffff;
// The states from D3DSAMP_ADDRESSU to D3DSAMP_SRGBTEXTURE, which clearSamplerStates forgets.
constexpr int FIRST_CLEARED_STATE = D3DSAMP_ADDRESSU;
// These are states 1 to 11, so clearing leaves words 0 and 12 to 15 as they were; only
// resetD3D9Cache covers the full table.
constexpr int LAST_CLEARED_STATE = D3DSAMP_SRGBTEXTURE;

struct D3D9State {
    IDirect3D9 *d3d = nullptr;
    IDirect3DDevice9 *device = nullptr;
    D3DCAPS9 caps = {};
    D3DDISPLAYMODE display_mode = {};
    D3DADAPTER_IDENTIFIER9 identifier = {};
    int multisample = 0;
    int viewport[4] = {};
    DWORD sampler_states[D3D9Ext::NUM_SAMPLERS][D3D9Ext::NUM_SAMPLER_STATES];
    Ffp *ffp = nullptr;
};

D3D9State d3d9_state;
D3D9Ext::FfpCreator d3d9_ffp_creator = D3D9Ffp::create;

struct D3D9Error {
    HRESULT code;
    const char *text;
};

const D3D9Error D3D9_ERRORS[] = {
    {E_FAIL, "fail"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_INVALIDARG, "invalid arg"},
    {D3DERR_OUTOFVIDEOMEMORY, "out of video memory"},
    {D3DERR_WASSTILLDRAWING, "was still drawing"},
    {D3DERR_WRONGTEXTUREFORMAT, "wrong texture format"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "unsupported color operation"},
    {D3DERR_UNSUPPORTEDCOLORARG, "unsupported color arg"},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "unsupported alpha operation"},
    {D3DERR_UNSUPPORTEDALPHAARG, "unsupported alpha arg"},
    {D3DERR_TOOMANYOPERATIONS, "too many operations"},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "conflicting texture filter"},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "unsupported factor value"},
    {D3DERR_CONFLICTINGRENDERSTATE, "conflicting render state"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "unsupported texture filter"},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "conflicting texture palette"},
    {D3DERR_DRIVERINTERNALERROR, "driver internal error"},
    {D3DERR_NOTFOUND, "not found"},
    {D3DERR_MOREDATA, "more data"},
    {D3DERR_DEVICELOST, "device lost"},
    {D3DERR_DEVICENOTRESET, "device not reset"},
    {D3DERR_NOTAVAILABLE, "not available"},
    {D3DERR_INVALIDDEVICE, "invalid device"},
    {D3DERR_INVALIDCALL, "invalid call"},
    {D3DERR_DRIVERINVALIDCALL, "driver invalid call"},
};

void resetD3D9Cache() {
    d3d9_state.multisample = 0;
    memset(d3d9_state.viewport, 0, sizeof(d3d9_state.viewport));
    memset(d3d9_state.sampler_states, 0xff, sizeof(d3d9_state.sampler_states));
}

// Keeps table accesses in range; setSamplerState still sends a state that fails this test, only
// without remembering it.
int isCachedSampler(int sampler, int state) {
    return sampler >= 0 && sampler < D3D9Ext::NUM_SAMPLERS && state >= 0 &&
           state < D3D9Ext::NUM_SAMPLER_STATES;
}

// Direct3D starts with lighting on, counter-clockwise culling and a stage 0 alpha taken from its
// first argument alone, so these calls are needed even on a new device. The stage 0 settings count
// only while no pixel program is bound.
void setDefaultStates(IDirect3DDevice9 *device) {
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

} // namespace

/* The device.
 */

int D3D9Ext::init(IDirect3D9 *d3d, IDirect3DDevice9 *device) {
    if (d3d == nullptr || device == nullptr) {
        Log::error("D3D9Ext::init(): device is NULL\n");
        return 0;
    }
    d3d9_state.d3d = d3d;
    d3d9_state.device = device;
    // The queries' results are not tested: a failed one leaves its record zeroed.
    d3d9_state.caps = {};
    d3d9_state.display_mode = {};
    d3d9_state.identifier = {};
    // The capabilities come first because the adapter number is read from them; if that query
    // fails, the zeroed record names adapter 0, the default one.
    device->GetDeviceCaps(&d3d9_state.caps);
    d3d->GetAdapterDisplayMode(d3d9_state.caps.AdapterOrdinal, &d3d9_state.display_mode);
    d3d->GetAdapterIdentifier(d3d9_state.caps.AdapterOrdinal, 0, &d3d9_state.identifier);
    resetD3D9Cache();
    // The old layer goes before its successor is made, so the record never holds two, and the
    // creator already finds the new device through getDevice.
    delete d3d9_state.ffp;
    d3d9_state.ffp = d3d9_ffp_creator ? d3d9_ffp_creator() : nullptr;
    setDefaultStates(device);
    return 1;
}

// The layer is deleted, but neither Direct3D object is released here. A second call only clears
// empty fields again.
int D3D9Ext::shutdown() {
    delete d3d9_state.ffp;
    d3d9_state.ffp = nullptr;
    d3d9_state.d3d = nullptr;
    d3d9_state.device = nullptr;
    d3d9_state.caps = {};
    d3d9_state.display_mode = {};
    d3d9_state.identifier = {};
    d3d9_state.multisample = 0;
    memset(d3d9_state.viewport, 0, sizeof(d3d9_state.viewport));
    clearSamplerStates();
    return 1;
}

int D3D9Ext::isInitialized() {
    return d3d9_state.device != nullptr;
}

// Takes effect at the next init; a layer already made stays in place.
void D3D9Ext::setFfpCreator(FfpCreator creator) {
    d3d9_ffp_creator = creator;
}

D3D9Ext::FfpCreator D3D9Ext::getFfpCreator() {
    return d3d9_ffp_creator;
}

IDirect3D9 *D3D9Ext::getD3D() {
    return d3d9_state.d3d;
}

IDirect3DDevice9 *D3D9Ext::getDevice() {
    return d3d9_state.device;
}

// Never null: the pointer leads to the record itself, which is all zero without a device and is
// refilled by the next init, so copied fields can go stale.
const D3DCAPS9 *D3D9Ext::getCaps() {
    return &d3d9_state.caps;
}

const D3DDISPLAYMODE *D3D9Ext::getDisplayMode() {
    return &d3d9_state.display_mode;
}

const D3DADAPTER_IDENTIFIER9 *D3D9Ext::getAdapterIdentifier() {
    return &d3d9_state.identifier;
}

/* Compile profiles.
 */

const char *D3D9Ext::getVertexProfile() {
    return findVertexProfile(d3d9_state.caps);
}

const char *D3D9Ext::getFragmentProfile() {
    return findFragmentProfile(d3d9_state.caps);
}

const char *D3D9Ext::findVertexProfile(const D3DCAPS9 &caps) {
    if (caps.VertexShaderVersion >= VERTEX_SHADER_3_0)
        return "vs_3_0";
    if (caps.VS20Caps.NumTemps >= VS_2_A_TEMPS)
        return "vs_2_a";
    return "vs_2_0";
}

const char *D3D9Ext::findFragmentProfile(const D3DCAPS9 &caps) {
    if (caps.PixelShaderVersion >= PIXEL_SHADER_3_0)
        return "ps_3_0";
    // The larger count is tested first, since 32 temporaries would pass the test for 22 as well:
    // 32 gives ps_2_b, 22 to 31 give ps_2_a and 12 gives ps_2_0.
    if (caps.PS20Caps.NumTemps >= PS_2_B_TEMPS)
        return "ps_2_b";
    if (caps.PS20Caps.NumTemps >= PS_2_A_TEMPS)
        return "ps_2_a";
    return "ps_2_0";
}

/* Sampler states.
 */

void D3D9Ext::clearSamplerStates() {
    for (DWORD(&states)[NUM_SAMPLER_STATES] : d3d9_state.sampler_states) {
        for (int state = FIRST_CLEARED_STATE; state <= LAST_CLEARED_STATE; state++)
            states[state] = UNSET;
    }
}

void D3D9Ext::setSamplerState(int sampler, int state, unsigned int value) {
    if (isCachedSampler(sampler, state)) {
        DWORD &cached = d3d9_state.sampler_states[sampler][state];
        // An equal word stops here, so a state changed directly on the device is not put back by
        // the same value until the cache is cleared.
        if (cached == value)
            return;
        cached = value;
    }
    // Without a device the word is still stored; init resets the table, so it cannot hold back a
    // call to the next device.
    if (d3d9_state.device)
        d3d9_state.device->SetSamplerState(DWORD(sampler), D3DSAMPLERSTATETYPE(state), value);
}

void D3D9Ext::setSamplerAddress(int sampler, unsigned int u, unsigned int v, unsigned int w,
                                unsigned int border) {
    setSamplerState(sampler, D3DSAMP_ADDRESSU, u);
    setSamplerState(sampler, D3DSAMP_ADDRESSV, v);
    setSamplerState(sampler, D3DSAMP_ADDRESSW, w);
    setSamplerState(sampler, D3DSAMP_BORDERCOLOR, border);
}

void D3D9Ext::setSamplerFilter(int sampler, unsigned int mip, unsigned int min, unsigned int mag,
                               unsigned int anisotropy) {
    setSamplerState(sampler, D3DSAMP_MIPFILTER, mip);
    setSamplerState(sampler, D3DSAMP_MINFILTER, min);
    setSamplerState(sampler, D3DSAMP_MAGFILTER, mag);
    setSamplerState(sampler, D3DSAMP_MAXANISOTROPY, anisotropy);
}

unsigned int D3D9Ext::getSamplerState(int sampler, int state) {
    return isCachedSampler(sampler, state) ? d3d9_state.sampler_states[sampler][state] : UNSET;
}

/* Viewport and multisample.
 */

void D3D9Ext::setMultisample(int samples) {
    d3d9_state.multisample = samples;
}

int D3D9Ext::getMultisample() {
    return d3d9_state.multisample;
}

void D3D9Ext::setViewport(int x, int y, int width, int height) {
    // Recorded even without a device, but init zeroes it, so a viewport set earlier has to be set
    // again after init.
    int *viewport = d3d9_state.viewport;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    if (d3d9_state.device == nullptr)
        return;
    D3DVIEWPORT9 record = {DWORD(x), DWORD(y), DWORD(width), DWORD(height), 0.0f, 1.0f};
    d3d9_state.device->SetViewport(&record);
}

const int *D3D9Ext::getViewport() {
    return d3d9_state.viewport;
}

/* Results.
 */

int D3D9Ext::error(int result) {
    // Only D3D_OK counts as success; other success codes, such as S_FALSE, are logged and answered
    // with 1 too.
    if (result == D3D_OK)
        return 0;
    for (const D3D9Error &known : D3D9_ERRORS) {
        if (known.code == result) {
            Log::error("Direct3D9 error: %s\n", known.text);
            return 1;
        }
    }
    // Codes outside the table are shown in hex, so E_NOINTERFACE appears as 0x80004002.
    Log::error("Direct3D9 error: 0x%08X\n", unsigned(result));
    return 1;
}
