/*
 * Draws shader programs over a strip and reads the results back, from the window or from textures.
 * drawProgram is the shared path: it makes the window and the shader, runs the caller's bind step,
 * sets the states, clears, draws and lets the caller's read step collect the pixels. The window
 * ends when drawProgram returns, so whatever the steps create has to be released inside them.
 */
#include "tests/support/OpenGLQuad.h"

#include "image/Image.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLTextureRender.h"
#include "render/gl/GLWrapper.h"

#include <cstring>
#include <memory>

namespace {

// x, y, u, v of a strip over the target, (0, 0) at the top left.
const float QUAD[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

void drawQuad() {
    drawOpenGLStrip(QUAD);
}

// The program bound and set up over a cleared target, the quad (or what draw draws) drawn;
// read runs while the context is current, with the target to read from bound. False when
// nothing could be drawn.
template <class Bind, class Read>
bool drawProgram(int width, int height, const char *program,
                 const std::function<void(Shader &)> &setup, Bind bind, Read read,
                 const std::function<void()> &draw = drawQuad) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return false;
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0))
        return false;
    GLShader shader(program, nullptr);
    // This check comes before bind, so a program that fails to build returns with no target
    // objects made.
    if (shader.getProgramID() == 0)
        return false;
    // bind runs first because it may draw a pass with a program and states of its own, as the
    // shadow lookup does; the program, viewport and states set below then replace what it left.
    auto target = bind();
    shader.bind();
    setup(shader);
    shader.flush();
    GLExt::setViewport(0, 0, width, height);
    // The window's context may start with the engine's states: none of them takes part.
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
    gl.glClearColor(0, 0, 0, 0);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    draw();
    read(target);
    gl.glFinish();
    shader.unbind();
    return true;
}

} // namespace

// Makes a vertex array and a buffer for this one draw and deletes both afterwards, so repeated
// calls on a context leave no objects behind. The program and the target must already be bound.
void drawOpenGLStrip(const float vertices[16]) {
    GLuint array = 0, buffer = 0;
    gl.glGenVertexArrays(1, &array);
    gl.glBindVertexArray(array);
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), vertices, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    // Stride 0 means tightly packed: each vertex is four floats, 16 bytes, so the second starts at
    // byte 16. The null pointer is an offset into the buffer bound above.
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDeleteBuffers(1, &buffer);
    gl.glDeleteVertexArrays(1, &array);
}

// Copies whole rows of width * 4 bytes without padding: with height 3, output rows 0, 1 and 2 come
// from input rows 2, 1 and 0. The input is left unchanged.
std::vector<unsigned char> flipOpenGLRows(const unsigned char *pixels, int width, int height) {
    std::vector<unsigned char> flipped(size_t(width) * height * 4);
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; y++)
        memcpy(&flipped[size_t(y) * row], pixels + size_t(height - 1 - y) * row, row);
    return flipped;
}


std::vector<unsigned char> drawOpenGLQuad(int width, int height, const char *program,
                                          const std::function<void(Shader &)> &setup) {
    return drawOpenGLProgram(width, height, program, setup, drawQuad);
}

std::vector<unsigned char> drawOpenGLProgram(int width, int height, const char *program,
                                             const std::function<void(Shader &)> &setup,
                                             const std::function<void()> &draw) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    // The read step fills the pixels while the context is current. It does not run when
    // drawProgram fails, and the zero-filled buffer is then replaced by an empty result.
    bool drawn = drawProgram(
        width, height, program, setup, [] { return 0; },
        [&](int) {
            gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        },
        draw);
    return drawn ? flipOpenGLRows(pixels.data(), width, height) : std::vector<unsigned char>();
}

std::vector<std::vector<unsigned char>> drawOpenGLQuadTargets(int width, int height, int count,
                                                              const char *program) {
    std::vector<std::vector<unsigned char>> targets;
    std::vector<std::unique_ptr<GLTexture>> textures;
    // Held outside the steps because bind creates these objects and read still needs them after
    // the quad is drawn.
    std::unique_ptr<GLTextureRender> render;
    auto bind = [&] {
        render = std::make_unique<GLTextureRender>();
        render->create2D(width, height, 0);
        for (int i = 0; i < count; i++) {
            textures.push_back(std::make_unique<GLTexture>(width, height, Texture::FORMAT_RGBA8,
                                                           Texture::FILTER_POINT));
            render->setColorTexture(i, textures.back().get());
        }
        // Left enabled on return, so that drawProgram's clear and quad go to the textures instead
        // of the window.
        render->enable();
        return 0;
    };
    // The targets go while the context is still current.
    drawProgram(
        width, height, program, [](Shader &) {}, bind,
        [&](int) {
            render->disable();
            for (const auto &texture : textures) {
                Image image;
                if (!texture->getImage(image))
                    break;
                std::vector<unsigned char> pixels(image.getPixels(0),
                                                  image.getPixels(0) + image.getSize());
                targets.push_back(flipOpenGLRows(pixels.data(), width, height));
            }
            // The render target goes first, since it was given plain pointers to the textures.
            render.reset();
            textures.clear();
        });
    return targets;
}

std::vector<unsigned char> drawOpenGLShadowLookup(int width, int height, const char *depth_program,
                                                  const char *lookup_program) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    // Owned out here because the texture filled by the depth pass must last until the lookup has
    // been drawn.
    std::unique_ptr<GLTexture> depth;
    auto depth_pass = [&] {
        depth = std::make_unique<GLTexture>(width, height, Texture::FORMAT_D24S8,
                                            Texture::CLAMP_X | Texture::CLAMP_Y |
                                                Texture::FILTER_POINT | Texture::DEPTH_COMPARE);
        // Local to the pass: once it is disabled and gone, the lookup draws on the window, where
        // glReadPixels reads.
        GLTextureRender render;
        render.create2D(width, height, 0);
        render.setDepthTexture(depth.get());
        render.enable();
        GLShader shader(depth_program, nullptr);
        shader.bind();
        GLExt::setViewport(0, 0, width, height);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        // Clearing depth obeys the depth mask too, so writing is switched on before glClear.
        gl.glDepthMask(GL_TRUE);
        // 1 is the farthest depth: with LEQUAL a fragment at 0.5 passes and is stored, and one at
        // exactly 1 passes as well.
        gl.glClearDepth(1.0);
        gl.glClear(GL_DEPTH_BUFFER_BIT);
        drawOpenGLStrip(QUAD);
        shader.unbind();
        render.disable();
        // Bound only after the target is disabled, so the texture is not sampled while it is being
        // drawn into. The binding on unit 0 then serves the lookup program.
        depth->bind(0);
        return 0;
    };
    bool drawn = drawProgram(
        width, height, lookup_program, [](Shader &) {}, depth_pass,
        [&](int) {
            gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // Released here because the context is gone once drawProgram returns.
            depth.reset();
        });
    return drawn ? flipOpenGLRows(pixels.data(), width, height) : std::vector<unsigned char>();
}
