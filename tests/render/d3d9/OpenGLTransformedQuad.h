/* The OpenGL back end drawing the transform-and-tint program over a quad: the reference of the
 * Direct3D 9 shader's pixels in the same test program. It runs on a headless GLAppWindow that
 * lives for the call only, and is declared without OpenGL's types, so that files with Wine's
 * headers can call it.
 *
 * The program is GLShader's: the position (x, y, 0, 1) multiplied by the column-major
 * "transform", the colour "tint" times the texture coordinate (u, v, 0, 1). The quad's x and y
 * run from -1 to 1 and its u and v from (0, 0) at the top left to (1, 1); the target is cleared
 * to zero first.
 *
 * Rules of use: main thread only, while no other App exists and no Direct3D call is under way.
 * The pixels are RGBA rows, top row first; empty on failure.
 */

#pragma once

#include <vector>

std::vector<unsigned char>
drawOpenGLTransformedQuad(int width, int height, const float transform[16], const float tint[4]);
