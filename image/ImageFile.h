/* ImageFile: the entry point for reading and writing image files.
 *
 * Image::info, Image::load and Image::save hand over to these static functions, which choose a
 * reader or writer by the file name's extension (or, for a block of memory, by its first
 * bytes) and hand the image to one of the format classes: TGA, JPEG, PNG, DDS and PSD load and
 * save; PPM/PGM, HDR and SGI (.sgi .bw .la .int .inta .rgb .rgba) load only. The extension is
 * the name from its last '.', matched exactly in all lower or all upper case: ".Tga" and a
 * name without a '.' are unknown formats, "a.tar.tga" is TGA. A block of memory is JPEG when
 * it begins 0xFF 0xD8, PNG when it begins 0x89 "PNG".
 *
 * Rules of use:
 * - Every load and info clears the image first, so a failed load leaves a cleared image.
 * - save never changes the image; it refuses an image that is not loaded.
 * - info and load with skipped mipmaps accept DDS files only; any other name gives 0 without
 *   a message.
 * - The quality of save reaches only the JPEG writer.
 */

#pragma once

#include <cstddef>

class Image;

class ImageFile {
public:
    virtual ~ImageFile() = default;

    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);
    static int load(Image &image, const char *name, int skip);
    static int load(Image &image, const void *data, size_t size);
    static int save(const Image &image, const char *name, float quality);
};
