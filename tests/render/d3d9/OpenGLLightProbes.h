/* The OpenGL back end's light-probe pass over one screen tile: the reference of the Direct3D 9
 * pass's coverage in the same test program. A GLRender made for the call draws the tile's
 * batches through the base pass (its quads through the fixed-function layer) with a program
 * that passes the corners on as they are and writes white; the target is cleared to zero. It
 * runs on a headless GLAppWindow that lives for the call only and is declared without OpenGL's
 * types, so that files with Wine's headers can call it.
 *
 * Rules of use: main thread only, while no other App exists and no Direct3D call is under way;
 * the caller provides a render host, as NULLBackEndFixture does. The pixels are RGBA rows, top
 * row first; empty on failure.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"

#include <vector>

std::vector<unsigned char> drawOpenGLLightProbRect(int width, int height, const float rect[4],
                                                   const Vector<vec4> &entries);
