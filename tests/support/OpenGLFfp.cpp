#include "tests/support/OpenGLFfp.h"

#include "platform/EngineGlobals.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLWrapper.h"

#include <cstring>

namespace {

GLuint createPointTexture(const OpenGLFfpScene &scene) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene.texture_width, scene.texture_height, 0,
                    GL_RGBA, GL_UNSIGNED_BYTE, scene.texels.data());
    return texture;
}

// OpenGL's rows come bottom first.
std::vector<unsigned char> readTopDown(int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.glFinish();
    std::vector<unsigned char> flipped(pixels.size());
    size_t row = size_t(width) * 4;
    for (int y = 0; y < height; y++)
        memcpy(&flipped[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);
    return flipped;
}

} // namespace

std::vector<unsigned char> drawOpenGLFfp(int width, int height, const OpenGLFfpScene &scene) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0) || Ffp::get() == nullptr)
        return {};
    // The engine's default state culls and tests depth; the scene wants neither.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    GLuint texture = scene.texels.empty() ? 0 : createPointTexture(scene);
    mat4 identity;
    identity.setIdentity();
    renderFfpScene(Ffp::get(), width, height, scene, identity);
    std::vector<unsigned char> pixels = readTopDown(width, height);
    if (texture)
        gl.glDeleteTextures(1, &texture);
    return pixels;
}

std::vector<unsigned char> drawOpenGLStates(int width, int height,
                                            const RenderStateScript &script) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0) || Ffp::get() == nullptr)
        return {};
    Render *engine_render = engine_globals.render;
    std::vector<unsigned char> pixels;
    {
        GLRender render;
        engine_globals.render = &render;
        runRenderStateScript(render.getState(), Ffp::get(), width, height,
                             scriptTransform(width, height), script);
        pixels = readTopDown(width, height);
    }
    engine_globals.render = engine_render;
    return pixels;
}
