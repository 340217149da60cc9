// Real contexts of Mesa's llvmpipe through GLAppWindow and the libraries GLWrapper opens: on
// EGL's surfaceless platform with no X server, and in a window of a private Xvfb server. The
// driver's strings are checked against glxinfo's on the same server.

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLWrapper.h"

#include "render/gl/GLFunctions.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// glxinfo's "NAME: value" lines of its brief report.
std::map<std::string, std::string> glxinfo() {
    ProcessResult result = runProgram({"glxinfo", "-B"});
    EXPECT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < result.output.size()) {
        size_t end = result.output.find('\n', start);
        if (end == std::string::npos)
            end = result.output.size();
        std::string line = result.output.substr(start, end - start);
        size_t colon = line.find(": ");
        if (colon != std::string::npos)
            values[line.substr(0, colon)] = line.substr(colon + 2);
        start = end + 1;
    }
    return values;
}

std::vector<unsigned char> readPixels(int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The first pixel that differs from the colour, or -1.
int firstOtherPixel(const std::vector<unsigned char> &pixels, std::vector<unsigned char> colour) {
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (!std::equal(colour.begin(), colour.end(), pixels.begin() + long(i)))
            return int(i / 4);
    }
    return -1;
}

GLint getInteger(GLenum name) {
    GLint value = -1;
    gl.glGetIntegerv(name, &value);
    return value;
}

// The window's calls and the deletions of contexts, in order.
std::vector<std::string> context_events;
decltype(egl.eglDestroyContext) real_destroy_context;

EGLBoolean recordDestroyContext(EGLDisplay display, EGLContext context) {
    context_events.push_back("eglDestroyContext");
    return real_destroy_context(display, context);
}

class GLContext : public testing::Test {
public:
    // The oracle runs on the server; the headless windows never connect to it.
    static void SetUpTestSuite() {
        server.start();
        oracle = glxinfo();
    }
    static void TearDownTestSuite() { server.stop(); }

protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa and Xlib keep blocks of their own past eglTerminate; they are not ours to report.
        __lsan_disable();
#endif
        ASSERT_EQ(GLWrapper::init(), 1);
        context_events.clear();
    }

    void TearDown() override {
        window.reset();
        if (real_destroy_context != nullptr)
            egl.eglDestroyContext = real_destroy_context;
        real_destroy_context = nullptr;
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

    void open(int headless, int width, int height, int flags) {
        window = std::make_unique<GLAppWindow>(headless);
        ASSERT_EQ(window->getDisplay() == nullptr, headless != 0);
        ASSERT_EQ(window->setVideoMode(width, height, flags, 0), 1);
    }

    void expectStringsOfTheOracle() {
        EXPECT_EQ(GLExt::getVendor(), oracle["OpenGL vendor string"]);
        EXPECT_EQ(GLExt::getRenderer(), oracle["OpenGL renderer string"]);
        EXPECT_EQ(GLExt::getVersion(), oracle["OpenGL core profile version string"]);
        EXPECT_EQ(GLExt::getShadingLanguage(),
                  oracle["OpenGL core profile shading language version string"]);
    }

    // The new back buffer is cleared to transparent black; a clear of another colour reads
    // back as that colour in every pixel.
    void expectClearsToReadBack(int width, int height) {
        EXPECT_EQ(firstOtherPixel(readPixels(width, height), {0, 0, 0, 0}), -1);
        gl.glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(firstOtherPixel(readPixels(width, height), {64, 128, 191, 255}), -1);
        EXPECT_EQ(GLExt::checkErrors(), 0);
    }

    static XvfbServer server;
    static std::map<std::string, std::string> oracle;
    std::unique_ptr<GLAppWindow> window;
};

XvfbServer GLContext::server;
std::map<std::string, std::string> GLContext::oracle;

TEST_F(GLContext, SurfacelessContextIsTheCoreProfileOfTheServersDriver) {
    open(1, 64, 48, App::VIDEO_DEFAULT);
    expectStringsOfTheOracle();
    EXPECT_NE(getInteger(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    EXPECT_EQ(GLExt::isExtension("GL_ARB_texture_float"), 1);
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LEQUAL);
}

TEST_F(GLContext, SurfacelessBufferHasTheAppsSize) {
    open(1, 64, 48, App::VIDEO_DEFAULT);
    std::vector<GLint> viewport(4);
    gl.glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, std::vector<GLint>({0, 0, 64, 48}));
    expectClearsToReadBack(64, 48);
}

TEST_F(GLContext, WindowContextIsTheCoreProfileOfTheServersDriver) {
    open(0, 320, 240, App::VIDEO_DEFAULT);
    expectStringsOfTheOracle();
    expectClearsToReadBack(320, 240);
    window->runSwap();
    EXPECT_EQ(GLExt::checkErrors(), 0);
}

// llvmpipe has 4 samples at most: 16 falls back to a configuration without samples.
TEST_F(GLContext, SamplesOfTheWindowFollowTheFlags) {
    struct {
        int headless;
        int flags;
        GLint samples;
    } cases[] = {
        {0, App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4, 4},
        {1, App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4, 4},
        {1, App::VIDEO_MULTISAMPLE_4, 0},
        {0, App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_16, 0},
        {1, App::VIDEO_RENDERABLE, 0},
    };
    for (const auto &test : cases) {
        open(test.headless, 64, 48, test.flags | App::VIDEO_DEFAULT);
        EXPECT_EQ(getInteger(GL_SAMPLES), test.samples) << test.headless << " " << test.flags;
        EXPECT_EQ(gl.glIsEnabled(GL_MULTISAMPLE), window->getMultisample() != 0);
        window.reset();
    }
}

// Makes a texture in the current context; 0 when that failed.
GLuint makeTexture() {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {1, 2, 3, 4};
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    return gl.glIsTexture(texture) ? texture : 0;
}

// The engine's video restart loses the context's objects after telling the engine; a mode
// change without it keeps them in the new context.
TEST_F(GLContext, RestartLosesTheObjectsAfterTheDeviceLostCallback) {
    for (int headless : {1, 0}) {
        open(headless, 64, 48, App::VIDEO_DEFAULT);
        context_events.clear();
        real_destroy_context = egl.eglDestroyContext;
        egl.eglDestroyContext = recordDestroyContext;
        App::setDestroyFunc([] { context_events.push_back("destroy"); });
        GLuint texture = makeTexture();
        ASSERT_NE(texture, 0u);

        ASSERT_EQ(window->setVideoMode(32, 32, 0, 0), 1);
        EXPECT_TRUE(gl.glIsTexture(texture)) << headless;
        EXPECT_EQ(context_events, std::vector<std::string>({"eglDestroyContext"})) << headless;
        context_events.clear();

        ASSERT_EQ(window->setVideoMode(32, 32, App::VIDEO_DEFAULT, 0), 1);
        EXPECT_FALSE(gl.glIsTexture(texture)) << headless;
        EXPECT_EQ(context_events, std::vector<std::string>({"destroy", "eglDestroyContext"}));
        egl.eglDestroyContext = real_destroy_context;
        window.reset();
    }
}

// An application that made its own context current hands it to the back end, which opens
// OpenGL first when needed.
TEST_F(GLContext, InitGLStartsTheBackEndOnTheApplicationsContext) {
    open(1, 64, 48, App::VIDEO_DEFAULT);
    EXPECT_EQ(window->shutdownGL(), 1);
    EXPECT_EQ(window->isGLInitialized(), 0);
    GLWrapper::shutdown();
    LogRecorder log;
    EXPECT_EQ(window->initGL(), 1);
    EXPECT_EQ(GLWrapper::isInitialized(), 1);
    EXPECT_EQ(window->isGLInitialized(), 1);
    EXPECT_EQ(std::vector<int>(GLExt::getViewport(), GLExt::getViewport() + 4),
              std::vector<int>({0, 0, 64, 48}));
    EXPECT_STREQ(GLExt::getRenderer(), oracle["OpenGL renderer string"].c_str());
    EXPECT_EQ(log.texts("m"), std::vector<std::string>({"Loading \"libEGL.so.1\"...\n",
                                                        "Loading \"libOpenGL.so.0\"...\n"}));
}

} // namespace
