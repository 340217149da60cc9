/* The OpenGL back end's fixed-function layer drawing batches, read back: the reference of the
 * Direct3D back ends' fixed-function layers in the same test program. Like readOpenGLClear it
 * runs on a headless GLAppWindow that lives for the call only and is declared without OpenGL's
 * types, so that files with Wine's headers can call it.
 *
 * The scene is cleared to transparent black, then each batch is drawn as triangles with the
 * mode's program and the ortho transform of the size (pixel coordinates, y downwards); the
 * texture, when given, is bound on unit 0 with point sampling and clamped edges (or copied
 * into a multisampled one), a depth texture likewise, or, for an image, as the GLTexture of the
 * image and flags samples it. With screen
 * set, one renderScreen with the identity transform follows the batches.
 *
 * Rules of use: main thread only, while no other App exists. The pixels are RGBA rows, top row
 * first (the order of a Direct3D read-back); empty on failure.
 */

#pragma once

#include "platform/Ffp.h"
#include "tests/support/RenderStateScript.h"

#include <vector>

class Image;

struct OpenGLFfpBatch {
    std::vector<Ffp::Vertex> vertices;
    std::vector<unsigned short> indices;
};

struct OpenGLFfpScene {
    int mode = 0;
    // RGBA texels, row by row from the first row (texture coordinate t = 0).
    std::vector<unsigned char> texels;
    int texture_width = 0;
    int texture_height = 0;
    // Above 0: the texels copied into every sample of a multisampled texture of this many
    // samples, bound instead of the plain one.
    int texture_samples = 0;
    // Instead of the texels: 24-bit depths (0 to 0xffffff), row by row, in a depth texture
    // compared with the reference as "less or equal", point-sampled with clamped edges.
    std::vector<unsigned int> depths;
    // Instead of the texels: a GLTexture made from the image with the texture flags.
    const Image *image = nullptr;
    int image_flags = 0;
    std::vector<OpenGLFfpBatch> batches;
    bool screen = false;
};

// A slanted triangle of one colour (255, 64, 0, 255) in mode 7 over a 64x64 picture: inside
// pixels, and edge pixels that a multisampled target covers in part.
OpenGLFfpScene slantedTriangle();

std::vector<unsigned char> drawOpenGLFfp(int width, int height, const OpenGLFfpScene &scene);

// The scene drawn into a 2D GLTextureRender of the render-texture flags, resolved by flush into
// an RGBA8 texture attached as its colour texture, read back; empty on failure.
std::vector<unsigned char> drawOpenGLTarget(int width, int height, int flags,
                                            const OpenGLFfpScene &scene);

// The scene drawn on the window, copied whole into an RGBA8 GLTexture by its copy2D and read
// back; empty on failure.
std::vector<unsigned char> copyOpenGLFfp(int width, int height, const OpenGLFfpScene &scene);

// The scene drawn on the window and taken by the OpenGL back end's screen grab (a GLRender and
// its factory made for the call): RGB rows, top row first; empty on failure. The caller
// provides a render host, as for drawOpenGLStates.
std::vector<unsigned char> grabOpenGLFfp(int width, int height, const OpenGLFfpScene &scene);

// The samples that the scene's batches pass, counted by the OpenGL back end's query (GLQuery);
// -1 on failure.
int countOpenGLFfpSamples(int width, int height, const OpenGLFfpScene &scene);

/* The script run by the OpenGL back end's render state (a GLRender made for the call, the
 * engine's render meanwhile) on the same kind of window; RGBA rows, top row first. The caller
 * provides what a render object needs of the engine (a render host, as NULLBackEndFixture
 * does).
 */
std::vector<unsigned char> drawOpenGLStates(int width, int height, const RenderStateScript &script);

// The scene's drawing through any back end's layer (the caller cleared and bound the texture):
// the mode, the ortho transform of the size, the batches, and renderScreen with the given
// transform when the scene asks for it.
inline void renderFfpScene(Ffp *ffp, int width, int height, const OpenGLFfpScene &scene,
                           const mat4 &screen_transform) {
    ffp->enable(scene.mode);
    ffp->setOrtho(width, height);
    for (const OpenGLFfpBatch &batch : scene.batches)
        ffp->renderTriangles(batch.vertices.data(), int(batch.vertices.size()),
                             batch.indices.data(), int(batch.indices.size()));
    if (scene.screen) {
        ffp->setTransform(screen_transform);
        ffp->renderScreen();
    }
    ffp->disable();
}
