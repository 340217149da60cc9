/* An OpenGLFfpScene drawn by a Direct3D 9 fixed-function layer into the bound render target,
 * read back: the Direct3D side of the comparisons with the OpenGL back end's pictures.
 *
 * Rules of use: main thread only, under Wine, with D3D9Ext holding the device; the caller binds
 * the target and whatever texture the scene samples.
 */

#pragma once

#include "platform/Ffp.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/OpenGLFfp.h"

#include <vector>

// Direct3D 9 samples pixels at their corners: shifted by half a pixel, the screen triangle's
// texture coordinates meet the pixels where OpenGL's do.
inline std::vector<unsigned char> drawD3D9FfpScene(IDirect3DDevice9 *device, Ffp *ffp, int width,
                                                   int height, const OpenGLFfpScene &scene) {
    device->BeginScene();
    mat4 half_pixel;
    half_pixel.setIdentity();
    half_pixel.mat[12] = -1.0f / float(width);
    half_pixel.mat[13] = 1.0f / float(height);
    renderFfpScene(ffp, width, height, scene, half_pixel);
    device->EndScene();
    return D3D9Surface::readTarget(device);
}

// One white quad over a size x size target in mode 0, its texture coordinates from -0.5 to 1.5
// so that each addressing mode shows.
inline OpenGLFfpScene stretchedQuadScene(int size) {
    OpenGLFfpScene scene;
    OpenGLFfpBatch batch;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto &corner : corners) {
        Ffp::Vertex v = {{corner[0] * float(size), corner[1] * float(size), 0.0f},
                         {corner[0] * 2.0f - 0.5f, corner[1] * 2.0f - 0.5f, 0.0f, 1.0f},
                         {255, 255, 255, 255}};
        batch.vertices.push_back(v);
    }
    batch.indices = {0, 1, 2, 2, 3, 0};
    scene.batches.push_back(batch);
    return scene;
}
