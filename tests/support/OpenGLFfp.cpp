#include "tests/support/OpenGLFfp.h"

#include "platform/EngineGlobals.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLQuery.h"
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

/* The scene drawn on a headless window of its own, cleared to zero; then read while the
 * context is still current. False when there is no context.
 */
template <class Read>
bool drawScene(int width, int height, const OpenGLFfpScene &scene, Read read) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return false;
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0) || Ffp::get() == nullptr)
        return false;
    // The engine's default state culls and tests depth; the scene wants neither.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    GLuint texture = scene.texels.empty() ? 0 : createPointTexture(scene);
    read([&] {
        mat4 identity;
        identity.setIdentity();
        renderFfpScene(Ffp::get(), width, height, scene, identity);
    });
    if (texture)
        gl.glDeleteTextures(1, &texture);
    return true;
}

} // namespace

std::vector<unsigned char> drawOpenGLFfp(int width, int height, const OpenGLFfpScene &scene) {
    std::vector<unsigned char> pixels;
    drawScene(width, height, scene, [&](auto render) {
        render();
        pixels = readTopDown(width, height);
    });
    return pixels;
}

int countOpenGLFfpSamples(int width, int height, const OpenGLFfpScene &scene) {
    int samples = -1;
    drawScene(width, height, scene, [&](auto render) {
        GLQuery query;
        query.begin();
        render();
        query.end();
        gl.glFinish();
        samples = query.getResult();
    });
    return samples;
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
