/* ImageFileTGA: Truevision TGA files.
 *
 * Loading takes colour-mapped (types 1 and 9, 24- or 32-bit maps), true-colour (2 and 10,
 * 24 or 32 bits) and grey files (3 and 11, 8 bits as R8, 16 bits as RG8), run-length encoded
 * or not, and gives a 2D image of one level, R, G, B(, A) from the top row down. Saving writes
 * level 0 of a 2D R8, RG8, RGB8 or RGBA8 image uncompressed, rows from the top.
 *
 * Rules of use:
 * - Every function returns 1, or 0 after logging; a failed load leaves the image cleared.
 * - A file must hold the pixels its header promises: a run-length packet or a colour-map index
 *   beyond the image or the map, or data ending early, fails the load.
 * - save refuses images wider or taller than the header's 16-bit sizes can say.
 */

#pragma once

class Image;

class ImageFileTGA {
public:
    static int load(Image &image, const char *name);
    static int save(const Image &image, const char *name);
};
