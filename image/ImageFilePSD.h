/* ImageFilePSD: Photoshop PSD files, the merged image only.
 *
 * Loading takes grayscale (mode 1), RGB (3) and multichannel (7) files of 8 or 16 bits a
 * channel, raw or PackBits-compressed (8 bits only). Grayscale and RGB files of 1 to 4 channels
 * give a 2D image of R8 to RGBA8 or R16 to RGBA16 by the channel count alone; a multichannel
 * file gives a 3D R8 or R16 image, one slice per channel. Saving writes the 40-byte header and
 * raw planes: 2D R8 to RGBA8 and R16 to RGBA16 as grayscale (1 or 2 channels) or RGB (3 or 4),
 * 3D R8 and R16 as multichannel with a channel per slice.
 *
 * Rules of use:
 * - Every function returns 1, or 0 after logging; a failed load leaves the image cleared.
 * - A file must hold what its header promises: a section or plane past the end, or a PackBits
 *   run passing the end of its plane, fails the load.
 */

#pragma once

class Image;

class ImageFilePSD {
public:
    static int load(Image &image, const char *name);
    static int save(const Image &image, const char *name);
};
