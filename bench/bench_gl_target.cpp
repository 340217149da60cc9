// OpenGL render targets on llvmpipe: a 1280 x 720 4-sample target enabled, cleared, resolved
// into a plain texture and disabled, against the same frame buffer binds, clear and blit
// written by hand on frame buffers of the same formats, on the same surfaceless context.

#include "bench/BenchGL.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLTextureRender.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int TARGET_WIDTH = 1280;
constexpr int TARGET_HEIGHT = 720;

struct Scene : BenchGLWindow {
    GLTextureRender target;
    GLTexture resolved;
    // The hand-written pair: multisampled renderbuffers and a frame buffer over the texture.
    GLuint frame_buffers[2] = {};
    GLuint renderbuffers[2] = {};

    Scene() : BenchGLWindow(64, 64) {
        const int flags = TextureRender::COLOR_RGBA8 | TextureRender::DEPTH_24 |
                          TextureRender::MULTISAMPLE_4;
        if (!target.create2D(TARGET_WIDTH, TARGET_HEIGHT, flags) ||
            !resolved.create2D(TARGET_WIDTH, TARGET_HEIGHT, Texture::FORMAT_RGBA8,
                               Texture::FILTER_POINT))
            abort();
        target.setColorTexture(0, &resolved);
        makePeer();
    }

    void makePeer() {
        gl.glGenFramebuffers(2, frame_buffers);
        gl.glGenRenderbuffers(2, renderbuffers);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffers[0]);
        const GLenum formats[2] = {GL_RGBA8, GL_DEPTH_COMPONENT24};
        const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
        for (int i = 0; i < 2; i++) {
            gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[i]);
            gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, formats[i], TARGET_WIDTH,
                                                TARGET_HEIGHT);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachments[i], GL_RENDERBUFFER,
                                         renderbuffers[i]);
        }
        gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffers[1]);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                  resolved.getTextureID(), 0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

void clearTarget() {
    gl.glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BM_Target(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    for (auto _ : state) {
        s.target.enable();
        clearTarget();
        s.target.flush();
        s.target.disable();
        gl.glFinish();
    }
}
BENCHMARK(BM_Target)->Unit(benchmark::kMicrosecond);

// Peer: the binds, the clear and the resolving blit by hand.
void BM_RawTarget(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    for (auto _ : state) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s.frame_buffers[0]);
        gl.glViewport(0, 0, TARGET_WIDTH, TARGET_HEIGHT);
        clearTarget();
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frame_buffers[0]);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.frame_buffers[1]);
        gl.glBlitFramebuffer(0, 0, TARGET_WIDTH, TARGET_HEIGHT, 0, 0, TARGET_WIDTH,
                             TARGET_HEIGHT, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glViewport(0, 0, 64, 64);
        gl.glFinish();
    }
}
BENCHMARK(BM_RawTarget)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
