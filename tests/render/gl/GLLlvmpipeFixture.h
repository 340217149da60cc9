/* A real OpenGL context of Mesa's llvmpipe on EGL's surfaceless platform: a 64 x 48 window of
 * the OpenGL back end whose video mode made the context current and initialised GLExt. Tests
 * make the render object themselves (makeGL), as it reads the driver at construction.
 */

#pragma once

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLWrapper.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/gl/GLRenderLog.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <memory>

class GLRenderLlvmpipe : public NULLBackEndFixture {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa keeps blocks of its own past eglTerminate; they are not ours to report.
        __lsan_disable();
#endif
        NULLBackEndFixture::SetUp();
        ASSERT_EQ(GLWrapper::init(), 1);
        gl_window = std::make_unique<GLAppWindow>(1);
        ASSERT_EQ(gl_window->setVideoMode(64, 48, App::VIDEO_DEFAULT, 0), 1);
    }
    void TearDown() override {
        dropNullRender();
        gl_render.reset();
        engine_globals.render = nullptr;
        gl_window.reset();
        clearGLReports();
        NULLBackEndFixture::TearDown();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

    GLRender &makeGL() {
        gl_render = std::make_unique<GLRender>();
        engine_globals.render = gl_render.get();
        return *gl_render;
    }

    std::unique_ptr<GLAppWindow> gl_window;
    std::unique_ptr<GLRender> gl_render;
};
