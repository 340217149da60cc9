/* The OpenGL back end sampling images through GLTexture: the reference of the Direct3D 11
 * textures' pixels in the same test program. Each image is drawn over a square target by a
 * program that returns the texture's sample, on a quad whose texture coordinates run from
 * -0.5 at the top left to 1.5 at the bottom right (SAMPLED_QUAD), so that the wrap, clamp and
 * border flags all show. It runs on a headless GLAppWindow that lives for the call only, and is
 * declared without OpenGL's types, so that files with Wine's headers can call it.
 *
 * Rules of use: main thread only, while no other App exists and no Direct3D call is under way.
 * The pixels are RGBA rows, top row first.
 */

#pragma once

#include <vector>

class Image;

// x, y, u, v of a strip over the target.
constexpr float SAMPLED_QUAD[16] = {-1, 1,  -0.5f, -0.5f, 1, 1,  1.5f, -0.5f,
                                    -1, -1, -0.5f, 1.5f,  1, -1, 1.5f, 1.5f};

struct SampledImage {
    const Image *image;
    int flags;
};

// One picture per image; an empty one where the window, program or texture failed.
std::vector<std::vector<unsigned char>> drawOpenGLTextures(int size,
                                                           const std::vector<SampledImage> &images);

// The image drawn as above, then copy2D of the rectangle (x, y, source x, source y, width,
// height; top-down rows, as Direct3D counts them) into an empty RGBA8 GLTexture of
// texture_size: that texture's pixels read back, top row first (only the rectangle is
// defined); empty on failure.
std::vector<unsigned char> copyOpenGLRegion(int size, const SampledImage &image, int texture_size,
                                            const int rectangle[6]);
