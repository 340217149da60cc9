/*
 * Draws images as textures on a headless window and reads back either the whole target or a region
 * copied into another texture. withWindow prepares the context, program and states and runs a
 * callback inside them; drawImage draws one image there. The pixels have to be fetched within that
 * callback, since the window and shader end when withWindow returns. Results leave with their top
 * row first.
 */
#include "tests/render/d3d11/OpenGLTextures.h"

#include "image/Image.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLWrapper.h"
#include "tests/support/OpenGLQuad.h"

#include <cstring>
#include <functional>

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
uniform sampler2D s_texture_0;
in vec2 uv;
out vec4 s_frag_color;
void main() { s_frag_color = texture(s_texture_0, uv); }
#endif
)";

// The scene of one image on the window's target; false when its texture was refused.
bool drawImage(int size, const SampledImage &image) {
    // The texture lives for this call only; what the callers read afterwards is the picture on the
    // target.
    GLTexture texture(*image.image, image.flags);
    if (texture.getTextureID() == 0)
        return false;
    texture.bind(0);
    GLExt::setViewport(0, 0, size, size);
    gl.glClearColor(0, 0, 0, 0);
    // Images share one target, so without this clear an earlier picture could show wherever the
    // quad does not cover.
    gl.glClear(GL_COLOR_BUFFER_BIT);
    drawOpenGLStrip(SAMPLED_QUAD);
    texture.unbind(0);
    return true;
}

// draw runs with the program bound on a size x size window whose states take no part.
bool withWindow(int size, const std::function<void()> &draw) {
    if (!GLWrapper::isInitialized() && !GLWrapper::init())
        return false;
    GLAppWindow window(AppWindow::FORM_HEADLESS);
    if (!window.setVideoMode(size, size, App::VIDEO_DEFAULT, 0))
        return false;
    GLShader shader(PROGRAM, nullptr);
    if (shader.getProgramID() == 0)
        return false;
    shader.bind();
    shader.flush();
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
    draw();
    gl.glFinish();
    shader.unbind();
    return true;
}

} // namespace

std::vector<std::vector<unsigned char>>
drawOpenGLTextures(int size, const std::vector<SampledImage> &images) {
    // One entry an image, in the same order: a refused image, or a window that fails, leaves its
    // entry empty and the others keep their index.
    std::vector<std::vector<unsigned char>> pictures(images.size());
    withWindow(size, [&] {
        std::vector<unsigned char> pixels(size_t(size) * size * 4);
        for (size_t i = 0; i < images.size(); i++) {
            if (!drawImage(size, images[i]))
                continue;
            gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            pictures[i] = flipOpenGLRows(pixels.data(), size, size);
        }
    });
    return pictures;
}

std::vector<unsigned char> copyOpenGLRegion(int size, const SampledImage &image, int texture_size,
                                            const int rectangle[6]) {
    std::vector<unsigned char> result;
    withWindow(size, [&] {
        if (!drawImage(size, image))
            return;
        GLTexture texture(texture_size, texture_size, Texture::FORMAT_RGBA8, Texture::FILTER_POINT);
        int height = rectangle[5];
        // OpenGL counts rows from the bottom, of the target and of the texture.
        texture.copy2D(rectangle[0], texture_size - rectangle[1] - height, rectangle[2],
                       size - rectangle[3] - height, rectangle[4], height);
        Image copy;
        if (texture.getImage(copy) && copy.getFormat() == Image::IMAGE_FORMAT_RGBA8)
            result = flipOpenGLRows(copy.getPixels(), texture_size, texture_size);
        texture.unbind(0);
    });
    return result;
}
