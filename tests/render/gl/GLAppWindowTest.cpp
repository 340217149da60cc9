// GLAppWindow over the recording driver, headless: the order of the context's steps, the
// configuration asked for, the swap interval, video restarts, failures and the frame.

#include "render/gl/GLAppWindow.h"

#include "tests/render/gl/GLRecorder.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using GLRecorder::driver;
using GLRecorder::handle;
using Calls = std::vector<std::string>;

// Each test gets its own headless window over the recording driver. SetUp installs the driver
// before the window is built, and TearDown drops the window before the base class finishes, so
// whatever the window does on its way out still happens inside the recording.
class GLAppWindowRecording : public GLRecording {
protected:
    void SetUp() override {
        GLRecording::SetUp();
        window = std::make_unique<GLAppWindow>(1);
    }

    void TearDown() override {
        window.reset();
        GLRecording::TearDown();
    }

    using GLRecording::takeCalls;

    // The calls that start with one of the prefixes since the last takeCalls, which forgets
    // them all.
    Calls takeCalls(std::initializer_list<std::string> prefixes) {
        Calls kept;
        // The qualified name picks the base overload, which empties the record. Lines that match
        // no prefix are therefore gone for later calls too, so a test that needs two kinds of line
        // has to ask for both at once.
        for (const std::string &line : GLRecording::takeCalls()) {
            for (const std::string &prefix : prefixes) {
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    kept.push_back(line);
                    // A line that matches several prefixes is kept once.
                    break;
                }
            }
        }
        return kept;
    }

    // The sample attributes of the last configuration asked for ({} when none).
    std::vector<EGLint> sampleAttributes() {
        // Needs at least one recorded request, since back() on an empty list is undefined; call it
        // after a mode was set. An empty result means that the request carried no sample
        // attributes.
        const std::vector<EGLint> &request = driver.config_requests.back();
        std::vector<EGLint> samples;
        // The request is a flat list of name and value pairs, so a step of two compares names only
        // and never takes a value for a name. Writing the bound as i + 1 keeps an empty list from
        // wrapping around below zero.
        for (size_t i = 0; i + 1 < request.size(); i += 2) {
            if (request[i] == EGL_SAMPLE_BUFFERS || request[i] == EGL_SAMPLES)
                samples.insert(samples.end(), {request[i], request[i + 1]});
        }
        return samples;
    }

    std::unique_ptr<GLAppWindow> window;
};

TEST_F(GLAppWindowRecording, NamesItsBackEnd) {
    EXPECT_STREQ(window->getVideoApp(), "opengl");
}

TEST_F(GLAppWindowRecording, CreatesTheContextStepByStep) {
    ASSERT_EQ(window->setVideoMode(64, 48, 0, 0), 1);
    // The driver's handles count up per kind: configurations from 0x1001, contexts from 0x2001,
    // surfaces from 0x3001. A second context is 0x2002, which lets the tests below tell old
    // objects from new ones.
    const uintptr_t config = 0x1001; // the first configuration: visual 0x21, no samples
    Calls expected = {
        call("eglGetPlatformDisplay", EGL_PLATFORM_SURFACELESS_MESA),
        call("eglInitialize"),
        call("eglBindAPI", EGL_OPENGL_API),
        call("eglCreatePbufferSurface", handle(config), 64, 48),
        call("eglCreateContext", handle(config), EGL_NO_CONTEXT),
        call("eglMakeCurrent", handle(0x3001), handle(0x2001)),
        call("eglSwapInterval", 0),
        call("glClearColor", 0.0f, 0.0f, 0.0f, 0.0f),
        call("glClearDepth", 1.0),
        call("glClearStencil", 0),
        call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT),
        call("glActiveTexture", GL_TEXTURE0),
        call("glDepthFunc", GL_LEQUAL),
        call("glEnable", GL_DEPTH_TEST),
        call("glCullFace", GL_BACK),
        call("glEnable", GL_CULL_FACE),
        call("glViewport", 0, 0, 64, 48),
        call("glDisable", GL_MULTISAMPLE),
    };
    // The whole record is compared, so an added, missing or moved call fails here. The choice of
    // configuration is not among these lines; it is checked through config_requests below.
    EXPECT_EQ(takeCalls(), expected);
    EXPECT_EQ(GLExt::isInitialized(), 1);
    EXPECT_EQ(driver.config_requests.size(), 1u);
    std::vector<EGLint> asked = driver.config_requests[0];
    // With flags of 0 the request has no EGL_SAMPLE_BUFFERS or EGL_SAMPLES pair at all, rather
    // than pairs with a value of 0.
    std::vector<EGLint> wanted = {EGL_RED_SIZE,        8,
                                  EGL_GREEN_SIZE,      8,
                                  EGL_BLUE_SIZE,       8,
                                  EGL_ALPHA_SIZE,      8,
                                  EGL_DEPTH_SIZE,      24,
                                  EGL_STENCIL_SIZE,    8,
                                  EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT};
    EXPECT_EQ(asked, wanted);
}

// Samples are asked for only in a renderable window with a sample count; a count the driver
// has no configuration for falls back to one without samples.
TEST_F(GLAppWindowRecording, AsksForSamplesOnlyForARenderableWindowWithACount) {
    // The two expectations are independent. VIDEO_MULTISAMPLE_4 alone asks for no samples, yet
    // GL_MULTISAMPLE is enabled, because that state follows the count and not the configuration
    // obtained. In the last row the list is empty because the final request is the retry without
    // samples.
    struct {
        int flags;
        std::vector<EGLint> samples;
        bool multisample;
    } cases[] = {
        {0, {}, false},
        {App::VIDEO_MULTISAMPLE_4, {}, true},
        {App::VIDEO_RENDERABLE, {}, false},
        {App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4,
         {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, 4},
         true},
        {App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_16, {}, true},
    };
    for (const auto &test : cases) {
        // The same window goes through all the cases, so old requests are dropped to make sure
        // that back() in sampleAttributes() belongs to this case.
        driver.config_requests.clear();
        ASSERT_EQ(window->setVideoMode(64, 48, test.flags, 0), 1);
        EXPECT_EQ(sampleAttributes(), test.samples) << test.flags;
        // The prefix "gl" leaves out the EGL lines, which start with "egl". The multisample switch
        // is the last OpenGL call of a mode set, so back() finds it.
        Calls multisample = takeCalls({"gl"});
        std::string expected =
            test.multisample ? call("glEnable", GL_MULTISAMPLE) : call("glDisable", GL_MULTISAMPLE);
        EXPECT_EQ(multisample.back(), expected) << test.flags;
    }
}

TEST_F(GLAppWindowRecording, SixteenSamplesFallBackToTheConfigurationWithout) {
    ASSERT_EQ(window->setVideoMode(64, 48, App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_16, 0),
              1);
    // The first request carries the sample count and finds nothing, the second is the same mode
    // without it. Only the second leads to a surface, as the single eglCreatePbufferSurface call
    // below shows.
    ASSERT_EQ(driver.config_requests.size(), 2u);
    EXPECT_EQ(
        std::count(driver.config_requests[0].begin(), driver.config_requests[0].end(), EGL_SAMPLES),
        1);
    EXPECT_EQ(
        std::count(driver.config_requests[1].begin(), driver.config_requests[1].end(), EGL_SAMPLES),
        0);
    Calls surfaces = takeCalls({"eglCreatePbufferSurface"});
    EXPECT_EQ(surfaces, Calls({call("eglCreatePbufferSurface", handle(0x1001), 64, 48)}));
}

TEST_F(GLAppWindowRecording, SwapIntervalFollowsVerticalSync) {
    window->setVideoMode(64, 48, App::VIDEO_VSYNC, 0);
    EXPECT_EQ(takeCalls({"eglSwapInterval"}), Calls({call("eglSwapInterval", 1)}));
    // The size is unchanged, but the mode set applies the interval again, so dropping VIDEO_VSYNC
    // takes effect without any other change.
    window->setVideoMode(64, 48, 0, 0);
    EXPECT_EQ(takeCalls({"eglSwapInterval"}), Calls({call("eglSwapInterval", 0)}));
}

// The engine's video restart: the device-lost callback runs while the old context still exists.
TEST_F(GLAppWindowRecording, RestartRunsTheDeviceLostCallbackBeforeDeletingTheContext) {
    window->setVideoMode(64, 48, App::VIDEO_DEFAULT, 0);
    // The callback writes into the same record as the driver's calls, so its place among them can
    // be compared directly.
    App::setDestroyFunc([] { GLRecorder::record("destroy"); });
    takeCalls();
    // VIDEO_DEFAULT in the flags of the new call makes this a restart; the same call with flags of
    // 0 would take the sharing path of the next test.
    window->setVideoMode(64, 48, App::VIDEO_DEFAULT, 0);
    Calls calls = takeCalls({"egl", "destroy"});
    // The new context is created with EGL_NO_CONTEXT, so nothing of 0x2001 survives, which is why
    // the callback has to come first. The display stays open: there is neither eglTerminate nor a
    // second eglInitialize.
    Calls expected = {
        call("destroy"),
        call("eglMakeCurrent", EGL_NO_SURFACE, EGL_NO_CONTEXT),
        call("eglDestroyContext", handle(0x2001)),
        call("eglDestroySurface", handle(0x3001)),
        call("eglBindAPI", EGL_OPENGL_API),
        call("eglCreatePbufferSurface", handle(0x1001), 64, 48),
        call("eglCreateContext", handle(0x1001), EGL_NO_CONTEXT),
        call("eglMakeCurrent", handle(0x3002), handle(0x2002)),
        call("eglSwapInterval", 0),
    };
    EXPECT_EQ(calls, expected);
}

// Without a restart the old context shares its objects with the new one, which then replaces it.
TEST_F(GLAppWindowRecording, ModeChangeSharesTheOldContextThenDeletesIt) {
    window->setVideoMode(64, 48, 0, 0);
    App::setDestroyFunc([] { GLRecorder::record("destroy"); });
    takeCalls();
    window->setVideoMode(32, 16, 0, 0);
    Calls calls = takeCalls({"egl", "destroy"});
    // Context 0x2002 names 0x2001 as its share context, so it must be created before 0x2001 is
    // deleted; in the other order the shared objects would go with their last context. "destroy"
    // is absent although the callback is set, since no objects are lost.
    Calls expected = {
        call("eglDestroySurface", handle(0x3001)),
        call("eglBindAPI", EGL_OPENGL_API),
        call("eglCreatePbufferSurface", handle(0x1001), 32, 16),
        call("eglCreateContext", handle(0x1001), handle(0x2001)),
        call("eglDestroyContext", handle(0x2001)),
        call("eglMakeCurrent", handle(0x3002), handle(0x2002)),
        call("eglSwapInterval", 0),
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(GLAppWindowRecording, DestroyContextTwiceDoesNothingTheSecondTime) {
    window->setVideoMode(64, 48, 0, 0);
    takeCalls();
    // Unlike a restart, a full destroy also closes the display, and eglTerminate comes last
    // because the calls before it still need that display.
    EXPECT_EQ(window->destroy_context(0), 1);
    EXPECT_EQ(takeCalls(),
              Calls({call("eglMakeCurrent", EGL_NO_SURFACE, EGL_NO_CONTEXT),
                     call("eglDestroyContext", handle(0x2001)),
                     call("eglDestroySurface", handle(0x3001)), call("eglTerminate")}));
    EXPECT_EQ(GLExt::isInitialized(), 0);
    // A repeated destroy counts as success and reaches the driver with no call, so callers need
    // not track whether a context exists.
    EXPECT_EQ(window->destroy_context(0), 1);
    EXPECT_EQ(takeCalls(), Calls());
}

TEST_F(GLAppWindowRecording, SwapRunsTheSwapCallbackBeforePresenting) {
    window->setVideoMode(64, 48, 0, 0);
    App::setSwapFunc([] { GLRecorder::record("swap"); });
    App::setRenderFunc([] { GLRecorder::record("render"); });
    takeCalls();
    window->runRender();
    window->runSwap();
    // The callback comes before eglSwapBuffers because the back buffer's colours are undefined
    // after a swap by default; code that reads the finished frame must run while it is still
    // there.
    EXPECT_EQ(takeCalls(),
              Calls({call("render"), call("swap"), call("eglSwapBuffers", handle(0x3001))}));
}

// Each failure names its call, leaves nothing current and no surface, and the mode fails.
TEST_F(GLAppWindowRecording, FailuresLeaveNothingBehind) {
    struct {
        // Points at the driver's own switch, so the loop can turn on one failure at a time and
        // turn it off again before the next case.
        bool *fail;
        const char *line;
    } cases[] = {
        {&driver.fail_create_context,
         "GLAppWindow::create_context(): eglCreateContext(): failed\n"},
        {&driver.fail_make_current, "GLAppWindow::create_context(): eglMakeCurrent(): failed\n"},
    };
    for (const auto &test : cases) {
        *test.fail = true;
        // Made anew for each case, so the errors compared below hold this case's message alone.
        LogRecorder log;
        takeCalls();
        EXPECT_EQ(window->setVideoMode(64, 48, 0, 0), 0);
        EXPECT_EQ(log.errors, test.line);
        Calls calls = takeCalls({"egl"});
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.back(), call("eglTerminate")) << test.line;
        // The surface is created before the step that fails, so it has to be cleaned up. Its
        // number differs between the cases, as each attempt makes another one, hence the driver's
        // own counter instead of a fixed handle.
        EXPECT_TRUE(std::find(calls.begin(), calls.end(),
                              call("eglDestroySurface", handle(driver.surfaces))) != calls.end())
            << test.line;
        EXPECT_EQ(GLExt::isInitialized(), 0);
        *test.fail = false;
    }
}

// EGL before 1.5, or no EGL loaded: no entry point to open the display with.
TEST_F(GLAppWindowRecording, MissingPlatformDisplayFails) {
    egl.eglGetPlatformDisplay = nullptr;
    LogRecorder log;
    EXPECT_EQ(window->setVideoMode(64, 48, 0, 0), 0);
    EXPECT_EQ(log.errors, "GLAppWindow::create_context(): eglGetPlatformDisplay(): failed\n");
    // Without the entry point there is no display, so the failure path must not call eglTerminate
    // or anything else.
    EXPECT_EQ(takeCalls(), Calls());
}

TEST_F(GLAppWindowRecording, NoConfigurationFails) {
    // The only configuration left has 2 samples, while flags of 0 ask for none, so no
    // configuration fits and the attempt ends before a surface or context is made.
    driver.configs = {{0x21, 2}};
    LogRecorder log;
    EXPECT_EQ(window->setVideoMode(64, 48, 0, 0), 0);
    EXPECT_EQ(log.errors, "GLAppWindow::create_context(): eglChooseConfig(): failed\n");
    EXPECT_EQ(takeCalls({"eglCreate"}), Calls());
}

// A failed restart keeps the context it would have shared, for the next attempt.
TEST_F(GLAppWindowRecording, FailedModeChangeKeepsTheSharedContext) {
    window->setVideoMode(64, 48, 0, 0);
    driver.fail_create_context = true;
    LogRecorder log;
    takeCalls();
    // Called directly, without setVideoMode around it, while context 0x2001 still exists to be
    // shared.
    window->create_context(0);
    Calls calls = takeCalls({"egl"});
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), call("eglTerminate")) == calls.end());
    driver.fail_create_context = false;
    EXPECT_EQ(window->create_context(0), 1);
    // The proof that the old context was kept: the retry passes 0x2001 as its share context. The
    // failed attempt's own eglCreateContext line was already taken above.
    EXPECT_EQ(takeCalls({"eglCreateContext"}),
              Calls({call("eglCreateContext", handle(0x1001), handle(0x2001))}));
}

TEST_F(GLAppWindowRecording, HeadlessResizeMakesTheBufferAgain) {
    window->setVideoMode(64, 48, App::VIDEO_RESIZABLE, 0);
    takeCalls();
    window->resize_window(0);
    // A pbuffer's size is fixed when it is created, so a resize needs a new one. The context
    // 0x2001 stays, and the new surface becomes current before the old one is destroyed, so the
    // context is never left on a deleted surface.
    EXPECT_EQ(takeCalls(),
              Calls({call("eglCreatePbufferSurface", handle(0x1001), 64, 48),
                     call("eglMakeCurrent", handle(0x3002), handle(0x2001)),
                     call("eglDestroySurface", handle(0x3001)), call("glViewport", 0, 0, 64, 48)}));
}

} // namespace
