// The Direct3D 11 Flash renderer on a real device of Wine's: the Flash test movies (shapes,
// gradients, bitmaps, masks, morph shapes, texts) and 300 masks in one render equal GLFlash's
// pictures of them in the same program, the stencil cleared at the first mask and after the
// 255th only (clears counted at the context's method table), and the shared blend and depth-stencil
// states are made once for two movies and released with the last one and by clear_resources
// (creations recorded at the device's method table, references read from the objects).

#include "render/d3d11/D3D11Flash.h"
#include "render/d3d11/D3D11RenderManager.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "tests/flash/FlashPictures.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/render/d3d11/D3D11RenderFixture.h"
#include "tests/support/MethodHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace d3d11_flash_test {

constexpr int DEVICE_METHODS = 43;
constexpr int CONTEXT_METHODS = 115;
constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;

/* A colour target and a D24S8 depth-stencil target of the movies' size on the level-11.0
 * device, drawn into as the OpenGL reference is: cleared to opaque white (stencil 0), blended
 * by source alpha, without culling or depth test.
 */
class D3D11FlashTarget : public D3D11RenderFixture {
protected:
    void SetUp() override {
        D3D11RenderFixture::SetUp();
        D3D11Device &made = device();
        ASSERT_TRUE(made.isCreated());
        ASSERT_EQ(D3D11Ext::init(made.adapter, made.device, made.context), 1);
        d = made.device;
        context = made.context;
        color = createTexture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
        depth = createTexture(DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
        ASSERT_TRUE(color && depth);
        d->CreateRenderTargetView(color, nullptr, &color_view);
        d->CreateDepthStencilView(depth, nullptr, &depth_view);
        D3D11_RASTERIZER_DESC rasterizer = {};
        rasterizer.FillMode = D3D11_FILL_SOLID;
        rasterizer.CullMode = D3D11_CULL_NONE;
        rasterizer.DepthClipEnable = TRUE;
        d->CreateRasterizerState(&rasterizer, &no_culling);
        D3D11_BLEND_DESC blend = {};
        D3D11_RENDER_TARGET_BLEND_DESC &target = blend.RenderTarget[0];
        target.BlendEnable = TRUE;
        target.SrcBlend = target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
        target.DestBlend = target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
        target.BlendOp = target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
        d->CreateBlendState(&blend, &alpha_blend);
        D3D11_DEPTH_STENCIL_DESC no_depth_desc = {};
        no_depth_desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
        d->CreateDepthStencilState(&no_depth_desc, &no_depth);
        ASSERT_TRUE(color_view && depth_view && no_culling && alpha_blend && no_depth);
    }
    void TearDown() override {
        for (IUnknown *object : std::initializer_list<IUnknown *>{
                 no_depth, alpha_blend, no_culling, depth_view, color_view, depth, color})
            if (object)
                object->Release();
        D3D11RenderFixture::TearDown();
    }

    ID3D11Texture2D *createTexture(DXGI_FORMAT format, UINT bind) const {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = WIDTH;
        desc.Height = HEIGHT;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = format;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = bind;
        ID3D11Texture2D *texture = nullptr;
        d->CreateTexture2D(&desc, nullptr, &texture);
        return texture;
    }

    // One render of the movie, read back with its statistics.
    FlashPicture draw(Flash &movie) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        context->ClearRenderTargetView(color_view, white);
        context->ClearDepthStencilView(depth_view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f,
                                       0);
        context->OMSetRenderTargets(1, &color_view, depth_view);
        context->RSSetState(no_culling);
        context->OMSetBlendState(alpha_blend, nullptr, 0xffffffff);
        context->OMSetDepthStencilState(no_depth, 0);
        D3D11Ext::setViewport(0, 0, WIDTH, HEIGHT);
        Ffp *ffp = Ffp::get();
        ffp->enable(8);
        setFlashTransform(ffp, WIDTH, HEIGHT);
        movie.render(0, 0, 0);
        ffp->disable();
        return {readTexture(d, context, color), movie.getNumDips(), movie.getNumLines(),
                movie.getNumTriangles()};
    }

    ID3D11Device *d = nullptr;
    ID3D11DeviceContext *context = nullptr;
    ID3D11Texture2D *color = nullptr;
    ID3D11Texture2D *depth = nullptr;
    ID3D11RenderTargetView *color_view = nullptr;
    ID3D11DepthStencilView *depth_view = nullptr;
    ID3D11RasterizerState *no_culling = nullptr;
    ID3D11BlendState *alpha_blend = nullptr;
    ID3D11DepthStencilState *no_depth = nullptr;
};

TEST_F(D3D11FlashTarget, MoviesEqualOpenGL) {
    expectFlashPictures<D3D11Flash>("d3d11_flash_pictures", WIDTH, HEIGHT,
                                    [&](Flash &movie) { return draw(movie); });
    EXPECT_EQ(log.errors, FLASH_PICTURES_LOG);
}

// The clears of the stencil alone, which only the renderer asks for.
int stencil_clears = 0;

using ClearDepthFunc = void(WINAPI *)(ID3D11DeviceContext *, ID3D11DepthStencilView *, UINT, FLOAT,
                                      UINT8);
ClearDepthFunc clear_original;

void WINAPI countClear(ID3D11DeviceContext *context, ID3D11DepthStencilView *view, UINT flags,
                       FLOAT depth, UINT8 stencil) {
    if (flags == D3D11_CLEAR_STENCIL)
        stencil_clears++;
    clear_original(context, view, flags, depth, stencil);
}

// The first mask and the one after the 255th clear the stencil; every mask shows its own.
TEST_F(D3D11FlashTarget, ThreeHundredMasksClearTheStencilTwice) {
    expectFlashMasks<D3D11Flash>("d3d11_flash_masks", [&](Flash &movie) {
        MethodHook hook(context, &ID3D11DeviceContext::ClearDepthStencilView,
                        reinterpret_cast<const void *>(&countClear), CONTEXT_METHODS);
        clear_original = hook.original<ClearDepthFunc>();
        stencil_clears = 0;
        FlashPicture picture = draw(movie);
        hook.restore();
        EXPECT_EQ(stencil_clears, 2);
        return picture;
    });
    EXPECT_EQ(log.errors, "");
}

/* The state objects the renderer had the device make, each with a reference of the test's own
 * (so that it can be read after the renderer let it go).
 */
std::vector<IUnknown *> made;

using CreateBlendFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_BLEND_DESC *,
                                          ID3D11BlendState **);
using CreateDepthFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_DEPTH_STENCIL_DESC *,
                                          ID3D11DepthStencilState **);
CreateBlendFunc blend_original;
CreateDepthFunc depth_original;

template <class Object>
HRESULT keep(HRESULT result, Object **state) {
    if (SUCCEEDED(result) && *state) {
        (*state)->AddRef();
        made.push_back(*state);
    }
    return result;
}

HRESULT WINAPI recordBlend(ID3D11Device *device, const D3D11_BLEND_DESC *desc,
                           ID3D11BlendState **state) {
    return keep(blend_original(device, desc, state), state);
}

HRESULT WINAPI recordDepth(ID3D11Device *device, const D3D11_DEPTH_STENCIL_DESC *desc,
                           ID3D11DepthStencilState **state) {
    return keep(depth_original(device, desc, state), state);
}

// The references to each made object, the test's own included.
std::vector<ULONG> references() {
    std::vector<ULONG> counts;
    for (IUnknown *object : made) {
        object->AddRef();
        counts.push_back(object->Release());
    }
    return counts;
}

TEST_F(D3D11FlashTarget, SharedStatesMadeOnceReleasedWithTheLast) {
    SwfFolder folder("d3d11_flash_states");
    std::vector<FlashMovieFile> movies = writeFlashPictureMovies(folder);
    std::string masks = folder.path("masks.swf");
    auto first = std::make_unique<D3D11Flash>(masks.c_str());
    auto second = std::make_unique<D3D11Flash>(masks.c_str());
    ASSERT_TRUE(first->isLoaded() && second->isLoaded());
    std::vector<ULONG> held;
    {
        MethodHook blend_hook(d, &ID3D11Device::CreateBlendState,
                              reinterpret_cast<const void *>(&recordBlend), DEVICE_METHODS);
        blend_original = blend_hook.original<CreateBlendFunc>();
        MethodHook depth_hook(d, &ID3D11Device::CreateDepthStencilState,
                              reinterpret_cast<const void *>(&recordDepth), DEVICE_METHODS);
        depth_original = depth_hook.original<CreateDepthFunc>();
        FlashPicture picture = draw(*first);
        EXPECT_EQ(draw(*second).pixels, picture.pixels);
        EXPECT_EQ(made.size(), 5u);
        context->ClearState();
        held = references();
        // The second movie's clear_resources releases them; its next mask makes them again.
        second->clear_resources();
        std::vector<ULONG> released = references();
        for (size_t i = 0; i < held.size(); i++)
            EXPECT_EQ(released[i] + 1, held[i]);
        EXPECT_EQ(draw(*first).pixels, picture.pixels);
        EXPECT_EQ(made.size(), 10u);
        depth_hook.restore();
        blend_hook.restore();
    }
    context->ClearState();
    held = references();
    first.reset();
    std::vector<ULONG> after_first = references();
    second.reset();
    std::vector<ULONG> after_last = references();
    for (size_t i = 0; i < made.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after_first[i], held[i]);
        // The device may answer a description it still has with the same object.
        auto shared = ULONG(std::count(made.begin() + 5, made.end(), made[i]));
        EXPECT_EQ(after_last[i] + shared, held[i]);
    }
    for (IUnknown *object : made)
        object->Release();
    made.clear();
    EXPECT_EQ(log.errors, "");
}

class D3D11FlashFactory : public NULLBackEndFixture {};

TEST_F(D3D11FlashFactory, TheRenderManagerMakesMoviesOfThisBackEnd) {
    expectFactoryFlash<D3D11RenderManager, D3D11Flash>("d3d11_flash_factory");
    EXPECT_EQ(log.errors, "");
}

} // namespace d3d11_flash_test
