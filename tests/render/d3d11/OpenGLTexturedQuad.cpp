#include "tests/render/d3d11/OpenGLTexturedQuad.h"

#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLWrapper.h"

#include <cstring>

namespace {

const char PROGRAM[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
out vec2 uv;
void main() { gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0); uv = s_attribute_0.zw; }
#endif
#ifdef FRAGMENT
##version 150
uniform vec4 colour;
uniform sampler2D s_texture_0;
in vec2 uv;
out vec4 s_frag_color;
void main() { s_frag_color = colour * texture(s_texture_0, uv); }
#endif
)";

// x, y, u, v of a strip over the target, (0, 0) at the top left.
const float QUAD[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

GLuint makeTexture(const std::vector<unsigned char> &texels, int size) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void drawQuad() {
    GLuint array = 0, buffer = 0;
    gl.glGenVertexArrays(1, &array);
    gl.glBindVertexArray(array);
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDeleteBuffers(1, &buffer);
    gl.glDeleteVertexArrays(1, &array);
}

} // namespace

std::vector<unsigned char> drawOpenGLTexturedQuad(int width, int height,
                                                  const std::vector<unsigned char> &texels,
                                                  int size, const float colour[4]) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0))
        return {};
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    {
        GLShader shader(PROGRAM, nullptr);
        if (shader.getProgramID() == 0)
            return {};
        shader.bind();
        shader.setParameterFloat("colour", colour, 4);
        GLuint texture = makeTexture(texels, size);
        GLExt::setViewport(0, 0, width, height);
        // The window's context may start with the engine's states: none of them takes part.
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_BLEND);
        gl.glClearColor(0, 0, 0, 0);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        drawQuad();
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glFinish();
        gl.glDeleteTextures(1, &texture);
        shader.unbind();
    }
    // OpenGL's rows start at the bottom.
    std::vector<unsigned char> top_first(pixels.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; y++)
        memcpy(&top_first[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);
    return top_first;
}
