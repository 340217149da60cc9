/* A real Direct3D 9 device of Wine's under the null back end's fixture (render host, console,
 * null factory), and the Direct3D 9 render object that tests make on it (makeD3D9, which has
 * D3D9Ext adopt the device first: hooks of the device or its IDirect3D9 set before it are in
 * force for what the render reads).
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
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        ASSERT_EQ(D3D9Wrapper::init(), 1);
        device = std::make_unique<D3D9Device>(DEVICE_SIZE, DEVICE_SIZE);
        ASSERT_TRUE(device->isCreated());
    }
    void TearDown() override {
        dropD3D9();
        D3D9Ext::shutdown();
        device.reset();
        D3D9Wrapper::shutdown();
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

    std::unique_ptr<D3D9Device> device;
    std::unique_ptr<D3D9Render> d3d9_render;
};
