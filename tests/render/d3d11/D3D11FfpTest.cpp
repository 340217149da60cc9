// The Direct3D 11 fixed-function layer on a real device of Wine's: every mode over random
// batches against the OpenGL back end's layer in the same program, the compiler's programs
// assembled again by tools/dxbc, the screen triangle, and the rings' creations and map types
// counted through hooks of the real objects' method tables.

#include "render/d3d11/D3D11Ffp.h"
#include "corelib/Resource.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/render/d3d11/D3D11Device.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/render/d3d11/DxbcAssembler.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLFfp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace d3d11_ffp_test {

// Draws the same scenes through the Direct3D 11 fixed-function layer and through an OpenGL
// reference, reads both results back as RGBA bytes and compares them channel by channel. The
// fixture brings up the device and the layer, turns the texels or depths of a scene into bound
// textures, and renders into one 64 by 64 target. Its draw method neither clears that target nor
// releases the textures, so a test that draws more than once does both in between. The tests of
// buffer traffic replace device and context methods with plain functions, which share their
// records through namespace-level variables that each such test resets first.
constexpr int DEVICE_METHODS = 43;
constexpr int CONTEXT_METHODS = 115;
constexpr int SIZE = 64;
constexpr int CELL = 8;
constexpr int TEXELS = 4;

// The largest difference between two bytes at the same position: {10, 200} against {12, 190} gives
// 10. Two empty buffers give 0, so a caller that must not accept a missing image checks the size
// as well.
int maxDifference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    // 256 is one more than two bytes can differ by, so buffers of unequal size fail at any
    // tolerance.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); i++)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// A quad of the extent at (x, y) in a batch, of one texture coordinate and colour.
void addCell(OpenGLFfpBatch &batch, float x, float y, float extent, const float texcoord[4],
             const unsigned char color[4]) {
    // Taken before the vertices are pushed, so it is the index of this quad's first corner.
    // Indices have 16 bits, which limits a batch to 65536 vertices.
    auto base = (unsigned short)batch.vertices.size();
    for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
        batch.vertices.push_back({{x + dx * extent, y + dy * extent, 0.0f},
                                  {texcoord[0], texcoord[1], texcoord[2], texcoord[3]},
                                  {color[0], color[1], color[2], color[3]}});
    // Two triangles sharing the diagonal from corner 0 to corner 2. For the second quad of a batch
    // base is 4, and the indices are 4, 5, 6, 6, 7, 4.
    for (int i : {0, 1, 2, 2, 3, 0})
        batch.indices.push_back((unsigned short)(base + i));
}

void renderQuads(Ffp *ffp, const OpenGLFfpBatch &batch) {
    ffp->renderTriangles(batch.vertices.data(), int(batch.vertices.size()), batch.indices.data(),
                         int(batch.indices.size()));
}

// A device at level 11.0 drawing into an RGBA8 target of the test's own; its fixed-function
// layer made by D3D11Ext::init.
class D3D11FfpDevice : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(D3D11Wrapper::init(), 1);
        device = std::make_unique<D3D11Device>(level());
        ASSERT_TRUE(device->isCreated());
        // Has to come before Ffp::get(), which is expected to return the Direct3D 11 layer from
        // here on; any other layer makes the cast below give null and ends the set-up.
        ASSERT_EQ(D3D11Ext::init(device->adapter, device->device, device->context), 1);
        ffp = dynamic_cast<D3D11Ffp *>(Ffp::get());
        ASSERT_NE(ffp, nullptr);
        createDrawTarget(device->device, SIZE, &target, &view);
        ASSERT_NE(view, nullptr);
        device->context->OMSetRenderTargets(1, &view, nullptr);
        // The screen triangle winds the other way round from the batches' quads.
        D3D11_RASTERIZER_DESC rasterizer = {};
        // The description starts zeroed, and zero is neither a valid fill mode nor a valid cull
        // mode, so both are set explicitly.
        rasterizer.FillMode = D3D11_FILL_SOLID;
        rasterizer.CullMode = D3D11_CULL_NONE;
        rasterizer.DepthClipEnable = TRUE;
        device->device->CreateRasterizerState(&rasterizer, &no_culling);
        device->context->RSSetState(no_culling);
        D3D11Ext::setViewport(0, 0, SIZE, SIZE);
        const float zero[4] = {};
        // A new render target has undefined contents. Starting from zero lets a test recognise
        // pixels that nothing was drawn to.
        device->context->ClearRenderTargetView(view, zero);
    }
    void TearDown() override {
        releaseTextures();
        releaseObject(sampler);
        releaseObject(texture);
        releaseObject(view);
        releaseObject(target);
        // Unbinds the state so that the context gives up its own reference before the fixture
        // releases the last one it holds.
        device->context->RSSetState(nullptr);
        releaseObject(no_culling);
        // The reverse of the order in SetUp: the layer goes while its device still exists, then
        // the device, then the wrapper.
        D3D11Ext::shutdown();
        device.reset();
        D3D11Wrapper::shutdown();
    }

    // The scene's texture on pixel slot 0, point-sampled with clamped edges.
    void bindTexture(const OpenGLFfpScene &scene) {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = UINT(scene.texture_width);
        desc.Height = UINT(scene.texture_height);
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        // The row pitch is the width times four bytes, 16 for a texture 4 texels wide. The
        // pointers made here overwrite the members, so textures of an earlier scene must have been
        // released by then.
        D3D11_SUBRESOURCE_DATA data = {scene.texels.data(), UINT(scene.texture_width * 4), 0};
        device->device->CreateTexture2D(&desc, &data, &texture);
        ASSERT_NE(texture, nullptr);
        device->device->CreateShaderResourceView(texture, nullptr, &resource_view);
        D3D11_SAMPLER_DESC sampler_desc = {};
        sampler_desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sampler_desc.AddressU = sampler_desc.AddressV = sampler_desc.AddressW =
            D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler_desc.MaxLOD = D3D11_FLOAT32_MAX;
        device->device->CreateSamplerState(&sampler_desc, &sampler);
        device->context->PSSetShaderResources(0, 1, &resource_view);
        device->context->PSSetSamplers(0, 1, &sampler);
    }

    // The scene's texels drawn by mode 0 into every sample of a multisampled texture, bound
    // instead of the plain one.
    void bindMultisampleTexture(const OpenGLFfpScene &scene) {
        // Needs bindTexture to have run for the same scene: its texture and sampler are still
        // bound on slot 0 and are the source of the quad drawn here. The quad's edges lie on the
        // texture's edges, so all samples of a pixel are covered and get the same texel.
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = UINT(scene.texture_width);
        desc.Height = UINT(scene.texture_height);
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = UINT(scene.texture_samples);
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
        // Direct3D 11 takes no initial data for a multisampled texture, which is why the contents
        // have to be drawn.
        device->device->CreateTexture2D(&desc, nullptr, &multisampled);
        ASSERT_NE(multisampled, nullptr);
        device->device->CreateRenderTargetView(multisampled, nullptr, &multisampled_view);
        device->context->OMSetRenderTargets(1, &multisampled_view, nullptr);
        // The viewport has the size of the texture, so one texel of the source falls on one pixel
        // of the copy and nothing is filtered.
        D3D11Ext::setViewport(0, 0, scene.texture_width, scene.texture_height);
        OpenGLFfpBatch whole;
        const auto w = float(scene.texture_width), h = float(scene.texture_height);
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
            whole.vertices.push_back(
                {{x * w, y * h, 0.0f}, {x, y, 0.0f, 0.0f}, {255, 255, 255, 255}});
        whole.indices = {0, 1, 2, 2, 3, 0};
        ffp->enable(0);
        // Follows enable because a transform set while the layer is disabled is not sent to the
        // device.
        ffp->setOrtho(scene.texture_width, scene.texture_height);
        ffp->renderTriangles(whole.vertices.data(), 4, whole.indices.data(), 6);
        ffp->disable();
        // The multisampled texture has to leave the output stage before it is bound for reading
        // below; Direct3D does not keep a resource bound as target and as shader input at once.
        device->context->OMSetRenderTargets(1, &view, nullptr);
        D3D11Ext::setViewport(0, 0, SIZE, SIZE);
        // The member still holds the plain texture's view. It is released before the pointer is
        // overwritten, and the slot is rebound two lines on.
        releaseObject(resource_view);
        device->device->CreateShaderResourceView(multisampled, nullptr, &resource_view);
        device->context->PSSetShaderResources(0, 1, &resource_view);
    }

    /* The scene's depths in a D24 texture, compared as "less or equal" with point sampling.
     * They are drawn, one point-sized quad per texel at its depth over a clear to 1: Wine's
     * device stores the initial data of such a texture in OpenGL's packing (depth in the high
     * 24 bits, measured), not Direct3D's.
     */
    void bindDepthTexture(const OpenGLFfpScene &scene) {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = UINT(scene.texture_width);
        desc.Height = UINT(scene.texture_height);
        desc.MipLevels = desc.ArraySize = 1;
        // Typeless, so that the same bits can be seen through two views: as D24_UNORM_S8_UINT
        // while the depths are drawn and as R24_UNORM_X8_TYPELESS while they are sampled.
        desc.Format = DXGI_FORMAT_R24G8_TYPELESS;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_DEPTH_STENCIL;
        device->device->CreateTexture2D(&desc, nullptr, &texture);
        ASSERT_NE(texture, nullptr);
        // Runs before the texture is bound to the pixel stage, and puts the colour target back on
        // its way out, so the texture is no longer bound for depth output when it is read.
        drawDepths(scene);
        D3D11_SHADER_RESOURCE_VIEW_DESC view_desc = {};
        view_desc.Format = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
        view_desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        view_desc.Texture2D.MipLevels = 1;
        device->device->CreateShaderResourceView(texture, &view_desc, &resource_view);
        D3D11_SAMPLER_DESC sampler_desc = {};
        sampler_desc.Filter = D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT;
        sampler_desc.AddressU = sampler_desc.AddressV = sampler_desc.AddressW =
            D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler_desc.ComparisonFunc = D3D11_COMPARISON_LESS_EQUAL;
        sampler_desc.MaxLOD = D3D11_FLOAT32_MAX;
        device->device->CreateSamplerState(&sampler_desc, &sampler);
        device->context->PSSetShaderResources(0, 1, &resource_view);
        device->context->PSSetSamplers(0, 1, &sampler);
    }

    // Through the default depth test (less, written) and a transform that keeps z.
    void drawDepths(const OpenGLFfpScene &scene) {
        D3D11_DEPTH_STENCIL_VIEW_DESC view_desc = {};
        view_desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        view_desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
        ID3D11DepthStencilView *depth_view = nullptr;
        device->device->CreateDepthStencilView(texture, &view_desc, &depth_view);
        ASSERT_NE(depth_view, nullptr);
        // The clear also settles the largest depth: 0xffffff becomes 1.0, which is not less than
        // 1.0 and fails the test, but the cleared value is already the right one.
        device->context->ClearDepthStencilView(depth_view, D3D11_CLEAR_DEPTH, 1.0f, 0);
        // No colour target is bound, so the quads leave only their depths behind.
        device->context->OMSetRenderTargets(0, nullptr, depth_view);
        D3D11Ext::setViewport(0, 0, scene.texture_width, scene.texture_height);
        OpenGLFfpBatch texels;
        const float texcoord[4] = {};
        const unsigned char white[4] = {255, 255, 255, 255};
        for (int i = 0; i < int(scene.depths.size()); i++) {
            // Texel i goes to column i % width and row i / width: in a texture 4 wide, texel 6
            // covers the pixel at (2, 1).
            addCell(texels, float(i % scene.texture_width), float(i / scene.texture_width), 1.0f,
                    texcoord, white);
            // addCell makes flat quads at z = 0. The four vertices it has just appended are the
            // last four, and their z is replaced by the texel's depth scaled from 24 bits to the
            // range 0 to 1.
            for (size_t v = texels.vertices.size() - 4; v < texels.vertices.size(); v++)
                texels.vertices[v].position[2] = float(scene.depths[size_t(i)]) / 16777215.0f;
        }
        ffp->enable(7);
        ffp->setOrtho(scene.texture_width, scene.texture_height);
        mat4 transform;
        ffp->getTransform(transform);
        // The matrix from setOrtho scales z by 0, which would put every quad at the same depth.
        // With 1 here the z of the vertices reaches the depth buffer unchanged.
        transform.m22 = 1.0f;
        ffp->setTransform(transform);
        renderQuads(ffp, texels);
        ffp->disable();
        device->context->OMSetRenderTargets(1, &view, nullptr);
        D3D11Ext::setViewport(0, 0, SIZE, SIZE);
        releaseObject(depth_view);
    }

    // Called by tests between scenes and again by TearDown, so it relies on releaseObject leaving
    // a null pointer behind. Views are released before the textures they look into.
    void releaseTextures() {
        releaseObject(resource_view);
        releaseObject(sampler);
        releaseObject(texture);
        releaseObject(multisampled_view);
        releaseObject(multisampled);
    }

    // Depths take precedence over texels, and a scene with neither binds no texture. The
    // multisampled copy comes after the plain texture because it is drawn from it. The pixels
    // returned include whatever the target held before the call.
    std::vector<unsigned char> draw(const OpenGLFfpScene &scene) {
        if (!scene.depths.empty())
            bindDepthTexture(scene);
        else if (!scene.texels.empty())
            bindTexture(scene);
        if (scene.texture_samples > 0)
            bindMultisampleTexture(scene);
        mat4 identity;
        identity.setIdentity();
        renderFfpScene(ffp, SIZE, SIZE, scene, identity);
        return readTexture(device->device, device->context, target);
    }

    // SetUp asks for this after the object is fully constructed, so an override in a derived
    // fixture takes effect; a call from the base constructor would not reach it.
    virtual D3D_FEATURE_LEVEL level() const { return D3D_FEATURE_LEVEL_11_0; }

    std::unique_ptr<D3D11Device> device;
    // Borrowed from Ffp::get() and not released here; it must not be used after
    // D3D11Ext::shutdown().
    D3D11Ffp *ffp = nullptr;
    ID3D11Texture2D *target = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11Texture2D *texture = nullptr;
    // A view of whichever texture was bound last: plain, depth or multisampled.
    ID3D11ShaderResourceView *resource_view = nullptr;
    ID3D11SamplerState *sampler = nullptr;
    ID3D11Texture2D *multisampled = nullptr;
    ID3D11RenderTargetView *multisampled_view = nullptr;
    ID3D11RasterizerState *no_culling = nullptr;
};

/* Random scenes: cells on pixel edges in two batches (the second written behind the first in
 * the rings), each cell with its own colour and texture coordinates at texel centres; the
 * mode-8 distance kept away from texel edges, where rounding could pick either neighbour.
 */

bool radiusNearTexelEdge(const float texcoord[4]) {
    // The distance in texels, twice the length of (s - r, t - 0.5) times the texture's width. With
    // s = r and t = 0.625 it is 2 * 0.125 * 4 = 1.0, exactly on an edge, and is rejected. With s -
    // r = 0.25 it is about 2.24 and is kept.
    float texels = 2.0f * std::hypot(texcoord[0] - texcoord[2], texcoord[1] - 0.5f) * TEXELS;
    float fraction = texels - std::floor(texels);
    return fraction < 0.05f || fraction > 0.95f;
}

// The seed alone decides the scene within one build, so a failing mode can be drawn again with the
// same cells. Changing the order or number of random draws changes all that follow.
OpenGLFfpScene makeScene(int mode, unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> texel(0, TEXELS - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    OpenGLFfpScene scene;
    scene.mode = mode;
    scene.texture_width = scene.texture_height = TEXELS;
    scene.texels.resize(TEXELS * TEXELS * 4);
    for (unsigned char &t : scene.texels)
        t = (unsigned char)byte(random);
    // Texel 2 of 4 gives (2 + 0.5) / 4 = 0.625. Half a texel from either edge, point sampling
    // picks the same texel despite small rounding differences.
    auto centre = [&] { return (float(texel(random)) + 0.5f) / TEXELS; };
    scene.batches.resize(2);
    // 8 by 8 cells that together cover the whole target. Even cells go to the first batch and odd
    // ones to the second; as a row has 8 cells, the batches form alternating columns.
    for (int cell = 0; cell < (SIZE / CELL) * (SIZE / CELL); cell++) {
        // The elements of a braced list are evaluated from left to right, so the random draws have
        // a fixed order here, which function arguments would not guarantee.
        float texcoord[4] = {centre(), centre(), centre(), unit(random)};
        // Spreads the third coordinate over -2 to 2 instead of leaving it at a texel centre.
        if (mode == 6)
            texcoord[2] = 4.0f * unit(random) - 2.0f;
        // Only the first and third coordinates are drawn again. The loop still ends for each of
        // the four possible values of t: a difference of 0.25 between the two gives about 2.24 or
        // 3.61 texels, both away from an edge.
        while (mode == 8 && radiusNearTexelEdge(texcoord)) {
            texcoord[0] = centre();
            texcoord[2] = centre();
        }
        unsigned char color[4];
        for (unsigned char &c : color)
            c = (unsigned char)byte(random);
        // Cell 10 lies in column 2 and row 1, so its corner is at (16, 8), and it goes to batch 0.
        addCell(scene.batches[size_t(cell % 2)], float(cell % (SIZE / CELL) * CELL),
                float(cell / (SIZE / CELL) * CELL), float(CELL), texcoord, color);
    }
    return scene;
}

// Depths on both sides of the reference 0.99, none near it.
void useDepths(OpenGLFfpScene &scene, unsigned int seed) {
    // As fractions of 0xffffff these are 0, about 0.5, 0.98, 0.995 and 1. The closest ones are
    // 0.01 and 0.005 away from the reference, far more than one step of 24 bits.
    const unsigned int depths[] = {0x000000, 0x7fffff, 0xfae147, 0xfeb851, 0xffffff};
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, std::size(depths) - 1);
    // One depth per RGBA texel, 64 bytes making 16 depths. The count comes from the texels, so
    // they may only be cleared afterwards.
    scene.depths.resize(scene.texels.size() / 4);
    for (unsigned int &depth : scene.depths)
        depth = depths[pick(random)];
    scene.texels.clear();
}

// One comparison with OpenGL. The tolerance is the largest difference allowed in any byte of the
// image; texture_samples of 0 keeps the plain texture; depths replaces the colours with a depth
// texture.
struct ModeRow {
    int mode;
    int tolerance;
    int texture_samples;
    bool depths;
};

// Of the multisampled modes only 4 samples (mode 2): the device has no 2, 8 or 16.
const ModeRow MODE_ROWS[] = {{0, 0, 0, false}, {2, 0, 4, false}, {5, 0, 0, true},
                             {6, 1, 0, false}, {7, 0, 0, false}, {8, 1, 0, false},
                             {9, 1, 0, false}, {10, 1, 0, false}};

TEST_F(D3D11FfpDevice, EveryModeEqualsOpenGLsOverRandomBatches) {
    // Why modes 1, 3 and 4 have no row: of the sample counts they name, Wine's device makes
    // RGBA8 textures of 4 samples only. When it makes more, they are to get their rows.
    for (auto [samples, available] :
         {std::pair{2u, false}, {4u, true}, {8u, false}, {16u, false}}) {
        // The call reports 0 levels for a sample count the device does not support. The
        // expectation works both ways: it also fails when a count listed as unavailable becomes
        // available.
        UINT levels = 0;
        device->device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, samples, &levels);
        EXPECT_EQ(levels > 0, available) << samples;
    }
    LogRecorder log;
    for (const ModeRow &row : MODE_ROWS) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        OpenGLFfpScene scene = makeScene(row.mode, 1100u + unsigned(row.mode));
        scene.texture_samples = row.texture_samples;
        if (row.depths)
            useDepths(scene, 1300u);
        std::vector<unsigned char> drawn = draw(scene);
        releaseTextures();
        std::vector<unsigned char> reference = drawOpenGLFfp(SIZE, SIZE, scene);
        // Ends the test if the reference has not been drawn in full, before its bytes are
        // compared.
        ASSERT_EQ(reference.size(), size_t(SIZE) * SIZE * 4);
        EXPECT_LE(maxDifference(drawn, reference), row.tolerance);
        const float zero[4] = {};
        // Without the clear, a mode that draws nothing would be compared using the pixels of the
        // mode before it.
        device->context->ClearRenderTargetView(view, zero);
    }
    EXPECT_TRUE(log.texts("we").empty());
}

// Below level 10.0 the programs are the level-9.1 set. Wine's compiler makes them, but Wine's
// device at level 9.3 makes no program from any bytecode (measured for these profiles and for
// plain 4.0 ones alike), so there the layer draws nothing, quietly. When the device starts
// taking them, modes 0 to 5 are to be compared with OpenGL's mode 0.
class D3D11FfpLevel93 : public D3D11FfpDevice {
protected:
    D3D_FEATURE_LEVEL level() const override { return D3D_FEATURE_LEVEL_9_3; }
};

TEST_F(D3D11FfpLevel93, TheDeviceMakesNoProgramsSoNothingIsDrawn) {
    int size = 0;
    // Index 0 is the vertex program and index 1 + mode the pixel program of a mode, so this loads
    // the one of mode 0.
    std::unique_ptr<char[]> code(Resource::load(D3D11Ffp::getProgram(level(), 1), size));
    ASSERT_NE(code, nullptr);
    ID3D11PixelShader *shader = nullptr;
    EXPECT_TRUE(
        FAILED(device->device->CreatePixelShader(code.get(), SIZE_T(size), nullptr, &shader)));
    releaseObject(shader);

    LogRecorder log;
    for (int mode : {0, 5, 7}) {
        std::vector<unsigned char> drawn = draw(makeScene(mode, 1200u + unsigned(mode)));
        releaseTextures();
        // Zero is the colour SetUp cleared to. No clear is needed between the modes, as a single
        // drawn pixel already fails the test.
        EXPECT_EQ(drawn, std::vector<unsigned char>(size_t(SIZE) * SIZE * 4, 0)) << mode;
    }
    EXPECT_TRUE(log.texts("we").empty());
}

TEST_F(D3D11FfpDevice, TheScreenTriangleEqualsOpenGLs) {
    OpenGLFfpScene scene = makeScene(0, 7);
    // With the cells gone, the screen triangle alone has to fill the target.
    scene.batches.clear();
    scene.screen = true;
    std::vector<unsigned char> drawn = draw(scene);
    std::vector<unsigned char> reference = drawOpenGLFfp(SIZE, SIZE, scene);
    EXPECT_EQ(maxDifference(drawn, reference), 0);
    // Texel (0, 0) is at the bottom left of the screen, as in OpenGL.
    size_t bottom_left = size_t(SIZE - 1) * SIZE * 4;
    EXPECT_EQ(std::vector<unsigned char>(drawn.begin() + long(bottom_left),
                                         drawn.begin() + long(bottom_left) + 4),
              std::vector<unsigned char>(scene.texels.begin(), scene.texels.begin() + 4));
}

TEST_F(D3D11FfpDevice, ModesChooseTheirProgramsAndOthersKeepTheBoundOne) {
    // Enables a mode and returns the pixel shader the context then holds. PSGetShader adds a
    // reference, which is dropped at once: the pointer serves for comparison only and is not to be
    // called through.
    auto bound = [&](int mode) {
        ffp->enable(mode);
        ID3D11PixelShader *shader = nullptr;
        device->context->PSGetShader(&shader, nullptr, nullptr);
        if (shader)
            shader->Release();
        return shader;
    };
    std::set<ID3D11PixelShader *> programs;
    for (int mode = 0; mode < D3D11Ffp::NUM_MODES; mode++)
        programs.insert(bound(mode));
    // A set drops duplicates, so its size equals the number of modes only if no two modes share a
    // program at this level.
    EXPECT_EQ(programs.size(), size_t(D3D11Ffp::NUM_MODES));
    EXPECT_EQ(programs.count(nullptr), 0u);
    // The loop above ended on the last mode. Binding mode 7 first gives the unknown modes a known
    // program to leave in place.
    ID3D11PixelShader *colour_only = bound(7);
    for (int mode : {-1, 11, 1000})
        EXPECT_EQ(bound(mode), colour_only) << mode;
    ffp->disable();
    // Below level 10.0 modes 1 to 5 take mode 0's program.
    for (int mode = 1; mode <= 5; mode++)
        EXPECT_EQ(D3D11Ffp::getProgram(D3D_FEATURE_LEVEL_9_3, 1 + mode),
                  D3D11Ffp::getProgram(D3D_FEATURE_LEVEL_9_3, 1));
    EXPECT_NE(D3D11Ffp::getProgram(D3D_FEATURE_LEVEL_10_0, 2),
              D3D11Ffp::getProgram(D3D_FEATURE_LEVEL_10_0, 1));
    // One past the last pixel program, and below the first index: both give null rather than a
    // neighbouring entry.
    EXPECT_EQ(D3D11Ffp::getProgram(D3D_FEATURE_LEVEL_11_0, 1 + D3D11Ffp::NUM_MODES), nullptr);
    EXPECT_EQ(D3D11Ffp::getProgram(D3D_FEATURE_LEVEL_11_0, -1), nullptr);
}

/* The compiler's programs (the embedded ones of modes 0, 6 to 10 and the vertex program) taken
 * apart by the platform's disassembler and assembled again by tools/dxbc, with the signatures
 * and reflection names the listing does not show.
 */

const char VERTEX_DIRECTIVES[] = ".input v0.xyz POSITION0\n.input v1.xyzw TEXCOORD0\n"
                                 ".input v2.xyzw COLOR0\n.output o0.xyzw SV_POSITION\n"
                                 ".output o1.xyzw TEXCOORD0\n.output o2.xyzw COLOR0\n"
                                 ".name cb0 parameters\n.variable cb0 transform 0 float4x4\n";
// The inputs mirror the outputs of the vertex program register by register, o1 TEXCOORD0 arriving
// in v1, because Direct3D connects the two stages through these signatures.
const char PIXEL_DIRECTIVES[] = ".input v0.xyzw SV_POSITION\n.input v1.xyzw TEXCOORD0\n"
                                ".input v2.xyzw COLOR0\n.output o0.xyzw SV_TARGET0\n"
                                ".output o1.xyzw SV_TARGET1\n.name t0 s_texture_0\n"
                                ".name s0 s_sampler_0\n";

// Returns an empty string when the program cannot be loaded or its listing has no line end; the
// shader creation in the test then fails and reports it.
std::string reassembled(int index) {
    int size = 0;
    std::unique_ptr<char[]> code(
        Resource::load(D3D11Ffp::getProgram(D3D_FEATURE_LEVEL_11_0, index), size));
    std::string listing = code ? disassembleDxbc(code.get(), size_t(size)) : "";
    size_t version_end = listing.find('\n');
    if (version_end == std::string::npos)
        return {};
    // The directives go right behind the first line, ahead of the instructions that use the
    // registers they declare.
    listing.insert(version_end + 1, index == 0 ? VERTEX_DIRECTIVES : PIXEL_DIRECTIVES);
    return assembleDxbc(listing);
}

TEST_F(D3D11FfpDevice, TheCompilersProgramsAssembledFromTheirListingsDrawTheSame) {
    std::string vertex_code = reassembled(0);
    ID3D11VertexShader *vertex = nullptr;
    device->device->CreateVertexShader(vertex_code.data(), vertex_code.size(), nullptr, &vertex);
    ASSERT_NE(vertex, nullptr);
    for (int mode : {0, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::string pixel_code = reassembled(1 + mode);
        ID3D11PixelShader *pixel = nullptr;
        device->device->CreatePixelShader(pixel_code.data(), pixel_code.size(), nullptr, &pixel);
        ASSERT_NE(pixel, nullptr);
        OpenGLFfpScene scene = makeScene(mode, 1400u + unsigned(mode));
        // The image of the layer's own program. The textures bound by this call stay bound for the
        // second drawing, which is why they are released only at the end of the loop.
        std::vector<unsigned char> compiled = draw(scene);
        const float zero[4] = {};
        device->context->ClearRenderTargetView(view, zero);
        ffp->enable(mode);
        ffp->setOrtho(SIZE, SIZE);
        // The shaders are replaced after enable, which binds the layer's own and would otherwise
        // undo this. The transform has been sent by setOrtho just before.
        device->context->VSSetShader(vertex, nullptr, 0);
        device->context->PSSetShader(pixel, nullptr, 0);
        for (const OpenGLFfpBatch &batch : scene.batches)
            renderQuads(ffp, batch);
        ffp->disable();
        std::vector<unsigned char> assembled = readTexture(device->device, device->context, target);
        EXPECT_EQ(maxDifference(assembled, compiled), 0);
        // Two blank images would also be equal, so the result must contain something other than
        // zeros.
        EXPECT_NE(assembled, std::vector<unsigned char>(assembled.size(), 0));
        releaseTextures();
        releaseObject(pixel);
        device->context->ClearRenderTargetView(view, zero);
    }
    releaseObject(vertex);
}

/* The rings, counted at the real objects.
 */

std::vector<UINT> created_sizes;
using CreateBufferFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_BUFFER_DESC *,
                                           const D3D11_SUBRESOURCE_DATA *, ID3D11Buffer **);
// The real method, to which the replacement forwards. A test has to store it after installing the
// hook and before anything creates a buffer.
CreateBufferFunc create_buffer_original;

HRESULT WINAPI recordCreateBuffer(ID3D11Device *device, const D3D11_BUFFER_DESC *desc,
                                  const D3D11_SUBRESOURCE_DATA *data, ID3D11Buffer **buffer) {
    // Recorded before the call, so a creation that fails is counted too.
    created_sizes.push_back(desc->ByteWidth);
    return create_buffer_original(device, desc, data, buffer);
}

// The map types in call order. NO_OVERWRITE promises not to touch data the device may still be
// reading, while DISCARD asks for fresh memory and starts the buffer over.
std::vector<D3D11_MAP> map_types;
// Anything but S_OK makes recordMap fail with that value without mapping the buffer. Being shared
// by the whole program, it has to be put back to S_OK after use.
HRESULT map_result = S_OK;
using MapFunc = HRESULT(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT, D3D11_MAP, UINT,
                                  D3D11_MAPPED_SUBRESOURCE *);
MapFunc map_original;

HRESULT WINAPI recordMap(ID3D11DeviceContext *context, ID3D11Resource *resource, UINT index,
                         D3D11_MAP type, UINT flags, D3D11_MAPPED_SUBRESOURCE *mapped) {
    map_types.push_back(type);
    if (map_result != S_OK)
        return map_result;
    return map_original(context, resource, index, type, flags, mapped);
}

// n vertices and the indices of n / 4 quads over them.
OpenGLFfpBatch quadBatch(int n) {
    // A count that is not a multiple of 4 is rounded down to whole quads. 300 vertices make 75
    // quads and 450 indices.
    OpenGLFfpBatch batch;
    const float texcoord[4] = {};
    const unsigned char white[4] = {255, 255, 255, 255};
    for (int i = 0; i < n / 4; i++)
        addCell(batch, 0.0f, 0.0f, 1.0f, texcoord, white);
    return batch;
}

// Batches far into a ring of 80000 vertices: the fourth starts at vertex 60000, past what
// 16-bit indices reach, and still draws its own vertices.
TEST_F(D3D11FfpDevice, BatchesPastSixteenBitsOfTheRingDrawTheirOwnVertices) {
    OpenGLFfpScene scene;
    scene.mode = 7;
    for (unsigned char shade : {40, 80, 120, 160}) {
        // With the large quad added below, a batch has exactly 20000 vertices, and the ring grows
        // to four times that, 80000. Within the batch the indices end at 19999 and fit in 16 bits;
        // added to a start of 60000 they would reach 79999 and wrap above 65535.
        OpenGLFfpBatch batch = quadBatch(19996);
        const float texcoord[4] = {};
        const unsigned char color[4] = {shade, 255, 0, 255};
        // Covers the whole target in a shade of its own, so the final picture shows which batch's
        // vertices the last draw really used.
        addCell(batch, 0.0f, 0.0f, float(SIZE), texcoord, color);
        scene.batches.push_back(batch);
    }
    std::vector<unsigned char> drawn = draw(scene);
    std::vector<unsigned char> reference = drawOpenGLFfp(SIZE, SIZE, scene);
    ASSERT_EQ(reference.size(), size_t(SIZE) * SIZE * 4);
    // Red of the first pixel in the reference is the fourth shade, which confirms that the last
    // batch ends up on top.
    EXPECT_EQ(reference[0], 160);
    EXPECT_EQ(maxDifference(drawn, reference), 0);
}

TEST_F(D3D11FfpDevice, ARingGrowsToFourTimesABatchAboveHalfOfIt) {
    // Installed before the first enable, because that is when the layer creates its buffers.
    MethodHook hook(device->device, &ID3D11Device::CreateBuffer,
                    reinterpret_cast<const void *>(&recordCreateBuffer), DEVICE_METHODS);
    create_buffer_original = hook.original<CreateBufferFunc>();
    created_sizes.clear();
    ffp->enable(7);
    // The transform, the first rings of 1024 entries and the screen triangle.
    EXPECT_EQ(created_sizes, (std::vector<UINT>{64, 1024 * 32, 1024 * 2, 96}));
    // 340 vertices and 510 indices both stay within 512, half of 1024, so nothing new is created.
    renderQuads(ffp, quadBatch(340));
    EXPECT_EQ(created_sizes.size(), 4u);
    // 600 vertices and 900 indices: both above half their rings.
    renderQuads(ffp, quadBatch(600));
    // 4 * 600 = 2400 vertices of 32 bytes and 4 * 900 = 3600 indices of 2 bytes.
    EXPECT_EQ(created_sizes, (std::vector<UINT>{64, 1024 * 32, 1024 * 2, 96, 2400 * 32, 3600 * 2}));
    ffp->disable();
}

TEST_F(D3D11FfpDevice, BatchesShareTheRingUntilOneDoesNotFit) {
    // Enabled before the hook is in place, so that only the maps of the batches are recorded.
    ffp->enable(7);
    MethodHook hook(device->context, &ID3D11DeviceContext::Map,
                    reinterpret_cast<const void *>(&recordMap), CONTEXT_METHODS);
    map_original = hook.original<MapFunc>();
    map_types.clear();
    map_result = S_OK;
    // 300 vertices and 450 indices are below half of 1024, so the rings wrap here instead of
    // growing.
    OpenGLFfpBatch batch = quadBatch(300);
    for (int i = 0; i < 4; i++)
        renderQuads(ffp, batch);
    // Vertices then indices per batch: three 300-vertex batches fit in 1024, the fourth
    // discards; of the 450-index batches two fit, the third discards, the fourth follows it.
    const D3D11_MAP append = D3D11_MAP_WRITE_NO_OVERWRITE, wrap = D3D11_MAP_WRITE_DISCARD;
    // Three batches use 900 vertices, and 300 more would make 1200. Two use 900 indices, and a
    // third would make 1350. The two rings wrap independently of each other, hence at different
    // batches.
    EXPECT_EQ(map_types,
              (std::vector<D3D11_MAP>{append, append, append, append, append, wrap, wrap, append}));

    map_types.clear();
    // A batch without indices or without vertices is dropped before either ring is touched.
    ffp->renderLines(batch.vertices.data(), 300, batch.indices.data(), 0);
    ffp->renderTriangles(batch.vertices.data(), 0, batch.indices.data(), 6);
    EXPECT_TRUE(map_types.empty());

    LogRecorder log;
    // Both messages are expected from a single call: a failure with the vertices does not stop the
    // attempt to map the indices.
    map_result = E_FAIL;
    ffp->renderTriangles(batch.vertices.data(), 4, batch.indices.data(), 6);
    EXPECT_EQ(log.texts("we"), (std::vector<std::string>{
                                   "D3D11Ffp::render(): can't map vertices buffer\n",
                                   "D3D11Ffp::render(): can't map indices buffer\n"}));
    map_result = S_OK;
    ffp->disable();
}

int uploads;
using UpdateFunc = void(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT,
                                  const D3D11_BOX *, const void *, UINT, UINT);
UpdateFunc update_original;

void WINAPI countUpdate(ID3D11DeviceContext *context, ID3D11Resource *resource, UINT index,
                        const D3D11_BOX *box, const void *data, UINT row_pitch,
                        UINT depth_pitch) {
    uploads++;
    update_original(context, resource, index, box, data, row_pitch, depth_pitch);
}

// The transform goes to the device only when set while enabled; enable itself sends nothing.
TEST_F(D3D11FfpDevice, TheTransformIsUploadedOnlyWhenSetWhileEnabled) {
    MethodHook hook(device->context, &ID3D11DeviceContext::UpdateSubresource,
                    reinterpret_cast<const void *>(&countUpdate), CONTEXT_METHODS);
    update_original = hook.original<UpdateFunc>();
    // The counter outlives a test, so it is set to zero before each use.
    uploads = 0;
    // Set while disabled, the transform is only kept in the layer. Code that draws therefore sets
    // its transform after enable, as the fixture's own helpers do.
    ffp->setOrtho(SIZE, SIZE);
    ffp->enable(7);
    EXPECT_EQ(uploads, 0);
    // One upload for this call and one for setTransform below, although nothing is drawn between
    // them.
    ffp->setOrtho(SIZE, SIZE);
    mat4 identity;
    identity.setIdentity();
    ffp->setTransform(identity);
    EXPECT_EQ(uploads, 2);
    ffp->disable();
    ffp->setTransform(identity);
    EXPECT_EQ(uploads, 2);
}

TEST_F(D3D11FfpDevice, DrawingWhileDisabledBindsTheBuffersAndKeepsTheShaders) {
    // Enabling once creates the layer's buffers and input layout; disabling leaves them in
    // existence for the draw below.
    ffp->enable(7);
    ffp->disable();
    // With the shader and layout cleared, whatever is found bound after the draw can only have
    // come from the draw itself.
    device->context->PSSetShader(nullptr, nullptr, 0);
    device->context->IASetInputLayout(nullptr);
    OpenGLFfpBatch batch = quadBatch(4);
    renderQuads(ffp, batch);
    ID3D11InputLayout *layout = nullptr;
    device->context->IAGetInputLayout(&layout);
    EXPECT_NE(layout, nullptr);
    releaseObject(layout);
    ID3D11PixelShader *shader = nullptr;
    device->context->PSGetShader(&shader, nullptr, nullptr);
    EXPECT_EQ(shader, nullptr);
    if (shader)
        shader->Release();
}

TEST(D3D11Ffp, WithoutADeviceNothingHappens) {
    LogRecorder log;
    // Built directly, without D3D11Ext::init, so this object has no device to work with.
    D3D11Ffp ffp;
    Ffp::Vertex vertex = {};
    const unsigned short indices[3] = {0, 0, 0};
    ffp.enable(0);
    ffp.setOrtho(16, 8);
    ffp.renderTriangles(&vertex, 1, indices, 3);
    ffp.renderScreen();
    ffp.disable();
    mat4 transform;
    ffp.getTransform(transform);
    // setOrtho computes its matrix even without a device. For 16 by 8 the point (0, 0) maps to
    // (-1, 1), the top left corner, and (16, 8) to (1, -1).
    EXPECT_FLOAT_EQ(transform.mat[0], 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(transform.mat[5], -2.0f / 8.0f);
    // The scale of z is 0, so all vertices land at depth 0 unless a caller changes this element.
    EXPECT_FLOAT_EQ(transform.mat[10], 0.0f);
    EXPECT_FLOAT_EQ(transform.mat[12], -1.0f);
    EXPECT_FLOAT_EQ(transform.mat[13], 1.0f);
    EXPECT_TRUE(log.reports.empty());
}

} // namespace d3d11_ffp_test
