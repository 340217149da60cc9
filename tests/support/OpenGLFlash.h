/* The OpenGL back end's Flash renderer drawing movies, read back: the reference of the
 * Direct3D back ends' Flash renderers in the same test program. Like drawOpenGLFfp it runs on
 * a headless GLAppWindow that lives for the call only and is declared without OpenGL's types,
 * so that files with Wine's headers can call it.
 *
 * Each movie is loaded by a GLFlash (a BilinearFlash) and rendered once into an RGBA8 target
 * with an 8-bit stencil of its size, cleared to opaque white (stencil 0), blended by source
 * alpha, without depth test or culling, through the fixed-function layer's Flash program
 * (mode 8) and setFlashTransform.
 *
 * Rules of use: main thread only, while no other App exists; the caller provides what a movie
 * needs of the engine (NULLBackEndFixture does). The pixels are RGBA rows, top row first (the
 * order of a Direct3D read-back); empty for a movie that did not load or on failure.
 */

#pragma once

#include "flash/Flash.h"
#include "math/Transform.h"
#include "platform/Ffp.h"
#include "render/resources/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/* A back end's Flash renderer whose textures, made with the movie flags (clamped, linear, 16x
 * anisotropy), filter bilinearly: llvmpipe's anisotropic sampler
 * blurs textures drawn texel for pixel, where a GPU's (and Wine's Direct3D on it) gives the
 * bilinear result, so the pictures of the back ends are compared without anisotropy.
 */
template <class Renderer>
class BilinearFlash : public Renderer {
public:
    explicit BilinearFlash(const char *name) { this->load(name); }
    Texture *create_texture(const Image &image) override {
        Texture *texture = Renderer::create_texture(image);
        EXPECT_EQ(texture->getFlags(), 0x81070);
        texture->setFlags(texture->getFlags() & ~Texture::ANISOTROPY_16);
        return texture;
    }
};

/* The ortho transform of the size moved by 1/64 pixel: twip-aligned outlines then never pass
 * through a pixel centre, where each API's own rasterisation rule would choose a side.
 */
inline void setFlashTransform(Ffp *ffp, int width, int height) {
    ffp->setOrtho(width, height);
    mat4 ortho;
    ffp->getTransform(ortho);
    ffp->setTransform(ortho * translate(1.0f / 64.0f, 1.0f / 64.0f, 0.0f));
}

struct FlashPicture {
    std::vector<unsigned char> pixels;
    // The statistics of the render.
    int dips = 0;
    int lines = 0;
    int triangles = 0;
};

struct FlashMovieFile {
    std::string path;
    int width = 0;
    int height = 0;
};

std::vector<FlashPicture> drawOpenGLFlash(const std::vector<FlashMovieFile> &movies);
