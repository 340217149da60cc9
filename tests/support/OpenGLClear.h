/* The OpenGL back end's clear, read back: the reference of the Direct3D back ends' clears in
 * the same test program. It runs on a headless GLAppWindow (a pixel buffer of EGL's surfaceless
 * platform) that lives for the call only, so no OpenGL context is current around it; it is
 * declared without OpenGL's types, so that files with Wine's headers can call it.
 *
 * Rules of use: main thread only, while no other App exists. The pixels are RGBA rows, bottom
 * row first (OpenGL's order; a clear is the same in any order); empty on failure.
 */

#pragma once

#include <vector>

std::vector<unsigned char> readOpenGLClear(int width, int height, const float color[4]);

/* The screen's pixels in the rectangle as RGBA rows, top row first, read from the X server of
 * DISPLAY by ImageMagick's import (empty when it fails).
 */
std::vector<unsigned char> readScreen(int x, int y, int width, int height);
