/* ImageFileHDR: Radiance RGBE pictures ("#?RADIANCE", FORMAT=32-bit_rle_rgbe, -Y height +X
 * width), flat or in run-length scanlines, loaded as a 2D RGB32F image: each pixel's R, G and
 * B bytes times 2 to the power of its E byte minus 136.
 *
 * Rules of use:
 * - load returns 1, or 0 after logging; a failed load leaves the image cleared.
 * - A file must hold every pixel its header promises; a run passing the end of its scanline,
 *   or a component that ends before the scanline does, fails the load.
 */

#pragma once

class Image;

class ImageFileHDR {
public:
    static int load(Image &image, const char *name);
};
