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
