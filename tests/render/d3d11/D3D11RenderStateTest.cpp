// The Direct3D 11 render state on a real device of Wine's: its state objects counted and
// described through hooks of the device's method table, and its pixels against the OpenGL back
// end's render state running the same script of calls in the same program.

#include "render/d3d11/D3D11RenderState.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Render.h"
#include "tests/render/d3d11/D3D11RenderFixture.h"
#include "tests/render/d3d11/D3D11ScriptFfp.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLFfp.h"
#include "tests/support/RenderStateScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace d3d11_state_test {

constexpr int DEVICE_METHODS = 43;
constexpr int STATE_SIZE = 64;

// What the device was asked to make since the last look.
struct Made {
    std::vector<D3D11_BLEND_DESC> blends;
    std::vector<D3D11_DEPTH_STENCIL_DESC> depths;
    std::vector<D3D11_RASTERIZER_DESC> rasterizers;
};

Made made;

using CreateBlendFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_BLEND_DESC *,
                                          ID3D11BlendState **);
using CreateDepthFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_DEPTH_STENCIL_DESC *,
                                          ID3D11DepthStencilState **);
using CreateRasterizerFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_RASTERIZER_DESC *,
                                               ID3D11RasterizerState **);
CreateBlendFunc blend_original;
CreateDepthFunc depth_original;
CreateRasterizerFunc rasterizer_original;

HRESULT WINAPI recordBlend(ID3D11Device *device, const D3D11_BLEND_DESC *desc,
                           ID3D11BlendState **state) {
    made.blends.push_back(*desc);
    return blend_original(device, desc, state);
}

HRESULT WINAPI recordDepth(ID3D11Device *device, const D3D11_DEPTH_STENCIL_DESC *desc,
                           ID3D11DepthStencilState **state) {
    made.depths.push_back(*desc);
    return depth_original(device, desc, state);
}

HRESULT WINAPI recordRasterizer(ID3D11Device *device, const D3D11_RASTERIZER_DESC *desc,
                                ID3D11RasterizerState **state) {
    made.rasterizers.push_back(*desc);
    return rasterizer_original(device, desc, state);
}

class D3D11State : public D3D11RenderFixture {
protected:
    void SetUp() override {
        D3D11RenderFixture::SetUp();
        ID3D11Device *d = device().device;
        ASSERT_NE(d, nullptr);
        hooks.push_back(std::make_unique<MethodHook>(d, &ID3D11Device::CreateBlendState,
                                                     reinterpret_cast<const void *>(&recordBlend),
                                                     DEVICE_METHODS));
        blend_original = hooks.back()->original<CreateBlendFunc>();
        hooks.push_back(std::make_unique<MethodHook>(d, &ID3D11Device::CreateDepthStencilState,
                                                     reinterpret_cast<const void *>(&recordDepth),
                                                     DEVICE_METHODS));
        depth_original = hooks.back()->original<CreateDepthFunc>();
        hooks.push_back(std::make_unique<MethodHook>(
            d, &ID3D11Device::CreateRasterizerState,
            reinterpret_cast<const void *>(&recordRasterizer), DEVICE_METHODS));
        rasterizer_original = hooks.back()->original<CreateRasterizerFunc>();
        makeD3D11();
        state = static_cast<D3D11RenderState *>(d3d11_render->getState());
        state->restore();
        state->flushStates();
        made = {};
    }
    void TearDown() override {
        dropD3D11();
        while (!hooks.empty())
            hooks.pop_back();
        D3D11RenderFixture::TearDown();
    }

    D3D11RenderState *state = nullptr;
    std::vector<std::unique_ptr<MethodHook>> hooks;
};

TEST_F(D3D11State, EachKeyMakesItsStateOnce) {
    const int funcs[][2] = {{RenderState::BLEND_ONE, RenderState::BLEND_ONE},
                            {RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE_MINUS_SRC_ALPHA},
                            {RenderState::BLEND_NONE, RenderState::BLEND_NONE}};
    for (int round = 0; round < 3; round++) {
        for (const int(&pair)[2] : funcs) {
            state->setBlendFunc(pair[0], pair[1]);
            state->setDepthFunc(RenderState::DEPTH_LESS + round % 2);
            state->setCullFace(RenderState::CULL_BACK);
            state->flushStates();
        }
    }
    // The defaults' states exist already; two new blend pairs, two depth functions, one culling.
    EXPECT_EQ(made.blends.size(), 2u);
    EXPECT_EQ(made.depths.size(), 2u);
    EXPECT_EQ(made.rasterizers.size(), 1u);
    ASSERT_EQ(made.blends.size(), 2u);
    const D3D11_RENDER_TARGET_BLEND_DESC &target = made.blends[1].RenderTarget[0];
    EXPECT_EQ(target.BlendEnable, TRUE);
    EXPECT_EQ(target.SrcBlend, D3D11_BLEND_SRC_ALPHA);
    EXPECT_EQ(target.DestBlend, D3D11_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(target.SrcBlendAlpha, D3D11_BLEND_ONE);
    EXPECT_EQ(target.DestBlendAlpha, D3D11_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(made.depths[0].DepthFunc, D3D11_COMPARISON_LESS);
    EXPECT_EQ(made.depths[1].DepthFunc, D3D11_COMPARISON_EQUAL);
    EXPECT_EQ(made.rasterizers[0].CullMode, D3D11_CULL_BACK);
    EXPECT_EQ(made.rasterizers[0].FrontCounterClockwise, TRUE);
    EXPECT_EQ(made.rasterizers[0].FillMode, D3D11_FILL_SOLID);
}

// The stencil-write bit keys its own state, although the description is the same.
TEST_F(D3D11State, MasksDifferingInTheStencilBitMakeTwoStates) {
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    state->flushStates();
    state->setBufferMask(0, RenderState::BUFFER_ALL & ~RenderState::BUFFER_STENCIL);
    state->flushStates();
    ASSERT_EQ(made.depths.size(), 2u);
    EXPECT_EQ(memcmp(&made.depths[0], &made.depths[1], sizeof(D3D11_DEPTH_STENCIL_DESC)), 0);
    EXPECT_EQ(made.depths[0].DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ALL);
    EXPECT_EQ(made.depths[0].StencilEnable, FALSE);
    // The colour masks' change made a blend state of its own.
    EXPECT_EQ(made.blends.size(), 0u);
    state->setBufferMask(1, RenderState::BUFFER_RED);
    state->flushStates();
    ASSERT_EQ(made.blends.size(), 1u);
    EXPECT_EQ(made.blends[0].IndependentBlendEnable, TRUE);
    EXPECT_EQ(made.blends[0].RenderTarget[1].RenderTargetWriteMask, D3D11_COLOR_WRITE_ENABLE_RED);
}

// The 65th bias pair of one rasterizer index pushes out the first one inserted, even though
// it was used a moment before.
TEST_F(D3D11State, The65thBiasPairEvictsTheOldest) {
    auto offset = [this](int i) {
        state->setPolygonOffset(float(i + 1), 0.0f, nullptr);
        state->flushStates();
    };
    for (int i = 0; i < 64; i++)
        offset(i);
    EXPECT_EQ(made.rasterizers.size(), 64u);
    offset(0);
    EXPECT_EQ(made.rasterizers.size(), 64u);
    offset(64);
    EXPECT_EQ(made.rasterizers.size(), 65u);
    offset(0);
    EXPECT_EQ(made.rasterizers.size(), 66u);
    offset(63);
    EXPECT_EQ(made.rasterizers.size(), 66u);
    // The bias is scaled by the GPU's factor (Wine's NVIDIA identity, a 24-bit target).
    EXPECT_EQ(made.rasterizers[0].DepthBias, int(1.0f * 167.7087f));
}

// Without samples, or with the alpha test of level 10.1 (on by default), alpha to coverage is
// off in the blend state.
TEST_F(D3D11State, AlphaToCoverageNeedsSamplesAndNoAlphaTest) {
    state->setAlphaToCoverage(1);
    state->flushStates();
    D3D11Ext::setMultisample(4);
    state->setAlphaToCoverage(0);
    state->setAlphaToCoverage(1);
    state->flushStates();
    {
        ScopedVariable alpha_test("d3d11_render_use_alpha_test_level_101", 0);
        d3d11_render->restart();
        state->setAlphaToCoverage(0);
        state->setAlphaToCoverage(1);
        state->flushStates();
    }
    d3d11_render->restart();
    D3D11Ext::setMultisample(0);
    std::vector<BOOL> coverage;
    for (const D3D11_BLEND_DESC &desc : made.blends)
        coverage.push_back(desc.AlphaToCoverageEnable);
    EXPECT_EQ(coverage, std::vector<BOOL>{TRUE});
}

TEST_F(D3D11State, AWholeViewportScissorTurnsScissoringOff) {
    state->setViewport(0, 0, STATE_SIZE, STATE_SIZE);
    state->setScissor(0.25f, 0.25f, 0.5f, 0.5f);
    state->flushStates();
    D3D11_RECT rect = {};
    UINT count = 1;
    D3D11Ext::getContext()->RSGetScissorRects(&count, &rect);
    EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
              std::vector<LONG>({16, 16, 48, 48}));
    state->setScissor(0.0000005f, 0.0f, 0.9999995f, 1.0f);
    state->flushStates();
    ASSERT_EQ(made.rasterizers.size(), 1u);
    EXPECT_EQ(made.rasterizers[0].ScissorEnable, TRUE);
    // Back to the default state, made before the test: nothing new.
    ID3D11RasterizerState *bound = nullptr;
    D3D11Ext::getContext()->RSGetState(&bound);
    ASSERT_NE(bound, nullptr);
    D3D11_RASTERIZER_DESC desc = {};
    bound->GetDesc(&desc);
    bound->Release();
    EXPECT_EQ(desc.ScissorEnable, FALSE);
}

TEST_F(D3D11State, PolygonModeChangesNothing) {
    state->setPolygonMode(RenderState::POLYGON_LINE);
    state->flushStates();
    EXPECT_TRUE(made.rasterizers.empty());
    EXPECT_EQ(state->getPolygonOffsetBias(), 0.0f);
}

// The scale pairs of the GPU families and depth formats.
TEST(D3D11StateFactors, TheDepthOffsetScalesFollowTheGPU) {
    struct Row {
        int gpu;
        int depth16;
        float bias;
        float slope;
    };
    const Row rows[] = {
        {Render::ATI_R600, 0, 167.7087f, 0.983954f},
        {Render::NVIDIA_NV60, 0, 167.7087f, 0.983954f},
        {Render::NVIDIA_UNKNOWN, 1, 0.555642f, 0.990046f},
        {Render::ATI_R500, 0, 167.7087f, 0.975083f},
        {Render::NVIDIA_NV40, 0, 167.7087f, 0.975083f},
        {Render::INTEL_HD, 1, 0.555642f, 0.990046f},
    };
    for (const Row &row : rows) {
        float factors[2];
        D3D11RenderState::getPolygonOffsetFactors(row.gpu, row.depth16, factors);
        EXPECT_EQ(factors[0], row.bias) << row.gpu;
        EXPECT_EQ(factors[1], row.slope) << row.gpu;
    }
}

/* Pixels against OpenGL's render state: each script runs on both back ends.
 */

class D3D11StatePixels : public D3D11State {
protected:
    std::vector<unsigned char> draw(const RenderStateScript &script) {
        D3D11ScriptFfp ffp(state, STATE_SIZE);
        if (!ffp.isReady())
            return {};
        ffp.bindTarget();
        runRenderStateScript(state, &ffp, STATE_SIZE, STATE_SIZE,
                             scriptTransform(STATE_SIZE, STATE_SIZE), script);
        state->end();
        std::vector<unsigned char> pixels = ffp.read();
        D3D11Ext::getContext()->OMSetRenderTargets(0, nullptr, nullptr);
        return pixels;
    }
    static int maxDifference(const std::vector<unsigned char> &a,
                             const std::vector<unsigned char> &b) {
        if (a.size() != b.size())
            return 256;
        int most = 0;
        for (size_t i = 0; i < a.size(); i++)
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
        return most;
    }
    void expectOpenGLs(const RenderStateScript &script, int tolerance) {
        std::vector<unsigned char> drawn = draw(script);
        std::vector<unsigned char> reference = drawOpenGLStates(STATE_SIZE, STATE_SIZE, script);
        ASSERT_EQ(reference.size(), size_t(STATE_SIZE) * STATE_SIZE * 4);
        EXPECT_LE(maxDifference(drawn, reference), tolerance);
        EXPECT_NE(drawn, std::vector<unsigned char>(drawn.size(), 0));
    }

};

TEST_F(D3D11StatePixels, TheBlendFactorsEqualOpenGLs) {
    expectOpenGLs(blendFactorScript(1158), 1);
}

TEST_F(D3D11StatePixels, TheDepthFunctionsEqualOpenGLs) {
    expectOpenGLs(depthFunctionScript(), 0);
}

TEST_F(D3D11StatePixels, ScissorRectanglesEqualOpenGLs) {
    expectOpenGLs(scissorScript(), 0);
}

TEST_F(D3D11StatePixels, CullingWithWindingFlipsEqualsOpenGLs) {
    expectOpenGLs(cullingScript(), 0);
}

// With a factor of the second source the program's first output is added to the target times
// its second output: alpha takes the second output's alpha as its destination factor.
TEST_F(D3D11StatePixels, SecondSourceBlendingAddsTheFirstOutputToTheTargetTimesTheSecond) {
    const char *two_outputs = R"(
struct Outputs { float4 first : SV_TARGET0; float4 second : SV_TARGET1; };
Outputs main(float4 position : SV_POSITION, float4 color : COLOR0) {
    Outputs result;
    result.first = color;
    result.second = float4(0.25, 0.5, 0.75, 1.0);
    return result;
}
)";
    D3D11ScriptFfp ffp(state, STATE_SIZE, two_outputs);
    ASSERT_TRUE(ffp.isReady());
    ffp.bindTarget();
    const RenderStateScript script = {
        scriptQuad(0, 0, 64, 64, 0.5f, {200, 160, 120, 255}),
        scriptCall(RenderStateStep::BLEND_FUNC, RenderState::BLEND_ONE,
                   RenderState::BLEND_SRC1_COLOR),
        scriptQuad(16, 16, 48, 48, 0.5f, {20, 40, 60, 0}),
    };
    runRenderStateScript(state, &ffp, STATE_SIZE, STATE_SIZE,
                         scriptTransform(STATE_SIZE, STATE_SIZE), script);
    state->end();
    std::vector<unsigned char> pixels = ffp.read();
    D3D11Ext::getContext()->OMSetRenderTargets(0, nullptr, nullptr);
    ASSERT_EQ(pixels.size(), size_t(STATE_SIZE) * STATE_SIZE * 4);
    auto at = [&](int x, int y) {
        const unsigned char *p = &pixels[size_t(y * STATE_SIZE + x) * 4];
        return std::vector<int>(p, p + 4);
    };
    const std::vector<int> blended = {20 + 50, 40 + 80, 60 + 90, 255};
    for (int c = 0; c < 4; c++)
        EXPECT_NEAR(at(32, 32)[c], blended[c], 1) << c;
    EXPECT_EQ(at(4, 4), (std::vector<int>{200, 160, 120, 255}));
}

// The render object of a GPU identity other than Wine's adapter's: the depth offset's scales
// follow it.
class D3D11IdentityRender : public D3D11Render {
public:
    explicit D3D11IdentityRender(int identity) { gpu = identity; }
};

// The quads are flat, so OpenGL offsets them by the slope's units alone and Direct3D 11 by the
// bias alone (scaled into units of the 24-bit depth): the winner of each column is the same on
// both, and for every GPU family's scales.
TEST_F(D3D11StatePixels, CoplanarQuadsWithPolygonOffsetEqualOpenGLsForEveryGPU) {
    RenderStateScript script = polygonOffsetScript();
    expectOpenGLs(script, 0);
    std::vector<unsigned char> reference = draw(script);
    for (int gpu : {Render::ATI_R600, Render::ATI_R500, Render::NVIDIA_NV40, Render::INTEL_HD}) {
        dropD3D11();
        d3d11_render = std::make_unique<D3D11IdentityRender>(gpu);
        engine_globals.render = d3d11_render.get();
        state = static_cast<D3D11RenderState *>(d3d11_render->getState());
        EXPECT_EQ(draw(script), reference) << Render::getGPUFamilyName(gpu);
    }
}

} // namespace d3d11_state_test
