// The Direct3D 11 post effects on a real device of Wine's: the targets kept and bound again
// around the chain, the scattering pass's stencil states and its missing material, and the bokeh
// draw, its calls recorded through hooks of the real context's method table.

#include "render/d3d11/D3D11RenderPost.h"
#include "render/core/Material.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "tests/render/core/HostMaterials.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11RenderFixture.h"
#include "tests/support/MethodHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace d3d11_post_test {

// The method table of ID3D11DeviceContext has 115 entries, the inherited ones of IUnknown and
// ID3D11DeviceChild included; both hooks of hookContext() pass this count.
constexpr int POST_CONTEXT_METHODS = 115;

// The depth-stencil states bound, with their stencil references, and the instanced draws.
struct Bound {
    // Stored without a reference of its own, so it has to be read while the render or the context
    // still holds the state: the scattering test reads it before it drops the render.
    ID3D11DepthStencilState *state;
    UINT reference;
};
// Both lists are globals because the recording functions are plain functions with the signature of
// a table entry and get no pointer to the fixture. hookContext() empties them.
std::vector<Bound> bound_states;
std::vector<std::vector<UINT>> instanced_draws;

using SetDepthFunc = void(WINAPI *)(ID3D11DeviceContext *, ID3D11DepthStencilState *, UINT);
using DrawInstancedFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, UINT, UINT, UINT);
// The entries that the hooks replaced. The recording functions call through them, so hookContext()
// fills each one right after its hook is made, before the context is used again.
SetDepthFunc depth_original;
DrawInstancedFunc draw_original;

// Notes the call and passes it on unchanged, so the real context still gets the state and the pass
// runs as it would without the hook.
void WINAPI recordDepthState(ID3D11DeviceContext *context, ID3D11DepthStencilState *state,
                             UINT reference) {
    bound_states.push_back({state, reference});
    depth_original(context, state, reference);
}

void WINAPI recordDrawInstanced(ID3D11DeviceContext *context, UINT vertices, UINT instances,
                                UINT first_vertex, UINT first_instance) {
    instanced_draws.push_back({vertices, instances, first_vertex, first_instance});
    draw_original(context, vertices, instances, first_vertex, first_instance);
}

class D3D11Post : public D3D11RenderFixture {
protected:
    // The hooks go first, so what the render calls while it is destroyed reaches the real methods
    // directly. The render goes before the materials, and the base class then shuts D3D11Ext down.
    void TearDown() override {
        unhook();
        // The base class drops the render as well, but that would come after the materials are
        // gone. Its second drop finds an empty pointer and does no harm.
        dropD3D11();
        materials.clear();
        D3D11RenderFixture::TearDown();
    }

    // Needs makeD3D11() first: the render pointer is dereferenced without a check.
    RenderPost &post() { return *d3d11_render->getPost(); }
    Material &addMaterial(const char *name, const std::string &content) {
        return addHostMaterial(host, materials, name, content);
    }
    // Newest first: each hook put back the table the one before it made.
    void unhook() {
        // Both hooks sit on the same context's table. pop_back() fixes the order in which they go,
        // which clear() does not promise.
        while (!hooks.empty())
            hooks.pop_back();
    }
    // Hooks the context that D3D11Ext has adopted, so makeD3D11() comes first. The states bound
    // while the render is made are therefore not in the lists.
    void hookContext() {
        ID3D11DeviceContext *context = D3D11Ext::getContext();
        hooks.push_back(std::make_unique<MethodHook>(
            context, &ID3D11DeviceContext::OMSetDepthStencilState,
            reinterpret_cast<const void *>(&recordDepthState), POST_CONTEXT_METHODS));
        depth_original = hooks.back()->original<SetDepthFunc>();
        hooks.push_back(std::make_unique<MethodHook>(
            context, &ID3D11DeviceContext::DrawInstanced,
            reinterpret_cast<const void *>(&recordDrawInstanced), POST_CONTEXT_METHODS));
        draw_original = hooks.back()->original<DrawInstancedFunc>();
        bound_states.clear();
        instanced_draws.clear();
    }

    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<MethodHook>> hooks;
    // Value-initialised and not filled by the tests: they look at the states and the log of the
    // scattering pass, not at its picture.
    RenderDeferredTextures deferred = {};
};

TEST_F(D3D11Post, TheChainRunsWithoutTargetsAndGivesThemBack) {
    makeD3D11();
    ID3D11Texture2D *texture = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    createDrawTarget(D3D11Ext::getDevice(), 8, &texture, &view);
    ASSERT_NE(view, nullptr);
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    context->OMSetRenderTargets(1, &view, nullptr);
    // begin() has to remember the bound view and unbind it; end() has to bind the same view again.
    post().begin();
    ID3D11RenderTargetView *during = nullptr;
    context->OMGetRenderTargets(1, &during, nullptr);
    EXPECT_EQ(during, nullptr);
    releaseObject(during);
    post().end();
    ID3D11RenderTargetView *after = nullptr;
    context->OMGetRenderTargets(1, &after, nullptr);
    EXPECT_EQ(after, view);
    // OMGetRenderTargets() adds a reference to the view it returns. It is given back here, or the
    // last count below could not be zero.
    releaseObject(after);
    context->OMSetRenderTargets(0, nullptr, nullptr);
    // The post object kept no reference: the view goes with the test's.
    EXPECT_EQ(view->Release(), 0u);
    texture->Release();
}

// No material is added, so the look-up by name fails. The single console line both sets
// render_scattering to 0 and restarts the render, so that the new value is taken up.
TEST_F(D3D11Post, AMissingScatteringMaterialSwitchesScatteringOff) {
    makeD3D11();
    post().renderScattering(nullptr, &deferred);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D11RenderPost::renderScattering(): "
                                                       "can't find scattering material\n"});
    EXPECT_EQ(host.console_lines, std::vector<std::string>{"render_scattering 0 && render_restart"});
}

struct ScatteringRow {
    D3D_FEATURE_LEVEL level;
    int flags;
    // Used as a truth value: 1 when the pass is expected to bind its two stencil states, 0 when it
    // should bind none.
    int per_sample;
};

// Per sample only on a multisampled window at 10.1 or above.
const ScatteringRow SCATTERING_ROWS[] = {
    {D3D_FEATURE_LEVEL_10_1, App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4, 1},
    {D3D_FEATURE_LEVEL_11_0, App::VIDEO_MULTISAMPLE_4, 1},
    {D3D_FEATURE_LEVEL_10_1, App::VIDEO_DEFAULT, 0},
    {D3D_FEATURE_LEVEL_10_0, App::VIDEO_MULTISAMPLE_4, 0},
};

// The per-sample path takes two stencil passes. The first writes reference 1 wherever it draws
// (ALWAYS, REPLACE); the second draws where the stencil still equals 0 and keeps it. A pixel
// marked 1 is thus left out of the second pass.
TEST_F(D3D11Post, ScatteringMarksTheStencilOnlyPerSample) {
    for (const ScatteringRow &row : SCATTERING_ROWS) {
        SCOPED_TRACE(std::to_string(row.level) + " " + std::to_string(row.flags));
        makeWindow(64, 64, row.flags);
        makeD3D11(row.level);
        // The state starts at 0, so the value 1 read at the end shows that the pass itself
        // switched the material to its per-sample variant.
        Material &material =
            addMaterial("render_scattering_sample",
                        "<shader pass=\"post\" vertex=\"s.vert\" fragment=\"s.frag\"/>"
                        "<state name=\"multisample\">0</state>");
        hookContext();
        post().renderScattering(nullptr, &deferred);
        EXPECT_TRUE(log.texts("e").empty());
        std::vector<D3D11_DEPTH_STENCIL_DESC> stencils;
        std::vector<UINT> references;
        for (const Bound &b : bound_states) {
            // A null state stands for Direct3D's default, which has the stencil off. The zeroed
            // description gives the same answer, so such a call is passed over below.
            D3D11_DEPTH_STENCIL_DESC desc = {};
            if (b.state)
                b.state->GetDesc(&desc);
            if (desc.StencilEnable) {
                stencils.push_back(desc);
                references.push_back(b.reference);
            }
        }
        if (row.per_sample) {
            // An assertion that stops the test, because the lines below index both entries.
            ASSERT_EQ(stencils.size(), 2u);
            EXPECT_EQ(references, (std::vector<UINT>{1, 0}));
            EXPECT_EQ(stencils[0].FrontFace.StencilFunc, D3D11_COMPARISON_ALWAYS);
            EXPECT_EQ(stencils[0].FrontFace.StencilPassOp, D3D11_STENCIL_OP_REPLACE);
            EXPECT_EQ(stencils[1].FrontFace.StencilFunc, D3D11_COMPARISON_EQUAL);
            EXPECT_EQ(stencils[1].FrontFace.StencilPassOp, D3D11_STENCIL_OP_KEEP);
            EXPECT_EQ(stencils[1].DepthEnable, FALSE);
            // The per-sample variant ran last.
            EXPECT_EQ(material.getStateValue(material.findState("multisample")), 1);
        } else {
            EXPECT_TRUE(stencils.empty());
        }
        EXPECT_EQ(d3d11_render->getState()->getBlendSrc(), int(RenderState::BLEND_NONE));
        // The same order as TearDown(), done by hand for each row: the next row has another window
        // and render, and adds a material of the same name to the emptied host.
        unhook();
        dropD3D11();
        materials.clear();
        host.materials.clear();
    }
}

// Builds the bokeh material with its two blur parameters in place and the given shader text in
// front. An empty text gives a material that is found but has no post shader.
Material &addBokeh(std::vector<std::unique_ptr<Material>> &materials, FakeHost &host,
                   const std::string &shader) {
    return addHostMaterial(host, materials, "render_hdr_bokeh",
                           shader + "<parameter name=\"far_blur_range\">0 0 0 0</parameter>"
                                    "<parameter name=\"near_blur_range\">0 0 0 0</parameter>");
}

TEST_F(D3D11Post, TheBokehDrawsAPointPerTwoByTwoPixels) {
    makeD3D11();
    Material &material = addBokeh(
        materials, host,
        "<shader pass=\"post\" vertex=\"b.vert\" geometry=\"b.geom\" fragment=\"b.frag\"/>");
    hookContext();
    // The odd width shows the rounding: 641 / 2 gives 320 points in a row, and 480 / 2 gives 240
    // rows, drawn as instances.
    D3D11Ext::setViewport(0, 0, 641, 480);
    // The counter is compared as a difference, so draws counted before this line do not matter.
    int dips = d3d11_render->getNumDips();
    post().renderHDRBokeh(&material, nullptr, nullptr);
    EXPECT_TRUE(log.texts("e").empty());
    EXPECT_EQ(instanced_draws, (std::vector<std::vector<UINT>>{{320, 240, 0, 0}}));
    EXPECT_EQ(d3d11_render->getNumDips() - dips, 1);
}

// The material exists and has its parameters, so the missing shader alone is what stops the pass:
// one error, and no draw reaches the context.
TEST_F(D3D11Post, ABokehMaterialWithoutAPostShaderIsReported) {
    makeD3D11();
    Material &material = addBokeh(materials, host, "");
    hookContext();
    post().renderHDRBokeh(&material, nullptr, nullptr);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{"D3D11RenderPost::render_hdr_bokeh(): can't "
                                                       "find post shader in \"render_hdr_bokeh\" "
                                                       "material\n"});
    EXPECT_TRUE(instanced_draws.empty());
}

} // namespace d3d11_post_test
