/* The fixture of a suite whose tests draw into an RGBA8 render target of WIDTH x HEIGHT on the
 * suite's shared device (of the same size): the target is bound (with D3D9Ext's viewport, which
 * render targets give back at disable) and cleared to zero, without depth test or culling, and
 * released after each test.
 *
 * Rules of use: main thread only, under Wine; one suite at a time (D3D9SharedDevice).
 */

#pragma once

#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9Surface.h"

template <int WIDTH, int HEIGHT>
class D3D9TargetTest : public D3D9DeviceTest {
public:
    static void SetUpTestSuite() { D3D9SharedDevice::open(WIDTH, HEIGHT); }

protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        target = D3D9Surface::createTarget(device->device, WIDTH, HEIGHT);
        ASSERT_NE(target, nullptr);
        IDirect3DDevice9 *d = device->device;
        d->SetRenderTarget(0, target);
        D3D9Ext::setViewport(0, 0, WIDTH, HEIGHT);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    void TearDown() override {
        if (target)
            target->Release();
        target = nullptr;
        D3D9DeviceTest::TearDown();
    }

    IDirect3DSurface9 *target = nullptr;
};
