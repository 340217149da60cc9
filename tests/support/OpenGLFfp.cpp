#include "tests/support/OpenGLFfp.h"

#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLQuery.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLTextureRender.h"
#include "render/gl/GLWrapper.h"

#include <cstring>
#include <memory>

namespace {

void setPointSampling(GLenum target) {
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
}

GLuint createPointTexture(const OpenGLFfpScene &scene) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
    setPointSampling(GL_TEXTURE_2D);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene.texture_width, scene.texture_height, 0,
                    GL_RGBA, GL_UNSIGNED_BYTE, scene.texels.data());
    return texture;
}

GLuint createDepthTexture(const OpenGLFfpScene &scene) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
    setPointSampling(GL_TEXTURE_2D);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // Unsigned integers span 0 to 1 with 32 bits: the 24 bits are the high ones.
    std::vector<GLuint> values;
    for (unsigned int depth : scene.depths)
        values.push_back(depth << 8);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, scene.texture_width,
                    scene.texture_height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, values.data());
    return texture;
}

// The plain texture copied into each sample of a new multisampled one, which is bound.
GLuint createMultisampleTexture(const OpenGLFfpScene &scene, GLuint plain) {
    GLuint texture = 0, framebuffers[2] = {};
    gl.glGenTextures(1, &texture);
    GLExt::bindTexture(0, GL_TEXTURE_2D_MULTISAMPLE, texture);
    gl.glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, scene.texture_samples, GL_RGBA8,
                               scene.texture_width, scene.texture_height, GL_TRUE);
    gl.glGenFramebuffers(2, framebuffers);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, plain, 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                              texture, 0);
    gl.glBlitFramebuffer(0, 0, scene.texture_width, scene.texture_height, 0, 0, scene.texture_width,
                         scene.texture_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(2, framebuffers);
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

// An RGBA8 texture's level 0, its rows turned top first; empty on failure.
std::vector<unsigned char> readTopDown(Texture &texture) {
    Image image;
    if (!texture.getImage(image) || !image.flipY())
        return {};
    return std::vector<unsigned char>(image.getPixels(0), image.getPixels(0) + image.getSize());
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
    GLuint multisampled = scene.texture_samples > 0 ? createMultisampleTexture(scene, texture) : 0;
    GLuint depth = scene.depths.empty() ? 0 : createDepthTexture(scene);
    std::unique_ptr<GLTexture> image_texture;
    if (scene.image) {
        image_texture = std::make_unique<GLTexture>(*scene.image, scene.image_flags);
        image_texture->bind(0);
    }
    read([&] {
        mat4 identity;
        identity.setIdentity();
        renderFfpScene(Ffp::get(), width, height, scene, identity);
    });
    for (GLuint name : {texture, multisampled, depth})
        if (name)
            gl.glDeleteTextures(1, &name);
    return true;
}

} // namespace

OpenGLFfpScene slantedTriangle() {
    OpenGLFfpScene scene;
    OpenGLFfpBatch batch;
    batch.vertices = {{{4.0f, 3.0f, 0.0f}, {0, 0, 0, 1}, {255, 64, 0, 255}},
                      {{60.0f, 20.0f, 0.0f}, {0, 0, 0, 1}, {255, 64, 0, 255}},
                      {{12.0f, 61.0f, 0.0f}, {0, 0, 0, 1}, {255, 64, 0, 255}}};
    batch.indices = {0, 1, 2};
    scene.mode = 7;
    scene.batches.push_back(batch);
    return scene;
}

std::vector<unsigned char> drawOpenGLFfp(int width, int height, const OpenGLFfpScene &scene) {
    std::vector<unsigned char> pixels;
    drawScene(width, height, scene, [&](auto render) {
        render();
        pixels = readTopDown(width, height);
    });
    return pixels;
}

std::vector<unsigned char> drawOpenGLTarget(int width, int height, int flags,
                                            const OpenGLFfpScene &scene) {
    std::vector<unsigned char> pixels;
    drawScene(width, height, scene, [&](auto render) {
        // OpenGL's own colour texture would be multisampled too: a plain one takes the result.
        GLTextureRender target;
        target.create2D(width, height, flags & ~TextureRender::OWN_COLOR);
        GLTexture resolved(width, height, Texture::FORMAT_RGBA8, Texture::FILTER_POINT);
        target.setColorTexture(0, &resolved);
        target.enable();
        gl.glClear(GL_COLOR_BUFFER_BIT);
        render();
        target.flush();
        target.disable();
        pixels = readTopDown(resolved);
    });
    return pixels;
}

std::vector<unsigned char> copyOpenGLFfp(int width, int height, const OpenGLFfpScene &scene) {
    std::vector<unsigned char> pixels;
    drawScene(width, height, scene, [&](auto render) {
        render();
        GLTexture copy(width, height, Texture::FORMAT_RGBA8, Texture::FILTER_POINT);
        copy.copy2D(0, 0, 0, 0, -1, -1);
        pixels = readTopDown(copy);
    });
    return pixels;
}

std::vector<unsigned char> grabOpenGLFfp(int width, int height, const OpenGLFfpScene &scene) {
    // The factory outlives the window: its destructor lets the wrapper go.
    GLRenderManager factory;
    if (!factory.init())
        return {};
    RenderManager *engine_manager = engine_globals.render_manager;
    Render *engine_render = engine_globals.render;
    engine_globals.render_manager = &factory;
    Image image;
    drawScene(width, height, scene, [&](auto render) {
        GLRender gl_render;
        engine_globals.render = &gl_render;
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_BLEND);
        render();
        gl_render.grabScreen(image);
        engine_globals.render = engine_render;
    });
    engine_globals.render_manager = engine_manager;
    if (!image.isLoaded())
        return {};
    return std::vector<unsigned char>(image.getPixels(0), image.getPixels(0) + image.getSize());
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
