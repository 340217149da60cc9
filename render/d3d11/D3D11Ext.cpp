/*
 * Holds the Direct3D 11 device and context for the renderer, with the state that goes with them:
 * feature level, adapter description, viewport, sample count, sampler cache and fixed-function
 * layer. init fills this one static state and shutdown returns it to its defaults; the other calls
 * read or change it. Samplers go through a cache that skips repeated binds. Input layouts are made
 * by writing a small vertex program whose parameters match the elements and compiling it for its
 * input signature. Failed results are turned into log text by error.
 */
#include "render/d3d11/D3D11Ext.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "platform/Ffp.h"
#include "render/d3d11/D3D11Ffp.h"
#include "render/d3d11/D3D11Functions.h"

#include <cstdio>
#include <cstring>

namespace {

// The device, context and samplers are borrowed: no reference is added or released here, so their
// owner must keep them alive until shutdown. The fixed-function layer is owned and deleted by init
// and shutdown.
struct D3D11State {
    ID3D11Device *device = nullptr;
    ID3D11DeviceContext *context = nullptr;
    int feature_level = D3D11Ext::DEFAULT_FEATURE_LEVEL;
    DXGI_ADAPTER_DESC adapter_desc = {};
    int multisample = 0;
    D3D11_VIEWPORT viewport = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    ID3D11SamplerState *samplers[D3D11Ext::NUM_STAGES][D3D11Ext::NUM_SAMPLERS] = {};
    Ffp *ffp = nullptr;
};

D3D11State d3d11_state;
// Kept outside the state so that the choice of creator outlives shutdown and applies to the next
// init.
D3D11Ext::FfpCreator d3d11_ffp_creator = D3D11Ffp::create;

// Everything but the device, the context and the fixed-function layer, as without a device.
void resetD3D11Cache() {
    d3d11_state.multisample = 0;
    d3d11_state.viewport = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // A new context has no samplers bound, which zeros describe. Pointers left from an earlier
    // device could equal a new sampler's address and make bindSampler skip a bind that is needed.
    memset(d3d11_state.samplers, 0, sizeof(d3d11_state.samplers));
}

/* Compile profiles by feature level: vertex, control, evaluate, geometry, fragment, compute.
 */
struct D3D11Profiles {
    int level;
    // Null where the level has no such stage; entries left out at the end of a row are null as
    // well.
    const char *stages[D3D11Ext::NUM_STAGES];
};

// Level 9_2 shares the 9_1 profiles, as HLSL has no profile of its own for it.
const D3D11Profiles D3D11_PROFILES[] = {
    {D3D_FEATURE_LEVEL_11_0, {"vs_5_0", "hs_5_0", "ds_5_0", "gs_5_0", "ps_5_0", "cs_5_0"}},
    {D3D_FEATURE_LEVEL_10_1, {"vs_4_1", nullptr, nullptr, "gs_4_1", "ps_4_1", "cs_4_1"}},
    {D3D_FEATURE_LEVEL_10_0, {"vs_4_0", nullptr, nullptr, "gs_4_0", "ps_4_0", "cs_4_0"}},
    {D3D_FEATURE_LEVEL_9_3, {"vs_4_0_level_9_3", nullptr, nullptr, nullptr, "ps_4_0_level_9_3"}},
    {D3D_FEATURE_LEVEL_9_2, {"vs_4_0_level_9_1", nullptr, nullptr, nullptr, "ps_4_0_level_9_1"}},
    {D3D_FEATURE_LEVEL_9_1, {"vs_4_0_level_9_1", nullptr, nullptr, nullptr, "ps_4_0_level_9_1"}},
};

const char *findProfile(int stage) {
    for (const D3D11Profiles &profiles : D3D11_PROFILES) {
        // The level must match exactly; one that is not in the table gives null for every stage.
        if (profiles.level == d3d11_state.feature_level)
            return profiles.stages[stage];
    }
    return nullptr;
}

void bindSampler(int stage, int slot, ID3D11SamplerState *state) {
    // Only slots below NUM_SAMPLERS are cached; a higher one goes to the context on each call.
    if (slot >= 0 && slot < D3D11Ext::NUM_SAMPLERS) {
        ID3D11SamplerState *&cached = d3d11_state.samplers[stage][slot];
        if (cached == state)
            return;
        // The cache is written even when there is no context. That does not hide a later bind,
        // because init clears the cache when it takes a context.
        cached = state;
    }
    ID3D11DeviceContext *context = d3d11_state.context;
    if (context == nullptr)
        return;
    switch (stage) {
    case D3D11Ext::STAGE_VERTEX:
        context->VSSetSamplers(UINT(slot), 1, &state);
        break;
    case D3D11Ext::STAGE_CONTROL:
        context->HSSetSamplers(UINT(slot), 1, &state);
        break;
    case D3D11Ext::STAGE_EVALUATE:
        context->DSSetSamplers(UINT(slot), 1, &state);
        break;
    case D3D11Ext::STAGE_GEOMETRY:
        context->GSSetSamplers(UINT(slot), 1, &state);
        break;
    case D3D11Ext::STAGE_FRAGMENT:
        context->PSSetSamplers(UINT(slot), 1, &state);
        break;
    case D3D11Ext::STAGE_COMPUTE:
        context->CSSetSamplers(UINT(slot), 1, &state);
        break;
    }
}

/* Input layouts.
 */

// What the input assembler takes.
constexpr int MAX_INPUT_ELEMENTS = 32;

// The parameter type of an element format; null for a format that no program input has.
const char *findInputType(DXGI_FORMAT format) {
    switch (format) {
    // Normalised bytes and half floats reach the shader as floats, so several storage formats
    // share one parameter type.
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        return "float4";
    case DXGI_FORMAT_R32G32B32A32_UINT:
    case DXGI_FORMAT_R16G16B16A16_UINT:
        return "uint4";
    case DXGI_FORMAT_R32G32B32_FLOAT:
        return "float3";
    case DXGI_FORMAT_R32G32B32_UINT:
        return "uint3";
    case DXGI_FORMAT_R32G32_FLOAT:
    case DXGI_FORMAT_R16G16_FLOAT:
        return "float2";
    case DXGI_FORMAT_R32G32_UINT:
    case DXGI_FORMAT_R16G16_UINT:
        return "uint2";
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R16_FLOAT:
        return "float";
    case DXGI_FORMAT_R32_UINT:
    case DXGI_FORMAT_R16_UINT:
        return "uint";
    default:
        return nullptr;
    }
}

// One parameter: its type (the first with four components) and its semantic as name and
// semantic, the semantic text cut to 63 bytes.
void appendInput(String &text, int index, const D3D11_INPUT_ELEMENT_DESC &element) {
    const char *type = findInputType(element.Format);
    if (type == nullptr) {
        Log::error("D3D11Ext::createInputLayout(): unknown %d element format %d\n", index,
                   int(element.Format));
        // An empty type leaves a parameter that can't compile, so an unknown format ends in a null
        // layout with the compiler's message after this one.
        type = "";
    }
    if (index == 0) {
        // Cuts the type at its first digit and appends 4: "float3" becomes "float4", and "float",
        // which has no digit, also becomes "float4".
        text.append(type, int(strcspn(type, "1234")));
        text.append('4');
    } else {
        text.append(',');
        text.append(type);
    }
    char semantic[64];
    // The text starts with a space, so it separates the type from the name and is used again after
    // the colon. TEXCOORD with index 1 and type float4 gives "float4 TEXCOORD1: TEXCOORD1".
    snprintf(semantic, sizeof(semantic), " %s%u",
             element.SemanticName ? element.SemanticName : "", element.SemanticIndex);
    text.append(semantic);
    text.append(':');
    text.append(semantic);
}

// The compiled program, or null after logging the compiler's text.
ID3DBlob *compileInputProgram(const String &text) {
    if (d3d11.D3DCompile == nullptr) {
        Log::error("D3D11Ext::createInputLayout(): can't find \"D3DCompile\" function\n");
        return nullptr;
    }
    ID3DBlob *code = nullptr;
    ID3DBlob *errors = nullptr;
    // The result code is not looked at: a null code blob is the sign of failure. The profile is
    // fixed because the program is never run and only its input signature is used.
    d3d11.D3DCompile(text.get(), SIZE_T(text.size()), "vertex", nullptr, nullptr, "main", "vs_4_0",
                     0, 0, &code, &errors);
    if (code == nullptr && errors != nullptr) {
        // The compiler's text need not end with a null byte.
        String message;
        message.copy(static_cast<const char *>(errors->GetBufferPointer()),
                     int(strnlen(static_cast<const char *>(errors->GetBufferPointer()),
                                 errors->GetBufferSize())));
        Log::error("D3D11Ext::createInputLayout(): can't compile vertex shader\n%s",
                   message.get());
    }
    // A successful compile can also return text, such as warnings, so the blob is released on both
    // paths.
    if (errors)
        errors->Release();
    return code;
}

/* Results.
 */

struct D3D11Error {
    // Unsigned, because failure codes have the top bit set and would be negative as an int; error
    // casts its argument to match.
    unsigned int code;
    const char *text;
};

const D3D11Error D3D11_ERRORS[] = {
    {0x80004005, "fail"},
    {0x8007000E, "out of memory"},
    {0x80070057, "invalid arg"},
    {0x887A0001, "invalid call"},
    {0x887A0002, "not found"},
    {0x887A0003, "more data"},
    {0x887A0004, "unsupported"},
    {0x887A0005, "device removed"},
    {0x887A0006, "device hung"},
    {0x887A0007, "device reset"},
    {0x887A000A, "was still drawing"},
    {0x887A000B, "frame statistics disjoint"},
    {0x887A000C, "graphics vidpn source in use"},
    {0x887A0020, "driver internal error"},
    {0x887A0021, "non exclusive"},
    {0x887A0022, "not currently available"},
    {0x887A0023, "remote client disconnected"},
    {0x887A0024, "remote out of memory"},
    {0x887C0001, "too many unique state objects"},
    {0x887C0002, "file not found"},
    {0x887C0003, "too many unique view objects"},
    {0x887C0004, "deferred context map without initial discard"},
};

} // namespace

/* The device.
 */

int D3D11Ext::init(IDXGIAdapter *adapter, ID3D11Device *device, ID3D11DeviceContext *context) {
    // Checked before anything is stored, so a refused call leaves the earlier state as it was.
    if (device == nullptr || context == nullptr) {
        Log::error("D3D11Ext::init(): device is NULL\n");
        return 0;
    }
    d3d11_state.device = device;
    d3d11_state.context = context;
    d3d11_state.feature_level = int(device->GetFeatureLevel());
    // Cleared first so that, without an adapter, the description reads as zeros and not as the
    // previous adapter's.
    d3d11_state.adapter_desc = {};
    if (adapter)
        adapter->GetDesc(&d3d11_state.adapter_desc);
    // Sets the viewport and sample count back to zero, so setViewport and setMultisample have to
    // be called after init, not before.
    resetD3D11Cache();
    delete d3d11_state.ffp;
    // Runs last, when getDevice and getContext already give the new objects to a creator that
    // asks. A null creator leaves the device without a fixed-function layer.
    d3d11_state.ffp = d3d11_ffp_creator ? d3d11_ffp_creator() : nullptr;
    return 1;
}

int D3D11Ext::shutdown() {
    // The layer is deleted while the device and context are still set, so its destructor can still
    // reach them through getDevice and getContext.
    delete d3d11_state.ffp;
    d3d11_state.ffp = nullptr;
    d3d11_state.device = nullptr;
    d3d11_state.context = nullptr;
    d3d11_state.feature_level = DEFAULT_FEATURE_LEVEL;
    d3d11_state.adapter_desc = {};
    resetD3D11Cache();
    return 1;
}

int D3D11Ext::isInitialized() {
    return d3d11_state.device != nullptr;
}

void D3D11Ext::setFfpCreator(FfpCreator creator) {
    // Takes effect at the next init; a layer that already exists stays.
    d3d11_ffp_creator = creator;
}

D3D11Ext::FfpCreator D3D11Ext::getFfpCreator() {
    return d3d11_ffp_creator;
}

ID3D11Device *D3D11Ext::getDevice() {
    return d3d11_state.device;
}

ID3D11DeviceContext *D3D11Ext::getContext() {
    return d3d11_state.context;
}

int D3D11Ext::getFeatureLevel() {
    return d3d11_state.feature_level;
}

const DXGI_ADAPTER_DESC *D3D11Ext::getAdapterDesc() {
    // Points into the static state, so it is never null, but its contents change with init and
    // shutdown.
    return &d3d11_state.adapter_desc;
}

/* Viewport and multisample.
 */

void D3D11Ext::setMultisample(int samples) {
    // Only stores the number; no Direct3D call is made.
    d3d11_state.multisample = samples;
}

int D3D11Ext::getMultisample() {
    return d3d11_state.multisample;
}

void D3D11Ext::setViewport(int x, int y, int width, int height) {
    // Position and size change while the depth range stays 0 to 1. Without a context the values
    // are still stored, and getViewport returns them.
    D3D11_VIEWPORT &viewport = d3d11_state.viewport;
    viewport.TopLeftX = float(x);
    viewport.TopLeftY = float(y);
    viewport.Width = float(width);
    viewport.Height = float(height);
    if (d3d11_state.context)
        d3d11_state.context->RSSetViewports(1, &viewport);
}

void D3D11Ext::getViewport(int viewport[4]) {
    const D3D11_VIEWPORT &stored = d3d11_state.viewport;
    viewport[0] = int(stored.TopLeftX);
    viewport[1] = int(stored.TopLeftY);
    viewport[2] = int(stored.Width);
    viewport[3] = int(stored.Height);
}

/* Samplers.
 */

void D3D11Ext::clearSamplers() {
    // Forgets the cached pointers without unbinding anything. The next non-null sampler set on a
    // cached slot then reaches the context even if it is the one bound before.
    memset(d3d11_state.samplers, 0, sizeof(d3d11_state.samplers));
}

void D3D11Ext::setVertexSampler(int slot, ID3D11SamplerState *state) {
    bindSampler(STAGE_VERTEX, slot, state);
}

void D3D11Ext::setControlSampler(int slot, ID3D11SamplerState *state) {
    bindSampler(STAGE_CONTROL, slot, state);
}

void D3D11Ext::setEvaluateSampler(int slot, ID3D11SamplerState *state) {
    bindSampler(STAGE_EVALUATE, slot, state);
}

void D3D11Ext::setGeometrySampler(int slot, ID3D11SamplerState *state) {
    bindSampler(STAGE_GEOMETRY, slot, state);
}

void D3D11Ext::setFragmentSampler(int slot, ID3D11SamplerState *state) {
    bindSampler(STAGE_FRAGMENT, slot, state);
}

void D3D11Ext::setComputeSampler(int slot, ID3D11SamplerState *state) {
    bindSampler(STAGE_COMPUTE, slot, state);
}

/* Profiles.
 */

const char *D3D11Ext::getVertexProfile() {
    return findProfile(STAGE_VERTEX);
}

const char *D3D11Ext::getControlProfile() {
    return findProfile(STAGE_CONTROL);
}

const char *D3D11Ext::getEvaluateProfile() {
    return findProfile(STAGE_EVALUATE);
}

const char *D3D11Ext::getGeometryProfile() {
    return findProfile(STAGE_GEOMETRY);
}

const char *D3D11Ext::getFragmentProfile() {
    return findProfile(STAGE_FRAGMENT);
}

const char *D3D11Ext::getComputeProfile() {
    return findProfile(STAGE_COMPUTE);
}

/* Input layouts: the text grows with its elements, so that no count or semantic name can
 * overrun it.
 */

ID3D11InputLayout *D3D11Ext::createInputLayout(const D3D11_INPUT_ELEMENT_DESC *elements,
                                               int num_elements) {
    if (elements == nullptr || num_elements <= 0 ||
        num_elements > MAX_INPUT_ELEMENTS) {
        Log::error("D3D11Ext::createInputLayout(): bad %d elements\n", num_elements);
        return nullptr;
    }
    String text = "void main(";
    // For the elements POSITION 0 with three floats and TEXCOORD 0 with three floats, the text
    // becomes "void main(float4 POSITION0: POSITION0,float3 TEXCOORD0: TEXCOORD0) { }".
    for (int i = 0; i < num_elements; i++)
        appendInput(text, i, elements[i]);
    text.append(") { }");
    ID3DBlob *code = compileInputProgram(text);
    if (code == nullptr)
        return nullptr;
    ID3D11InputLayout *layout = nullptr;
    // Without a device the result is null with no message, and the compiled code is still released
    // below.
    if (d3d11_state.device) {
        HRESULT result = d3d11_state.device->CreateInputLayout(
            elements, UINT(num_elements), code->GetBufferPointer(), code->GetBufferSize(), &layout);
        if (error(result))
            layout = nullptr;
    }
    // The layout does not need the bytecode once it is created. The layout itself passes to the
    // caller, who has to release it.
    code->Release();
    return layout;
}

int D3D11Ext::error(int result) {
    // Only 0 counts as success, so a positive status such as 1 is logged and reported as an error
    // too.
    if (result == 0)
        return 0;
    for (const D3D11Error &known : D3D11_ERRORS) {
        if (known.code == unsigned(result)) {
            Log::error("Direct3D11 error: %s\n", known.text);
            return 1;
        }
    }
    // A code that is not in the table is logged in hexadecimal, so 1 appears as 0x00000001.
    Log::error("Direct3D11 error: 0x%08X\n", unsigned(result));
    return 1;
}
