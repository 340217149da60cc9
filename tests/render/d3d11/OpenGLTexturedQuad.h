/* The OpenGL back end drawing the colour x texture program over a whole target: the reference
 * of the Direct3D 11 shader's pixels in the same test program; and the samples a white
 * triangle covers, counted by a GLQuery: the reference of the Direct3D 11 occlusion query. It runs
 * on a headless GLAppWindow (a pixel buffer of EGL's surfaceless platform) that lives for the call
 * only, and is declared without OpenGL's types, so that files with Wine's headers can call it.
 *
 * The program is GLShader's, its colour set through setParameterFloat; the texture is size x
 * size RGBA texels, first row at the top, sampled at the nearest texel; the quad's texture
 * coordinates run from (0, 0) at the top left to (1, 1).
 *
 * Rules of use: main thread only, while no other App exists and no Direct3D call is under way.
 * The pixels are RGBA rows, top row first; empty on failure.
 */

#pragma once

#include <vector>

// The triangle is three x, y pairs in clip space; -1 on failure.
int countOpenGLSamples(int width, int height, const float triangle[6]);

// The white triangle drawn into a 4-sample GLTextureRender of size x size, cleared to zero,
// resolved by its flush into the plain RGBA8 GLTexture attached to colour slot 0: that
// texture's pixels; empty on failure.
std::vector<unsigned char> drawOpenGLResolvedTriangle(int size, const float triangle[6]);

std::vector<unsigned char> drawOpenGLTexturedQuad(int width, int height,
                                                  const std::vector<unsigned char> &texels,
                                                  int size, const float colour[4]);
