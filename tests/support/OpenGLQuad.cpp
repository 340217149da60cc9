#include "tests/support/OpenGLQuad.h"

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLWrapper.h"

#include <cstring>

namespace {

// x, y, u, v of a strip over the target, (0, 0) at the top left.
const float QUAD[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

} // namespace

void drawOpenGLStrip(const float vertices[16]) {
    GLuint array = 0, buffer = 0;
    gl.glGenVertexArrays(1, &array);
    gl.glBindVertexArray(array);
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), vertices, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDeleteBuffers(1, &buffer);
    gl.glDeleteVertexArrays(1, &array);
}

std::vector<unsigned char> drawOpenGLQuad(int width, int height, const char *program,
                                          const std::function<void(Shader &)> &setup) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0))
        return {};
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    {
        GLShader shader(program, nullptr);
        if (shader.getProgramID() == 0)
            return {};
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
        drawOpenGLStrip(QUAD);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glFinish();
        shader.unbind();
    }
    return flipOpenGLRows(pixels.data(), width, height);
}

std::vector<unsigned char> flipOpenGLRows(const unsigned char *pixels, int width, int height) {
    std::vector<unsigned char> flipped(size_t(width) * height * 4);
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; y++)
        memcpy(&flipped[size_t(y) * row], pixels + size_t(height - 1 - y) * row, row);
    return flipped;
}
