/* D3D11RenderFixture: real Direct3D 11 devices of Wine's at the feature levels 11.0, 10.1, 10.0
 * and 9.3, made once per suite, under the null back end's fixture (render host, console, null
 * factory, which keeps the frame textures it is asked for), and the Direct3D 11 render object
 * that tests make on one of them (makeD3D11, which has D3D11Ext adopt the device first: hooks of
 * the device or adapter set before it are in force for what the render reads).
 *
 * Rules of use: main thread only, under Wine; the render goes before the device. Each test
 * leaves the context with nothing bound.
 */

#pragma once

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Render.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/d3d11/D3D11Device.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

class D3D11RenderFixture : public NULLBackEndFixture {
public:
    static void SetUpTestSuite() { D3D11Wrapper::init(); }
    static void TearDownTestSuite() {
        devices().clear();
        D3D11Wrapper::shutdown();
    }

protected:
    void TearDown() override {
        dropD3D11();
        D3D11Ext::shutdown();
        for (auto &entry : devices()) {
            if (entry.second->isCreated())
                entry.second->context->ClearState();
        }
        NULLBackEndFixture::TearDown();
    }

    static D3D11Device &device(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0) {
        std::unique_ptr<D3D11Device> &made = devices()[level];
        if (made == nullptr)
            made = std::make_unique<D3D11Device>(level);
        return *made;
    }

    D3D11Render &makeD3D11(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0) {
        dropD3D11();
        D3D11Device &made = device(level);
        D3D11Ext::init(made.adapter, made.device, made.context);
        log.clear();
        d3d11_render = std::make_unique<D3D11Render>();
        engine_globals.render = d3d11_render.get();
        return *d3d11_render;
    }
    void dropD3D11() {
        d3d11_render.reset();
        engine_globals.render = nullptr;
    }

    std::unique_ptr<D3D11Render> d3d11_render;

private:
    static std::map<int, std::unique_ptr<D3D11Device>> &devices() {
        static std::map<int, std::unique_ptr<D3D11Device>> made;
        return made;
    }
};
