/* ImageFileSGI: Silicon Graphics image files (.sgi, .bw, .la, .int, .inta, .rgb, .rgba).
 *
 * Loading takes 1 to 4 channels of 1 or 2 bytes, verbatim or run-length encoded (1 byte only),
 * and gives a 2D image of R8 to RGBA8 or R16 to RGBA16 with the rows turned top-down (SGI rows
 * run from the bottom).
 *
 * Rules of use:
 * - load returns 1, or 0 after logging; a failed load leaves the image cleared, the refusal of
 *   run-length data of 2 bytes a channel included.
 * - A file must hold every row its header or offset table promises; a run passing the end of
 *   its row, or a row that ends short, fails the load.
 */

#pragma once

class Image;

class ImageFileSGI {
public:
    static int load(Image &image, const char *name);
};
