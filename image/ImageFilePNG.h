/* ImageFilePNG: PNG files and memory blocks through libpng.
 *
 * Loading gives a 2D image of one level: grey, grey with alpha, RGB and RGBA files give R8,
 * RG8, RGB8 and RGBA8, or R16 to RGBA16 for 16-bit files, with the samples little-endian in
 * memory. Depths below 8 are expanded, palettes become RGB8, and a transparency chunk becomes
 * an alpha channel (a palette file with one loads as RGBA8). A file with a gamma chunk is
 * corrected for a screen gamma of 2.2; one without is not corrected.
 *
 * Saving writes level 0 of a 2D image of the eight formats above, not interlaced.
 *
 * Rules of use:
 * - Every function returns 1, or 0 after logging; a failed load leaves the image cleared.
 *   libpng's errors (a damaged file, a read past the end of the data) are logged and fail the
 *   call; its warnings are logged as warnings.
 * - A file whose size says more pixels than its compressed data can hold is refused before
 *   any pixel storage is allocated.
 * - Each call keeps its libpng state to itself, so calls on different images may run on
 *   different threads at once.
 */

#pragma once

#include <cstddef>

class Image;

class ImageFilePNG {
public:
    static int load(Image &image, const char *name);
    static int load(Image &image, const void *data, size_t size);
    static int save(const Image &image, const char *name);
};
