/*
 * Draws small reference scenes with OpenGL and returns a sample count or pixels. The two triangle
 * functions set up GLWrapper, a headless window and a shader themselves, while the textured quad
 * leaves that to drawOpenGLQuad and adds its colour and texture in the callback. In the triangle
 * functions the window is declared before the shader, query, texture and target, so these are
 * destroyed first, while its context still exists.
 */
#include "tests/render/d3d11/OpenGLTexturedQuad.h"

#include "image/Image.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLQuery.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLTextureRender.h"
#include "render/gl/GLWrapper.h"
#include "render/resources/Shader.h"
#include "tests/support/OpenGLQuad.h"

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

// Lives as long as the window's context.
void makeTexture(const std::vector<unsigned char> &texels, int size) {
    // The upload reads size x size x 4 bytes, so texels must hold at least that many: 16 for a 2 x
    // 2 texture.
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
}

// Four floats a vertex, in attribute 0.
void drawArrays(const float *vertices, int count, GLenum mode) {
    GLuint array = 0, buffer = 0;
    gl.glGenVertexArrays(1, &array);
    gl.glBindVertexArray(array);
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Four floats are 16 bytes a vertex; the stride of 0 below tells OpenGL that they are tightly
    // packed.
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * 16, vertices, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glDrawArrays(mode, 0, count);
    gl.glDeleteBuffers(1, &buffer);
    gl.glDeleteVertexArrays(1, &array);
}

// Writes 1 to all four channels wherever the triangle lands, so against a target cleared to 0 the
// pixels show coverage alone.
const char WHITE[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_color;
void main() { s_frag_color = vec4(1.0); }
#endif
)";

// Gives the window its size and a known state, cleared to transparent black. Depth test and
// culling must be off for the counts: a sample rejected by depth, or a triangle culled for its
// winding, would be missing from them.
bool openWindow(GLAppWindow &window, int width, int height) {
    if (!window.setVideoMode(width, height, App::VIDEO_DEFAULT, 0))
        return false;
    GLExt::setViewport(0, 0, width, height);
    // The window's context may start with the engine's states: none of them takes part.
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
    gl.glClearColor(0, 0, 0, 0);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

} // namespace

int countOpenGLSamples(int width, int height, const float triangle[6]) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return -1;
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!openWindow(window, width, height))
        return -1;
    GLShader shader(WHITE, nullptr);
    // Failure is -1 because 0 is a valid count, that of a triangle outside the target.
    if (shader.getProgramID() == 0)
        return -1;
    shader.bind();
    const float vertices[12] = {triangle[0], triangle[1], 0, 1, triangle[2], triangle[3], 0, 1,
                                triangle[4], triangle[5], 0, 1};
    GLQuery query;
    // The query encloses just the one draw, so its result is the triangle's samples alone.
    query.begin();
    drawArrays(vertices, 3, GL_TRIANGLES);
    query.end();
    gl.glFinish();
    int count = query.getResult();
    shader.unbind();
    return count;
}

std::vector<unsigned char> drawOpenGLResolvedTriangle(int size, const float triangle[6]) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return {};
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!openWindow(window, size, size))
        return {};
    GLShader shader(WHITE, nullptr);
    GLTexture plain(size, size, Texture::FORMAT_RGBA8, Texture::FILTER_POINT);
    GLTextureRender target;
    if (shader.getProgramID() == 0 ||
        !target.create2D(size, size, TextureRender::COLOR_RGBA8 | TextureRender::MULTISAMPLE_4))
        return {};
    target.setColorTexture(0, &plain);
    target.enable();
    // The clear in openWindow reached the window's own buffer, not this target, which needs its
    // own; the clear colour of zero set there still holds.
    gl.glClear(GL_COLOR_BUFFER_BIT);
    shader.bind();
    const float vertices[12] = {triangle[0], triangle[1], 0, 1, triangle[2], triangle[3], 0, 1,
                                triangle[4], triangle[5], 0, 1};
    drawArrays(vertices, 3, GL_TRIANGLES);
    shader.unbind();
    // The samples reach the plain texture here, so this has to come before getImage. A pixel with
    // 2 of its 4 samples covered resolves to about 128 in each channel.
    target.flush();
    target.disable();
    Image image;
    // The row flip below works on four bytes a pixel, so an image of another format counts as a
    // failure.
    if (!plain.getImage(image) || image.getFormat() != Image::IMAGE_FORMAT_RGBA8)
        return {};
    return flipOpenGLRows(image.getPixels(), size, size);
}

std::vector<unsigned char> drawOpenGLTexturedQuad(int width, int height,
                                                  const std::vector<unsigned char> &texels,
                                                  int size, const float colour[4]) {
    return drawOpenGLQuad(width, height, PROGRAM, [&](Shader &shader) {
        shader.setParameterFloat("colour", colour, 4);
        makeTexture(texels, size);
    });
}
