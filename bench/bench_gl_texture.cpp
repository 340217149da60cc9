// OpenGL textures on llvmpipe: a texture made from a 2048 x 2048 RGBA8 image of 12 levels, and
// the same image set again in place, against the calls a hand-written loader makes for the same
// levels (name, sampler state, glTexImage2D of each level; glTexImage2D or glTexSubImage2D of
// each level into the existing texture), on the same surfaceless context.

#include "bench/BenchGL.h"
#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int SIZE = 2048;
constexpr int LEVELS = 12;

struct Scene : BenchGLWindow {
    Image image;

    Scene() : BenchGLWindow(64, 64) {
        if (!image.create2D(SIZE, SIZE, Image::IMAGE_FORMAT_RGBA8, LEVELS))
            abort();
        unsigned char *pixels = image.getPixels();
        for (size_t k = 0; k < image.getSize(); k++)
            pixels[k] = static_cast<unsigned char>(k * 7 + (k >> 11));
    }
};

void setImageCounters(benchmark::State &state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(benchGLScene<Scene>().image.getSize()));
}

void BM_Create(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    for (auto _ : state) {
        GLTexture texture;
        if (!texture.create(s.image, 0))
            abort();
        texture.clear();
        gl.glFinish();
    }
    setImageCounters(state);
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);

// Each level of the image into the 2D texture bound on unit 0, as a new level or over the old.
void uploadLevels(const Image &image, bool sub) {
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int level = 0; level < LEVELS; level++) {
        int w = image.getWidth(level), h = image.getHeight(level);
        if (sub)
            gl.glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                               image.getPixels(0, level));
        else
            gl.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            image.getPixels(0, level));
    }
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Peer: a new texture by hand with the sampler state a texture of no flags gets.
void BM_RawCreate(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    static const GLfloat BLACK[4] = {};
    for (auto _ : state) {
        GLuint texture;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, BLACK);
        gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 1.0f);
        uploadLevels(s.image, false);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, LEVELS - 1);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(1, &texture);
        gl.glFinish();
    }
    GLExt::clearTextures();
    setImageCounters(state);
}
BENCHMARK(BM_RawCreate)->Unit(benchmark::kMillisecond);

void BM_SetImageInPlace(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    GLTexture texture;
    if (!texture.create(s.image, 0))
        abort();
    for (auto _ : state) {
        if (!texture.setImage(s.image))
            abort();
        gl.glFinish();
    }
    setImageCounters(state);
}
BENCHMARK(BM_SetImageInPlace)->Unit(benchmark::kMillisecond);

// Peers: the levels into an existing texture, re-specified (arg 0) or overwritten (arg 1).
void BM_RawSetImage(benchmark::State &state) {
    Scene &s = benchGLScene<Scene>();
    GLTexture texture;
    if (!texture.create(s.image, 0))
        abort();
    texture.bindActive(0);
    for (auto _ : state) {
        uploadLevels(s.image, state.range(0) != 0);
        gl.glFinish();
    }
    setImageCounters(state);
}
BENCHMARK(BM_RawSetImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
