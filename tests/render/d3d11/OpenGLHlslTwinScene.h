/* The OpenGL back end drawing the HLSL twins' scene (HlslTwinScene.h) with a pair's GLSL
 * originals: the reference of the Direct3D 11 back end's picture with the twins, in the same
 * test program. It runs on a headless GLAppWindow that lives for the call only, and is declared
 * without OpenGL's types, so that files with Wine's headers can call it.
 *
 * Rules of use: main thread only, with the data folder the current directory, while no other
 * App exists and no Direct3D call is under way. The pixels are RGBA rows, top row first; empty
 * on failure.
 */

#pragma once

#include "tests/render/d3d11/HlslTwinScene.h"

#include <vector>

std::vector<unsigned char> drawOpenGLHlslTwinScene(const HlslTwinPair &pair);
