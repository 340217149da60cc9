// The Direct3D 9 Flash renderer on a real device of Wine's: the Flash test movies (shapes,
// gradients, bitmaps, masks, morph shapes, texts) and 300 masks in one render equal GLFlash's
// pictures of them in the same program, Direct3D 9's half-pixel offset aligned by its
// fixed-function layer's ortho transform; the stencil is cleared at the first mask and after
// the 255th only (clears counted at the device's method table).

#include "render/d3d9/D3D9Flash.h"
#include "render/d3d9/D3D9RenderManager.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "tests/flash/FlashPictures.h"
#include "tests/render/d3d9/D3D9RenderFixture.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/MethodHook.h"

#include <gtest/gtest.h>

namespace d3d9_flash_test {

constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;

/* A colour target of the movies' size with the device's D24S8 depth-stencil surface, drawn
 * into as the OpenGL reference is: cleared to opaque white (stencil 0), blended by source
 * alpha, without culling or depth test.
 */
class D3D9FlashTarget : public D3D9RenderFixture {
protected:
    void SetUp() override {
        D3D9RenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(D3D9Ext::init(device->d3d, device->device), 1);
        target = D3D9Surface::createTarget(device->device, WIDTH, HEIGHT);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override {
        if (target)
            target->Release();
        D3D9RenderFixture::TearDown();
    }

    // One render of the movie, read back with its statistics.
    FlashPicture draw(Flash &movie) {
        IDirect3DDevice9 *d = device->device;
        d->SetRenderTarget(0, target);
        D3D9Ext::setViewport(0, 0, WIDTH, HEIGHT);
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xffffffff,
                 1.0f, 0);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->BeginScene();
        Ffp *ffp = Ffp::get();
        ffp->enable(8);
        setFlashTransform(ffp, WIDTH, HEIGHT);
        movie.render(0, 0, 0);
        ffp->disable();
        d->EndScene();
        return {D3D9Surface::readTarget(d), movie.getNumDips(), movie.getNumLines(),
                movie.getNumTriangles()};
    }

    IDirect3DSurface9 *target = nullptr;
};

TEST_F(D3D9FlashTarget, MoviesEqualOpenGL) {
    expectFlashPictures<D3D9Flash>("d3d9_flash_pictures", WIDTH, HEIGHT,
                                   [&](Flash &movie) { return draw(movie); });
    EXPECT_EQ(log.errors, FLASH_PICTURES_LOG);
}

// The clears of the stencil alone, which only the renderer asks for.
int stencil_clears = 0;

using ClearFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, const D3DRECT *, DWORD, D3DCOLOR,
                                    float, DWORD);
ClearFunc clear_original;

HRESULT WINAPI countClear(IDirect3DDevice9 *device, DWORD count, const D3DRECT *rects, DWORD flags,
                          D3DCOLOR color, float depth, DWORD stencil) {
    if (flags == D3DCLEAR_STENCIL)
        stencil_clears++;
    return clear_original(device, count, rects, flags, color, depth, stencil);
}

// The first mask and the one after the 255th clear the stencil; every mask shows its own.
TEST_F(D3D9FlashTarget, ThreeHundredMasksClearTheStencilTwice) {
    expectFlashMasks<D3D9Flash>("d3d9_flash_masks", [&](Flash &movie) {
        MethodHook hook(device->device, &IDirect3DDevice9::Clear,
                        reinterpret_cast<const void *>(&countClear), DEVICE9_METHODS);
        clear_original = hook.original<ClearFunc>();
        stencil_clears = 0;
        FlashPicture picture = draw(movie);
        hook.restore();
        EXPECT_EQ(stencil_clears, 2);
        return picture;
    });
    EXPECT_EQ(log.errors, "");
}

class D3D9FlashFactory : public NULLBackEndFixture {};

TEST_F(D3D9FlashFactory, TheRenderManagerMakesMoviesOfThisBackEnd) {
    expectFactoryFlash<D3D9RenderManager, D3D9Flash>("d3d9_flash_factory");
    EXPECT_EQ(log.errors, "");
}

} // namespace d3d9_flash_test
