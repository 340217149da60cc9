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

    static RenderStateStep quad(float x0, float y0, float x1, float y1, float z,
                                std::initializer_list<int> color) {
        RenderStateStep step{RenderStateStep::QUAD};
        float rect[4] = {x0, y0, x1, y1};
        memcpy(step.rect, rect, sizeof(rect));
        step.z = z;
        int i = 0;
        for (int c : color)
            step.color[i++] = (unsigned char)c;
        return step;
    }
    static RenderStateStep call(RenderStateStep::Kind kind, int a, int b = 0) {
        RenderStateStep step{kind};
        step.a = a;
        step.b = b;
        return step;
    }
};

// Every pair of the ten factors over random colours, each in a cell of its own.
TEST_F(D3D11StatePixels, TheBlendFactorsEqualOpenGLs) {
    std::mt19937 random(1158);
    std::uniform_int_distribution<int> byte(0, 255);
    RenderStateScript script;
    constexpr int CELL = 6;
    for (int src = 1; src <= 10; src++) {
        for (int dest = 1; dest <= 10; dest++) {
            float x = float((src - 1) * CELL);
            float y = float((dest - 1) * CELL);
            script.push_back(call(RenderStateStep::BLEND_FUNC, 0, 0));
            script.push_back(quad(x, y, x + CELL, y + CELL, 0.5f,
                                  {byte(random), byte(random), byte(random), byte(random)}));
            script.push_back(call(RenderStateStep::BLEND_FUNC, src, dest));
            script.push_back(quad(x, y, x + CELL, y + CELL, 0.5f,
                                  {byte(random), byte(random), byte(random), byte(random)}));
        }
    }
    expectOpenGLs(script, 1);
}

// Functions 1 to 8 against a quad at 0.5: a nearer, an equal and a farther one in each band.
TEST_F(D3D11StatePixels, TheDepthFunctionsEqualOpenGLs) {
    RenderStateScript script;
    for (int func = 1; func <= 8; func++) {
        float y = float((func - 1) * 8);
        script.push_back(call(RenderStateStep::DEPTH_FUNC, RenderState::DEPTH_ALWAYS));
        script.push_back(quad(0, y, 64, y + 8, 0.5f, {40, 40, 40, 255}));
        script.push_back(call(RenderStateStep::DEPTH_FUNC, func));
        script.push_back(quad(0, y, 20, y + 8, 0.25f, {255, 0, 0, 255}));
        script.push_back(quad(20, y, 40, y + 8, 0.5f, {0, 255, 0, 255}));
        script.push_back(quad(40, y, 64, y + 8, 0.75f, {0, 0, 255, 255}));
    }
    expectOpenGLs(script, 0);
}

TEST_F(D3D11StatePixels, ScissorRectanglesEqualOpenGLs) {
    RenderStateScript script;
    const float rectangles[][4] = {{0.25f, 0.125f, 0.5f, 0.25f},
                                   {0.0f, 0.75f, 0.125f, 0.25f},
                                   {0.0f, 0.0f, 1.0f, 1.0f},
                                   {0.5f, 0.5f, 0.5f, 0.5f}};
    int shade = 60;
    for (const float(&r)[4] : rectangles) {
        RenderStateStep scissor{RenderStateStep::SCISSOR};
        memcpy(scissor.rect, r, sizeof(r));
        script.push_back(scissor);
        script.push_back(quad(0, 0, 64, 64, 0.5f, {shade, 255 - shade, 128, 255}));
        shade += 60;
        script.push_back(quad(8, 8, 24, 24, 0.5f, {shade, 0, 0, 255}));
    }
    expectOpenGLs(script, 0);
}

// Quads of both windings under each culling and winding flip.
TEST_F(D3D11StatePixels, CullingWithWindingFlipsEqualsOpenGLs) {
    RenderStateScript script;
    const int steps[][2] = {
        {RenderStateStep::CULL_FACE, RenderState::CULL_BACK},
        {RenderStateStep::FRONT_FACE, RenderState::FRONT_INVERT},
        {RenderStateStep::CULL_FACE, RenderState::CULL_FRONT},
        {RenderStateStep::FRONT_FACE, RenderState::FRONT_INVERT},
        {RenderStateStep::FRONT_FACE, RenderState::FRONT_CW},
        {RenderStateStep::CULL_FACE, RenderState::CULL_NONE},
    };
    float y = 0.0f;
    for (const int(&s)[2] : steps) {
        script.push_back(call(RenderStateStep::Kind(s[0]), s[1]));
        script.push_back(quad(0, y, 32, y + 10, 0.5f, {255, 128, 0, 255}));
        RenderStateStep ccw = quad(32, y, 64, y + 10, 0.5f, {0, 128, 255, 255});
        ccw.counter_clockwise = true;
        script.push_back(ccw);
        y += 10.0f;
    }
    expectOpenGLs(script, 0);
}

} // namespace d3d11_state_test
