/* GLFlashTarget: what the OpenGL Flash pictures are drawn into: a framebuffer of an RGBA8
 * colour and a depth-stencil renderbuffer of one size, bound while it lives, cleared to opaque
 * white (stencil 0), with blending by source alpha and neither depth test nor culling; read
 * gives its pixels as RGBA rows, top row first.
 *
 * Rules of use: main thread only, with an OpenGL context current for its whole life.
 */

#pragma once

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

#include <algorithm>
#include <vector>

class GLFlashTarget {
public:
    GLFlashTarget(int width, int height) : width(width), height(height) {
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glGenRenderbuffers(2, renderbuffers);
        attach(renderbuffers[0], GL_RGBA8, GL_COLOR_ATTACHMENT0);
        attach(renderbuffers[1], GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT);
        GLExt::setViewport(0, 0, width, height);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        gl.glClearStencil(0);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    ~GLFlashTarget() {
        gl.glDisable(GL_BLEND);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteRenderbuffers(2, renderbuffers);
    }
    GLFlashTarget(const GLFlashTarget &) = delete;
    GLFlashTarget &operator=(const GLFlashTarget &) = delete;

    std::vector<unsigned char> read() const {
        size_t row = size_t(width) * 4;
        std::vector<unsigned char> pixels(row * size_t(height)), rows(pixels.size());
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int y = 0; y < height; y++)
            std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &rows[size_t(y) * row]);
        return rows;
    }

private:
    void attach(GLuint renderbuffer, GLenum format, GLenum attachment) const {
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    }

    int width;
    int height;
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {0, 0};
};
