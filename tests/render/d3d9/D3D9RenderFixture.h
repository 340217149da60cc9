/* A real Direct3D 9 device of Wine's under the null back end's fixture (render host, console,
 * null factory), shared by the suite's tests and put back into its defaults after each, and
 * the Direct3D 9 render object that tests make on it (makeD3D9, which has D3D9Ext adopt the
 * device first: hooks of the device or its IDirect3D9 set before it are in force for what the
 * render reads).
 *
 * Rules of use: main thread only, under Wine; the render goes before the device.
 */

#pragma once

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Render.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/d3d9/D3D9Device.h"

#include <gtest/gtest.h>

#include <memory>

class D3D9RenderFixture : public NULLBackEndFixture {
public:
    static void SetUpTestSuite() { D3D9SharedDevice::open(DEVICE_SIZE, DEVICE_SIZE); }
    static void TearDownTestSuite() { D3D9SharedDevice::close(); }

protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        device = D3D9SharedDevice::get();
        ASSERT_TRUE(device && device->isCreated());
    }
    void TearDown() override {
        dropD3D9();
        D3D9Ext::shutdown();
        if (device)
            device->restoreDefaults();
        NULLBackEndFixture::TearDown();
    }

    D3D9Render &makeD3D9() {
        dropD3D9();
        D3D9Ext::init(device->d3d, device->device);
        log.clear();
        d3d9_render = std::make_unique<D3D9Render>();
        engine_globals.render = d3d9_render.get();
        return *d3d9_render;
    }
    void dropD3D9() {
        d3d9_render.reset();
        engine_globals.render = nullptr;
    }

    static constexpr int DEVICE_SIZE = 64;

    D3D9Device *device = nullptr;
    std::unique_ptr<D3D9Render> d3d9_render;
};
