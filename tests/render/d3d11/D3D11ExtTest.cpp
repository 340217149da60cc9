// The Direct3D 11 device layer on a real device of Wine's: the sampler cache and the viewport
// counted at the context, input layouts checked by Wine's compiler, the result texts, and the
// fixed-function layer that init makes.

#include "platform/AppWindow.h"
#include "platform/Ffp.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/render/d3d11/D3D11Device.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Length of the ID3D11DeviceContext method table, counting the entries inherited from IUnknown and
// ID3D11DeviceChild: 3 + 4 + 108. Each MethodHook on the context is given it.
constexpr int CONTEXT_METHODS = 115;

// The fixture binds the libraries and adopts a device at level 11.0.
class D3D11ExtDevice : public testing::Test {
protected:
    // The order matters: D3D11Device finds its entry points in the table D3D11Wrapper::init fills
    // and creates nothing when they are null, and D3D11Ext::init needs the finished adapter,
    // device and context.
    void SetUp() override {
        ASSERT_EQ(D3D11Wrapper::init(), 1);
        device = std::make_unique<D3D11Device>();
        ASSERT_TRUE(device->isCreated());
        ASSERT_EQ(D3D11Ext::init(device->adapter, device->device, device->context), 1);
    }
    // The reverse of SetUp: the layer lets go of the device before it is released, and the
    // libraries are unbound after that.
    void TearDown() override {
        D3D11Ext::shutdown();
        device.reset();
        D3D11Wrapper::shutdown();
    }

    // Makes a state that differs from others only by its filter. Direct3D returns the same object
    // for equal descriptions, so a test that needs two distinct states must pass two different
    // filters.
    ID3D11SamplerState *makeSampler(D3D11_FILTER filter) {
        D3D11_SAMPLER_DESC desc = {};
        desc.Filter = filter;
        desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        desc.MaxLOD = D3D11_FLOAT32_MAX;
        desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
        ID3D11SamplerState *state = nullptr;
        EXPECT_EQ(device->device->CreateSamplerState(&desc, &state), S_OK);
        samplers.push_back(state);
        return state;
    }

    std::unique_ptr<D3D11Device> device;
    // Holds the reference makeSampler received for each state, so a test uses the returned pointer
    // without releasing it.
    std::vector<ID3D11SamplerState *> samplers;

    ~D3D11ExtDevice() override {
        for (ID3D11SamplerState *state : samplers)
            state->Release();
    }
};

/* Calls of a context method counted through a hook of the context's method table.
 */

int set_calls[2];
// The start slot of every counted call, of both stages together and in call order.
std::vector<UINT> set_slots;
using SetSamplersFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, UINT,
                                       ID3D11SamplerState *const *);
// The methods the hooks replaced, indexed by stage as set_calls is: 0 for fragment, 1 for vertex.
// A test has to fill an entry before the first call on that stage, because the counter calls
// through it.
SetSamplersFunc set_originals[2];

// The replaced method has a fixed signature with no room for a stage, so the template makes a
// separate function, with its own counter, for each. It forwards to the original so that the state
// is really bound and can be queried from the context.
template <int Stage>
void WINAPI countSetSamplers(ID3D11DeviceContext *context, UINT start, UINT count,
                             ID3D11SamplerState *const *states) {
    set_calls[Stage]++;
    set_slots.push_back(start);
    set_originals[Stage](context, start, count, states);
}

int viewport_calls;
using SetViewportsFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, const D3D11_VIEWPORT *);
// Set by the test from its hook before the first setViewport, as countSetViewports calls through
// it.
SetViewportsFunc viewports_original;

void WINAPI countSetViewports(ID3D11DeviceContext *context, UINT count,
                              const D3D11_VIEWPORT *viewports) {
    viewport_calls++;
    viewports_original(context, count, viewports);
}

// The cache is keyed by stage and slot and compares the state. Each step below changes one of
// these, and the counters tell whether the call reached the context.
TEST_F(D3D11ExtDevice, AnEqualSamplerOnTheSameStageAndSlotMakesNoCall) {
    MethodHook fragment(device->context, &ID3D11DeviceContext::PSSetSamplers,
                        reinterpret_cast<const void *>(&countSetSamplers<0>), CONTEXT_METHODS);
    set_originals[0] = fragment.original<SetSamplersFunc>();
    MethodHook vertex(device->context, &ID3D11DeviceContext::VSSetSamplers,
                      reinterpret_cast<const void *>(&countSetSamplers<1>), CONTEXT_METHODS);
    set_originals[1] = vertex.original<SetSamplersFunc>();
    // The counters are globals, so they are reset here and not left to the state another test
    // ended with.
    set_calls[0] = set_calls[1] = 0;
    set_slots.clear();
    ID3D11SamplerState *point = makeSampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    ID3D11SamplerState *linear = makeSampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);

    // The first call reaches the context; the second, equal in stage, slot and state, must not.
    D3D11Ext::setFragmentSampler(3, point);
    D3D11Ext::setFragmentSampler(3, point);
    EXPECT_EQ(set_calls[0], 1);
    // The same state and slot on the other stage is still a call: the fragment entry must not
    // answer for the vertex one.
    D3D11Ext::setVertexSampler(3, point);
    EXPECT_EQ(set_calls[1], 1);
    // A new slot and then a new state on slot 3 each make a call, which brings the fragment count
    // from 1 to 3.
    D3D11Ext::setFragmentSampler(4, point);
    D3D11Ext::setFragmentSampler(3, linear);
    EXPECT_EQ(set_calls[0], 3);
    // After clearSamplers the cache no longer knows what is bound, so linear is sent again
    // although slot 3 already has it. The count rises by just one and the slot list has five
    // entries, so clearing itself calls neither hooked method.
    D3D11Ext::clearSamplers();
    D3D11Ext::setFragmentSampler(3, linear);
    EXPECT_EQ(set_calls[0], 4);
    EXPECT_EQ(set_slots, (std::vector<UINT>{3, 3, 4, 3, 3}));

    ID3D11SamplerState *bound = nullptr;
    // PSGetSamplers adds a reference to what it returns, hence the release below.
    device->context->PSGetSamplers(3, 1, &bound);
    EXPECT_EQ(bound, linear);
    if (bound)
        bound->Release();
}

// Unlike samplers, an equal viewport isn't filtered out: two identical calls must give two calls
// at the context. getViewport then returns x, y, width and height in the order setViewport took
// them.
TEST_F(D3D11ExtDevice, TheViewportIsSentEveryTime) {
    MethodHook hook(device->context, &ID3D11DeviceContext::RSSetViewports,
                    reinterpret_cast<const void *>(&countSetViewports), CONTEXT_METHODS);
    viewports_original = hook.original<SetViewportsFunc>();
    viewport_calls = 0;
    D3D11Ext::setViewport(8, 16, 64, 32);
    D3D11Ext::setViewport(8, 16, 64, 32);
    EXPECT_EQ(viewport_calls, 2);
    int viewport[4] = {};
    D3D11Ext::getViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{8, 16, 64, 32}));
}

/* Input layouts. The recording compiler keeps each text it is given and compiles it with
 * Wine's.
 */

std::vector<std::string> compiled_texts;
// The bound compiler, saved by the fixture's SetUp before the table entry is replaced;
// recordCompile passes every call on to it.
decltype(d3d11.D3DCompile) real_compile;

// Stores each call as the text followed by " @name:entry:target:flags", so one string comparison
// checks the source and the arguments together. The text is taken by its size, as D3DCompile
// doesn't require a terminator.
HRESULT WINAPI recordCompile(const void *data, SIZE_T size, const char *name,
                             const D3D_SHADER_MACRO *defines, ID3DInclude *include,
                             const char *entry, const char *target, UINT flags, UINT effect_flags,
                             ID3DBlob **code, ID3DBlob **errors) {
    compiled_texts.push_back(std::string(static_cast<const char *>(data), size) + " @" + name +
                             ":" + entry + ":" + target + ":" + std::to_string(flags));
    return real_compile(data, size, name, defines, include, entry, target, flags, effect_flags,
                        code, errors);
}

class D3D11InputLayouts : public D3D11ExtDevice {
protected:
    // The base SetUp goes first because it binds the libraries: before that there is no real
    // compiler in the table to save.
    void SetUp() override {
        D3D11ExtDevice::SetUp();
        real_compile = d3d11.D3DCompile;
        d3d11.D3DCompile = recordCompile;
        compiled_texts.clear();
    }
    // Puts the real compiler back while the libraries are still bound, so that no later test
    // compiles through the recorder.
    void TearDown() override {
        d3d11.D3DCompile = real_compile;
        D3D11ExtDevice::TearDown();
    }
};

// An element format and the HLSL type the generated vertex shader must declare for it.
struct InputFormatRow {
    DXGI_FORMAT format;
    const char *type;
};

// Each format of the table as a second element, after a first whose type always has four
// components.
const InputFormatRow INPUT_FORMAT_ROWS[] = {
    {DXGI_FORMAT_R32G32B32A32_FLOAT, "float4"}, {DXGI_FORMAT_R16G16B16A16_FLOAT, "float4"},
    {DXGI_FORMAT_R8G8B8A8_UNORM, "float4"},     {DXGI_FORMAT_R32G32B32A32_UINT, "uint4"},
    {DXGI_FORMAT_R16G16B16A16_UINT, "uint4"},   {DXGI_FORMAT_R32G32B32_FLOAT, "float3"},
    {DXGI_FORMAT_R32G32B32_UINT, "uint3"},      {DXGI_FORMAT_R32G32_FLOAT, "float2"},
    {DXGI_FORMAT_R16G16_FLOAT, "float2"},       {DXGI_FORMAT_R32G32_UINT, "uint2"},
    {DXGI_FORMAT_R16G16_UINT, "uint2"},         {DXGI_FORMAT_R32_FLOAT, "float"},
    {DXGI_FORMAT_R16_FLOAT, "float"},           {DXGI_FORMAT_R32_UINT, "uint"},
    {DXGI_FORMAT_R16_UINT, "uint"},
};

// Creating a layout needs a shader signature, so createInputLayout generates an empty vertex
// shader from the elements. For DXGI_FORMAT_R16G16_UINT, for example, the second parameter becomes
// "uint2 TEXCOORD2: TEXCOORD2", with the semantic index 2 appended to both names.
TEST_F(D3D11InputLayouts, EachFormatGivesItsTypeAndTheCompilerAcceptsTheText) {
    for (const InputFormatRow &row : INPUT_FORMAT_ROWS) {
        // Several formats share a type, so the format's number is added to tell the rows apart in
        // a failure.
        SCOPED_TRACE(row.type + std::to_string(int(row.format)));
        D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 2, row.format, 0, D3D11_APPEND_ALIGNED_ELEMENT,
             D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        // Emptied for each row, since the check below expects exactly one text.
        compiled_texts.clear();
        LogRecorder log;
        ID3D11InputLayout *layout = D3D11Ext::createInputLayout(elements, 2);
        EXPECT_NE(layout, nullptr);
        EXPECT_TRUE(log.texts("we").empty());
        EXPECT_EQ(compiled_texts,
                  std::vector<std::string>{std::string("void main(float4 POSITION0: POSITION0,") +
                                           row.type +
                                           " TEXCOORD2: TEXCOORD2) { } @vertex:main:vs_4_0:0"});
        if (layout)
            layout->Release();
    }
}

// Only the component count is fixed for the first element; the base type still follows the format.
// DXGI_FORMAT_R32_UINT and DXGI_FORMAT_R32G32B32A32_UINT must therefore both give uint4 and the
// same text.
TEST_F(D3D11InputLayouts, TheFirstElementIsDeclaredWithFourComponents) {
    D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_UINT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_UINT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
         D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    for (DXGI_FORMAT first : {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32G32B32A32_UINT}) {
        elements[0].Format = first;
        compiled_texts.clear();
        ID3D11InputLayout *layout = D3D11Ext::createInputLayout(elements, 2);
        EXPECT_NE(layout, nullptr);
        EXPECT_EQ(compiled_texts, std::vector<std::string>{
                                      "void main(uint4 POSITION0: POSITION0,uint4 TEXCOORD0: "
                                      "TEXCOORD0) { } @vertex:main:vs_4_0:0"});
        if (layout)
            layout->Release();
    }
}

// The second element's format has no type in the table. Its parameter is written with the type
// left empty, and it is the compiler that rejects the text, so two messages are expected: the
// layer's, then the compile failure.
TEST_F(D3D11InputLayouts, AFormatWithoutATypeFailsWithTheCompilersText) {
    D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R8G8B8A8_UINT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    LogRecorder log;
    EXPECT_EQ(D3D11Ext::createInputLayout(elements, 2), nullptr);
    std::vector<std::string> errors = log.texts("we");
    // Fatal on a mismatch, because both entries are indexed below.
    ASSERT_EQ(errors.size(), 2u);
    // The 1 is the element's index, counted from zero, and 30 is the value of
    // DXGI_FORMAT_R8G8B8A8_UINT.
    EXPECT_EQ(errors[0], "D3D11Ext::createInputLayout(): unknown 1 element format 30\n");
    const std::string failed = "D3D11Ext::createInputLayout(): can't compile vertex shader\n";
    // Only the beginning is compared: what follows is the compiler's own wording, of which the
    // test asks no more than that it is there.
    EXPECT_EQ(errors[1].substr(0, failed.size()), failed);
    EXPECT_GT(errors[1].size(), failed.size()) << "no compiler text";
    EXPECT_EQ(compiled_texts, std::vector<std::string>{
                                  "void main(float4 POSITION0: POSITION0, TEXCOORD0: "
                                  "TEXCOORD0) { } @vertex:main:vs_4_0:0"});
}

// Semantic names are cut to what the parameter text holds, and element counts outside what
// the input assembler takes are refused before any text is made.
TEST_F(D3D11InputLayouts, LongNamesAndBadCountsAreBounded) {
    std::string name(100, 'N');
    D3D11_INPUT_ELEMENT_DESC element = {name.c_str(), 7, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                                        D3D11_INPUT_PER_VERTEX_DATA, 0};
    LogRecorder log;
    // Either result is accepted, as the element still has the 100-character name while the shader
    // declares a shortened one. The generated text is what counts here.
    ID3D11InputLayout *layout = D3D11Ext::createInputLayout(&element, 1);
    if (layout)
        layout->Release();
    // The name and the semantic are each cut to 63 characters, the leading space included, which
    // leaves 62 of the 100 letters. The index 7 would come after them and is lost.
    std::string cut = " " + std::string(62, 'N');
    ASSERT_EQ(compiled_texts.size(), 1u);
    EXPECT_EQ(compiled_texts[0], "void main(float4" + cut + ":" + cut +
                                     ") { } @vertex:main:vs_4_0:0");
    compiled_texts.clear();
    log.clear();
    // 33 is one more than the 32 elements the input assembler takes. The array has a single
    // element, so the count must be refused before any element past the first is read.
    for (int count : {0, -1, 33}) {
        EXPECT_EQ(D3D11Ext::createInputLayout(&element, count), nullptr);
    }
    // A null array is refused with the same message even though its count of 1 is valid.
    EXPECT_EQ(D3D11Ext::createInputLayout(nullptr, 1), nullptr);
    EXPECT_TRUE(compiled_texts.empty());
    EXPECT_EQ(log.texts("we"), (std::vector<std::string>{
                                   "D3D11Ext::createInputLayout(): bad 0 elements\n",
                                   "D3D11Ext::createInputLayout(): bad -1 elements\n",
                                   "D3D11Ext::createInputLayout(): bad 33 elements\n",
                                   "D3D11Ext::createInputLayout(): bad 1 elements\n"}));
}

/* The fixed-function layer: made by init through its creator, deleted by shutdown.
 */

RecordingFfp *made_d3d11_ffp;

// Matches FfpCreator. The pointer is kept only so the test can compare it; the layer owns the
// object, so it must not be used after D3D11Ext::shutdown.
Ffp *makeRecordingD3D11Ffp() {
    made_d3d11_ffp = new RecordingFfp();
    return made_d3d11_ffp;
}

TEST_F(D3D11ExtDevice, InitMakesTheFixedFunctionLayerAndShutdownDeletesIt) {
    // The creator outlives shutdown and init, so it is saved here and put back at the end;
    // otherwise later tests would get the recording layer.
    D3D11Ext::FfpCreator saved = D3D11Ext::getFfpCreator();
    // Undoes the init made by the fixture, so that the next one runs with the test's creator. The
    // fixture's TearDown shuts down once more after the test, so shutdown has to accept being
    // called with nothing initialised.
    D3D11Ext::shutdown();
    EXPECT_EQ(Ffp::get(), nullptr);
    D3D11Ext::setFfpCreator(makeRecordingD3D11Ffp);
    made_d3d11_ffp = nullptr;
    ASSERT_EQ(D3D11Ext::init(device->adapter, device->device, device->context), 1);
    // Reset to null just before init, so a value here proves that init called the creator.
    EXPECT_NE(made_d3d11_ffp, nullptr);
    EXPECT_EQ(Ffp::get(), made_d3d11_ffp);
    D3D11Ext::shutdown();
    EXPECT_EQ(Ffp::get(), nullptr);
    D3D11Ext::setFfpCreator(saved);
}

// Needs no fixture: the null device is refused before any library or device is used, and the layer
// must stay uninitialised.
TEST(D3D11Ext, ANullDeviceIsRefused) {
    LogRecorder log;
    EXPECT_EQ(D3D11Ext::init(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(D3D11Ext::isInitialized(), 0);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{"D3D11Ext::init(): device is NULL\n"});
}

/* Result codes.
 */

struct D3D11ErrorRow {
    unsigned int code;
    const char *text;
};

const D3D11ErrorRow D3D11_ERROR_ROWS[] = {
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
    // Success codes other than 0 and unknown failures are reported by their value.
    {0x087A0001, "0x087A0001"},
    {0x00000001, "0x00000001"},
    {0x887A0008, "0x887A0008"},
};

// Any code but 0 counts as an error, the success code 0x00000001 included: it returns 1 and is
// reported by its value, in eight hexadecimal digits.
TEST(D3D11Ext, EachResultCodeIsReportedWithItsText) {
    for (const D3D11ErrorRow &row : D3D11_ERROR_ROWS) {
        LogRecorder log;
        EXPECT_EQ(D3D11Ext::error(int(row.code)), 1);
        // Messages, warnings and errors are all collected, so the comparison also proves that each
        // code gives exactly one report.
        EXPECT_EQ(log.texts("mwe"),
                  std::vector<std::string>{std::string("Direct3D11 error: ") + row.text + "\n"});
    }
    LogRecorder log;
    // Zero is the one code that returns 0, and it must leave no report of any kind.
    EXPECT_EQ(D3D11Ext::error(0), 0);
    EXPECT_TRUE(log.reports.empty());
}

} // namespace
