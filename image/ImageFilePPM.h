/* ImageFilePPM: Netpbm grey and colour maps, ASCII (P2, P3) and raw (P5, P6).
 *
 * A maximum value up to 255 gives R8 (grey) or RGB8 (colour), up to 65535 R16 or RGB16. ASCII
 * samples are scaled to the full range of the format (sample x 255 / maximum, or x 65535,
 * truncated); raw samples are kept as they are, 16-bit ones read big-endian. Comments start
 * with '#' where a token would and run to the end of the line.
 *
 * Rules of use:
 * - load returns 1, or 0 after logging; a failed load leaves the image cleared.
 * - A file must hold every sample its header promises; an ASCII file with the maximum 0 is
 *   refused.
 */

#pragma once

class Image;

class ImageFilePPM {
public:
    static int load(Image &image, const char *name);
};
