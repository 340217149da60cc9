// The Direct3D 9 render state on a real device of Wine's: its device calls counted through a
// hook of the device's method table, and its pixels against the OpenGL back end's render state
// running the same script of calls in the same program.

#include "render/d3d9/D3D9RenderState.h"
#include "render/core/NULLShader.h"
#include "render/d3d9/D3D9Ffp.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Shader.h"
#include "render/resources/Texture.h"
#include "tests/render/d3d9/D3D9RenderFixture.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLFfp.h"
#include "tests/support/RenderStateScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using StateCall = std::pair<int, DWORD>;
// Render state calls that reached the device through the hook, in the order they were made. It is
// a global because the replacement is a plain function with no fixture to write to, so it outlives
// each test and SetUp has to empty it.
std::vector<StateCall> state_calls;
using SetRenderStateFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DRENDERSTATETYPE, DWORD);
// The device's own SetRenderState, to which the recorder passes each call on. SetUp stores it
// right after the hook is made, before a render state call can run into a null pointer.
SetRenderStateFunc set_state_original;

// Takes the device as an explicit first argument, as a method in a COM table is called, and must
// keep WINAPI and the exact parameters of the method it replaces. The call is forwarded after it
// is recorded, so the device really changes and can be read back.
HRESULT WINAPI recordSetRenderState(IDirect3DDevice9 *device, D3DRENDERSTATETYPE state,
                                    DWORD value) {
    state_calls.push_back({int(state), value});
    return set_state_original(device, state, value);
}

class D3D9State : public D3D9RenderFixture {
protected:
    // The render is made and its state restored before the hook goes in, so whatever those two
    // send to the device is not counted and every test starts from the restored state with an
    // empty list.
    void SetUp() override {
        D3D9RenderFixture::SetUp();
        makeD3D9();
        state = dynamic_cast<D3D9RenderState *>(d3d9_render->getState());
        ASSERT_NE(state, nullptr);
        state->restore();
        hook = std::make_unique<MethodHook>(device->device, &IDirect3DDevice9::SetRenderState,
                                            reinterpret_cast<const void *>(&recordSetRenderState),
                                            DEVICE9_METHODS);
        set_state_original = hook->original<SetRenderStateFunc>();
        state_calls.clear();
    }
    // The hook goes first: the device is shared by the whole suite, and the base's TearDown then
    // drops the render and restores the device through the real method.
    void TearDown() override {
        hook.reset();
        D3D9RenderFixture::TearDown();
    }
    // The calls since the last look.
    std::vector<StateCall> calls() {
        // Copies the list and then empties it, so each expectation sees just the calls since the
        // one before. An empty result means that nothing was sent to the device.
        std::vector<StateCall> made = state_calls;
        state_calls.clear();
        return made;
    }
    // Asks the device and not the recorded calls. The value is the raw DWORD: for states that hold
    // a float, the caller has to reinterpret the bits.
    DWORD deviceState(D3DRENDERSTATETYPE type) const {
        DWORD value = 0;
        device->device->GetRenderState(type, &value);
        return value;
    }

    // Belongs to the render, not to the fixture. It dangles once dropD3D9 runs, so a test that
    // replaces the render must fetch it again.
    D3D9RenderState *state = nullptr;
    std::unique_ptr<MethodHook> hook;
};

// Switching blending off also resets both factor pairs to ONE and ZERO. The vectors are compared
// whole, so the order of the six calls counts as well as their values.
const std::vector<StateCall> BLEND_OFF = {
    {D3DRS_ALPHABLENDENABLE, FALSE},     {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE}, {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
};

// Follows what is sent from one call to the next: NONE with SRC_ALPHA sends all six calls both
// times, while NONE with NONE sends them only when blending was on before.
TEST_F(D3D9State, ABlendPairWithAZeroFactorSwitchesBlendingOffEveryTime) {
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_SRC_ALPHA);
    EXPECT_EQ(calls(), BLEND_OFF);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_SRC_ALPHA);
    EXPECT_EQ(calls(), BLEND_OFF);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    EXPECT_TRUE(calls().empty());
    // The second-source factor reaches the device as plain INVSRCALPHA. The factors are sent ahead
    // of the two enable switches.
    state->setBlendFunc(RenderState::BLEND_ONE, D3D9RenderState::BLEND_ONE_MINUS_SRC1_ALPHA);
    EXPECT_EQ(calls(), (std::vector<StateCall>{{D3DRS_SRCBLEND, D3DBLEND_ONE},
                                               {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                               {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
                                               {D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA},
                                               {D3DRS_ALPHABLENDENABLE, TRUE},
                                               {D3DRS_SEPARATEALPHABLENDENABLE, TRUE}}));
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    EXPECT_EQ(calls(), BLEND_OFF);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    EXPECT_TRUE(calls().empty());
    // A source factor of 99 is outside the table of factors: the call is ignored and sends
    // nothing.
    state->setBlendFunc(99, 1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(D3D9State, AWholeViewportScissorTurnsTheTestOff) {
    state->setViewport(0, 0, DEVICE_SIZE, DEVICE_SIZE);
    // On the 64 pixel viewport x runs from 0.25 * 64 = 16 over 0.5 * 64 = 32 pixels to 48.
    // Vertically the rectangle spans 0.25 to 0.5 from the bottom, which is 0.5 to 0.75 from the
    // top: 32 to 48.
    state->setScissor(0.25f, 0.25f, 0.5f, 0.25f);
    EXPECT_EQ(calls(), (std::vector<StateCall>{{D3DRS_SCISSORTESTENABLE, TRUE}}));
    RECT rect = {};
    device->device->GetScissorRect(&rect);
    // y up: the rectangle's top is a quarter and a half down from the top.
    EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{16, 32, 48, 48}));
    state->setScissor(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(calls(), (std::vector<StateCall>{{D3DRS_SCISSORTESTENABLE, FALSE}}));
    // The test is already off, so the same whole rectangle sends nothing the second time.
    state->setScissor(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(calls().empty());
    // A NaN fraction counts as 0: an empty rectangle at the left.
    state->setScissor(std::nanf(""), 0.0f, std::nanf(""), 1.0f);
    // Only the width collapses: the height fraction of 1 still gives 0 to 64.
    device->device->GetScissorRect(&rect);
    EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{0, 0, 0, 64}));
}

// The window is not multisampled: the value is kept, the device is not touched.
TEST_F(D3D9State, AlphaToCoverageWithoutSamplesOnlyStores) {
    makeWindow(64, 64);
    state->setAlphaToCoverage(1);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(state->getAlphaToCoverage(), 1);
}

// On a multisampled window with NVIDIA's FOURCC, a multisampled target gets the switch.
TEST_F(D3D9State, AlphaToCoverageOnSamplesIsAnAlphaTestWithTheVendorsSwitch) {
    makeWindow(64, 64, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_4);
    ASSERT_EQ(d3d9_render->getAlphaToCoverage(), 1);
    // Only the sample count that D3D9Ext holds is changed; the bound target stays as it is. That
    // is enough here, since the test looks at calls and not at pixels.
    D3D9Ext::setMultisample(4);
    state->setAlphaToCoverage(1);
    EXPECT_EQ(calls(),
              (std::vector<StateCall>{{D3DRS_ALPHAFUNC, D3DCMP_GREATER},
                                      {D3DRS_ALPHAREF, 127},
                                      {D3DRS_ALPHATESTENABLE, TRUE},
                                      {D3DRS_ADAPTIVETESS_Y, MAKEFOURCC('A', 'T', 'O', 'C')}}));
    state->setAlphaToCoverage(0);
    EXPECT_EQ(calls(),
              (std::vector<StateCall>{{D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_ADAPTIVETESS_Y, 0}}));
    D3D9Ext::setMultisample(0);
    // With no samples held, three calls are left of the four above: the vendor's switch is not
    // sent.
    state->setAlphaToCoverage(1);
    EXPECT_EQ(calls().size(), 3u);
}

// Five calls make three device calls. Back culling is CW, the first flip makes it CCW and the
// second CW again; the last two calls ask for what is already in force and send nothing.
TEST_F(D3D9State, TwoWindingFlipsReturnToTheFirstCulling) {
    state->setCullFace(RenderState::CULL_BACK);
    state->setFrontFace(RenderState::FRONT_INVERT);
    state->setFrontFace(RenderState::FRONT_INVERT);
    state->setCullFace(RenderState::CULL_BACK);
    state->setFrontFace(RenderState::FRONT_CCW);
    EXPECT_EQ(calls(), (std::vector<StateCall>{{D3DRS_CULLMODE, D3DCULL_CW},
                                               {D3DRS_CULLMODE, D3DCULL_CCW},
                                               {D3DRS_CULLMODE, D3DCULL_CW}}));
}

// The comparison is sent before the test is enabled. The repeated LEQUAL sends nothing, GREATER
// sends its comparison alone because the test is already on, NONE sends only the disable, and the
// out-of-range 9 is ignored.
TEST_F(D3D9State, DepthFunctionsAreComparisonsAndZeroTurnsTheTestOff) {
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    state->setDepthFunc(RenderState::DEPTH_GREATER);
    state->setDepthFunc(RenderState::DEPTH_NONE);
    state->setDepthFunc(9);
    EXPECT_EQ(calls(), (std::vector<StateCall>{{D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                                               {D3DRS_ZENABLE, TRUE},
                                               {D3DRS_ZFUNC, D3DCMP_GREATER},
                                               {D3DRS_ZENABLE, FALSE}}));
}

TEST_F(D3D9State, MasksOfEveryTargetReachTheDeviceWithIndependentWriteMasks) {
    ASSERT_EQ(d3d9_render->hasIndependentWriteMasks(), 1);
    state->setBufferMask(2, RenderState::BUFFER_RED | RenderState::BUFFER_ALPHA);
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    // Red is bit 1 and alpha bit 8, hence 9 for target 2. Target 0 already writes all colours, so
    // its mask shows up only as depth writes going off; target 2's mask lacks depth too, yet does
    // not touch them. The repeated call sends nothing.
    EXPECT_EQ(calls(),
              (std::vector<StateCall>{{D3DRS_COLORWRITEENABLE2, 9}, {D3DRS_ZWRITEENABLE, FALSE}}));
}

// One case of getPolygonOffsetFactors: its first two arguments and the two factors expected back,
// the constant one in factors[0] and the slope one in factors[1].
struct OffsetRow {
    int gpu;
    int depth16;
    float constant;
    float slope;
};

// The constants 0.555642 and 0.555676 are different values and not a slip: EXPECT_FLOAT_EQ allows
// four units in the last place, far less than their distance, so it tells them apart.
const OffsetRow OFFSET_ROWS[] = {
    {Render::ATI_R600, 1, 0.555642f, 0.990046f},    {Render::ATI_R600, 0, 0.65f, 0.95f},
    {Render::ATI_UNKNOWN, 1, 0.555642f, 0.990046f}, {Render::ATI_R500, 1, 0.555676f, 0.95f},
    {Render::NVIDIA_NV50, 0, 0.65f, 0.95f},         {Render::NVIDIA_NV70, 0, 0.555676f, 0.95f},
    {Render::INTEL_HD, 1, 0.555676f, 0.95f},        {Render::GPU_UNKNOWN, 0, 0.555676f, 0.95f},
};

TEST_F(D3D9State, TheDepthOffsetIsScaledByGPUAndDepthPrecision) {
    for (const OffsetRow &row : OFFSET_ROWS) {
        float factors[2];
        D3D9RenderState::getPolygonOffsetFactors(row.gpu, row.depth16, factors);
        EXPECT_FLOAT_EQ(factors[0], row.constant) << row.gpu << " " << row.depth16;
        EXPECT_FLOAT_EQ(factors[1], row.slope) << row.gpu << " " << row.depth16;
    }
    float factors[2];
    // The factors for the render's own GPU, whichever it is, so the expected values below hold on
    // any adapter.
    D3D9RenderState::getPolygonOffsetFactors(d3d9_render->getGPUName(), 0, factors);
    state->setPolygonOffset(2.0f, 3.0f, nullptr);
    // Floats near 2 lie about 0.00000024 apart, so this literal rounds to 2.0f. The values equal
    // those of the call before and nothing is sent, which leaves two calls in all: the bias and
    // the slope.
    state->setPolygonOffset(2.0000001f, 3.0f, nullptr);
    ASSERT_EQ(calls().size(), 2u);
    float bias = 0.0f;
    float slope = 0.0f;
    DWORD bits = deviceState(D3DRS_DEPTHBIAS);
    // The device keeps these two states as float bits in a DWORD; memcpy reinterprets them without
    // breaking the aliasing rules.
    memcpy(&bias, &bits, sizeof(bias));
    bits = deviceState(D3DRS_SLOPESCALEDEPTHBIAS);
    memcpy(&slope, &bits, sizeof(slope));
    // The constant offset is counted in steps of 1/65535: with a factor of 0.65, 2 units become 2
    // / 65535 * 0.65, about 0.0000198. The slope is only multiplied by its factor.
    EXPECT_FLOAT_EQ(bias, 2.0f / 65535.0f * factors[0]);
    EXPECT_FLOAT_EQ(slope, 3.0f * factors[1]);
}

// Only a mipmapped filter yields to the render's.
TEST_F(D3D9State, ATextureWithoutAMipmappedFilterKeepsItsOwn) {
    state->begin();
    int filter = d3d9_render->getTextureFilter();
    std::unique_ptr<Texture> point(
        manager.createTexture2D(4, 4, Texture::FORMAT_RGBA8, Texture::FILTER_POINT));
    // Takes whichever mipmapped filter the render does not use, so that the change made by
    // setTexture can be seen in the flags.
    std::unique_ptr<Texture> mipmapped(manager.createTexture2D(
        4, 4, Texture::FORMAT_RGBA8,
        filter == Texture::FILTER_BILINEAR ? Texture::FILTER_TRILINEAR : Texture::FILTER_BILINEAR));
    state->setTexture(4, 0, point.get());
    state->setTexture(4, 1, mipmapped.get());
    EXPECT_EQ(point->getFlags(), Texture::FILTER_POINT);
    EXPECT_EQ(mipmapped->getFlags(), filter);
    EXPECT_EQ(state->getTexture(4, 1), mipmapped.get());
    // Clears the units while both textures are alive, as the state hands back the very pointers it
    // was given and the textures are deleted at the end of the test.
    state->clearTextures();
    EXPECT_EQ(state->getTexture(4, 0), nullptr);
    state->end();
}

// A vertex-only shader after one with both stages leaves no pixel shader; the null back end's
// shaders count as none.
TEST_F(D3D9State, ShadersAreSwitchedOnTheDevice) {
    const char vertex[] = "vs.3.0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";
    const char pixel[] = "ps.3.0\nmov oC0, c0\n";
    D3D9Shader both(vertex, pixel, nullptr);
    D3D9Shader vertex_only(vertex, nullptr, nullptr);
    ASSERT_NE(both.getFragmentShader(), nullptr);
    NULLShader foreign_shader;
    Shader *foreign = &foreign_shader;
    // Each Get call adds a reference, which is dropped at once. The pointers are only compared,
    // never used, and the shader objects still hold the real references.
    auto bound = [this] {
        IDirect3DVertexShader9 *v = nullptr;
        IDirect3DPixelShader9 *p = nullptr;
        device->device->GetVertexShader(&v);
        device->device->GetPixelShader(&p);
        for (IUnknown *object : {static_cast<IUnknown *>(v), static_cast<IUnknown *>(p)}) {
            if (object)
                object->Release();
        }
        return std::pair<void *, void *>(v, p);
    };
    state->setShader(&both);
    EXPECT_EQ(bound(),
              (std::pair<void *, void *>(both.getVertexShader(), both.getFragmentShader())));
    state->setShader(&vertex_only);
    EXPECT_EQ(bound(), (std::pair<void *, void *>(vertex_only.getVertexShader(), nullptr)));
    state->setShader(foreign);
    EXPECT_EQ(bound(), (std::pair<void *, void *>(nullptr, nullptr)));
    // The state remembers the foreign shader even though the device has neither stage bound.
    EXPECT_EQ(state->getShader(), foreign);
    // The shaders are locals of this test, so the state must let go of them before they are
    // destroyed.
    state->setShader(nullptr);
}

TEST_F(D3D9State, FinishWaitsForTheDeviceAndAClearTakesTheColourAsBytes) {
    IDirect3DSurface9 *target = D3D9Surface::createTarget(device->device, 4, 4);
    ASSERT_NE(target, nullptr);
    device->device->SetRenderTarget(0, target);
    const vec4 color(1.0f, 0.5f, 0.25f, 2.0f);
    state->clear(RenderState::BUFFER_COLOR, &color, 1.0f, 0);
    state->finish();
    state->finish();
    std::vector<unsigned char> pixels = D3D9Surface::read(device->device, target);
    ASSERT_FALSE(pixels.empty());
    // Channels are clamped and then cut, not rounded: 0.5 * 255 = 127.5 gives 127, 0.25 * 255 =
    // 63.75 gives 63, and an alpha of 2 gives 255.
    EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + 4),
              (std::vector<unsigned char>{255, 127, 63, 255}));
    // Drops the test's own reference; the device holds another while the surface is its target.
    target->Release();
}

/* Pixels against OpenGL's render state: each script runs on both back ends.
 */

class D3D9StatePixels : public D3D9State {
protected:
    // The script on the device into an RGBA8 target of the device's size, read back.
    std::vector<unsigned char> draw(const RenderStateScript &script) {
        IDirect3DSurface9 *target =
            D3D9Surface::createTarget(device->device, DEVICE_SIZE, DEVICE_SIZE);
        // An empty result fails expectOpenGLs at its last check, where it equals the empty vector
        // of zeros.
        if (target == nullptr)
            return {};
        IDirect3DDevice9 *d = device->device;
        d->SetRenderTarget(0, target);
        d->BeginScene();
        // Direct3D 9 samples pixels at their corners: half a pixel puts its edges on OpenGL's.
        mat4 transform =
            scriptTransform(DEVICE_SIZE, DEVICE_SIZE, -1.0f / DEVICE_SIZE, 1.0f / DEVICE_SIZE);
        // Clip space is 2 wide over 64 pixels, so the offset of 1/64 in the transform is half a
        // pixel, to the left in x and up in y.
        runRenderStateScript(state, Ffp::get(), DEVICE_SIZE, DEVICE_SIZE, transform, script);
        d->EndScene();
        std::vector<unsigned char> pixels = D3D9Surface::read(d, target);
        target->Release();
        return pixels;
    }
    // The tolerance is the largest difference allowed between two bytes. The last check keeps two
    // blank pictures from passing as equal.
    void expectOpenGLs(const RenderStateScript &script, int tolerance) {
        std::vector<unsigned char> drawn = draw(script);
        std::vector<unsigned char> reference = drawOpenGLStates(DEVICE_SIZE, DEVICE_SIZE, script);
        ASSERT_EQ(reference.size(), size_t(DEVICE_SIZE) * DEVICE_SIZE * 4);
        EXPECT_LE(D3D9Surface::maxDifference(drawn, reference), tolerance);
        // The script drew something.
        EXPECT_NE(drawn, std::vector<unsigned char>(drawn.size(), 0));
    }

};

TEST_F(D3D9StatePixels, TheBlendFactorsEqualOpenGLs) {
    // The two back ends may round a blended value differently, hence one step of tolerance. The
    // other scripts must match exactly.
    expectOpenGLs(blendFactorScript(240), 1);
}

TEST_F(D3D9StatePixels, TheDepthFunctionsEqualOpenGLs) {
    expectOpenGLs(depthFunctionScript(), 0);
}

TEST_F(D3D9StatePixels, ScissorRectanglesEqualOpenGLs) {
    expectOpenGLs(scissorScript(), 0);
}

TEST_F(D3D9StatePixels, CullingWithWindingFlipsEqualsOpenGLs) {
    expectOpenGLs(cullingScript(), 0);
}

// The render object of a GPU identity other than Wine's adapter's: the depth offset's factors
// follow it.
class D3D9IdentityRender : public D3D9Render {
public:
    // The base constructor has already set gpu from the real adapter; the body replaces it
    // afterwards.
    explicit D3D9IdentityRender(int identity) { gpu = identity; }
};

// A coplanar quad drawn with depth test LESS wins with a negative offset and loses with a
// positive one, on both back ends and for every GPU family's factors. The quads are flat, so
// OpenGL offsets them by the slope's units alone and Direct3D 9 by the bias alone: both are
// given.
TEST_F(D3D9StatePixels, CoplanarQuadsWithPolygonOffsetEqualOpenGLsForEveryGPU) {
    RenderStateScript script = polygonOffsetScript();
    expectOpenGLs(script, 0);
    // The picture from the adapter's own render, just matched to OpenGL's, serves as the reference
    // for the other GPU identities.
    std::vector<unsigned char> reference = draw(script);
    for (int gpu : {Render::ATI_R600, Render::ATI_R500, Render::NVIDIA_NV40, Render::INTEL_HD}) {
        // The old render goes before the next is made. makeD3D9 cannot be used here, since it
        // makes a plain D3D9Render; the device stays adopted from SetUp.
        dropD3D9();
        d3d9_render = std::make_unique<D3D9IdentityRender>(gpu);
        engine_globals.render = d3d9_render.get();
        // The former state went with its render, and draw() uses this pointer.
        state = dynamic_cast<D3D9RenderState *>(d3d9_render->getState());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(draw(script), reference) << Render::getGPUFamilyName(gpu);
    }
}

} // namespace
